/*
 * Checks the enciphered text format at byte level, then the service configuration and the sound
 * cache record, which are both stored in it. The format tests pin the padding and the rejection
 * rules that the later failure cases rely on. The store tests write through the real classes into
 * a temporary program folder, then damage or replace the file and read it again. ServiceConfig
 * keeps its loaded values between calls, so its tests call reset() wherever an earlier load could
 * hide a failure. The last test follows sign-in messages from a write, and from a reading thread,
 * to the registered main window listener.
 */
#include "App/AtomicWrite.h"
#include "App/CipherDocument.h"
#include "App/CipherKeys.h"
#include "App/MainWindowListener.h"
#include "App/MessageCodes.h"
#include "App/MyMessage.h"
#include "App/ServiceConfig.h"
#include "App/SoundCache.h"
#include "support/MessageLoop.h"
#include "support/TempProgramFolder.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>

namespace
{
    // Takes the block by value and enciphers that copy in place, so the caller's block stays as it
    // was. Going around CipherDocument::encipher lets a test choose the final byte itself, which
    // the normal padding would otherwise set.
    juce::MemoryBlock rawEncipher (juce::MemoryBlock plain, const juce::MemoryBlock& key)
    {
        // Enciphers bytes as they are (the caller has already padded them).
        juce::BlowFish cipher (key.getData(), (int) key.getSize());
        auto* words = static_cast<juce::uint32*> (plain.getData());
        // Blowfish works on 8 bytes, here two 32-bit words per step: a 16-byte block has 4 words,
        // so i takes 0 and 2. Trailing bytes that don't fill a pair would stay plain.
        for (size_t i = 0; i + 1 < plain.getSize() / 4; i += 2)
            cipher.encrypt (words[i], words[i + 1]);
        return plain;
    }

    // Builds two cipher blocks: "<a/>" in bytes 0 to 3, zeros in 4 to 14, and the given padding
    // count in byte 15.
    juce::MemoryBlock blockEndingWith (juce::uint8 last)
    {
        juce::MemoryBlock plain (16, true);
        std::memcpy (plain.getData(), "<a/>", 4);
        static_cast<juce::uint8*> (plain.getData())[15] = last;
        return plain;
    }
}

TEST (CipherDocument, PaddingAndRoundTrip)
{
    const auto key = CipherKeys::effectKey();
    ASSERT_EQ (key.getSize(), 12u);

    // 6 characters + NUL = 7 bytes: one byte of padding. 7 characters + NUL = 8: a whole extra block.
    EXPECT_EQ (CipherDocument::encipher ("<abc/>", key).getSize(), 8u);
    EXPECT_EQ (CipherDocument::encipher ("<abcd/>", key).getSize(), 16u);

    const auto text = juce::String::fromUTF8 ("<效果 name=\"混响\"/>");
    // A failed decipher turns into "?", which differs from the text, so it shows as an ordinary
    // mismatch. The Chinese characters take several UTF-8 bytes each, so the round trip also
    // covers text whose byte count differs from its character count.
    EXPECT_EQ (CipherDocument::decipher (CipherDocument::encipher (text, key), key).value_or ("?"), text);
}

TEST (CipherDocument, InvalidDataIsRejected)
{
    const auto key = CipherKeys::effectKey();
    // 14 characters and the NUL make 15 bytes, padded to 16. Cutting this to 13 bytes below leaves
    // a valid first block and an incomplete second one.
    const auto good = CipherDocument::encipher ("<FILTERGRAPH/>", key);

    EXPECT_FALSE (CipherDocument::decipher ({}, key));                                     // 0 bytes
    EXPECT_FALSE (CipherDocument::decipher (juce::MemoryBlock (good.getData(), 13), key)); // not a multiple of 8
    EXPECT_FALSE (CipherDocument::decipher (rawEncipher (blockEndingWith (0), key), key)); // last byte 0
    EXPECT_FALSE (CipherDocument::decipher (rawEncipher (blockEndingWith (9), key), key)); // last byte 9
    // A count of 8 is the largest accepted: it drops bytes 8 to 15 and leaves "<a/>" with its
    // NULs. Bytes 8 to 14 are zero here, so acceptance must depend on the last byte alone, not on
    // eight equal padding bytes.
    EXPECT_TRUE (CipherDocument::decipher (rawEncipher (blockEndingWith (8), key), key));
}

