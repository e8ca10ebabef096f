#pragma once

#include "Downloads/DownloadItem.h"

#include <functional>

/** The work of the download thread for one item: the requests to the web
    service, the archives, their extraction, and the plug-ins an effect needs.

    Every request is an HTTP POST with the form parameter "soundName" (standard
    Base64 of the UTF-8 name), the session cookie as "Cookie:name=value", at
    most 5 redirects, and succeeds only with status 200. Plug-in archives are
    used only after their signature checked out against the service's public
    key; nothing of a refused one is written. Names that would lead out of the
    library folders are refused before anything is requested.
    Runs on the download thread; no UI. */
namespace DownloadJob
{
    /** What the work needs from the rest of the program, read when it starts. */
    struct Context
    {
        juce::File programFolder;
        juce::String serviceAddress;
        std::function<juce::String()> cookieHeader;   // "Cookie:name=value", or empty when signed out
        juce::MemoryBlock publicKey;                  // the service's Ed25519 key; empty: no plug-in is trusted
    };

    struct Reply
    {
        bool ok = false;
        int statusCode = 0;
        juce::MemoryBlock body;
        juce::StringPairArray headers;
    };

    /** One request of the service's form. */
    Reply post (const juce::String& address, const juce::String& name, const juce::String& cookieHeader);

    /** Whether the item's name and category stay inside the library folders. */
    bool hasSafeNames (const DownloadItem& item);

    /** Whether a plug-in name from an effect's extra information is a plain file name. */
    bool isSafePluginName (const juce::String& name);

    /** The archive file for a base name in a folder: "<base>.zip", or while that
        exists "<base>2.zip", "<base>3.zip", ... */
    juce::File numberedArchive (const juce::File& folder, const juce::String& baseName);

    /** Runs the item's download; returns the final status (complete or failed). */
    int run (const DownloadItem& item, const Context& context);
}
