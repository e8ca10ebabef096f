/*
 * Checks a detached Ed25519 signature with libsodium, first turning its hex text into bytes and
 * answering false at the first wrong length or digit.
 */
#include "Downloads/ArchiveSignature.h"

#include <sodium.h>

namespace
{
    bool fromHex (const juce::String& hex, juce::MemoryBlock& bytes, size_t expected)
    {
        const auto text = hex.trim();
        // Two digits make a byte, so the 64 bytes of a signature need exactly 128. This also
        // guarantees that each pair read below is complete: "0aff" would give 10 and 255.
        if ((size_t) text.length() != expected * 2 || ! text.containsOnly ("0123456789abcdefABCDEF"))
            return false;
        bytes.setSize (expected);
        for (size_t i = 0; i < expected; ++i)
            static_cast<juce::uint8*> (bytes.getData())[i]
                = (juce::uint8) text.substring ((int) i * 2, (int) i * 2 + 2).getHexValue32();
        return true;
    }
}

bool ArchiveSignature::verify (const juce::MemoryBlock& data, const juce::String& signatureHex,
                               const juce::MemoryBlock& publicKey)
{
    // libsodium reads a fixed number of key bytes, so a shorter block would be overrun.
    // sodium_init may be called repeatedly; only a negative result is a failure.
    if (publicKey.getSize() != crypto_sign_PUBLICKEYBYTES || sodium_init() < 0)
        return false;

    juce::MemoryBlock signature;
    if (! fromHex (signatureHex, signature, crypto_sign_BYTES))
        return false;

    // libsodium returns 0 for a valid signature.
    return crypto_sign_verify_detached (static_cast<const unsigned char*> (signature.getData()),
                                        static_cast<const unsigned char*> (data.getData()), data.getSize(),
                                        static_cast<const unsigned char*> (publicKey.getData())) == 0;
}