TEST (ServiceConfig, RoundTripAndFailures)
{
    TempProgramFolder home;
    // The loaded addresses outlive a test, so each configuration test starts from a cleared state.
    ServiceConfig::reset();

    ASSERT_TRUE (ServiceConfig::write (ServiceConfig::getDefaultFile(), "http://127.0.0.1:1/", "http://127.0.0.1:1/news", "http://127.0.0.1:1/acc"));
    ASSERT_TRUE (ServiceConfig::load());
    EXPECT_EQ (serviceAddress(), "http://127.0.0.1:1/");
    EXPECT_EQ (newsAddress(), "http://127.0.0.1:1/news");
    EXPECT_EQ (accountAddress(), "http://127.0.0.1:1/acc");

    // The third element missing fails the load, though the first two are stored.
    ServiceConfig::reset();
    const auto noAccount = home.file ("no-account.dat");
    ASSERT_TRUE (writeFileAtomically (noAccount, CipherDocument::encipher ("<cfg><site>s</site><news>n</news></cfg>",
                                                                           CipherKeys::serviceConfigKey())));
    EXPECT_FALSE (ServiceConfig::loadFrom (noAccount));
    EXPECT_EQ (serviceAddress(), "s");
    EXPECT_EQ (newsAddress(), "n");

    // Wrong key, wrong length, missing file.
    const auto wrongKey = home.file ("wrong-key.dat");
    // The document itself is complete and only the key differs, so the failure can't come from a
    // missing element.
    ASSERT_TRUE (writeFileAtomically (wrongKey, CipherDocument::encipher (ServiceConfig::createDocumentText ("a", "b", "c"),
                                                                          CipherKeys::effectKey())));
    EXPECT_FALSE (ServiceConfig::loadFrom (wrongKey));

    juce::MemoryBlock data;
    ServiceConfig::getDefaultFile().loadFileAsData (data);
    // Enciphered data is a multiple of 8 bytes long, so taking off 3 leaves a remainder of 5 and
    // breaks the length rule.
    data.setSize (data.getSize() - 3);
    const auto truncated = home.file ("truncated.dat");
    ASSERT_TRUE (writeFileAtomically (truncated, data));
    EXPECT_FALSE (ServiceConfig::loadFrom (truncated));
    EXPECT_FALSE (ServiceConfig::loadFrom (home.file ("absent.dat")));
    ServiceConfig::reset();
}

