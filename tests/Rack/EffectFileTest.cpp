// The effect file format: exact plain text, padding, the NUL, the deciphering
// failures (all reported as " "), the root check and atomic saving.

#include "RackTestHelpers.h"
#include "Rack/EffectFileFormat.h"
#include "Rack/ReverbFilter.h"
#include "App/CipherDocument.h"
#include "App/CipherKeys.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>
#include <csignal>
#include <sys/resource.h>

namespace
{
    // Runs Blowfish over whole 8-byte blocks, one pair of 32-bit words at a time, and neither adds
    // nor strips padding. The tests can therefore build plain text with padding of their own
    // choosing, or look at the raw padding that the encoder wrote. The block is taken by value, so
    // the caller's copy stays as it was.
    juce::MemoryBlock applyCipher (juce::MemoryBlock data, bool encrypt)
    {
        const auto key = CipherKeys::effectKey();
        juce::BlowFish cipher (key.getData(), (int) key.getSize());
        auto* words = static_cast<juce::uint32*> (data.getData());
        // Bytes after the last full pair of words are left as they are, so callers pass a multiple
        // of 8; an empty block skips the loop.
        for (size_t i = 0; i + 1 < data.getSize() / 4; i += 2)
        {
            if (encrypt)
                cipher.encrypt (words[i], words[i + 1]);
            else
                cipher.decrypt (words[i], words[i + 1]);
        }
        return data;
    }

    /** A valid document + NUL, padded by hand with an extra block of zeros
        whose last byte is given. */
    juce::MemoryBlock withLastPlainByte (juce::uint8 last)
    {
        const juce::String text ("<?xml version=\"1.0\"?>\r\n<FILTERGRAPH/>");
        juce::MemoryBlock plain (text.toRawUTF8(), (size_t) text.getNumBytesAsUTF8() + 1);
        // Rounds up to whole blocks, then adds one more, with the new bytes zeroed. Here 37
        // characters + NUL make 38 bytes, which become 40 and then 48, so only the final byte can
        // differ from zero after the text.
        plain.setSize ((plain.getSize() + 7) / 8 * 8 + 8, true);
        static_cast<juce::uint8*> (plain.getData())[plain.getSize() - 1] = last;
        return applyCipher (plain, true);
    }

    juce::String plainTextOf (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        // The fallback text makes a failed deciphering show up as a readable mismatch in the
        // comparison.
        return EffectFileFormat::decipherText (data).value_or ("<not decipherable>");
    }

    const char* const emptyDocument = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<FILTERGRAPH/>\r\n";
}

TEST (EffectFile, EmptyGraphHasTheExactTextAndRoundTrips)
{
    RackEnvironment env;
    auto graph = env.makeGraph();
    const auto file = env.folder.file ("effect/empty.efx");

    ASSERT_TRUE (graph->saveDocument (file).wasOk());
    EXPECT_EQ (plainTextOf (file), emptyDocument);

    // The file is the enciphered text + NUL + padding and nothing else.
    const auto length = (size_t) juce::String (emptyDocument).getNumBytesAsUTF8();
    // Padding is 1 to 8 bytes, never none: 58 characters + NUL are 59 bytes, which gives 56 + 8 =
    // 64.
    EXPECT_EQ ((size_t) file.getSize(), (length + 1) / 8 * 8 + 8);

    auto other = env.makeGraph();
    // Starts with a node so that a count of zero proves loading replaced the graph's content.
    other->getGraph().addNode (std::make_unique<ReverbFilter> (ReverbFilter::getPluginDescription()));
    ASSERT_TRUE (other->loadDocument (file).wasOk());
    EXPECT_EQ (other->getGraph().getNumNodes(), 0);
}

TEST (EffectFile, AlignedPlainTextGainsAWholeBlockOfPadding)
{
    // Grow an attribute until text + NUL is a multiple of 8.
    juce::XmlElement root ("FILTERGRAPH");
    juce::String filler;
    // The filler keeps its earlier characters, so after the attribute first appears each pass
    // lengthens the text by one byte and the loop must reach a multiple of 8.
    while ((EffectFileFormat::toDocumentText (root).getNumBytesAsUTF8() + 1) % 8 != 0)
        root.setAttribute ("pad", filler << "x");

    const auto text = EffectFileFormat::toDocumentText (root);
    const auto plainLength = (size_t) text.getNumBytesAsUTF8() + 1;
    const auto bytes = EffectFileFormat::encode (root);
    // Without the extra block the last plain byte would be the NUL, and a padding count of 0 is
    // refused on reading.
    ASSERT_EQ (bytes.getSize(), plainLength + 8);

    const auto plain = applyCipher (bytes, false);
    auto* p = static_cast<const juce::uint8*> (plain.getData());
    EXPECT_EQ (p[plainLength - 1], 0) << "the NUL is part of the enciphered data";
    for (size_t i = plainLength; i < plain.getSize(); ++i)
        EXPECT_EQ (p[i], 8);

    EXPECT_EQ (juce::String::fromUTF8 ((const char*) p, (int) plainLength - 1), text);
}

