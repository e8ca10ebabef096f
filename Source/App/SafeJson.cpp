#include "App/SafeJson.h"

#include <cmath>
#include <limits>
#include <optional>

namespace
{
    bool isDigit (juce::juce_wchar c)
    {
        return c >= '0' && c <= '9';
    }

    juce::juce_wchar afterWhitespace (juce::String::CharPointerType p)
    {
        while (juce::CharacterFunctions::isWhitespace (*p))
            ++p;
        return *p;
    }

    /** The value as a whole number within [lowest, highest], or nothing. */
    std::optional<juce::int64> wholeNumber (const juce::var& value, juce::int64 lowest, juce::int64 highest)
    {
        std::optional<juce::int64> n;
        if (value.isInt() || value.isInt64() || value.isBool())
        {
            n = (juce::int64) value;
        }
        else if (value.isDouble())
        {
            // Both limits are powers of two or one less: the doubles just
            // outside them are exact.
            const auto d = (double) value;
            if (std::isfinite (d) && d > (double) lowest - 1.0 && d < (double) highest + 1.0)
                n = (juce::int64) d;
        }
        else if (value.isString())
        {
            const auto text = value.toString().trim();
            const auto digits = text.startsWithChar ('-') ? text.substring (1) : text;
            if (digits.isNotEmpty() && digits.length() <= 9 && digits.containsOnly ("0123456789"))
                n = text.getLargeIntValue();
        }

        if (n.has_value() && (*n < lowest || *n > highest))
            n.reset();
        return n;
    }

    /** Whether digits after these two characters are an exponent ("e5", "E-5"). */
    bool isExponent (juce::juce_wchar previous, juce::juce_wchar beforePrevious)
    {
        const auto isE = [] (juce::juce_wchar c) { return c == 'e' || c == 'E'; };
        return isE (previous) || ((previous == '+' || previous == '-') && isE (beforePrevious));
    }
}

namespace SafeJson
{
    bool isParseable (const juce::String& text)
    {
        int depth = 0;
        juce::juce_wchar quote = 0;   // the quote of the string the scan is in (JUCE takes ' too)
        juce::juce_wchar previous = 0, beforePrevious = 0;
        for (auto p = text.getCharPointer(); ! p.isEmpty(); beforePrevious = previous, previous = *p, ++p)
        {
            const auto c = *p;
            if (quote != 0)
            {
                if (c == '\\' && p[1] != 0)
                    ++p;   // the escaped character cannot end the string
                else if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
                quote = c;
            else if ((c == '[' || c == '{') && ++depth > maxDepth)
                return false;
            else if (c == ']' || c == '}')
                --depth;
            else if (c == '-' && ! isDigit (afterWhitespace (p + 1)))
                return false;   // JUCE reads whatever follows a minus as the first digit
            else if (isDigit (c) && ! isDigit (previous) && previous != '.')
            {
                // A number's whole part and its exponent: JUCE reads them into
                // 64 and 32 bits without a check. Fractions may be any length.
                int digits = 0;
                for (auto q = p; isDigit (*q); ++q)
                    ++digits;
                if (digits > (isExponent (previous, beforePrevious) ? maxExponentDigits : maxIntegerDigits))
                    return false;
            }
        }
        return true;
    }

    juce::var parse (const juce::String& text)
    {
        if (! isParseable (text))
            return {};
        juce::var result;
        if (juce::JSON::parse (text, result).failed())
            return {};
        return result;
    }

    int toInt (const juce::var& value, int fallback)
    {
        const auto n = wholeNumber (value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        return n.has_value() ? (int) *n : fallback;
    }

    juce::int64 toInt64 (const juce::var& value, juce::int64 fallback)
    {
        return wholeNumber (value, std::numeric_limits<juce::int64>::min(), std::numeric_limits<juce::int64>::max()).value_or (fallback);
    }
}
