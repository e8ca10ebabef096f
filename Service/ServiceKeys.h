#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <sodium.h>

/** The service's Ed25519 key pair, kept in its data folder: "service-key.secret"
    (owner-only) and "service-key.pub" (the public key in lower-case hex and a
    line end; it goes into the program's service configuration). Created on the
    first start, read on every later one. */
class ServiceKeys
{
public:
    /** Loads the pair from the folder, creating it when neither file exists.
        Throws std::runtime_error when the files are unreadable or do not match. */
    explicit ServiceKeys (const std::string& dataFolder);

    /** A detached signature of the bytes, as 128 lower-case hex digits. */
    std::string signHex (const std::vector<std::uint8_t>& bytes) const;

    std::string publicKeyHex() const;

    static std::string toHex (const unsigned char* bytes, std::size_t size);

private:
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> publicKey {};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secretKey {};
};