TEST (EffectFile, BadFilesFailWithASpaceAndLeaveTheGraph)
{
    RackEnvironment env;
    auto graph = env.makeGraph();
    // This single node is the marker: a count of 1 after each case shows the failed load changed
    // nothing.
    graph->getGraph().addNode (std::make_unique<ReverbFilter> (ReverbFilter::getPluginDescription()));

    const auto valid = EffectFileFormat::encode (juce::XmlElement ("FILTERGRAPH"));
    const auto key = CipherKeys::effectKey();

    // The padding count must lie in 1 to 8, hence the tries with 0 and 9 just outside it. The
    // wrong root differs only by a trailing S, so a comparison by prefix would let it through.
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "0 bytes",                  juce::MemoryBlock() },
        { "not a multiple of 8",      juce::MemoryBlock (valid.getData(), valid.getSize() - 3) },
        { "last byte 0",              withLastPlainByte (0) },
        { "last byte 9",              withLastPlainByte (9) },
        { "not XML",                  CipherDocument::encipher ("just some text", key) },
        { "wrong root",               CipherDocument::encipher ("<FILTERGRAPHS/>", key) },
        { "another key",              CipherDocument::encipher ("<FILTERGRAPH/>", CipherKeys::soundCacheKey()) },
    };

    for (const auto& [what, bytes] : cases)
    {
        SCOPED_TRACE (what);
        const auto file = env.folder.file ("effect/bad.efx");
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        const auto result = graph->loadDocument (file);
        EXPECT_TRUE (result.failed());
        EXPECT_EQ (result.getErrorMessage(), " ");
        EXPECT_EQ (graph->getGraph().getNumNodes(), 1);

        // Loading through the document base class must also leave the document's current file
        // unset to the bad one; the false flags keep message boxes and the wait cursor away.
        EXPECT_TRUE (graph->loadFrom (file, false, false).failed());
        EXPECT_NE (graph->getFile(), file);
    }

    const auto missing = graph->loadDocument (env.folder.file ("effect/missing.efx"));
    EXPECT_EQ (missing.getErrorMessage(), " ");

    // A sanity check of the hand-made padding: value 8 deciphers.
    const auto file = env.folder.file ("effect/ok.efx");
    // Only the last byte of the padding is 8, the seven before it are zero, so this load passes
    // only if the reader takes the count from the last byte without checking the others.
    const auto ok = withLastPlainByte (8);
    file.replaceWithData (ok.getData(), ok.getSize());
    EXPECT_TRUE (graph->loadDocument (file).wasOk());
}

TEST (EffectFile, RootNameIsComparedIgnoringCase)
{
    RackEnvironment env;
    auto graph = env.makeGraph();
    const auto file = env.folder.file ("effect/lower.efx");
    const auto bytes = CipherDocument::encipher ("<?xml version=\"1.0\"?><filterGraph/>", CipherKeys::effectKey());
    file.replaceWithData (bytes.getData(), bytes.getSize());
    EXPECT_TRUE (graph->loadDocument (file).wasOk());
}

TEST (EffectFile, FailedSaveReportsFailureAndKeepsTheOldFile)
{
    RackEnvironment env;
    auto graph = env.makeGraph();
    const auto file = env.folder.file ("effect/kept.efx");
    ASSERT_TRUE (graph->saveDocument (file).wasOk());
    juce::MemoryBlock before;
    file.loadFileAsData (before);

    // Makes the next document longer than the one on disk and marks it as changed.
    graph->getGraph().addNode (std::make_unique<ReverbFilter> (ReverbFilter::getPluginDescription()));

    // A file-size limit below the new document makes the write fail (for root too).
    struct rlimit old {};
    getrlimit (RLIMIT_FSIZE, &old);
    // By default this signal ends the process; ignored, it lets the oversized write return an
    // error instead. It has to be ignored before the limit is lowered.
    auto* previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered, so it can be raised again without special rights.
    small.rlim_cur = (rlim_t) before.getSize() + 8;
    setrlimit (RLIMIT_FSIZE, &small);

    const auto result = graph->saveAs (file, false, false, false, false);

    // The limit covers every file the process writes, so it is lifted before any expectation can
    // fail and report, and before the signal's handler comes back.
    setrlimit (RLIMIT_FSIZE, &old);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_EQ (result, juce::FileBasedDocument::failedToWriteToFile);
    EXPECT_TRUE (graph->hasChangedSinceSaved());

    juce::MemoryBlock after;
    file.loadFileAsData (after);
    // Equal bytes show the failed write never touched the existing file, and the search below that
    // no temporary file stayed beside it.
    EXPECT_EQ (after, before);
    EXPECT_EQ (file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.tmp*").size(), 0);
}
