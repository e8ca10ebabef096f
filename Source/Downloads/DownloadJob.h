#pragma once

#include "App/RequestCancel.h"
#include "Downloads/DownloadItem.h"

#include <functional>

/** The work of the download thread for one item: the requests to the web
    service, the archives, their extraction, and the plug-ins an effect needs.

    Every request is an HTTP POST with the form parameter "soundName" (standard
    Base64 of the UTF-8 name), the session cookie as "Cookie:name=value", at
    most 5 redirects, and succeeds only with status 200. Plug-in archives are
    used only after their signature checked out against the service's public
    key; nothing of a refused one is written. A request that cannot connect or
    receives nothing for the time-out fails; a cancel stops it at once. Names that would lead out of the
    library folders are refused before anything is requested.
    Runs on the download thread; no UI. */
namespace DownloadJob
{
    /** A request gives up when it cannot connect, or receives nothing, for this long. */
    constexpr int defaultTimeoutMs = 10000;

    /** What the work needs from the rest of the program, read when it starts. */
    struct Context
    {
        juce::File programFolder;
        juce::String serviceAddress;
        std::function<juce::String()> cookieHeader;   // "Cookie:name=value", or empty when signed out
        juce::MemoryBlock publicKey;                  // the service's Ed25519 key; empty: no plug-in is trusted
        int timeoutMs = defaultTimeoutMs;
        RequestCancel* cancel = nullptr;             // another thread may stop the work through it
        /** Bytes received so far of the content being fetched, and its length (-1: not known). */
        std::function<void (juce::int64 received, juce::int64 total)> progress;
    };

    struct Reply
    {
        bool ok = false;
        int statusCode = 0;              // 0: no answer
        bool timedOut = false;           // nothing came for the time-out
        bool cancelled = false;
        juce::MemoryBlock body;
        juce::StringPairArray headers;
    };

    /** One request of the service's form. */
    Reply post (const juce::String& address, const juce::String& name, const juce::String& cookieHeader,
                const Context& context = {});

    /** How a download ended: its final status and, unless complete, why in one line. */
    struct Outcome
    {
        int status = DownloadItem::failed;
        juce::String reason;
        bool sessionEnded = false;       // the service answered 401: the user is no longer signed in
    };

    /** Whether the item's name and category stay inside the library folders. */
    bool hasSafeNames (const DownloadItem& item);

    /** Whether a plug-in name from an effect's extra information is a plain file name. */
    bool isSafePluginName (const juce::String& name);

    /** The archive file for a base name in a folder: "<base>.zip", or while that
        exists "<base>2.zip", "<base>3.zip", ... */
    juce::File numberedArchive (const juce::File& folder, const juce::String& baseName);

    /** Runs the item's download: complete, failed, or incomplete when cancelled. */
    Outcome run (const DownloadItem& item, const Context& context);
}
