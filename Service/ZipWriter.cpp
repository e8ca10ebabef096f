/*
 * Builds a ZIP archive as bytes in the fixed little-endian layout of the format. add() appends a
 * local header and the raw data to body and notes size, checksum and offset in entries; finish()
 * copies body and appends a directory made from those notes. Header and directory must give the
 * same values for an entry, or readers find them at odds.
 */
#include "ZipWriter.h"

#include <stdexcept>
#include <zlib.h>

namespace
{
    constexpr std::uint16_t utf8NamesFlag = 0x0800;
    constexpr std::uint16_t versionNeeded = 20;
    // 2026-01-01 00:00 in DOS form: archives of the same content are byte-identical.
    constexpr std::uint16_t dosTime = 0;
    // Years since 1980, month and day packed as 7, 4 and 5 bits: 46, 1 and 1 give 0x5c21.
    constexpr std::uint16_t dosDate = ((2026 - 1980) << 9) | (1 << 5) | 1;

    void put16 (std::vector<std::uint8_t>& out, std::uint32_t v)
    {
        out.push_back ((std::uint8_t) (v & 0xff));
        out.push_back ((std::uint8_t) ((v >> 8) & 0xff));
    }

    void put32 (std::vector<std::uint8_t>& out, std::uint32_t v)
    {
        put16 (out, v & 0xffff);
        put16 (out, v >> 16);
    }

    void putBytes (std::vector<std::uint8_t>& out, const std::string& s)
    {
        out.insert (out.end(), s.begin(), s.end());
    }
}

void ZipWriter::add (const std::string& name, const std::vector<std::uint8_t>& data)
{
    // Checked before anything is written, so a refused entry leaves the archive as it was and the
    // 32-bit casts below lose nothing.
    if (name.size() > 0xffff || data.size() > 0x7fffffff || body.size() + data.size() > 0x7fffffff)
        throw std::length_error ("ZIP entry too large");

    Entry e;
    e.name = name;
    e.size = (std::uint32_t) data.size();
    // Taken before the header goes in, as the directory must point at the header. After a first
    // entry with a 5-byte name and 10 data bytes, the next offset is 45.
    e.offset = (std::uint32_t) body.size();
    e.crc = (std::uint32_t) crc32 (crc32 (0L, Z_NULL, 0), data.data(), (uInt) data.size());

    put32 (body, 0x04034b50);
    put16 (body, versionNeeded);
    put16 (body, utf8NamesFlag);
    put16 (body, 0);                 // stored
    put16 (body, dosTime);
    put16 (body, dosDate);
    put32 (body, e.crc);
    put32 (body, e.size);
    put32 (body, e.size);
    put16 (body, (std::uint32_t) name.size());
    put16 (body, 0);
    putBytes (body, name);
    body.insert (body.end(), data.begin(), data.end());

    entries.push_back (std::move (e));
}

std::vector<std::uint8_t> ZipWriter::finish() const
{
    auto out = body;
    const auto directoryStart = (std::uint32_t) out.size();

    for (const auto& e : entries)
    {
        put32 (out, 0x02014b50);
        put16 (out, (3 << 8) | versionNeeded);    // made by Unix
        put16 (out, versionNeeded);
        put16 (out, utf8NamesFlag);
        put16 (out, 0);
        put16 (out, dosTime);
        put16 (out, dosDate);
        put32 (out, e.crc);
        put32 (out, e.size);
        put32 (out, e.size);
        put16 (out, (std::uint32_t) e.name.size());
        put16 (out, 0);                          // extra
        put16 (out, 0);                          // comment
        put16 (out, 0);                          // disk
        put16 (out, 0);                          // internal attributes
        // The Unix mode sits in the upper half: 0x81a40000.
        put32 (out, 0100644u << 16);             // regular file, rw-r--r--
        put32 (out, e.offset);
        putBytes (out, e.name);
    }

    // Measured before the end record is added, which is not part of the directory.
    const auto directorySize = (std::uint32_t) out.size() - directoryStart;
    put32 (out, 0x06054b50);
    put16 (out, 0);
    put16 (out, 0);
    put16 (out, (std::uint32_t) entries.size());
    put16 (out, (std::uint32_t) entries.size());
    put32 (out, directorySize);
    put32 (out, directoryStart);
    put16 (out, 0);
    return out;
}
