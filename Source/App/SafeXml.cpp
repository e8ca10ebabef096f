#include "App/SafeXml.h"

namespace SafeXml
{
    bool isParseable (const juce::String& text)
    {
        // JUCE reads past the end of a text that ends inside an entity ("&#X1").
        if (text.lastIndexOfChar ('&') > text.lastIndexOfChar (';'))
            return false;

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
