// The download manager's files and checks without network or display: the
// record file's exact form, the extractor's refusals, the signature check.

#include "Downloads/ArchiveExtractor.h"
#include "Downloads/ArchiveSignature.h"
#include "Downloads/DownRecordFile.h"
#include "Downloads/DownloadJob.h"
#include "Downloads/UI/DownCellList.h"
#include "ZipFixtures.h"
#include "support/TempProgramFolder.h"

#include <gtest/gtest.h>
#include <sodium.h>

namespace
{
    // Calls the pieces of the download manager directly, with inputs made in memory or in a
    // temporary folder. Record texts make a round trip: what save or toText writes goes back
    // through load or parse. Archives from ZipFixtures are unpacked into one folder shared by the
    // cases of a test, and the disk is checked once they have all run. Signatures are made with
    // fresh key pairs, so no stored key is needed. The last tests check names, archive numbering
    // and column counts as plain calculations.
    juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

    // Name and folder may hold Chinese text and are decoded as UTF-8. contentBase is left unset,
    // as the record file does not carry it.
    DownloadItem item (const char* name, int kind, int status, const char* id, const char* dir)
    {
        DownloadItem i;
        i.name = utf8 (name);
        i.kind = kind;
        i.status = status;
        i.id = id;
        i.dir = utf8 (dir);
        return i;
    }

    // Encodes the UTF-8 bytes without a terminator. MemoryBlock's form differs from the standard
    // one made by juce::Base64, so the two cannot be swapped.
    juce::String base64Of (const juce::String& text)
    {
        return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()).toBase64Encoding();
    }
}

TEST (DownRecordFile, IsWrittenByteForByteAndReadBackWithInterruptedDownloadsIncomplete)
{
    TempProgramFolder home;
    const juce::Array<DownloadItem> items { item ("节日/鞭炮声", 1, 1, "0f8fad5b-d9cb-469f-a165-70867728950e", "欢乐"),
                                            item ("大厅混响", 2, 4, "7c9e6679-7425-40de-944b-e07fc1f90ae7", "混响") };
    ASSERT_TRUE (DownRecordFile::save (items));

    juce::MemoryBlock bytes;
    DownRecordFile::defaultFile().loadFileAsData (bytes);
    // Spelled out in full because spacing counts: CRLF line ends, two spaces before id, type and
    // status but one before dir, and no line break after the closing tag.
    const auto expected = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<down>\r\n")
        + "    <item name=\"" + base64Of (utf8 ("节日/鞭炮声")) + "\"  id=\"0f8fad5b-d9cb-469f-a165-70867728950e\"  type=\"1\""
        + " dir=\"" + base64Of (utf8 ("欢乐")) + "\"  status=\"1\" />\r\n"
        + "    <item name=\"" + base64Of (utf8 ("大厅混响")) + "\"  id=\"7c9e6679-7425-40de-944b-e07fc1f90ae7\"  type=\"2\""
        + " dir=\"" + base64Of (utf8 ("混响")) + "\"  status=\"4\" />\r\n"
        + "</down>";
    EXPECT_EQ (bytes.toString(), expected);
    EXPECT_TRUE (base64Of ("a").startsWith ("1."));   // JUCE's own form: byte count, ".", 6-bit groups

    const auto back = DownRecordFile::load();
    ASSERT_EQ (back.size(), 2);
    EXPECT_EQ (back[0].name, utf8 ("节日/鞭炮声"));
    EXPECT_EQ (back[0].dir, utf8 ("欢乐"));
    // Written as 1 but read back as incomplete: no download is still running when the list is
    // loaded from disk. The second item, written as 4, stays complete.
    EXPECT_EQ (back[0].status, (int) DownloadItem::incomplete);
    EXPECT_EQ (back[1].status, (int) DownloadItem::complete);
    EXPECT_EQ (back[1].kind, 2);
    EXPECT_TRUE (back[1].contentBase.isEmpty());
}

