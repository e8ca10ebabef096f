#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

/** The store's items, read once at start from the store folder: catalog.json
    names every cheer sound, effect and plug-in with the file that holds it.
    Archives are built in memory at load and only read afterwards, so request
    threads share them without a lock. */
class ServiceStore
{
public:
    struct Item
    {
        std::string name;          // the name store pages and requests use (UTF-8, may hold "/")
        std::string title;         // shown on the store page
        std::string description;
        std::string file;          // path below the store folder
        std::vector<std::string> plugins;   // effects: plug-in names they need
        std::size_t fileSize = 0;
        std::vector<std::uint8_t> archive;  // the ZIP the content request answers with
    };

    /** Reads catalog.json and every file it names; throws std::runtime_error
        with a readable reason when something is missing. */
    explicit ServiceStore (const std::string& folder);

    const Item* findSound (const std::string& name) const;
    const Item* findEffect (const std::string& name) const;
    const Item* findPlugin (const std::string& name) const;

    const std::vector<Item>& sounds() const   { return soundList; }
    const std::vector<Item>& effects() const  { return effectList; }

    /** A file below the store's "static" folder (pictures), or none. */
    std::optional<std::vector<std::uint8_t>> staticFile (const std::string& name) const;

    /** The part of a name after its last "/". */
    static std::string baseName (const std::string& name);

private:
    std::string folder;
    std::vector<Item> soundList, effectList, pluginList;
};

/** Reads a whole file; none when it cannot be read. */
std::optional<std::vector<std::uint8_t>> readWholeFile (const std::string& path);
