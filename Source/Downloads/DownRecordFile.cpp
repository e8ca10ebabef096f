#include "Downloads/DownRecordFile.h"
#include "App/AtomicWrite.h"
#include "App/ProgramFolder.h"
#include "App/SafeXml.h"
#include "App/Utf8Text.h"

namespace
{
    juce::String encodeText (const juce::String& text)
    {
        const juce::MemoryBlock bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
        return bytes.toBase64Encoding();
    }

    // JUCE's form is "<byte count>.<characters>", and JUCE's decoder allocates
    // whatever count it finds: a damaged file could ask for a negative or huge
    // block. Only counts the characters can actually fill are decoded.
    bool isPlausibleEncoding (const juce::String& encoded)
    {
        const auto dot = encoded.indexOfChar ('.');
        if (dot <= 0 || dot > 10 || ! encoded.substring (0, dot).containsOnly ("0123456789"))
            return false;
        const auto count = encoded.substring (0, dot).getLargeIntValue();
        return count <= ((juce::int64) (encoded.length() - dot - 1) * 6 + 7) / 8;
    }

    juce::String decodeText (const juce::String& encoded)
    {
        juce::MemoryBlock bytes;
        if (! isPlausibleEncoding (encoded) || ! bytes.fromBase64Encoding (encoded))
            return {};
        return Utf8Text::fromBytes (bytes.getData(), bytes.getSize());
    }

    // The ids the program makes are plain hex and dashes and come out as they
    // are; an id read from a damaged file must not break the next save's XML.
    juce::String escapeAttribute (const juce::String& text)
    {
        return text.replace ("&", "&amp;").replace ("<", "&lt;").replace (">", "&gt;").replace ("\"", "&quot;");
    }
}

juce::String DownRecordFile::toText (const juce::Array<DownloadItem>& items)
{
    // One growing stream: a juce::String copies itself at every append it
    // outgrows, which made saving a long history quadratic in its entries.
    juce::MemoryOutputStream text;
    text.preallocate ((size_t) items.size() * 160 + 64);
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<down>\r\n";
    for (const auto& item : items)
        text << "    <item name=\"" << encodeText (item.name) << "\"  id=\"" << escapeAttribute (item.id) << "\"  type=\"" << item.kind
             << "\" dir=\"" << encodeText (item.dir) << "\"  status=\"" << item.status << "\" />\r\n";
    text << "</down>";
    return text.toUTF8();
}

juce::Array<DownloadItem> DownRecordFile::parse (const juce::String& text)
{
    juce::Array<DownloadItem> items;
    const auto root = SafeXml::parse (text);
    if (root == nullptr)
        return items;

    for (auto* element : root->getChildIterator())
    {
        DownloadItem item;
        item.name = decodeText (element->getAttributeValue (0));
        item.id = element->getAttributeValue (1);
        item.kind = element->getAttributeValue (2).getIntValue();
        item.dir = decodeText (element->getAttributeValue (3));
        item.status = element->getAttributeValue (4).getIntValue();
        if (item.status == DownloadItem::downloading)
            item.status = DownloadItem::incomplete;
        items.add (item);
    }
    return items;
}

juce::File DownRecordFile::defaultFile()
{
    return getProgramFile ("setting/down-record.xml");
}

bool DownRecordFile::save (const juce::Array<DownloadItem>& items, const juce::File& file)
{
    const auto text = toText (items);
    return file.getParentDirectory().createDirectory().wasOk()
        && writeFileAtomically (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::Array<DownloadItem> DownRecordFile::load (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};
    return parse (Utf8Text::loadFile (file, BoundedFile::Limit::downRecord));
}
