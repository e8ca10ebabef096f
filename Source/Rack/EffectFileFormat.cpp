/*
 * Turns an effect's XML tree into enciphered bytes and back. Writing goes from tree to text to
 * cipher; decode runs those steps in reverse and then checks the root, so its caller gets a
 * document within the size limits or nullptr.
 */
#include "Rack/EffectFileFormat.h"
#include "App/CipherDocument.h"
#include "App/CipherKeys.h"
#include "App/SafeXml.h"

namespace EffectFileFormat
{
    juce::String toDocumentText (const juce::XmlElement& root)
    {
        juce::XmlElement::TextFormat format;
        format.customEncoding = "UTF-8";
        format.lineWrapLength = 60;
        return root.toString (format);
    }

    juce::MemoryBlock encode (const juce::XmlElement& root)
    {
        return CipherDocument::encipher (toDocumentText (root), CipherKeys::effectKey());
    }

    std::optional<juce::String> decipherText (const juce::MemoryBlock& data)
    {
        return CipherDocument::decipher (data, CipherKeys::effectKey());
    }

    bool isEffectRoot (const juce::XmlElement* root)
    {
        if (root == nullptr || ! root->getTagName().equalsIgnoreCase (rootTag))
            return false;

        // Counting ends at the first child over a limit: the 512th FILTER still passes, the 513th
        // refuses the document. Children with other tags are not counted.
        int filters = 0, connections = 0;
        for (auto* child : root->getChildIterator())
        {
            if (child->hasTagName ("FILTER") && ++filters > maxFilters)
                return false;
            if (child->hasTagName ("CONNECTION") && ++connections > maxConnections)
                return false;
        }
        return true;
    }

    BoundedFile::Status readFile (const juce::File& file, juce::MemoryBlock& data)
    {
        return BoundedFile::read (file, BoundedFile::Limit::effect, data);
    }

    std::unique_ptr<juce::XmlElement> decode (const juce::MemoryBlock& data)
    {
        const auto text = decipherText (data);
        if (! text.has_value())
            return {};

        auto root = SafeXml::parse (*text);
        // The check runs before the move, while root still owns the tree; a failed parse gives
        // null, which isEffectRoot refuses.
        return isEffectRoot (root.get()) ? std::move (root) : nullptr;
    }
}
