#pragma once

#include <juce_core/juce_core.h>

/** The JSON parser for text from outside (the service's replies, the browser
    helper's events, which carry what web pages send).

    JUCE's JSON parser recurses once per nested array or object, and so does
    the var it builds when it is destroyed: a reply of a few megabytes of "["
    overflows the stack. It also reads a number's whole part into 64 bits and
    its exponent into 32 without a check, so longer ones overflow (undefined
    behaviour). None of the program's messages nests deeply or carries such
    numbers, so such text is refused before JUCE sees it. */
namespace SafeJson
{
    /** The most arrays and objects open at once. */
    inline constexpr int maxDepth = 64;

    /** The most digits of a whole number (all fit in 64 bits). */
    inline constexpr int maxIntegerDigits = 18;

    /** The most digits of an exponent (all fit in 32 bits). */
    inline constexpr int maxExponentDigits = 9;

    /** The parsed value, or a void var when the text is refused or does not parse. */
    juce::var parse (const juce::String& text);

    /** Whether no more than maxDepth arrays and objects are open at any point
        and no number's whole part or exponent has more digits than those
        limits (what is inside strings does not count). */
    bool isParseable (const juce::String& text);

    /** A parsed value as a number: whole numbers and numbers with a fraction
        (towards zero), and strings of at most 9 digits with an optional minus,
        as JUCE's var takes them; the fallback for anything else and for
        numbers the type cannot hold (JUCE's cast of such a double is
        undefined behaviour). */
    int toInt (const juce::var& value, int fallback);
    juce::int64 toInt64 (const juce::var& value, juce::int64 fallback);
}
