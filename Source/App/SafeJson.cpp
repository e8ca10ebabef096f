#include "App/SafeJson.h"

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
}
