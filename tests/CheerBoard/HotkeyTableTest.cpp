// The hotkey table and "setting/hotkey.xml": JUCE's hash-map order, the
// byte-exact file, reading attributes by position, and the library changes
// the table follows.

#include "CheerBoard/HotkeyTable.h"
#include "support/TempProgramFolder.h"

#include <gtest/gtest.h>

namespace
{
    // JUCE expects plain ASCII when a String is built from a char pointer, so Chinese literals
    // have to go through fromUTF8.
    const juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

    // Keeps the order in which entries() yields the codes, so comparing the result checks the
    // iteration order as well as the contents.
    std::vector<int> codesOf (const HotkeyTable& table)
    {
        std::vector<int> codes;
        for (auto& e : table.entries())
            codes.push_back (e.first);
        return codes;
    }
}

TEST (HotkeyTable, SoundKeysUseJucesBase64TextForm)
{
    // The number before the dot counts UTF-8 bytes, not characters: four Chinese characters of
    // three bytes plus one backslash make 13. Each character after it carries six bits, so 3 bytes
    // take 4 characters and a single byte takes 2.
    struct Case { const char* key; const char* encoded; };
    // Expected values computed from the format's definition, independently of JUCE.
    for (auto& c : { Case { "abc", "3.gI1X" }, Case { "Applause\\Big", "12.AAGbrEVcyUFWBk1Y" },
                     Case { "喝彩\\掌声", "13.kaYmk2apbYtiLV9nvB" }, Case { "x", "1.3A" }, Case { "", "0." } })
    {
        EXPECT_EQ (HotkeyTable::encodeSoundKey (utf8 (c.key)), c.encoded) << c.key;
        EXPECT_EQ (HotkeyTable::decodeSoundKey (c.encoded), utf8 (c.key)) << c.encoded;
    }

    EXPECT_EQ (HotkeyTable::decodeSoundKey ("gI1X"), "");                // no "." decodes to nothing
    EXPECT_EQ (HotkeyTable::decodeSoundKey ("99999999999.gI1X"), "");    // a damaged length is no crash
    EXPECT_EQ (HotkeyTable::decodeSoundKey ("-5.gI1X"), "");
}

TEST (HotkeyTable, IteratesBucketByBucketNewestFirstAndGrowsPastOneAndAHalfTimesItsBuckets)
{
    HotkeyTable table;
    EXPECT_EQ (table.getNumBuckets(), 101);

    // Buckets (code mod 101): 6356992 -> 52, 4259846 -> 70, 6488064 -> 26, 6357093 -> 52.
    table.set (6356992, "A\\one");
    table.set (4259846, "A\\two");
    table.set (6488064, "A\\three");
    table.set (6357093, "A\\four");
    // Bucket 26 comes first, then 52, then 70. Codes 6357093 and 6356992 share bucket 52, and the
    // one added later is listed first.
    EXPECT_EQ (codesOf (table), (std::vector<int> { 6488064, 6357093, 6356992, 4259846 }));

    table.set (6356992, "A\\replaced");   // replacing keeps the place
    EXPECT_EQ (codesOf (table), (std::vector<int> { 6488064, 6357093, 6356992, 4259846 }));
    EXPECT_EQ (table.size(), 4);

    HotkeyTable big;
    // Codes 0 to 150 make 151 entries, still within one and a half times 101 (151.5). The 152nd
    // entry passes that limit and doubles the buckets to 202.
    for (int i = 0; i < 151; ++i)
        big.set (i, "k");
    EXPECT_EQ (big.getNumBuckets(), 101);
    big.set (151, "k");
    EXPECT_EQ (big.getNumBuckets(), 202);
}

