#pragma once

// Shared by the fuzz targets: a scratch folder for parsers that read files,
// and the choice between raw file bytes and a plain document enciphered here
// first (random bytes almost never decipher, so the fuzzer would not reach
// the XML behind the cipher otherwise).

#include "App/CipherDocument.h"

#include <juce_core/juce_core.h>
#include <cstdint>
#include <cstdlib>

namespace FuzzSupport
{
    /** A folder of this process's own, made once, in memory where possible
        (the savers flush every file); ZUV_HOME points at it. */
    inline juce::File scratchParent()
    {
        return juce::File ("/dev/shm").isDirectory() ? juce::File ("/dev/shm") : juce::File ("/tmp");
    }

    inline const juce::File& scratchFolder()
    {
        static const juce::File folder = []
        {
            auto f = scratchParent().getChildFile ("zuv-fuzz-" + juce::String (::getpid()));
            f.createDirectory();
            f.getChildFile ("setting").createDirectory();
            ::setenv ("ZUV_HOME", f.getFullPathName().toRawUTF8(), 1);
            std::atexit ([] { scratchParent().getChildFile ("zuv-fuzz-" + juce::String (::getpid())).deleteRecursively(); });
            return f;
        }();
        return folder;
    }

    inline juce::File writeScratch (const juce::String& name, const void* data, size_t size)
    {
        const auto file = scratchFolder().getChildFile (name);
        file.replaceWithData (data, size);
        return file;
    }

    /** The first byte chooses: even = the rest is the file as it is, odd = the
        rest is the plain document, enciphered with the key. */
    inline juce::MemoryBlock fileBytes (const uint8_t* data, size_t size, const juce::MemoryBlock& key)
    {
        if (size == 0)
            return {};
        if ((data[0] & 1) == 0)
            return juce::MemoryBlock (data + 1, size - 1);
        return CipherDocument::encipher (juce::String::fromUTF8 (reinterpret_cast<const char*> (data + 1), (int) size - 1), key);
    }
}

/** A property the code promises does not hold: stop like a crash. */
#define FUZZ_CHECK(condition) do { if (! (condition)) { std::fprintf (stderr, "check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); std::abort(); } } while (false)
