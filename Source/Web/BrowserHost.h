#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include "Platform/LineProcess.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

/** The embedded browser host.

    Web pages are rendered by a separate helper program (zuv-browser-helper,
    WebKitGTK) that serves every browser window of the program; each window is
    an XEmbed socket of ours with the helper's view plugged in (see
    Web/UI/BrowserWindow). We talk to the helper in JSON lines: commands down
    (create, close, navigate, cookies, deleteCookie, eval), events up (created,
    load, closed, bridge, popup, loadError, cookies, ...).

    The helper is started when the first browser window is opened, and started
    again when it dies: a crashed helper costs the open pages (they are opened
    again), never the program. When it cannot run at all (missing program or
    WebKit), the program runs without its web pages and says so once.

    Views belong to one of three clients chosen by window name (news, login,
    general), so news navigation never acts on a dialog's browser.

    Requests from pages ("login_msg", "DownSomething") are honoured only when
    the sending frame's address lies under one of the three service addresses;
    the helper checks that, and so do we.

    Threads: the helper's events are handled on the host's reader thread (like
    the browser runtime's own thread); from there the rest of the program is
    reached only by posted messages, except SoundCache::write. The free
    functions below may be called from any thread. */
class BrowserHost
{
public:
    enum class Client { news, login, general };
    static Client clientForWindowName (const juce::String& windowName);

    static BrowserHost* getInstance() noexcept;

    BrowserHost();
    ~BrowserHost();

    /** Opens a view in the X window `socketWindow`; returns its id, or -1 when
        the helper cannot run. Message thread. */
    int openView (const juce::String& windowName, juce::uint64 socketWindow, const juce::String& url, int width, int height);

    /** Closes a view (its window is going away). Message thread. */
    void closeView (int viewId);

    /** True once the helper has created the view (it is then found by name). */
    bool isViewCreated (int viewId) const;

    bool newsHasDocument() const;
    void newsNavigate (int kind);

    /** A bridge request from a page, as the helper reports it: acted upon only
        when `frameUrl` is a page of the service. Reader thread (tests: any). */
    void handleBridgeRequest (const juce::String& name, const juce::String& frameUrl, const juce::StringArray& args);

    /** Asks the helper for the cookies a request to `url` would carry; the
        callback gets the helper's array of {name, value, httpOnly, ...}, or a
        void var when the helper is not running. Reader thread calls back. */
    void requestCookies (const juce::String& url, std::function<void (const juce::var&)> callback);

    /** Deletes the named cookie for the address; then the callback (reader thread). */
    void deleteCookie (const juce::String& url, const juce::String& name, std::function<void()> done);

    /** Runs a script in a view's page; the callback gets the result text
        (a void var on error). Used by tests and diagnostics. */
    void evaluate (int viewId, const juce::String& script, std::function<void (const juce::var&)> callback);

    /** Observers of every helper event (reader thread). For tests and diagnostics. */
    int addEventObserver (std::function<void (const juce::var&)>);
    void removeEventObserver (int observerId);

    /** Called on the message thread after the helper was started again; the
        windows open their views anew. */
    std::function<void()> onHelperRestarted;

    /** Called once on the message thread when the helper cannot run. */
    std::function<void (const juce::String& problem)> onUnavailable;

    bool isAvailable() const noexcept { return ! unavailable; }
    int getHelperPid() const;

    /** The session cookie copied after the last sign-in (empty before). */
    juce::String getSessionCookieName() const;
    juce::String getSessionCookieValue() const;

    /** Drops the program's copy of the session cookie (signed out). */
    void forgetSessionCookie();

    /** The program the host runs: $ZUV_BROWSER_HELPER, else next to the
        executable, else <prefix>/lib/zuvtone. */
    static juce::File findHelperProgram();

    /** Cookie names and values longer than this are refused (not cut). */
    static constexpr int maxCookieText = 255;

private:
    struct View
    {
        juce::String name;
        Client client;
        bool created = false;
        bool hasDocument = false;
        juce::String url;
    };

    class Reader;

    bool ensureHelper();
    void stopHelper();
    bool isRunning() const;
    void releaseProcess (int waitMs);
    void helperEnded (int generation);
    void send (const juce::var& command);
    void handleEvent (const juce::var& event);
    void copySessionCookie (const juce::var& cookies);
    juce::int64 addPending (std::function<void (const juce::var&)> callback);
    void failAllPending();

    mutable std::mutex processLock;   // guards the pointer, not the process's own work
    std::unique_ptr<LineProcess> process;
    std::unique_ptr<Reader> reader;
    int generation = 0;
    juce::int64 startedAt = 0;
    std::vector<juce::int64> deaths;
    std::atomic<bool> unavailable { false };
    bool saidUnavailable = false;

    mutable std::mutex viewLock;
    std::map<int, View> views;        // by id, in creation order within each client
    std::vector<int> newsViews;       // the news client's created browsers, in creation order
    int nextViewId = 1;

    std::mutex pendingLock;
    std::map<juce::int64, std::function<void (const juce::var&)>> pending;
    juce::int64 nextRequest = 1;

    std::mutex observerLock;
    std::map<int, std::function<void (const juce::var&)>> observers;
    int nextObserver = 1;

    mutable std::mutex cookieLock;
    juce::String cookieName, cookieValue;

    JUCE_DECLARE_NON_COPYABLE (BrowserHost)
};

/** Creates the host; once, at start-up, before any browser window. */
void initBrowserHost();
/** Stops the helper and deletes the host. */
void shutdownBrowserHost();

/** True when a browser host exists and its helper can run (false: no web pages in this run). */
bool browserHostUsable();

/** True when the news client has a browser and every one has a document. */
bool newsHasDocument();
/** On the news browser: 1 back, 2 forward, 3 reload; other kinds do nothing. */
void newsNavigate (int kind);
void newsReload();

juce::String sessionCookieName();
juce::String sessionCookieValue();

/** The session cookie for the program's own requests to the service: the copy
    taken at the last sign-in, else (a sign-in remembered from an earlier run)
    the browser's own "beegosessionID" cookie, asked for and awaited up to 3 s.
    Empty name when signed out or without a browser. Not on the message thread. */
std::pair<juce::String, juce::String> sessionCookieForRequests();

/** Deletes the program's copy of the session cookie and the browser's
    "beegosessionID" cookie of the service, then reloads the news page and
    calls `done` (on the host's reader thread, or at once without a host). */
void deleteSessionCookie (std::function<void()> done = {});
