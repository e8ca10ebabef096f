#pragma once

#include <juce_core/juce_core.h>

/** The authenticity check of plug-in archives: the service signs each archive's
    bytes with Ed25519 and sends the detached signature (128 hex digits) in the
    reply header "X-Zuv-Signature"; the program verifies it with the public key
    of its service configuration before anything of the archive is written.
    Any thread. */
namespace ArchiveSignature
{
    inline constexpr const char* headerName = "X-Zuv-Signature";

    /** Whether the signature (hex text) is valid for the bytes under the 32-byte
        public key. A missing key, a malformed or truncated signature fail. */
    bool verify (const juce::MemoryBlock& data, const juce::String& signatureHex, const juce::MemoryBlock& publicKey);
}
