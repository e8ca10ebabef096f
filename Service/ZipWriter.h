#pragma once

#include <cstdint>
#include <string>
#include <vector>

/** Builds a ZIP archive in memory: entries stored without compression (the
    store's MP3s, effects and plug-ins gain nothing from deflating), names
    marked as UTF-8 so that Chinese file names arrive intact. */
class ZipWriter
{
public:
    /** Adds one file entry; the name uses "/" between folders. */
    void add (const std::string& name, const std::vector<std::uint8_t>& data);

    /** The finished archive (central directory and end record appended). */
    std::vector<std::uint8_t> finish() const;

private:
    struct Entry
    {
        std::string name;
        std::uint32_t crc = 0, size = 0, offset = 0;
    };

    std::vector<std::uint8_t> body;
    std::vector<Entry> entries;
};