TEST (HotkeyTable, WritesTheFileByteForByte)
{
    TempProgramFolder home;
    home.file ("setting").deleteRecursively();   // saving creates the folder

    HotkeyTable table;
    table.set (6356992, "Applause\\Big");
    table.set (4259846, "abc");
    table.set (6488064, utf8 ("喝彩\\掌声"));
    ASSERT_TRUE (table.save (HotkeyTable::getDefaultFile()));

    // Items follow bucket order (26, 52, 70), not the order of the set calls, so the code set last
    // is written first. The line breaks inside each item are part of the format, and nothing
    // follows the closing tag.
    const char* expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<hotkey>\r\n"
        "<item\r\n file=\"13.kaYmk2apbYtiLV9nvB\" \r\n key=\"6488064\" \r\n />\r\n"
        "<item\r\n file=\"12.AAGbrEVcyUFWBk1Y\" \r\n key=\"6356992\" \r\n />\r\n"
        "<item\r\n file=\"3.gI1X\" \r\n key=\"4259846\" \r\n />\r\n"
        "</hotkey>";

    juce::MemoryBlock bytes;
    ASSERT_TRUE (home.file ("setting/hotkey.xml").loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), juce::String (expected));
    // The text comparison stops at a zero byte; comparing sizes also catches anything after it.
    EXPECT_EQ (bytes.getSize(), strlen (expected));

    HotkeyTable empty;
    EXPECT_EQ (empty.toFileText(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<hotkey>\r\n</hotkey>");

    HotkeyTable reread;
    ASSERT_TRUE (reread.load (HotkeyTable::getDefaultFile()));
    // The three codes sit in different buckets, so the order in which they are read back cannot
    // change the text.
    EXPECT_EQ (reread.toFileText(), table.toFileText());
}

TEST (HotkeyTable, ReadsAttributesByPositionAndKeepsTheLaterOfTwoEqualKeys)
{
    HotkeyTable table;
    // Loading replaces the contents instead of merging, so code 1 must be gone afterwards.
    table.set (1, "stale");
    ASSERT_TRUE (table.loadFromText (
        "<hotkey>"
        "<item file=\"3.gI1X\" key=\"6356992\"/>"
        "<other key=\"7\" file=\"3.gI1X\"/>"           // by position: "7" is the sound key, "3.gI1X" the code
        "<item a=\"1.3A\" b=\"6356992\"/>"             // same code: the later one wins
        "<item file=\"nodot\" key=\"  -12xyz\"/>"      // no "." -> empty key; leading blanks, sign, stop at x
        "<item file=\"3.gI1X\" key=\"none\"/>"         // no digits -> code 0
        "</hotkey>"));

    juce::String key;
    EXPECT_FALSE (table.lookup (1, key));
    ASSERT_TRUE (table.lookup (6356992, key));  EXPECT_EQ (key, "x");
    // Comes from the "other" element: element names are not checked, "3.gI1X" read as a number
    // stops at the dot and gives 3, and "7" has no dot, so the key is empty.
    ASSERT_TRUE (table.lookup (3, key));        EXPECT_EQ (key, "");
    ASSERT_TRUE (table.lookup (-12, key));      EXPECT_EQ (key, "");
    ASSERT_TRUE (table.lookup (0, key));        EXPECT_EQ (key, "abc");
    // Five elements leave four entries, because two of them share code 6356992.
    EXPECT_EQ (table.size(), 4);

    // A failed parse still clears the table: the four entries from above are dropped, not kept.
    EXPECT_FALSE (table.loadFromText ("<hotkey><item"));
    EXPECT_EQ (table.size(), 0);

    TempProgramFolder home;
    table.set (5, "x");
    // The new folder has no hotkey file, and a missing file empties the table just as broken text
    // does.
    EXPECT_FALSE (table.load (HotkeyTable::getDefaultFile()));
    EXPECT_EQ (table.size(), 0);
}

TEST (HotkeyTable, FollowsMovedSoundsRenamedAndDeletedCategories)
{
    HotkeyTable table;
    // The categories "ba" and "ab" contain the letter "a" without being it. The rename must match
    // the whole part before the backslash, so only codes 10 and 12 change.
    table.set (10, "a\\x");
    table.set (11, "ba\\x");
    table.set (12, "a\\y");
    table.set (13, "ab\\z");

    table.renameCategory ("a", "c");
    juce::String key;
    table.lookup (10, key);  EXPECT_EQ (key, "c\\x");
    table.lookup (11, key);  EXPECT_EQ (key, "ba\\x");
    table.lookup (12, key);  EXPECT_EQ (key, "c\\y");
    table.lookup (13, key);  EXPECT_EQ (key, "ab\\z");

    table.renameSoundKey ("c\\y", "ba\\y");
    table.lookup (12, key);  EXPECT_EQ (key, "ba\\y");
    EXPECT_EQ (table.findKeyCode ("ba\\y"), 12);
    // Zero means that no key is assigned, the same value that KeyCode::tileLabel shows as "无".
    EXPECT_EQ (table.findKeyCode ("nothing"), 0);

    // A sound key that is not in the table is skipped without affecting the others.
    table.removeSoundKeys ({ "ba\\x", "ba\\y", "ba\\missing" });
    EXPECT_EQ (codesOf (table), (std::vector<int> { 10, 13 }));
}
