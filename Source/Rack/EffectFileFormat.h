#pragma once

#include "App/BoundedFile.h"

#include <juce_core/juce_core.h>
#include <optional>

/** The effect file (".efx"): an enciphered XML document and nothing else.

    The plain text is the document as JUCE writes it (XML declaration with
    encoding "UTF-8", no DTD, indented, lines wrapped at 60), its UTF-8 bytes
    plus one NUL, padded and enciphered with the effect key (CipherDocument).
    The root element is "FILTERGRAPH". Any thread. */
namespace EffectFileFormat
{
    /** The root element's tag; the reader compares it ignoring case. */
    inline constexpr const char* rootTag = "FILTERGRAPH";

    /** The plain text of an effect document. */
    juce::String toDocumentText (const juce::XmlElement& root);

    /** The enciphered bytes of an effect document. */
    juce::MemoryBlock encode (const juce::XmlElement& root);

    /** The deciphered text, or nothing when the bytes are not a valid
        enciphered document. */
    std::optional<juce::String> decipherText (const juce::MemoryBlock& data);

    /** The document element of an effect file's bytes, or nullptr when they
        cannot be deciphered, are not XML or the root is not "FILTERGRAPH". */
    std::unique_ptr<juce::XmlElement> decode (const juce::MemoryBlock& data);

    /** The most nodes and connections an effect may have. A real effect has
        a handful of each; a document with hundreds of thousands would take
        minutes and gigabytes to build into a graph. */
    inline constexpr int maxFilters = 512;
    inline constexpr int maxConnections = 8192;

    /** Whether the element is an effect document's root: the tag, and no
        more filters and connections than an effect can have. */
    bool isEffectRoot (const juce::XmlElement* root);

    /** An effect file's bytes (enciphered or plain, as they are); anything
        but a regular file of at most BoundedFile::Limit::effect is refused. */
    BoundedFile::Status readFile (const juce::File& file, juce::MemoryBlock& data);
}
