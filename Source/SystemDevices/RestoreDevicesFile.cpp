/*
 * Turns a snapshot of audio devices into hand-built XML text and reads it back through an XML
 * parser. Writing passes the text to an atomic file write. Reading fills the result in stages and
 * stops at the first missing part, so the return code tells how much of the result can be used.
 * Both directions reach the four defaults by index, through one shared list of tag names.
 */
#include "SystemDevices/RestoreDevicesFile.h"
#include "App/AtomicWrite.h"
#include "App/ProgramFolder.h"
#include "App/SafeXml.h"
#include "App/Utf8Text.h"

namespace
{
    // The order has to match the values arrays in toText() and read(), which pair tags with
    // members by index; index 2 is the multimedia recording default in all three.
    constexpr const char* defaultTags[] = { "DefaultPlayMultimedia", "DefaultPlayCommunications",
                                            "DefaultRecordMultimedia", "DefaultRecordCommunications" };

    /** Device names go in as they are; only the characters XML reserves are
        escaped (PipeWire's names may hold them, Pulse's never do), so that the
        file always reads back. */
    juce::String escaped (const juce::String& id)
    {
        if (! id.containsAnyOf ("&<>"))
            return id;
        // The ampersand is replaced first, because the other two replacements bring in ampersands
        // that would otherwise be escaped a second time.
        return id.replace ("&", "&amp;").replace ("<", "&lt;").replace (">", "&gt;");
    }
}

juce::File RestoreDevicesFile::getDefaultFile()
{
    return getProgramFile ("setting/restore-devices.xml");
}

juce::String RestoreDevicesFile::toText() const
{
    juce::StringArray lines;
    lines.add ("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>");
    lines.add ("<Devices>");
    lines.add ("  <EnableDevices>");
    for (const auto& id : devices)
        lines.add ("    <Device>" + escaped (id) + "</Device>");
    lines.add ("  </EnableDevices>");
    lines.add ("  <DefaultDevices>");

    const std::optional<juce::String>* values[] = { &playMultimedia, &playCommunications,
                                                      &recordMultimedia, &recordCommunications };
    for (int i = 0; i < 4; ++i)
    {
        // An unset default is written as an empty element too, so it comes back from read() as an
        // empty string, not as std::nullopt.
        const juce::String tag (defaultTags[i]);
        lines.add ("    <" + tag + ">" + escaped (values[i]->value_or (juce::String())) + "</" + tag + ">");
    }

    lines.add ("  </DefaultDevices>");
    lines.add ("</Devices>");
    return lines.joinIntoString ("\n");
}

bool RestoreDevicesFile::write (const juce::File& file) const
{
    return file.getParentDirectory().createDirectory() && writeTextFileAtomically (file, toText());
}

RestoreDevicesFile::ReadResult RestoreDevicesFile::read (const juce::File& file, RestoreDevicesFile& result)
{
    // Cleared before the first check, so a failed read leaves nothing of the caller's earlier
    // snapshot.
    result = {};

    if (! file.existsAsFile())
        return noFile;

    const auto root = SafeXml::parse (Utf8Text::loadFile (file, BoundedFile::Limit::listFile));
    if (root == nullptr)
        return notParsed;

    const auto* enable = root->getChildByName ("EnableDevices");
    if (enable == nullptr)
        return noEnableDevices;

    // Each child element counts as a device whatever its tag; only loose text is passed over.
    for (const auto* device : enable->getChildIterator())
        if (! device->isTextElement())
            result.devices.add (device->getAllSubText());

    const auto* defaults = root->getChildByName ("DefaultDevices");
    if (defaults == nullptr)
        return noDefaultDevices;

    std::optional<juce::String>* values[] = { &result.playMultimedia, &result.playCommunications,
                                              &result.recordMultimedia, &result.recordCommunications };
    for (int i = 0; i < 4; ++i)
        if (const auto* element = defaults->getChildByName (defaultTags[i]))
            *values[i] = element->getAllSubText();

    return restored;
}
