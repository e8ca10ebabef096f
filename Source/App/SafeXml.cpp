#include "App/SafeXml.h"

#include <cstring>

namespace
{
    bool isAsciiDigit (juce::juce_wchar c)
    {
        return c >= '0' && c <= '9';
    }

    /** Whether a character reference ("&#65;", "&#x41;") starting at p is well
        formed and names a code point. JUCE decodes a broken one ("&#9,") from
        whatever follows, up to twelve characters, and then swallows one more:
        the text it yields holds code points no writer can give back. Control
        characters pass: JUCE's own writer escapes them this way ("&#1;"). */
    bool isWellFormedReference (juce::String::CharPointerType p)
    {
        p += 2;   // "&#"
        const bool hex = (*p == 'x' || *p == 'X');
        if (hex)
            ++p;

        // JUCE takes at most 8 hex or 12 decimal digits.
        juce::int64 code = 0;
        int digits = 0;
        for (; *p != ';'; ++p)
        {
            const int value = hex ? juce::CharacterFunctions::getHexDigitValue (*p)
                                  : (isAsciiDigit (*p) ? (int) (*p - '0') : -1);
            if (value < 0 || ++digits > (hex ? 8 : 12))
                return false;
            code = code * (hex ? 16 : 10) + value;
        }
        return digits > 0 && code >= 1 && code <= 0x10ffff;
    }

    /** Whether the name after an ampersand at p is one of XML's five (JUCE
        takes them in any case). Any other is an entity of a DTD, which our
        documents never have: JUCE then takes everything up to the next
        semicolon as the name, and a "name" that starts with '<' is parsed
        again as elements from a temporary string, past whose end it reads. */
    bool isPredefinedEntity (juce::String::CharPointerType p)
    {
        ++p;   // "&"
        for (const auto* name : { "amp;", "lt;", "gt;", "quot;", "apos;" })
            if (p.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (name), (int) std::strlen (name)) == 0)
                return true;
        return false;
    }
}

namespace SafeXml
{
    bool isParseable (const juce::String& text)
    {
        // JUCE reads past the end of a text that ends inside an entity ("&#X1").
        if (text.lastIndexOfChar ('&') > text.lastIndexOfChar (';'))
            return false;

        // "&#" not followed by a digit or x is read by JUCE as plain text; the
        // rest must be references it decodes into what was written. Any other
        // ampersand starts one of the five entities of XML, wherever it is:
        // comments and CDATA sections included, which our documents never
        // have (skipping them would need JUCE's own idea of where they are).
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            if (*p == '&')
            {
                if (p[1] == '#')
                {
                    if ((isAsciiDigit (p[2]) || p[2] == 'x' || p[2] == 'X') && ! isWellFormedReference (p))
                        return false;
                }
                else if (! isPredefinedEntity (p))
                {
                    return false;
                }
            }
        }

        auto p = text.getCharPointer();
        while (p.isWhitespace())
            ++p;
        if (p.compareUpTo (juce::CharPointer_ASCII ("<?"), 2) == 0)
            p += 2;   // the declaration

        // Depth counted over the tags as written: "<name" opens, "</" and "/>"
        // close. Comments and quoted values can only make the count higher.
        int depth = 0;
        for (juce::juce_wchar previous = 0; ! p.isEmpty(); previous = p.getAndAdvance())
        {
            const auto c = *p;
            if (c == '<' && p[1] == '?')
                return false;
            if (c == '<' && p[1] == '/')
                --depth;
            else if (c == '>' && previous == '/')
                --depth;
            else if (c == '<' && juce::CharacterFunctions::isLetter (p[1]) && ++depth > maxDepth)
                return false;
        }
        return true;
    }

    std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
    {
        if (! isParseable (text))
            return {};
        return juce::parseXML (text);
    }
}
