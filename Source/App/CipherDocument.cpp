/*
 * Converts text to enciphered bytes and back, each way in a buffer of its own that is changed in
 * place. The NUL that encipher stores after the text lets both readers cut off the padding.
 */
#include "App/CipherDocument.h"
#include "App/Utf8Text.h"

#include <juce_cryptography/juce_cryptography.h>

namespace
{
    juce::String textUpToNul (const void* data, size_t size)
    {
        return Utf8Text::fromBytes (data, size);
    }

    juce::BlowFish cipherFor (const juce::MemoryBlock& key)
    {
        return juce::BlowFish (key.getData(), (int) key.getSize());
    }
}

namespace CipherDocument
{
    juce::MemoryBlock encipher (const juce::String& text, const juce::MemoryBlock& key)
    {
        const auto* utf8 = text.toRawUTF8();
        const auto length = std::strlen (utf8);

        // Room for the text, its NUL and up to one whole block of padding.
        juce::MemoryBlock buffer (length + 65, true);
        std::memcpy (buffer.getData(), utf8, length + 1);

        // The NUL counts towards the length: "abc" is 4 bytes and grows to 8, while 7 characters
        // already fill a block and grow to 16.
        const auto size = cipherFor (key).encrypt (buffer.getData(), length + 1, buffer.getSize());
        jassert (size > 0);
        buffer.setSize ((size_t) juce::jmax (0, size));
        return buffer;
    }

    std::optional<juce::String> decipher (const juce::MemoryBlock& data, const juce::MemoryBlock& key)
    {
        if (data.getSize() == 0)
            return std::nullopt;

        juce::MemoryBlock plain (data);
        // A negative size means the padding did not check out, as a wrong key usually causes.
        const auto size = cipherFor (key).decrypt (plain.getData(), plain.getSize());
        if (size < 0)
            return std::nullopt;

        return textUpToNul (plain.getData(), (size_t) size);
    }

    juce::String decipherLeniently (const juce::MemoryBlock& data, const juce::MemoryBlock& key)
    {
        juce::MemoryBlock plain (data);
        // The result is ignored and the full length is read, so only a NUL ends the text early.
        cipherFor (key).decrypt (plain.getData(), plain.getSize());
        return textUpToNul (plain.getData(), plain.getSize());
    }
}
