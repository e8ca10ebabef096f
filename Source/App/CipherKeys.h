#pragma once

#include <juce_core/juce_core.h>

/** The 12-byte keys of the enciphered documents (three 32-bit words, little
    endian). Their values are build settings (cmake/CipherKeys.cmake); the
    program builds the bytes at run time. */
namespace CipherKeys
{
    juce::MemoryBlock effectKey();
    juce::MemoryBlock soundCacheKey();
    juce::MemoryBlock serviceConfigKey();

    /** The service configuration's file name in the program folder. */
    juce::String serviceConfigFileName();
}