TEST (DownRecordFile, AttributesAreReadByPositionAndBadFilesGiveNothing)
{
    // The attribute names are deliberately not the ones save writes. Only the order name, id,
    // type, dir, status matters, so an attribute inserted between them would shift the later ones.
    const auto byPosition = DownRecordFile::parse ("<down><item a=\"" + base64Of ("x") + "\" b=\"id-1\" c=\"2\" d=\""
                                                   + base64Of ("cat") + "\" e=\"3\"/></down>");
    ASSERT_EQ (byPosition.size(), 1);
    EXPECT_EQ (byPosition[0].name, "x");
    EXPECT_EQ (byPosition[0].id, "id-1");
    EXPECT_EQ (byPosition[0].dir, "cat");
    EXPECT_EQ (byPosition[0].status, 3);

    for (const char* text : { "", "not xml", "<down><item" })
        EXPECT_TRUE (DownRecordFile::parse (text).isEmpty()) << text;

    // A damaged entry costs its own texts, never the list: a byte count the
    // characters cannot fill (negative, huge) decodes to nothing, and an id
    // that holds markup is written back so that the file still reads.
    const auto damaged = DownRecordFile::parse ("<down><item a=\"-4.aGk\" b=\"x&quot;&lt;y\" c=\"1\" d=\"2000000000.Y2F0\" e=\"1\"/>"
                                                "<item a=\"" + base64Of ("ok") + "\" b=\"id-2\" c=\"1\" d=\"\" e=\"4\"/></down>");
    ASSERT_EQ (damaged.size(), 2);
    EXPECT_TRUE (damaged[0].name.isEmpty());
    EXPECT_TRUE (damaged[0].dir.isEmpty());
    EXPECT_EQ (damaged[0].status, (int) DownloadItem::incomplete);
    // Written raw, the quote in this id would end its attribute early and the whole file would no
    // longer parse, losing the second item too.
    const auto again = DownRecordFile::parse (DownRecordFile::toText (damaged));
    ASSERT_EQ (again.size(), 2);
    EXPECT_EQ (again[0].id, "x\"<y");
    EXPECT_EQ (again[1].name, "ok");

    TempProgramFolder home;
    EXPECT_TRUE (DownRecordFile::load().isEmpty());
}

TEST (ArchiveExtractor, WritesOnlyInsideItsFolder)
{
    TempProgramFolder home;
    // Two levels below home, so an escape still lands where the test can look: "../x" and
    // "a/../../x" both lead to sound/x.
    const auto folder = home.file ("sound/cat");
    folder.createDirectory();

    struct Case { const char* what; juce::MemoryBlock zip; bool succeeds; };
    const Case cases[] = {
        { "parent path", ZipFixtures::archive ({ { "../x", "evil" } }), false },
        { "deeper parent path", ZipFixtures::archive ({ { "a/../../x", "evil" } }), false },
        { "absolute path", ZipFixtures::archive ({ { "/tmp/zuv-evil-absolute", "evil" } }), false },
        { "backslash", ZipFixtures::archive ({ { "..\\x", "evil" } }), false },
        { "symbolic link", ZipFixtures::symlinkArchive ("link", "/etc/passwd"), false },
        { "safe beside unsafe", ZipFixtures::archive ({ { "../y", "evil" }, { utf8 ("掌声.mp3"), "ok" } }), true },
        { "not a zip", juce::MemoryBlock ("PK nonsense", 11), false },
        { "name not UTF-8", ZipFixtures::archive ({ { juce::String (juce::CharPointer_UTF8 ("\xe6\x8e/re\x8c.mp3")), "bad" } }), false },
    };

    for (const auto& c : cases)
    {
        // An empty block would mean the fixture was not built, and its refusal would then prove
        // nothing.
        ASSERT_GT (c.zip.getSize(), 0u) << c.what;
        const auto outcome = ArchiveExtractor::extract (c.zip, folder);
        // An archive with nothing but unsafe entries fails, while one that also holds a good entry
        // succeeds: the unsafe entry is skipped and the good one is written.
        EXPECT_EQ (outcome.result.wasOk(), c.succeeds) << c.what << ": " << outcome.result.getErrorMessage();
    }

    EXPECT_FALSE (home.file ("sound/x").exists());
    EXPECT_FALSE (home.file ("sound/y").exists());
    EXPECT_FALSE (home.file ("x").exists());
    EXPECT_FALSE (juce::File ("/tmp/zuv-evil-absolute").exists());
    EXPECT_FALSE (folder.getChildFile ("link").exists());
    EXPECT_EQ (folder.getChildFile (utf8 ("掌声.mp3")).loadFileAsString(), "ok");
}

TEST (ArchiveExtractor, OversizedArchivesAreRefusedAndLyingEntriesCutOff)
{
    TempProgramFolder home;
    const auto folder = home.file ("effect/cat");
    folder.createDirectory();

    // Declared sizes over the limit: refused before anything is written.
    const auto big = ZipFixtures::archive ({ { "a.efx", juce::String::repeatedString ("x", 600) },
                                             { "b.efx", juce::String::repeatedString ("y", 600) } });
    // Each entry of 600 bytes fits the limit of 1000; their sum of 1200 does not. The limit
    // therefore applies to the archive as a whole.
    EXPECT_TRUE (ArchiveExtractor::extract (big, folder, 1000).result.failed());
    EXPECT_FALSE (folder.getChildFile ("a.efx").exists());

    // An entry holding more than it declares never writes more than it declared.
    const auto lying = ZipFixtures::understatedArchive ("c.efx", 5000, 10);
    // The outcome is left open, since refusing the archive and cutting the entry off are both
    // acceptable. A missing file has size 0 and passes the check as well.
    ArchiveExtractor::extract (lying, folder);
    EXPECT_LE (folder.getChildFile ("c.efx").getSize(), 10);
}

