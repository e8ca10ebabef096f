// Text, XML and JSON from outside: invalid UTF-8 and the documents JUCE's parsers
// cannot take are turned away before they reach it.

#include "App/SafeJson.h"
#include "App/SafeXml.h"
#include "App/Utf8Text.h"

#include <gtest/gtest.h>

TEST (Utf8Text, ValidTextPassesAndEveryInvalidSequenceBecomesOneReplacement)
{
    const juce::String replacement = juce::String::charToString ((juce::juce_wchar) 0xfffd);
    // Replacements are counted per byte: the two bytes of a cut-off character give two, the three
    // of a surrogate give three. Where a letter follows a hex escape the literal is split, as in
    // "a\xff" "b", because the b would otherwise be read as another hex digit.
    const struct
    {
        const char* name;
        std::string bytes;
        juce::String expected;
    } cases[] = {
        { "ASCII and Chinese", "ab \xe9\x9f\xb3\xe9\x87\x8f", juce::String::fromUTF8 ("ab 音量") },
        { "four-byte character", "\xf0\x9f\x8e\xa4", juce::String::fromUTF8 ("\xf0\x9f\x8e\xa4") },
        { "stops at NUL", std::string ("ab\0cd", 5), "ab" },
        { "0xFF byte", "a\xff" "b", "a" + replacement + "b" },
        { "lead byte cut off by the end", "ab\xe9\x9f", "ab" + replacement + replacement },
        { "overlong slash", "\xc0\xaf", replacement + replacement },
        { "surrogate", "\xed\xa0\x80", replacement + replacement + replacement },
        { "above U+10FFFF", "\xf4\x90\x80\x80", replacement + replacement + replacement + replacement },
        { "stray continuation", "\x80x", replacement + "x" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The length is passed explicitly, so the bytes after an embedded NUL are handed over too
        // and the conversion itself has to stop there.
        EXPECT_EQ (Utf8Text::fromBytes (c.bytes.data(), c.bytes.size()), c.expected);
        // Validity is derived from the expected text: input is valid exactly when no replacement
        // appears in it. Text cut at a NUL therefore still counts as valid.
        EXPECT_EQ (Utf8Text::isValid (c.bytes.data(), c.bytes.size()), ! c.expected.containsChar (0xfffd));
    }
}

/** A text from outside and whether the guarded parser takes it. */
struct ParseCase
{
    const char* name;
    juce::String text;
    // True when a document comes back: a non-null pointer from the XML parser, a non-void value
    // from the JSON parser.
    bool parsed;
};

TEST (SafeXml, RefusesWhatJuceCannotParseAndTakesOurDocuments)
{
    const auto nested = [] (int depth)
    {
        // For a depth of 2 this gives <a><a></a></a>, so the number of open elements peaks at
        // exactly the depth asked for.
        return juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth);
    };

    // Limits are tested in pairs on either side: maxDepth levels pass and one more fails. 1114111
    // is the last code point (10FFFF in hex), so 1114112 is refused. The two references padded
    // with zeros both mean 65; only the number of digits decides between them.
    const ParseCase cases[] = {
        { "declaration and elements", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<set><item n=\"YWJj\" a=\"1\" /></set>", true },
        { "processing instruction inside an element (JUCE loops)",
          "<Devices><Device>fake_spea<?xml version=\"1.0\"?>kers</De", false },
        { "200 levels", nested (SafeXml::maxDepth), true },
        { "deeper than the stack should go", nested (SafeXml::maxDepth + 1), false },
        { "ends inside an entity (JUCE reads past the end)", "<hotkey>a &#X1", false },
        { "entities that end", "<a x=\"&amp;&#x41;\">&lt;</a>", true },
        { "references to real characters", "<a>&#9;&#10;&#20320;&#x1F600;&#X10FFFF;</a>", true },
        { "ampersand and hash as plain text", "<a>&#z &#;</a>", true },
        { "the five entities in any case", "<a b=\"&QUOT;&Apos;\">&AMP;&lt;&GT;</a>", true },
        { "an entity of no DTD (JUCE reparses its name past its end)", "<k>&<x y=\";&<x\n</k>", false },
        { "a bare ampersand", "<a>fish & chips;</a>", false },
        { "an ampersand in a comment too", "<a><!-- fish & chips --></a>", false },
        { "an entity of no DTD after a \"comment\" in the declaration", "<?x <!--?><k>&<x y=\";&<x\n</k>", false },
        { "reference cut short (JUCE decodes what follows)", "<a>&#9,</a>", false },
        { "hex reference cut short", "<a>&#x4g;</a>", false },
        { "empty hex reference", "<a>&#x;</a>", false },
        { "reference to no character", "<a>&#0;</a>", false },
        { "control characters as JUCE writes them", "<a>&#1;&#31;</a>", true },
        { "reference past the last code point", "<a>&#1114112;</a>", false },
        { "leading zeros", "<a>&#000000065;</a>", true },
        { "more digits than JUCE reads", "<a>&#0000000000065;</a>", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A refusal is a null result, so a case that makes the parser hang or crash would show up
        // as such and not as a failed comparison.
        EXPECT_EQ (SafeXml::parse (c.text) != nullptr, c.parsed);
    }

    // Many siblings, each closed, stay shallow.
    EXPECT_NE (SafeXml::parse ("<r>" + juce::String::repeatedString ("<b><a/></b>", 1000) + "</r>"), nullptr);
}

TEST (SafeJson, RefusesNestingThatWouldOverflowTheStackAndTakesReplies)
{
    const auto nested = [] (int depth)
    {
        return juce::String::repeatedString ("[", depth) + juce::String::repeatedString ("]", depth);
    };

    // The bracket run of 1 << 19 levels is 524288 opening and as many closing characters, 1048576
    // in all. In the single-quoted case the outer bracket adds one level to the 64 nested ones;
    // were the quote inside taken as the start of a string, those brackets would go uncounted and
    // the text would pass. Of the whole numbers, eighteen nines fit into 64 bits and twenty do
    // not.
    const ParseCase cases[] = {
        { "a reply", "{\"code\":0,\"nickname\":\"\\u5c0f\",\"list\":[\"a\",{\"b\":[1,2]}]}", true },
        { "64 levels", nested (SafeJson::maxDepth), true },
        { "65 levels", nested (SafeJson::maxDepth + 1), false },
        { "a megabyte of brackets", nested (1 << 19), false },
        { "brackets inside strings do not count", "[\"" + juce::String::repeatedString ("[{", 200) + "\"]", true },
        { "an escaped quote does not end the string", "[\"\\\"" + juce::String::repeatedString ("[", 200) + "\"]", true },
        { "a quote inside a single-quoted string opens nothing",
          "['\"', " + nested (SafeJson::maxDepth) + "]", false },
        { "a whole number that fits", "{\"vipNumber\":999999999999999999}", true },
        { "a whole number JUCE would overflow", "{\"vipNumber\":99999999999999999999}", false },
        { "a negative one too", "[- 99999999999999999999]", false },
        { "a minus before no digit", "[-.5]", false },
        { "a minus before a character JUCE would read as a digit", "[-" + juce::String::charToString (0xfffd) + "0000009999990000]", false },
        { "fractions may be long", "[0.12345678901234567890123, 1.5e-300, 2E+308]", true },
        { "an exponent JUCE would overflow", "[1e-12345678901]", false },
        { "not JSON", "{code:", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A void value means refusal. JSON null also reads as void, so the accepted cases are all
        // objects or arrays.
        EXPECT_EQ (! SafeJson::parse (c.text).isVoid(), c.parsed);
    }
}

TEST (SafeJson, NumbersAreTakenOnlyWhereTheTypeHoldsThem)
{
    // The value in an array, then as an int and as a 64-bit integer (-1: the fallback).
    const struct { const char* json; int asInt; juce::int64 asInt64; } cases[] = {
        { "5", 5, 5 },
        { "-2.9", -2, -2 },
        { "2147483647", 2147483647, 2147483647 },
        { "2147483648", -1, 2147483648LL },
        { "-2147483648.5", -2147483647 - 1, -2147483648LL },
        { "1.5e10", -1, 15000000000LL },
        { "1e19", -1, -1 },
        { "1e400", -1, -1 },                                    // infinite
        { "\"12\"", 12, 12 },
        { "\" -7 \"", -7, -7 },
        { "\"1234567890\"", -1, -1 },                          // more digits than an int is sure to hold
        { "\"12abc\"", -1, -1 },
        { "true", 1, 1 },
        { "null", -1, -1 },
        { "[1]", -1, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        // The array gives every case a container to parse, so even null arrives as an element and
        // not as a failed parse.
        const auto value = SafeJson::parse (juce::String ("[") + c.json + "]");
        ASSERT_TRUE (value.isArray());
        // The fallback -1 is not the true value of any case, so it cannot be mistaken for a
        // successful conversion.
        EXPECT_EQ (SafeJson::toInt (value[0], -1), c.asInt);
        EXPECT_EQ (SafeJson::toInt64 (value[0], -1), c.asInt64);
    }
}
