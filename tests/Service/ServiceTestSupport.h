#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ServiceTest
{
    /** Standard Base64 (with padding) of the bytes of a text. */
    std::string base64 (const std::string& text);

    /** Percent-encodes everything but letters, digits and "-_.~" (as a form encoder does). */
    std::string urlEncode (const std::string& text);

    /** One entry of a ZIP archive as its local header describes it. */
    struct ZipEntry
    {
        std::string name;
        bool utf8Name = false;
        bool crcMatches = false;
        std::vector<std::uint8_t> data;
    };

    /** The stored entries of an archive, read from the local headers; none when the bytes are no ZIP. */
    std::optional<std::vector<ZipEntry>> readZip (const std::string& archive);

    /** True when the hex signature verifies the bytes under the hex public key. */
    bool verifies (const std::string& signatureHex, const std::string& bytes, const std::string& publicKeyHex);

    /** Sends a raw HTTP/1.0 request to 127.0.0.1:port and returns the whole reply (status line, headers, body). */
    std::string rawRequest (int port, const std::string& request);
}