TEST (ArchiveSignature, OnlyTheServicesKeyOverTheExactBytesVerifies)
{
    // sodium_init gives 0 the first time, 1 when already initialised and -1 on failure. It has to
    // come before the keys are made.
    ASSERT_GE (sodium_init(), 0);
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    unsigned char otherPk[crypto_sign_PUBLICKEYBYTES], otherSk[crypto_sign_SECRETKEYBYTES];
    // The first pair plays the service, the second a stranger whose signatures are well formed but
    // must not count.
    crypto_sign_keypair (pk, sk);
    crypto_sign_keypair (otherPk, otherSk);

    const juce::MemoryBlock data ("plug-in archive bytes", 21);
    const auto sign = [&] (const unsigned char* key, const juce::MemoryBlock& bytes)
    {
        unsigned char sig[crypto_sign_BYTES];
        crypto_sign_detached (sig, nullptr, static_cast<const unsigned char*> (bytes.getData()), bytes.getSize(), key);
        // A detached signature is 64 bytes, so this gives 128 hex digits; group size 0 keeps
        // spaces out.
        return juce::String::toHexString (sig, crypto_sign_BYTES, 0);
    };
    const juce::MemoryBlock key (pk, sizeof (pk));
    const auto good = sign (sk, data);

    EXPECT_TRUE (ArchiveSignature::verify (data, good, key));
    EXPECT_TRUE (ArchiveSignature::verify (data, good.toUpperCase(), key));

    auto altered = data;
    static_cast<char*> (altered.getData())[3] ^= 1;
    EXPECT_FALSE (ArchiveSignature::verify (altered, good, key));
    // Two hex digits are one byte, so 63 of 64 bytes remain.
    EXPECT_FALSE (ArchiveSignature::verify (data, good.dropLastCharacters (2), key));
    EXPECT_FALSE (ArchiveSignature::verify (data, sign (otherSk, data), key));
    EXPECT_FALSE (ArchiveSignature::verify (data, {}, key));
    // An empty key must refuse everything rather than switch the check off.
    EXPECT_FALSE (ArchiveSignature::verify (data, good, {}));
    // 128 characters, the right length for a signature, but none is a hex digit.
    EXPECT_FALSE (ArchiveSignature::verify (data, juce::String::repeatedString ("zz", 64), key));
}

TEST (DownloadJob, NamesThatLeaveTheLibraryAreRefused)
{
    struct Case { const char* name; const char* dir; bool safe; };
    // A slash is allowed in the name, where it separates a folder part, but not in the category.
    // The last part of the name must be usable: "a/.." and "x/" fail on it.
    const Case cases[] = { { "掌声", "欢乐", true }, { "节日/鞭炮声", "欢乐", true }, { "a/..", "欢乐", false },
                           { "掌声", "..", false }, { "掌声", "a/b", false }, { "掌声", "", false }, { "x/", "c", false } };
    for (const auto& c : cases)
    {
        auto i = item (c.name, 1, 1, "id", c.dir);
        EXPECT_EQ (DownloadJob::hasSafeNames (i), c.safe) << c.name << " in " << c.dir;
    }
    // Unlike item names, a plug-in name must be a single part, so even the harmless-looking "a/b"
    // is refused.
    for (const char* name : { "../x", "a/b", "", ".." })
        EXPECT_FALSE (DownloadJob::isSafePluginName (name)) << name;
    EXPECT_TRUE (DownloadJob::isSafePluginName ("ZuvTestPlugin"));
}

TEST (DownloadJob, ArchiveNamesAreNumberedWhileOlderOnesExist)
{
    TempProgramFolder home;
    const auto folder = home.file ("sound/cat");
    folder.createDirectory();
    EXPECT_EQ (DownloadJob::numberedArchive (folder, "x").getFileName(), "x.zip");
    folder.getChildFile ("x.zip").create();
    // With x.zip and x2.zip present the number moves on to 3; the first clash is numbered 2, not
    // 1.
    folder.getChildFile ("x2.zip").create();
    EXPECT_EQ (DownloadJob::numberedArchive (folder, "x").getFileName(), "x3.zip");
}

TEST (DownCellList, ColumnsFollowTheWidth)
{
    EXPECT_EQ (DownCellList::columnsFor (300), 2);
    EXPECT_EQ (DownCellList::columnsFor (100), 1);
    // Even a list without any width keeps one column.
    EXPECT_EQ (DownCellList::columnsFor (0), 1);
    EXPECT_EQ (DownCellList::columnsFor (815), 5);
}
