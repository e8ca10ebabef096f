#pragma once

#include <juce_core/juce_core.h>
#include <optional>

/** The enciphered-document scheme shared by effect files, the sign-in record
    and the service configuration: the UTF-8 text plus one NUL byte, padded
    with n bytes of value n (n = 1..8, a whole block when already aligned),
    enciphered with JUCE's BlowFish in 8-byte blocks under a 12-byte key. */
namespace CipherDocument
{
    /** The enciphered bytes of text + NUL. */
    juce::MemoryBlock encipher (const juce::String& text, const juce::MemoryBlock& key);

    /** The deciphered text up to its first NUL (or the end), or nothing when the
        bytes are not a valid document: length 0 or not a multiple of 8, or a
        last deciphered byte of 0, above 8 or above the length. */
    std::optional<juce::String> decipher (const juce::MemoryBlock& data, const juce::MemoryBlock& key);

    /** Deciphers in place without looking at the padding and returns the text
        up to the first NUL; for readers that take whatever comes out. */
    juce::String decipherLeniently (const juce::MemoryBlock& data, const juce::MemoryBlock& key);
}
