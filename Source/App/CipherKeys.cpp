/*
 * Builds each key's bytes from 32-bit words supplied as build settings, through one shared helper,
 * and returns a fresh block on every call.
 */
#include "App/CipherKeys.h"

namespace
{
    juce::MemoryBlock keyFromWords (std::initializer_list<juce::uint32> words)
    {
        juce::MemoryBlock key;
        for (auto word : words)
        {
            // Without the swap the bytes would depend on the host; with it, 0x11223344 is appended
            // as 44 33 22 11 everywhere.
            const auto little = juce::ByteOrder::swapIfBigEndian (word);
            key.append (&little, sizeof (little));
        }
        return key;
    }
}

namespace CipherKeys
{
    juce::MemoryBlock effectKey()          { return keyFromWords ({ ZUV_EFFECT_KEY }); }
    juce::MemoryBlock soundCacheKey()      { return keyFromWords ({ ZUV_SOUNDCACHE_KEY }); }
    juce::MemoryBlock serviceConfigKey()   { return keyFromWords ({ ZUV_SERVICECONFIG_KEY }); }
    juce::String serviceConfigFileName()   { return ZUV_SERVICECONFIG_FILE; }
}