TEST (ServiceConfig, OptionalPublicKey)
{
    TempProgramFolder home;
    // 64 hexadecimal digits, which stand for 32 bytes.
    const juce::String key = "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c";

    // A fourth element holds the key; the bytes come back for a well-formed key only.
    const struct { const char* name; juce::String text; bool valid; } cases[] = {
        { "good",      key,                         true },
        { "uppercase", key.toUpperCase(),           true },
        { "short",     key.dropLastCharacters (1),  false },
        { "not hex",   key.replace ("3d", "zz"),    false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ServiceConfig::reset();
        ASSERT_TRUE (ServiceConfig::write (ServiceConfig::getDefaultFile(), "http://s", "http://s/news", "http://s", c.text));
        ASSERT_TRUE (ServiceConfig::load());
        EXPECT_EQ (accountAddress(), "http://s");
        // Loading keeps the key text exactly as written, even when it is malformed, and still
        // succeeds. Validity shows only in servicePublicKeyBytes(), which gives 32 bytes or an
        // empty block: the "short" case has 63 digits and so yields 0 bytes.
        EXPECT_EQ (servicePublicKey(), c.text);
        const auto bytes = ServiceConfig::servicePublicKeyBytes();
        EXPECT_EQ (bytes.getSize(), c.valid ? 32u : 0u);
        // The bytes are compared with the lowercase key rather than with c.text, because
        // toHexString writes lowercase digits and the "uppercase" case must give the same bytes.
        if (c.valid)
            EXPECT_EQ (juce::String::toHexString (bytes.getData(), (int) bytes.getSize(), 0), key);
    }

    // A configuration without the key still loads, and has no key (a key of an earlier load does not linger).
    ServiceConfig::reset();
    ASSERT_TRUE (ServiceConfig::write (ServiceConfig::getDefaultFile(), "http://s", "http://s/news", "http://s"));
    ASSERT_TRUE (ServiceConfig::load());
    EXPECT_TRUE (servicePublicKey().isEmpty());
    EXPECT_EQ (ServiceConfig::servicePublicKeyBytes().getSize(), 0u);

    // zuvtool writes the key; a malformed key is refused before anything is written.
    const auto runTool = [] (juce::StringArray args)
    {
        // The tool's own path goes first, as ChildProcess takes the program from the first
        // element.
        args.insert (0, ZUV_TOOL);
        juce::ChildProcess child;
        if (! child.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return -1;
        // Reading to the end keeps the child from blocking on a full pipe, and it comes before the
        // wait, so the 30 seconds count only from when the output has closed. A failed start or a
        // timeout gives -1, distinct from the exit codes 0 and 2 expected below.
        child.readAllProcessOutput();
        return child.waitForProcessToFinish (30000) ? (int) child.getExitCode() : -1;
    };
    const auto file = home.file ("tool.dat");
    // The option stands before the addresses here and after them in the next call, so both
    // positions are covered.
    EXPECT_EQ (runTool ({ "config-write", "--public-key", "abc", "http://t", "http://t/news", "http://t", file.getFullPathName() }), 2);
    EXPECT_FALSE (file.exists());
    ASSERT_EQ (runTool ({ "config-write", "http://t", "http://t/news", "http://t", file.getFullPathName(), "--public-key", key }), 0);
    ServiceConfig::reset();
    ASSERT_TRUE (ServiceConfig::loadFrom (file));
    EXPECT_EQ (serviceAddress(), "http://t");
    EXPECT_EQ (servicePublicKey(), key);
    ServiceConfig::reset();
}

TEST (SoundCache, ExactPlainText)
{
    // "YWJj" is "abc" in Base64. The comparison covers the whole string, so a change in attribute
    // order, spacing or the XML header fails too.
    EXPECT_EQ (SoundCache::createText ("abc", true),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><set><item n=\"YWJj\" w=\"\" a=\"1\" /></set>");
    EXPECT_EQ (SoundCache::createText ("abc", false),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><set><item n=\"YWJj\" w=\"\" a=\"0\" /></set>");
}

TEST (SoundCache, WriteStoresNoPasswordAndReadsBackNonAsciiNames)
{
    TempProgramFolder home;
    const auto name = juce::String::fromUTF8 ("主播小王 ✓");

    ASSERT_TRUE (SoundCache::write (1, name, "secret-password", true));

    juce::MemoryBlock data;
    ASSERT_TRUE (SoundCache::getFile().loadFileAsData (data));
    EXPECT_EQ (data.getSize() % 8, 0u);
    const auto plain = CipherDocument::decipher (data, CipherKeys::soundCacheKey());
    ASSERT_TRUE (plain);
    // createText() is given no password, so equality with its result already means that the stored
    // record carries none.
    EXPECT_EQ (*plain, SoundCache::createText (name, true));
    EXPECT_FALSE (plain->contains ("secret"));

    EXPECT_EQ (SoundCache::readName().value_or ("?"), name);
}

TEST (SoundCache, DamagedRecordsAreIgnored)
{
    TempProgramFolder home;
    EXPECT_FALSE (SoundCache::readName());   // no record

    SoundCache::write (1, "abc", {}, false);
    juce::MemoryBlock data;
    SoundCache::getFile().loadFileAsData (data);

    // One extra byte on a whole number of 8-byte blocks leaves a remainder of 1, so the record
    // must be refused by its length.
    data.append ("x", 1);   // not a multiple of 8
    ASSERT_TRUE (writeFileAtomically (SoundCache::getFile(), data));
    EXPECT_FALSE (SoundCache::readName());

    // Deciphers but holds no "set" element with a child.
    ASSERT_TRUE (writeFileAtomically (SoundCache::getFile(), CipherDocument::encipher ("<set/>", CipherKeys::soundCacheKey())));
    EXPECT_FALSE (SoundCache::readName());
}

namespace
{
    // Stands in for the main window and keeps what it receives, in order of arrival.
    struct Recorder : juce::MessageListener
    {
        void handleMessage (const juce::Message& m) override
        {
            // The fields are copied out because JUCE releases a message once it has been
            // delivered. Messages that are not a MyMessage are skipped.
            if (auto* my = MyMessage::from (m))
                received.push_back ({ my->getType(), my->getValue(), my->getText() });
        }
        struct Entry { int code, value; juce::String text; };
        std::vector<Entry> received;
    };
}

TEST (SoundCache, WriteAndAnnounceReachTheMainWindowListener)
{
    TempProgramFolder home;
    Recorder window;

    SoundCache::write (1, "early", {}, true);   // no main window yet: dropped
    MainWindowListener::set (&window);
    SoundCache::write (1, "bob", {}, true);

    // The first message comes from the write of "bob", the second from this thread reading the
    // same record back. Delivery happens on the test's own thread while it runs the message loop,
    // so the received list needs no lock.
    std::thread startup ([] { SoundCache::readAndAnnounce(); });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return window.received.size() >= 2; }, 3000));
    startup.join();
    // The listener is unregistered while the local object still exists, and the extra pumping lets
    // late messages arrive before the exact count is checked. A message for "early" would make it
    // three.
    MainWindowListener::clear (&window);
    pumpMessages (50);

    ASSERT_EQ (window.received.size(), 2u);
    for (auto& e : window.received)
    {
        EXPECT_EQ (e.code, msgSignedIn);
        EXPECT_EQ (e.value, 1);
        EXPECT_EQ (e.text, "bob");
    }
}
