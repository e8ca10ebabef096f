#pragma once

#include <juce_core/juce_core.h>

/** The XML parser for documents from outside (files, downloads).

    JUCE's XmlDocument has two weak spots with hostile input: a processing
    instruction ("<?") inside an element makes it loop for ever, and it
    recurses once per nesting level, so a deep enough document overflows the
    stack. None of this program's documents uses either, so such text is
    refused before JUCE sees it. Give it text made by Utf8Text (JUCE's text
    classes read past the end of some invalid UTF-8). */
namespace SafeXml
{
    /** The most nested elements a document may have. */
    inline constexpr int maxDepth = 200;

    /** The document element, or nullptr when the text is refused or does not parse. */
    std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    /** Whether the text is free of JUCE's weak spots: a "<?" other than the
        leading declaration, more than maxDepth open elements at once, a text
        ending inside an entity, or a character reference that is not well
        formed or names no code point ("&#9,", "&#0;", "&#x110000;"). */
    bool isParseable (const juce::String& text);
}
