/*
 * Helpers for tests of the web service, each a free function that keeps no state between calls.
 * Two turn text into the forms a request carries, one unpacks an archive held in memory, one
 * checks a detached Ed25519 signature through libsodium, and one talks to a loopback port over a
 * plain socket. Bad input or a failed connection comes back as an empty optional, false or an
 * empty string, so the calling test decides what fails.
 */
#include "ServiceTestSupport.h"

#include <arpa/inet.h>
#include <cctype>
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

namespace ServiceTest
{
    std::string base64 (const std::string& text)
    {
        std::string out (sodium_base64_ENCODED_LEN (text.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
        sodium_bin2base64 (out.data(), out.size(), (const unsigned char*) text.data(), text.size(), sodium_base64_VARIANT_ORIGINAL);
        // The encoded length counts the terminating NUL, which is cut here: "abc" gets 5 bytes and
        // keeps 4.
        out.resize (out.size() - 1);
        return out;
    }

    std::string urlEncode (const std::string& text)
    {
        static const char hex[] = "0123456789ABCDEF";
        std::string out;
        // Unsigned, because a negative char is invalid for isalnum and would index hex out of
        // range; byte 0xC3 becomes "%C3".
        for (const unsigned char c : text)
        {
            if (std::isalnum (c) || c == '-' || c == '_' || c == '.' || c == '~')
                out += (char) c;
            else
                out += std::string ("%") + hex[c >> 4] + hex[c & 15];
        }
        return out;
    }

    std::optional<std::vector<ZipEntry>> readZip (const std::string& archive)
    {
        // Little-endian reads without a bounds check, so callers test the range first. The cast to
        // uint8_t stops bytes from 0x80 up from sign-extending.
        const auto u16 = [&archive] (std::size_t at) { return (unsigned) (std::uint8_t) archive[at] | ((unsigned) (std::uint8_t) archive[at + 1] << 8); };
        const auto u32 = [&u16] (std::size_t at) { return (std::uint32_t) u16 (at) | ((std::uint32_t) u16 (at + 2) << 16); };

        std::vector<ZipEntry> entries;
        std::size_t at = 0;
        while (at + 30 <= archive.size() && u32 (at) == 0x04034b50)
        {
            if (u16 (at + 8) != 0)   // only stored entries are expected
                return std::nullopt;
            const auto crc = u32 (at + 14);
            const auto size = u32 (at + 18);
            const auto nameLength = u16 (at + 26);
            const auto extraLength = u16 (at + 28);
            const auto dataStart = at + 30 + nameLength + extraLength;
            if (dataStart + size > archive.size())
                return std::nullopt;

            ZipEntry e;
            e.name = archive.substr (at + 30, nameLength);
            e.utf8Name = (u16 (at + 6) & 0x0800) != 0;
            e.data.assign (archive.begin() + (long) dataStart, archive.begin() + (long) (dataStart + size));
            // A wrong checksum is recorded in the entry and does not reject the archive.
            e.crcMatches = crc32 (crc32 (0L, Z_NULL, 0), e.data.data(), (uInt) e.data.size()) == crc;
            entries.push_back (std::move (e));
            at = dataStart + size;
        }
        // Entries must be followed directly by the central directory, so an archive cut off after
        // its last entry is refused, as is one without entries.
        if (entries.empty() || at + 4 > archive.size() || u32 (at) != 0x02014b50)
            return std::nullopt;
        return entries;
    }

    bool verifies (const std::string& signatureHex, const std::string& bytes, const std::string& publicKeyHex)
    {
        unsigned char signature[crypto_sign_BYTES], key[crypto_sign_PUBLICKEYBYTES];
        std::size_t length = 0;
        // Shorter hex also decodes without error, hence the separate length check.
        if (sodium_hex2bin (signature, sizeof signature, signatureHex.data(), signatureHex.size(), nullptr, &length, nullptr) != 0
            || length != sizeof signature)
            return false;
        // Newlines are skipped in the key, but not in the signature.
        if (sodium_hex2bin (key, sizeof key, publicKeyHex.data(), publicKeyHex.size(), "\n", &length, nullptr) != 0
            || length != sizeof key)
            return false;
        return crypto_sign_verify_detached (signature, (const unsigned char*) bytes.data(), bytes.size(), key) == 0;
    }

    std::string rawRequest (int port, const std::string& request)
    {
        const int fd = ::socket (AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons ((std::uint16_t) port);
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        std::string reply;
        if (::connect (fd, (const sockaddr*) &address, sizeof address) == 0
            && ::send (fd, request.data(), request.size(), 0) == (ssize_t) request.size())
        {
            char buffer[65536];
            // Reads until the peer closes the connection, so the request must be one the server
            // answers by closing.
            for (ssize_t n; (n = ::recv (fd, buffer, sizeof buffer, 0)) > 0;)
                reply.append (buffer, (std::size_t) n);
        }
        ::close (fd);
        return reply;
    }
}
