#include "Downloads/DownRecordFile.h"
#include "App/AtomicWrite.h"
#include "App/ProgramFolder.h"

namespace
{
    juce::String encodeText (const juce::String& text)
    {
        const juce::MemoryBlock bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
        return bytes.toBase64Encoding();
    }

    juce::String decodeText (const juce::String& encoded)
    {
        juce::MemoryBlock bytes;
        if (! bytes.fromBase64Encoding (encoded))
            return {};
        return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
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
    juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<down>\r\n");
    for (const auto& item : items)
        text << "    <item name=\"" << encodeText (item.name) << "\"  id=\"" << escapeAttribute (item.id) << "\"  type=\"" << item.kind
             << "\" dir=\"" << encodeText (item.dir) << "\"  status=\"" << item.status << "\" />\r\n";
    return text + "</down>";
}

juce::Array<DownloadItem> DownRecordFile::parse (const juce::String& text)
{
    juce::Array<DownloadItem> items;
    const auto root = juce::XmlDocument::parse (text);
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
    return parse (file.loadFileAsString());
}
