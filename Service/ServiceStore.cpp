/*
 * Loads a catalogue of sounds, effects and plug-ins and packs every listed file into an archive
 * held in memory. All of this happens in the constructor, which throws on an unreadable file, a
 * bad path or a missing plug-in, so a bad catalogue stops the start and not a later download. The
 * lookups afterwards only search the filled lists; static files alone are read from disk on
 * request.
 */
#include "ServiceStore.h"
#include "ZipWriter.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>

// An empty file gives an empty vector, while a file that cannot be opened gives no value; callers
// must tell the two apart.
std::optional<std::vector<std::uint8_t>> readWholeFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    if (! in)
        return std::nullopt;
    // The extra parentheses around the first argument are needed, as without them this line would
    // declare a function.
    std::vector<std::uint8_t> data ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return data;
}

namespace
{
    /** Only plain relative paths inside the store folder. */
    bool isSafeRelativePath (const std::string& path)
    {
        if (path.empty() || path.front() == '/' || path.find ('\\') != std::string::npos)
            return false;
        std::size_t start = 0;
        // The <= lets a trailing slash be noticed: for "a/" the second round starts at 2, finds an
        // empty part and refuses the path. Doubled slashes fail the same way.
        while (start <= path.size())
        {
            const auto end = std::min (path.find ('/', start), path.size());
            const auto part = path.substr (start, end - start);
            if (part.empty() || part == "." || part == "..")
                return false;
            start = end + 1;
        }
        return true;
    }

    // Compares names exactly and returns the first match, so a later duplicate is never found. The
    // result points into the list and stays valid only while the list is unchanged.
    const ServiceStore::Item* findIn (const std::vector<ServiceStore::Item>& items, const std::string& name)
    {
        for (const auto& item : items)
            if (item.name == name)
                return &item;
        return nullptr;
    }
}

std::string ServiceStore::baseName (const std::string& name)
{
    const auto slash = name.rfind ('/');
    return slash == std::string::npos ? name : name.substr (slash + 1);
}

ServiceStore::ServiceStore (const std::string& storeFolder)
    : folder (storeFolder)
{
    const auto catalogText = readWholeFile (folder + "/catalog.json");
    if (! catalogText)
        throw std::runtime_error ("cannot read " + folder + "/catalog.json");

    // With exceptions switched off, a syntax error gives a discarded value, which is reported
    // below together with the file's path.
    const auto catalog = nlohmann::json::parse (catalogText->begin(), catalogText->end(), nullptr, false);
    if (catalog.is_discarded() || ! catalog.is_object())
        throw std::runtime_error (folder + "/catalog.json is not a JSON object");

    // Archive entry names: the item's base name with the file's extension.
    const auto load = [this, &catalog] (const char* section, std::vector<Item>& list, bool isPlugin)
    {
        // A missing section counts as empty. Within an entry "name" and "file" are required and
        // at() throws without them, while the title falls back to the name.
        for (const auto& entry : catalog.value (section, nlohmann::json::array()))
        {
            Item item;
            item.name = entry.at ("name").get<std::string>();
            item.title = entry.value ("title", item.name);
            item.description = entry.value ("description", std::string());
            item.file = entry.at ("file").get<std::string>();
            if (entry.contains ("plugins"))
                item.plugins = entry.at ("plugins").get<std::vector<std::string>>();

            if (! isSafeRelativePath (item.file))
                throw std::runtime_error ("catalog.json: bad file name " + item.file);
            const auto data = readWholeFile (folder + "/" + item.file);
            if (! data)
                throw std::runtime_error ("cannot read store file " + folder + "/" + item.file);

            const auto dot = item.file.rfind ('.');
            const auto extension = dot == std::string::npos ? std::string() : item.file.substr (dot);
            ZipWriter zip;
            // A sound named "cheer/clap" with the file "a/1.wav" is stored as "clap.wav"; a
            // plug-in keeps its full name, folders included.
            zip.add ((isPlugin ? item.name : baseName (item.name)) + extension, *data);
            item.archive = zip.finish();
            // The size of the file itself, not of the archive.
            item.fileSize = data->size();
            list.push_back (std::move (item));
        }
    };

    load ("sounds", soundList, false);
    load ("effects", effectList, false);
    load ("plugins", pluginList, true);

    // Has to follow all three loads, because findPlugin() searches the finished plug-in list.
    for (const auto& effect : effectList)
        for (const auto& plugin : effect.plugins)
            if (findPlugin (plugin) == nullptr)
                throw std::runtime_error ("catalog.json: effect " + effect.name + " needs the unknown plug-in " + plugin);
}

const ServiceStore::Item* ServiceStore::findSound (const std::string& name) const  { return findIn (soundList, name); }
const ServiceStore::Item* ServiceStore::findEffect (const std::string& name) const { return findIn (effectList, name); }
const ServiceStore::Item* ServiceStore::findPlugin (const std::string& name) const { return findIn (pluginList, name); }

std::optional<std::vector<std::uint8_t>> ServiceStore::staticFile (const std::string& name) const
{
    // The name is checked before it is joined to the folder, so ".." cannot lead outside it. A
    // refused name and a missing file look the same to the caller.
    if (! isSafeRelativePath (name))
        return std::nullopt;
    return readWholeFile (folder + "/static/" + name);
}
