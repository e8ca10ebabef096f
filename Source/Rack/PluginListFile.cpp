#include "Rack/PluginListFile.h"
#include "App/AtomicWrite.h"
#include "App/ProgramFolder.h"
#include "App/SafeXml.h"
#include "App/Utf8Text.h"

namespace PluginListFile
{
    juce::File listFile()           { return getProgramFile ("setting/plugin-list.xml"); }
    juce::File deadMansPedalFile()  { return getProgramFile ("plugin_err.log"); }

    juce::String toText (const juce::KnownPluginList& list)
    {
        const auto xml = list.createXml();
        juce::XmlElement::TextFormat format;
        format.customEncoding = "UTF-8";
        format.lineWrapLength = 60;
        return xml->toString (format);
    }

    bool write (const juce::KnownPluginList& list, const juce::File& file)
    {
        return writeTextFileAtomically (file, toText (list));
    }

    bool readText (juce::KnownPluginList& list, const juce::String& text)
    {
        // Cleared before parsing so that a failure cannot leave old entries behind. clear() leaves
        // the blacklist alone, hence the second call.
        list.clear();
        list.clearBlacklistedFiles();

        const auto xml = SafeXml::parse (text);
        if (xml == nullptr || ! xml->hasTagName ("KNOWNPLUGINS"))
            return false;

        list.recreateFromXml (*xml);
        // Rebuilding does not keep the saved order, so the list is sorted again.
        list.sort (juce::KnownPluginList::sortByInfoUpdateTime, true);
        return true;
    }

    bool read (juce::KnownPluginList& list, const juce::File& file)
    {
        if (! file.existsAsFile())
        {
            list.clear();
            list.clearBlacklistedFiles();
            return false;
        }
        return readText (list, Utf8Text::loadFile (file, BoundedFile::Limit::pluginList));
    }
}
