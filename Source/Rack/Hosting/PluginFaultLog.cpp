/*
 * Keeps a lasting count of crashes and hangs per plug-in in an XML settings file. Nothing is
 * cached: record() and count() both parse the file anew, and record() writes the whole tree back.
 */
#include "Rack/Hosting/PluginFaultLog.h"
#include "App/AtomicWrite.h"
#include "App/ProgramFolder.h"
#include "App/SafeXml.h"

namespace
{
    // Never returns null: a file that is missing, unreadable or has another root element counts as
    // an empty log, which the next record() then replaces.
    std::unique_ptr<juce::XmlElement> load()
    {
        auto xml = SafeXml::parse (PluginFaultLog::file().loadFileAsString());
        if (xml == nullptr || ! xml->hasTagName ("PLUGINFAULTS"))
            xml = std::make_unique<juce::XmlElement> ("PLUGINFAULTS");
        return xml;
    }

    // The pointer returned belongs to root and is valid only while that tree exists.
    juce::XmlElement* entryFor (juce::XmlElement& root, const juce::PluginDescription& d)
    {
        const auto id = d.createIdentifierString();
        for (auto* e : root.getChildWithTagNameIterator ("PLUGIN"))
            if (e->getStringAttribute ("id") == id)
                return e;
        return nullptr;
    }
}

juce::File PluginFaultLog::file()
{
    return getProgramFile ("setting/plugin-faults.xml");
}

int PluginFaultLog::record (const juce::PluginDescription& d, bool crashed)
{
    auto root = load();
    auto* entry = entryFor (*root, d);
    if (entry == nullptr)
    {
        entry = root->createNewChildElement ("PLUGIN");
        entry->setAttribute ("id", d.createIdentifierString());
    }
    entry->setAttribute ("name", d.name);
    // A missing attribute reads as 0, so a first fault gives 1. After two crashes and one hang the
    // entry holds faults 3, crashes 2 and hangs 1.
    entry->setAttribute ("faults", entry->getIntAttribute ("faults") + 1);
    entry->setAttribute (crashed ? "crashes" : "hangs", entry->getIntAttribute (crashed ? "crashes" : "hangs") + 1);
    entry->setAttribute ("last", juce::Time::getCurrentTime().toISO8601 (true));
    writeTextFileAtomically (file(), root->toString());
    return entry->getIntAttribute ("faults");
}

// A plug-in without an entry has 0 faults, and asking does not create one.
int PluginFaultLog::count (const juce::PluginDescription& d)
{
    auto root = load();
    auto* entry = entryFor (*root, d);
    return entry != nullptr ? entry->getIntAttribute ("faults") : 0;
}
