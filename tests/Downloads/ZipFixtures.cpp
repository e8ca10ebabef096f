/*
 * Builds ZIP archives in memory for tests, by two routes. Plain and understated archives go
 * through one writer that lays out headers, data and directory byte by byte, taking the size to
 * declare apart from the data itself. The symbolic link archive comes from the system's zip
 * command instead, run in a temporary folder that is deleted once the result has been read back.
 */
#include "ZipFixtures.h"
#include <cstring>

namespace
{
    void put16 (juce::MemoryOutputStream& out, int v) { out.writeShort ((short) v); }
    void put32 (juce::MemoryOutputStream& out, juce::uint32 v) { out.writeInt ((int) v); }

    // Bitwise CRC-32 as ZIP uses it: start from all ones, low bit first, inverted at the end.
    // Empty data gives 0.
    juce::uint32 crc32 (const juce::MemoryBlock& data)
    {
        juce::uint32 crc = 0xffffffffu;
        for (size_t i = 0; i < data.getSize(); ++i)
        {
            crc ^= (juce::uint8) data[i];
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    }

    // A stored (uncompressed) archive written by hand, so that names and sizes can be anything.
    juce::MemoryBlock stored (const std::vector<std::tuple<juce::String, juce::MemoryBlock, juce::uint32>>& entries)
    {
        juce::MemoryOutputStream out;
        juce::MemoryOutputStream central;
        for (const auto& [name, data, declared] : entries)
        {
            // Taken before the local header is written, since the directory record must point at
            // that header's first byte.
            const auto offset = (juce::uint32) out.getPosition();
            const auto crc = crc32 (data);
            const auto nameBytes = name.toRawUTF8();
            const auto nameLength = (int) std::strlen (nameBytes);   // the bytes as given, even when not UTF-8

            // Flag 0x0800 marks the name as UTF-8 and method 0 means stored. The declared size
            // fills both size fields, whatever the data holds.
            put32 (out, 0x04034b50); put16 (out, 20); put16 (out, 0x0800); put16 (out, 0);
            put16 (out, 0); put16 (out, 0); put32 (out, crc); put32 (out, declared); put32 (out, declared);
            put16 (out, nameLength); put16 (out, 0);
            out.write (nameBytes, (size_t) nameLength);
            out.write (data.getData(), data.getSize());

            put32 (central, 0x02014b50); put16 (central, 20); put16 (central, 20); put16 (central, 0x0800);
            put16 (central, 0); put16 (central, 0); put16 (central, 0); put32 (central, crc);
            put32 (central, declared); put32 (central, declared); put16 (central, nameLength); put16 (central, 0);
            put16 (central, 0); put16 (central, 0); put16 (central, 0); put32 (central, 0); put32 (central, offset);
            central.write (nameBytes, (size_t) nameLength);
        }
        // The directory starts where the last entry's data ends, so this is read before the
        // directory is appended.
        const auto centralOffset = (juce::uint32) out.getPosition();
        out << central.getMemoryBlock();
        put32 (out, 0x06054b50); put16 (out, 0); put16 (out, 0);
        put16 (out, (int) entries.size()); put16 (out, (int) entries.size());
        put32 (out, (juce::uint32) central.getDataSize()); put32 (out, centralOffset); put16 (out, 0);
        return out.getMemoryBlock();
    }
}

juce::MemoryBlock ZipFixtures::archive (const std::vector<Entry>& entries)
{
    std::vector<std::tuple<juce::String, juce::MemoryBlock, juce::uint32>> list;
    for (const auto& e : entries)
    {
        juce::MemoryBlock data (e.content.toRawUTF8(), e.content.getNumBytesAsUTF8());
        list.emplace_back (e.name, data, (juce::uint32) data.getSize());
    }
    return stored (list);
}

juce::MemoryBlock ZipFixtures::understatedArchive (const juce::String& name, int realSize, int declaredSize)
{
    // Zero-filled. With realSize 1000 and declaredSize 10, both headers say 10 while 1000 bytes
    // follow, and the checksum covers all 1000.
    juce::MemoryBlock data ((size_t) realSize, true);
    return stored ({ { name, data, (juce::uint32) declaredSize } });
}

juce::MemoryBlock ZipFixtures::symlinkArchive (const juce::String& linkName, const juce::String& target)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zuv-zip-", {}, false);
    folder.createDirectory();
    const auto link = folder.getChildFile (linkName);
    // linkName may contain subfolders, which must exist before the link can be made.
    link.getParentDirectory().createDirectory();
    juce::File (target).createSymbolicLink (link, true);

    juce::ChildProcess zip;
    const auto archiveFile = folder.getChildFile ("links.zip");
    juce::MemoryBlock bytes;
    // The paths go in as $0, $1 and $2, so the shell does not parse them as code. --symlinks
    // stores the link itself rather than the file it points to.
    if (zip.start (juce::StringArray { "sh", "-c", "cd \"$0\" && zip -q --symlinks \"$1\" \"$2\"",
                                       folder.getFullPathName(), archiveFile.getFullPathName(), linkName }))
    {
        zip.waitForProcessToFinish (10000);
        archiveFile.loadFileAsData (bytes);
    }
    folder.deleteRecursively();
    return bytes;
}
