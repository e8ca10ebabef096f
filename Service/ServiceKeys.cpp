/*
 * Keeps a signing key pair as two hex text files and signs byte blocks with it. The constructor
 * either creates both files or reads both and checks that they belong together, so a constructed
 * object holds a matching pair. Failures are thrown, and existing key files are not overwritten.
 * sodium_init() has to run before the first object is made.
 */
#include "ServiceKeys.h"
#include "ServiceStore.h"

#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // Any stat failure counts as absent, even a denied permission. O_EXCL in writeNewFile() still
    // prevents an existing file from being replaced.
    bool exists (const std::string& path)
    {
        struct stat st {};
        return ::stat (path.c_str(), &st) == 0;
    }

    /** Writes a new file only (never replaces one), with the given mode. */
    void writeNewFile (const std::string& path, const std::string& content, mode_t mode)
    {
        const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0)
            throw std::runtime_error ("cannot create " + path);
        // A short write is treated as a failure and not continued. fsync makes sure the key has
        // reached the disk before the constructor goes on.
        const bool written = ::write (fd, content.data(), content.size()) == (ssize_t) content.size()
                          && ::fsync (fd) == 0;
        ::close (fd);
        if (! written)
            throw std::runtime_error ("cannot write " + path);
    }

    template <std::size_t N>
    void readHexFile (const std::string& path, std::array<unsigned char, N>& out)
    {
        const auto data = readWholeFile (path);
        if (! data)
            throw std::runtime_error ("cannot read " + path);
        std::size_t length = 0;
        // Line ends are skipped; other non-hex characters or too many digits make the call fail.
        // Too few digits pass it, which is why length is compared: a 32-byte public key needs 64
        // digits.
        if (sodium_hex2bin (out.data(), out.size(), (const char*) data->data(), data->size(), "\r\n", &length, nullptr) != 0
            || length != N)
            throw std::runtime_error (path + " does not hold a key");
    }
}

std::string ServiceKeys::toHex (const unsigned char* bytes, std::size_t size)
{
    // sodium_bin2hex also writes a closing zero byte, hence the extra place that pop_back removes:
    // 32 bytes need 65 characters and return 64.
    std::string hex (size * 2 + 1, '\0');
    sodium_bin2hex (hex.data(), hex.size(), bytes, size);
    hex.pop_back();
    return hex;
}

ServiceKeys::ServiceKeys (const std::string& dataFolder)
{
    const auto secretPath = dataFolder + "/service-key.secret";
    const auto publicPath = dataFolder + "/service-key.pub";

    // Only a folder with neither file gets a new pair. If just one is there, the code goes on to
    // read both and throws on the missing one, so a surviving half is not replaced.
    if (! exists (secretPath) && ! exists (publicPath))
    {
        crypto_sign_keypair (publicKey.data(), secretKey.data());
        writeNewFile (secretPath, toHex (secretKey.data(), secretKey.size()) + "\n", 0600);
        writeNewFile (publicPath, publicKeyHex() + "\n", 0644);
        return;
    }

    readHexFile (secretPath, secretKey);
    readHexFile (publicPath, publicKey);

    // The secret key holds its public half; a mismatch means the files were mixed up.
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> derived {};
    crypto_sign_ed25519_sk_to_pk (derived.data(), secretKey.data());
    if (sodium_memcmp (derived.data(), publicKey.data(), derived.size()) != 0)
        throw std::runtime_error (publicPath + " does not belong to " + secretPath);
}

std::string ServiceKeys::signHex (const std::vector<std::uint8_t>& bytes) const
{
    std::array<unsigned char, crypto_sign_BYTES> signature {};
    // The length output is not requested because a detached Ed25519 signature always fills the
    // whole array.
    crypto_sign_detached (signature.data(), nullptr, bytes.data(), bytes.size(), secretKey.data());
    return toHex (signature.data(), signature.size());
}

std::string ServiceKeys::publicKeyHex() const
{
    return toHex (publicKey.data(), publicKey.size());
}
