/*
 * Keeps a map of program routes in step with an XML file. Finding, remembering and listing take
 * the lock and check the file before they use the map, so an edit by another process is seen at
 * the next call; the two private helpers expect the lock to be held already. A changed choice goes
 * into the map first, then the whole file is rewritten from it.
 */
#include "Routing/RouteMemory.h"
#include "App/AtomicWrite.h"
#include "App/ProgramFolder.h"
#include "App/SafeXml.h"

RouteMemory::RouteMemory (juce::File f)
    : file (f != juce::File() ? f : getProgramFile (juce::String ("setting/") + fileName))
{
}

void RouteMemory::reloadIfChanged()
{
    const auto time = file.getLastModificationTime();
    // Size is compared as well as time: an edit within the same timestamp still shows if the
    // length differs, as "live" to "listen" adds two characters. A missing file counts as -1.
    const auto size = file.existsAsFile() ? file.getSize() : -1;
    if (time == loadedTime && size == loadedSize)
        return;

    // Stored before the parse, so a broken file is not parsed again until it changes.
    loadedTime = time;
    loadedSize = size;
    remembered.clear();

    const auto xml = file.existsAsFile() ? SafeXml::parse (file.loadFileAsString()) : nullptr;
    if (xml == nullptr || ! xml->hasTagName ("programs"))
        return;

    for (auto* e : xml->getChildWithTagNameIterator ("program"))
    {
        const auto key = e->getStringAttribute ("key");
        const auto route = ProgramRoutes::parse (e->getStringAttribute ("route"));
        if (key.isNotEmpty() && route.has_value())
            remembered[key] = { key, e->getStringAttribute ("name", key), *route };
    }
}

std::optional<ProgramRoute> RouteMemory::find (const juce::String& key)
{
    const std::lock_guard<std::mutex> sl (lock);
    reloadIfChanged();
    if (const auto it = remembered.find (key); it != remembered.end())
        return it->second.route;
    // Tested after the map, so a stored choice overrides this default.
    if (key == clipPlayerKey || key == clipPlayerName)
        return ProgramRoute::live;
    return std::nullopt;
}

bool RouteMemory::remember (const juce::String& key, const juce::String& displayName, ProgramRoute route)
{
    if (key.isEmpty())
        return false;

    const std::lock_guard<std::mutex> sl (lock);
    reloadIfChanged();
    const auto it = remembered.find (key);
    // An unchanged route skips the disk write and also keeps the stored display name.
    if (it != remembered.end() && it->second.route == route)
        return true;
    remembered[key] = { key, displayName.isNotEmpty() ? displayName : key, route };
    return save();
}

std::vector<RouteMemory::Entry> RouteMemory::entries()
{
    const std::lock_guard<std::mutex> sl (lock);
    reloadIfChanged();
    std::vector<Entry> all;
    for (const auto& [key, entry] : remembered)
        all.push_back (entry);
    return all;
}

bool RouteMemory::save()
{
    juce::XmlElement root ("programs");
    for (const auto& [key, entry] : remembered)
    {
        auto* e = root.createNewChildElement ("program");
        e->setAttribute ("key", entry.key);
        e->setAttribute ("name", entry.name);
        e->setAttribute ("route", ProgramRoutes::keyOf (entry.route));
    }

    file.getParentDirectory().createDirectory();
    const auto ok = writeTextFileAtomically (file, root.toString());
    // Taken again after the write, so the next call does not reload our own output. After a failed
    // write they match the file as it stands, which keeps the new choice in the map until the file
    // changes.
    loadedTime = file.getLastModificationTime();
    loadedSize = file.existsAsFile() ? file.getSize() : -1;
    return ok;
}
