// The interface's language: chosen from the locale or the setting, and the
// English table the texts go through.

#include "App/AppTexts.h"
#include "App/Translation.h"

#include <gtest/gtest.h>

namespace
{
    using L = Translation::Language;

    bool hasHan (const juce::String& s)
    {
        for (auto c : s)
            if (c >= 0x4e00 && c <= 0x9fff)
                return true;
        return false;
    }

    struct EnglishScope
    {
        EnglishScope()  { Translation::setCurrent (L::english); }
        ~EnglishScope() { Translation::setCurrent (L::chinese); }
    };
}

TEST (Translation, TheFirstLocaleVariableThatIsSetDecides)
{
    const struct { const char *all, *messages, *lang; L expected; } cases[] = {
        { "",           "",           "zh_CN.UTF-8", L::chinese },
        { "",           "",           "zh_TW.UTF-8", L::chinese },
        { "",           "",           "en_US.UTF-8", L::english },
        { "",           "",           "de_DE.UTF-8", L::english },
        { "",           "",           "C",           L::english },
        { "",           "",           "",            L::english },   // no locale at all
        { "",           "en_GB.UTF-8", "zh_CN.UTF-8", L::english },  // LC_MESSAGES before LANG
        { "",           "zh_CN.UTF-8", "en_US.UTF-8", L::chinese },
        { "en_US.UTF-8", "zh_CN.UTF-8", "zh_CN.UTF-8", L::english }, // LC_ALL before both
        { "zh_SG",      "",           "en_US.UTF-8", L::chinese },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Translation::fromLocale (c.all, c.messages, c.lang), c.expected) << c.all << "|" << c.messages << "|" << c.lang;
}

TEST (Translation, TheSettingOverridesTheLocale)
{
    EXPECT_EQ (Translation::resolve (Translation::followLocale, L::english), L::english);
    EXPECT_EQ (Translation::resolve (Translation::followLocale, L::chinese), L::chinese);
    EXPECT_EQ (Translation::resolve (Translation::chooseChinese, L::english), L::chinese);
    EXPECT_EQ (Translation::resolve (Translation::chooseEnglish, L::chinese), L::english);
    EXPECT_EQ (Translation::resolve (7, L::chinese), L::chinese) << "an unknown value follows the locale";
}

TEST (Translation, ChineseStaysTheSourceAndUnknownTextsPassUnchanged)
{
    const auto tip = juce::String::fromUTF8 ("提示");
    EXPECT_EQ (tr8 ("提示"), tip);

    EnglishScope english;
    EXPECT_EQ (tr8 ("提示"), "Note");
    // A user's category name, a device name, a path: not in the table, kept.
    for (const char* kept : { "我的分类", "Zuvtone设备 麦克风", "images/list-item.png", "" })
        EXPECT_EQ (tr8 (kept), juce::String::fromUTF8 (kept));
}

// Texts built from pieces keep the blanks, line ends and quotes at their
// edges, or the joined sentence runs together; and no English text is left
// half Chinese.
TEST (Translation, EveryEntryIsEnglishAndKeepsTheEdgesOfItsChineseText)
{
    const auto keys = Translation::tableKeys();
    ASSERT_GT (keys.size(), 100);

    juce::StringArray unique;
    for (const auto& chinese : keys)
    {
        SCOPED_TRACE (chinese);
        EXPECT_FALSE (unique.contains (chinese)) << "twice in the table";
        unique.add (chinese);

        const auto english = Translation::englishFor (chinese);
        ASSERT_TRUE (english.isNotEmpty());
        EXPECT_FALSE (hasHan (english)) << english;

        auto edge = [] (const juce::String& s, bool start) -> juce::String {
            const auto c = start ? s[0] : s.getLastCharacter();
            return (c == ' ' || c == '\n' || c == '"') ? juce::String::charToString (c) : juce::String();
        };
        // The Chinese text's own blank, line end or quote at an edge stays; English
        // may add the blank that Chinese does without between words ("”崩溃了。" + text).
        for (const bool start : { true, false })
        {
            const auto inChinese = edge (chinese, start), inEnglish = edge (english, start);
            if (inChinese.isNotEmpty())
                EXPECT_EQ (inEnglish, inChinese) << english;
            else
                EXPECT_TRUE (inEnglish.isEmpty() || inEnglish == " ") << english;
        }
        EXPECT_EQ (english.containsChar ('\n'), chinese.containsChar ('\n')) << english;
    }
}

TEST (Translation, AppTextsFollowTheLanguageAndKeepTheirPaths)
{
    {
        EnglishScope english;
        AppTexts::fill();
        EXPECT_EQ (AppTexts::get (23), "Note");
        EXPECT_EQ (AppTexts::get (30), "Engine switch");
        EXPECT_EQ (AppTexts::get (14), "images/list-item.png");
        EXPECT_EQ (AppTexts::get (22), "*.efx");
        for (int key = 13; key <= 65; ++key)
            EXPECT_FALSE (hasHan (AppTexts::get (key))) << key << " " << AppTexts::get (key);
    }
    AppTexts::fill();
    EXPECT_EQ (AppTexts::get (23), juce::String::fromUTF8 ("提示"));
}
