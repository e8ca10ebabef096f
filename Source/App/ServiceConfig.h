#pragma once

#include <juce_core/juce_core.h>

/** The addresses of the program's web service, read once from the enciphered
    service configuration file in the program folder before the application
    object exists. Until then all three are empty; afterwards they are only read. */
class ServiceConfig
{
public:
    /** Element names inside the document (the document element's own name is not examined). */
    static constexpr const char* siteElement = "site";
    static constexpr const char* newsElement = "news";
    static constexpr const char* accountElement = "account";
    /** Optional fourth element: the service's Ed25519 public key (64 hex digits)
        that vouches for the plug-in archives it serves. */
    static constexpr const char* publicKeyElement = "publicKey";
    static constexpr const char* rootElement = "service";

    /** Loads the file in the program folder; true on success. */
    static bool load();

    /** Loads the given file; the same rules as load(). */
    static bool loadFrom (const juce::File& file);

    /** The file load() reads: program folder + "/" + the configured file name. */
    static juce::File getDefaultFile();

    /** The plain document text for the three addresses and, when not empty, the public key. */
    static juce::String createDocumentText (const juce::String& site, const juce::String& news, const juce::String& account,
                                            const juce::String& publicKey = {});

    /** Writes an enciphered configuration file (atomically); false on failure. */
    static bool write (const juce::File& file, const juce::String& site, const juce::String& news, const juce::String& account,
                       const juce::String& publicKey = {});

    /** True for a text that is a public key: 64 hex digits. */
    static bool isPublicKeyText (const juce::String& text);

    /** The service's public key as 32 bytes, or an empty block when the
        configuration holds none or one that is not 64 hex digits (then
        nothing signed by the service can be trusted). */
    static juce::MemoryBlock servicePublicKeyBytes();

    /** Clears the three addresses (used by tests between loads). */
    static void reset();
};

/** Base address of the web site; page and service paths are appended to it. */
const juce::String& serviceAddress();
/** Address of the news page. */
const juce::String& newsAddress();
/** Base address of the account services. */
const juce::String& accountAddress();
/** The service's public key as stored (hex text), empty when the configuration has none. */
const juce::String& servicePublicKey();
