/*
 * Runs the helper program that shows web pages and passes messages between it and the rest of the
 * program. Commands leave through send() as one-line JSON. Replies and events come back on the
 * Reader thread into handleEvent(), which updates the view tables, answers pending requests and
 * then calls the observers. The helper starts with the first openView(). When its output ends,
 * helperEnded() runs on the message thread and either restarts it or gives up for this run. Views,
 * pending requests, observers, cookie copy and process pointer each have their own lock, and
 * callbacks are called with none of these held.
 */
#include "Web/BrowserHost.h"
#include "App/Translation.h"
#include "App/ProgramFolder.h"
#include "App/RequestDownload.h"
#include "App/SafeJson.h"
#include "App/ServiceConfig.h"
#include "App/SoundCache.h"
#include "Platform/SystemBrowser.h"
#include "Web/ServiceOrigin.h"

#include <algorithm>
#include <iostream>

namespace
{
    // Guards the pointer below. It is not recursive, so host code that may call getInstance() must
    // not run while it is held.
    std::mutex instanceLock;
    BrowserHost* instance = nullptr;

    // Helpers are numbered across hosts: the end of an old host's helper that
    // the message loop hears of late must not pass for the next host's.
    std::atomic<int> lastGeneration { 0 };

    constexpr const char* newsWindowName = "assistant-news-wnd-89757";
    constexpr const char* sessionCookie = "beegosessionID";

    // A helper that ends this soon after starting without saying it is ready
    // cannot run here (missing WebKit, no display): we stop trying.
    constexpr int restartLimit = 3;                  // deaths within ...
    constexpr juce::int64 restartWindowMs = 60000;   // ... this time stop the restarts

    // Builds one command for the helper: object ({ { "op", "close" }, { "view", 3 } }) is sent as
    // an object with op "close" and view 3.
    juce::var object (std::initializer_list<std::pair<const char*, juce::var>> fields)
    {
        auto* o = new juce::DynamicObject();   // owned by the var
        for (const auto& f : fields)
            o->setProperty (f.first, f.second);
        return juce::var (o);
    }

    // A base may be empty when that service is not configured; isServicePage() skips empty ones,
    // just as ensureHelper() leaves them out of the "--allow" arguments.
    std::vector<std::string> serviceBases()
    {
        return { serviceAddress().toStdString(), accountAddress().toStdString(), newsAddress().toStdString() };
    }
}

//==============================================================================
/** Reads the helper's events until its output ends. */
class BrowserHost::Reader : public juce::Thread
{
public:
    // The process is held by reference, so this thread must be joined before releaseProcess()
    // destroys it. The generation is copied, so it stays that of the helper this reader was
    // started for.
    Reader (BrowserHost& h, LineProcess& p, int gen) : juce::Thread ("browser host"), host (h), process (p), generation (gen) {}

    void run() override
    {
        juce::String line;
        while (process.readLine (line))
        {
            // A line that does not parse to a JSON object is dropped, and reading goes on with the
            // next one.
            const auto event = SafeJson::parse (line);
            if (event.isObject())
                host.handleEvent (event);
        }

        // stopHelper() sets the exit flag before it closes the channel, so an end of output
        // without the flag means the helper went away by itself.
        if (! threadShouldExit())
        {
            // The message may run after this Reader is gone, so it carries a plain number instead
            // of `this`. It has to be posted: helperEnded() joins this thread, which a thread
            // cannot do to itself.
            const int gen = generation;
            juce::MessageManager::callAsync ([gen] {
                if (auto* h = BrowserHost::getInstance())
                    h->helperEnded (gen);
            });
        }
    }

private:
    BrowserHost& host;
    LineProcess& process;
    int generation;
};

//==============================================================================
BrowserHost::Client BrowserHost::clientForWindowName (const juce::String& windowName)
{
    // Names are compared whole. A window name that is not listed here falls into the general
    // client, whose views never enter newsViews.
    if (windowName == newsWindowName)
        return Client::news;
    if (windowName == "assistant-downmp3-wnd-89757" || windowName == "assistant-downeffect-wnd-89757"
        || windowName == "login-dlg")
        return Client::login;
    return Client::general;
}

// Null before initBrowserHost() and from the start of shutdownBrowserHost(), so late callbacks
// that look the host up here find nothing and do no work.
BrowserHost* BrowserHost::getInstance() noexcept
{
    const std::lock_guard<std::mutex> guard (instanceLock);
    return instance;
}

BrowserHost::BrowserHost() = default;

BrowserHost::~BrowserHost()
{
    stopHelper();
}

// Gives the path to try, not a promise that it exists: the configured path and the last fallback
// are returned unchecked, and ensureHelper() tests the file. For an executable in /usr/bin the
// candidates are /usr/bin/zuv-browser-helper, then /usr/lib/zuvtone/zuv-browser-helper.
juce::File BrowserHost::findHelperProgram()
{
    const auto configured = juce::SystemStats::getEnvironmentVariable ("ZUV_BROWSER_HELPER", {});
    if (configured.isNotEmpty())
        return juce::File (configured);

    const auto executableFolder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    const auto beside = executableFolder.getChildFile ("zuv-browser-helper");
    if (beside.existsAsFile())
        return beside;
    return executableFolder.getParentDirectory().getChildFile ("lib/zuvtone/zuv-browser-helper");
}

// Returns true with a helper running, starting one if needed. Once `unavailable` is set nothing
// clears it, so later calls fail at once without trying again.
bool BrowserHost::ensureHelper()
{
    if (unavailable)
        return false;
    if (process != nullptr)
        return true;

    const auto program = findHelperProgram();
    juce::StringArray arguments { "--data-dir", getProgramFolder() };
    for (const auto& base : { serviceAddress(), accountAddress(), newsAddress() })
        if (base.isNotEmpty())
            arguments.addArray ({ "--allow", base });

    // Kept in a local until the start has succeeded, so other threads never see a process that
    // failed to start.
    auto started = std::make_unique<LineProcess>();
    if (! program.existsAsFile() || ! started->start (program, arguments))
    {
        unavailable = true;
        // Posted, so that openView() can return -1 before onUnavailable is called. The value -1
        // means there was no helper to clean up, as real generations start at 1.
        juce::MessageManager::callAsync ([] {
            if (auto* h = BrowserHost::getInstance())
                h->helperEnded (-1);
        });
        return false;
    }

    {
        const std::lock_guard<std::mutex> guard (processLock);
        process = std::move (started);
    }
    startedAt = juce::Time::currentTimeMillis();
    // Must be set before the reader is created, which copies it; helperEnded() later compares the
    // two.
    generation = ++lastGeneration;
    reader = std::make_unique<Reader> (*this, *process, generation);
    reader->startThread();
    return true;
}

// The order matters: flag the reader, send "quit" while the channel is still open, join the
// reader, and only then release the process it reads from.
void BrowserHost::stopHelper()
{
    if (process == nullptr)
        return;

    // The reader is told first, so that the end it sees is not taken for a death.
    if (reader != nullptr)
        reader->signalThreadShouldExit();
    send (object ({ { "op", "quit" } }));
    process->shutdownChannel();
    if (reader != nullptr)
    {
        reader->stopThread (3000);
        reader = nullptr;
    }
    releaseProcess (2000);
    // Callers still waiting for a reply get a void one now, since no reader is left to deliver it.
    failAllPending();

    const std::lock_guard<std::mutex> guard (viewLock);
    for (auto& v : views)
        v.second.created = v.second.hasDocument = false;
    newsViews.clear();
}

// Message thread. Cleans up after a helper that ended, then restarts it or reports that web pages
// are unavailable. A message about an earlier helper is ignored, or it would tear down the current
// one.
void BrowserHost::helperEnded (int gen)
{
    if (gen != -1 && gen != generation)
        return;

    bool everReady = true;
    if (gen != -1)
    {
        reader->signalThreadShouldExit();
        reader->stopThread (1000);
        reader = nullptr;
        releaseProcess (500);
        // A dead helper answers nothing more. This comes after the join, so the reader cannot be
        // delivering one of these replies at the same time.
        failAllPending();

        const auto now = juce::Time::currentTimeMillis();
        deaths.push_back (now);
        // Only recent deaths count. Deaths at 0, 20 and 50 s leave three in the list and stop the
        // restarts; at 0, 40 and 70 s the first is dropped at the third, two remain and the helper
        // is started again.
        deaths.erase (std::remove_if (deaths.begin(), deaths.end(), [now] (juce::int64 t) { return now - t > restartWindowMs; }),
                      deaths.end());

        {
            const std::lock_guard<std::mutex> guard (viewLock);
            // Has to be read before the flags and the map are cleared below, or each death would
            // look like that of a helper that never showed a view.
            everReady = std::any_of (views.begin(), views.end(), [] (const auto& v) { return v.second.created; });
            for (auto& v : views)
                v.second.created = v.second.hasDocument = false;
            views.clear();   // the windows open new views after the restart
            newsViews.clear();
        }

        if ((int) deaths.size() >= restartLimit || ! everReady)
            unavailable = true;
    }

    if (unavailable)
    {
        // The problem is told once per host, however often this point is reached.
        if (! saidUnavailable)
        {
            saidUnavailable = true;
            const auto problem = tr8 ("网页组件无法运行（")
                               + findHelperProgram().getFullPathName()
                               + tr8 ("），资讯、登录和商城页面暂不可用。");
            std::cerr << problem << std::endl;
            if (onUnavailable)
                onUnavailable (problem);
        }
        return;
    }

    // If this start fails, ensureHelper() posts helperEnded (-1), which gives the message. Windows
    // are told only once a new helper is there to take their openView() calls.
    if (ensureHelper() && onHelperRestarted)
        onHelperRestarted();
}

int BrowserHost::getHelperPid() const
{
    const std::lock_guard<std::mutex> guard (processLock);
    return process != nullptr ? process->getPid() : -1;
}

bool BrowserHost::isRunning() const
{
    const std::lock_guard<std::mutex> guard (processLock);
    return process != nullptr;
}

// Without a helper the command is dropped silently. The lock is held during the write, so the
// process cannot be released under it and lines from different threads do not mix. The `true`
// keeps the JSON on one line, which the line protocol needs.
void BrowserHost::send (const juce::var& command)
{
    const std::lock_guard<std::mutex> guard (processLock);
    if (process != nullptr)
        process->writeLine (juce::JSON::toString (command, true));
}

// Needs a non-null process. Stopping may take up to waitMs and happens outside the lock, so that
// send() and getHelperPid() on other threads are not held up; only clearing the pointer is locked.
void BrowserHost::releaseProcess (int waitMs)
{
    // The reader has been joined: only senders on other threads may still look at the process.
    process->stop (waitMs);
    const std::lock_guard<std::mutex> guard (processLock);
    process = nullptr;
}

int BrowserHost::openView (const juce::String& windowName, juce::uint64 socketWindow, const juce::String& url, int width, int height)
{
    if (! ensureHelper())
        return -1;

    int id;
    {
        // The view is registered before "create" is sent, because handleEvent() ignores a
        // "created" event whose id it cannot find. Ids keep counting up across restarts, so an old
        // id never names a new view.
        const std::lock_guard<std::mutex> guard (viewLock);
        id = nextViewId++;
        views[id] = View { windowName, clientForWindowName (windowName), false, false, {} };
    }

    // The window id is cast because a juce::var holds signed 64-bit integers. A width or height of
    // zero or less is sent as 1, for instance from a window not laid out yet.
    send (object ({ { "op", "create" }, { "view", id }, { "socket", (juce::int64) socketWindow }, { "url", url },
                    { "width", juce::jmax (1, width) }, { "height", juce::jmax (1, height) } }));
    return id;
}

// Only asks. The view stays in the tables, and isViewCreated() keeps its answer, until the
// helper's "closed" event removes it.
void BrowserHost::closeView (int viewId)
{
    send (object ({ { "op", "close" }, { "view", viewId } }));
}

bool BrowserHost::isViewCreated (int viewId) const
{
    const std::lock_guard<std::mutex> guard (viewLock);
    const auto found = views.find (viewId);
    return found != views.end() && found->second.created;
}

bool BrowserHost::newsHasDocument() const
{
    const std::lock_guard<std::mutex> guard (viewLock);
    // all_of is true for an empty list, so without this check having no news view would count as
    // having a document.
    if (newsViews.empty())
        return false;
    return std::all_of (newsViews.begin(), newsViews.end(), [this] (int id) {
        const auto found = views.find (id);
        return found != views.end() && found->second.hasDocument;
    });
}

// Acts on the oldest created news view only; other kinds, or no such view, do nothing. The id is
// copied out so that viewLock is not held while sending.
void BrowserHost::newsNavigate (int kind)
{
    if (kind < 1 || kind > 3)
        return;

    int first = -1;
    {
        const std::lock_guard<std::mutex> guard (viewLock);
        if (! newsViews.empty())
            first = newsViews.front();
    }
    if (first > 0)
        send (object ({ { "op", "navigate" }, { "view", first }, { "kind", kind } }));
}

// Call this before sending the command that carries the returned id: the reply may reach the
// reader thread at once, and an id not yet in the map would leave it without a callback.
juce::int64 BrowserHost::addPending (std::function<void (const juce::var&)> callback)
{
    const std::lock_guard<std::mutex> guard (pendingLock);
    const auto id = nextRequest++;
    pending[id] = std::move (callback);
    return id;
}

// Swapping the map out first lets the callbacks run without pendingLock, so one of them may make a
// new request without deadlocking.
void BrowserHost::failAllPending()
{
    std::map<juce::int64, std::function<void (const juce::var&)>> failed;
    {
        const std::lock_guard<std::mutex> guard (pendingLock);
        failed.swap (pending);
    }
    for (auto& p : failed)
        if (p.second)
            p.second ({});
}

// Without a helper the callback runs at once on the calling thread; otherwise it runs when the
// reply arrives, or with a void var when failAllPending() gives up on it.
void BrowserHost::requestCookies (const juce::String& url, std::function<void (const juce::var&)> callback)
{
    if (! isRunning())
    {
        if (callback)
            callback ({});
        return;
    }
    const auto id = addPending ([callback] (const juce::var& reply) {
        if (callback)
            callback (reply.isObject() ? reply["cookies"] : juce::var());
    });
    send (object ({ { "op", "cookies" }, { "request", id }, { "url", url } }));
}

void BrowserHost::deleteCookie (const juce::String& url, const juce::String& name, std::function<void()> done)
{
    if (! isRunning())
    {
        if (done)
            done();
        return;
    }
    // The reply is not looked at, so `done` means the request is over, not that a cookie was
    // deleted; it also runs when the helper goes away.
    const auto id = addPending ([done] (const juce::var&) { if (done) done(); });
    send (object ({ { "op", "deleteCookie" }, { "request", id }, { "url", url }, { "name", name } }));
}

void BrowserHost::evaluate (int viewId, const juce::String& script, std::function<void (const juce::var&)> callback)
{
    if (! isRunning())
    {
        if (callback)
            callback ({});
        return;
    }
    const auto id = addPending ([callback] (const juce::var& reply) {
        // A void var stands for an error or a lost helper, while a reply with neither "error" nor
        // "value" gives an empty string, so callers can tell the two apart.
        if (callback)
            callback (reply.isObject() && ! reply.hasProperty ("error") ? reply.getProperty ("value", juce::String()) : juce::var());
    });
    send (object ({ { "op", "eval" }, { "request", id }, { "view", viewId }, { "script", script } }));
}

int BrowserHost::addEventObserver (std::function<void (const juce::var&)> observer)
{
    const std::lock_guard<std::mutex> guard (observerLock);
    // Stored under the number that is returned next: the first observer gets 1, the second 2.
    observers[nextObserver] = std::move (observer);
    return nextObserver++;
}

// handleEvent() calls a copy of the list, so an observer removed during an event may still be
// called for that event. What it captures must outlive that.
void BrowserHost::removeEventObserver (int observerId)
{
    const std::lock_guard<std::mutex> guard (observerLock);
    observers.erase (observerId);
}

// Reader thread. The tables are updated and the pending callback has run before the observers are
// called, so an observer sees the state after the event.
void BrowserHost::handleEvent (const juce::var& event)
{
    const auto type = event["ev"].toString();
    // View ids start at 1, so an event without a view matches none.
    const int viewId = event.getProperty ("view", -1);

    if (type == "created" || type == "closed" || type == "load")
    {
        const std::lock_guard<std::mutex> guard (viewLock);
        const auto found = views.find (viewId);
        if (found != views.end())
        {
            auto& view = found->second;
            if (type == "created")
            {
                view.created = true;
                // News views are listed here and not in openView(), so newsNavigate() and
                // newsHasDocument() consider only views the helper has really made.
                if (view.client == Client::news)
                    newsViews.push_back (viewId);
            }
            else if (type == "closed")
            {
                // Both tables must lose the id together: one left in newsViews would keep
                // newsHasDocument() false. `view` refers into the map and is not valid after the
                // erase.
                newsViews.erase (std::remove (newsViews.begin(), newsViews.end(), viewId), newsViews.end());
                views.erase (found);
            }
            else if (event["state"].toString() == "committed")
            {
                view.hasDocument = true;
                view.url = event["url"].toString();
            }
        }
    }
    else if (type == "bridge")
    {
        juce::StringArray args;
        if (auto* list = event["args"].getArray())
            for (const auto& a : *list)
                args.add (a.toString());
        handleBridgeRequest (event["name"].toString(), event["frame"].toString(), args);
    }
    else if (type == "popupFailed")
    {
        SystemBrowser::reportFailure (event["url"].toString());
    }
    else if (type == "cookies" || type == "cookieDeleted" || type == "evalResult")
    {
        std::function<void (const juce::var&)> callback;
        {
            const std::lock_guard<std::mutex> guard (pendingLock);
            const auto found = pending.find (SafeJson::toInt64 (event["request"], -1));
            if (found != pending.end())
            {
                // Taken out of the map before it is called, so a second reply with the same number
                // finds nothing and the callback is free to add requests of its own.
                callback = std::move (found->second);
                pending.erase (found);
            }
        }
        if (callback)
            callback (event);
    }

    // Copied so that observers run without observerLock and may add or remove observers
    // themselves.
    std::vector<std::function<void (const juce::var&)>> toCall;
    {
        const std::lock_guard<std::mutex> guard (observerLock);
        for (auto& o : observers)
            toCall.push_back (o.second);
    }
    for (auto& o : toCall)
        o (event);
}

void BrowserHost::handleBridgeRequest (const juce::String& name, const juce::String& frameUrl, const juce::StringArray& args)
{
    // Both requests take exactly three arguments; with any other count, or from a frame outside
    // the service addresses, nothing happens and the page is not told.
    if (args.size() != 3 || ! ServiceOrigin::isServicePage (frameUrl.toStdString(), serviceBases()))
        return;

    if (name == "login_msg")
    {
        // The new session's cookie is copied before the sign-in is announced:
        // the account view's first request must carry it, not an older one.
        // The password is handed on but never stored (SoundCache keeps the name and the flag).
        const auto name = args[0], password = args[1];
        const bool remember = args[2] == "on";
        // The reply comes later on the reader thread, so the host is looked up again then and not
        // captured. If no cookies come back the old copy stays, but the sign-in is still written
        // and the news page reloaded.
        requestCookies (serviceAddress(), [name, password, remember] (const juce::var& cookies) {
            if (auto* h = BrowserHost::getInstance())
            {
                h->copySessionCookie (cookies);
                SoundCache::write (1, name, password, remember);
                h->newsNavigate (3);
            }
        });
    }
    else if (name == "DownSomething")
    {
        requestDownload (args[0], args[1], args[2]);
    }
}

// A void var, meaning no reply, leaves the present copy untouched. From a=1, an empty b and c=3
// the pair kept is c=3. A name or value of 255 characters is accepted, one of 256 is passed over.
void BrowserHost::copySessionCookie (const juce::var& cookies)
{
    auto* list = cookies.getArray();
    if (list == nullptr)
        return;

    // Like a cookie visit: the last cookie of the service with a name and a value stays.
    for (const auto& c : *list)
    {
        const auto name = c["name"].toString(), value = c["value"].toString();
        if (name.isEmpty() || value.isEmpty() || name.length() > maxCookieText || value.length() > maxCookieText)
            continue;
        // Name and value are set under one lock, so forgetSessionCookie() cannot clear them
        // halfway between.
        const std::lock_guard<std::mutex> guard (cookieLock);
        cookieName = name;
        cookieValue = value;
    }
}

// Clears the program's own copy only; the browser keeps its cookie until deleteCookie() is sent.
void BrowserHost::forgetSessionCookie()
{
    const std::lock_guard<std::mutex> guard (cookieLock);
    cookieName.clear();
    cookieValue.clear();
}

juce::String BrowserHost::getSessionCookieName() const
{
    const std::lock_guard<std::mutex> guard (cookieLock);
    return cookieName;
}

juce::String BrowserHost::getSessionCookieValue() const
{
    const std::lock_guard<std::mutex> guard (cookieLock);
    return cookieValue;
}

//==============================================================================
void initBrowserHost()
{
    // A second call changes nothing. No helper is started here; that waits for the first
    // openView().
    const std::lock_guard<std::mutex> guard (instanceLock);
    if (instance == nullptr)
        instance = new BrowserHost();   // deleted by shutdownBrowserHost
}

// The pointer is cleared before the delete, and the lock released. The destructor joins the reader
// and fails pending requests, and both can run callbacks that call getInstance(): they must get
// null, not block on instanceLock.
void shutdownBrowserHost()
{
    BrowserHost* host;
    {
        const std::lock_guard<std::mutex> guard (instanceLock);
        host = instance;
        instance = nullptr;
    }
    delete host;
}

// Also true before the helper was ever started, since only a failed start or repeated deaths make
// the host unavailable.
bool browserHostUsable()
{
    auto* host = BrowserHost::getInstance();
    return host != nullptr && host->isAvailable();
}

bool newsHasDocument()
{
    auto* host = BrowserHost::getInstance();
    return host != nullptr && host->newsHasDocument();
}

void newsNavigate (int kind)
{
    if (auto* host = BrowserHost::getInstance())
        host->newsNavigate (kind);
}

void newsReload()
{
    newsNavigate (3);
}

juce::String sessionCookieName()
{
    auto* host = BrowserHost::getInstance();
    return host != nullptr ? host->getSessionCookieName() : juce::String();
}

juce::String sessionCookieValue()
{
    auto* host = BrowserHost::getInstance();
    return host != nullptr ? host->getSessionCookieValue() : juce::String();
}

// Do not call this on the reader thread either: that thread delivers the reply, so the wait would
// run its full 3 s and return an empty pair.
std::pair<juce::String, juce::String> sessionCookieForRequests()
{
    if (sessionCookieName().isNotEmpty())
        return { sessionCookieName(), sessionCookieValue() };

    auto* host = BrowserHost::getInstance();
    if (host == nullptr)
        return {};

    // Shared with the callback, which may still run after the wait has timed out and this function
    // has returned.
    struct Result { juce::WaitableEvent done; std::pair<juce::String, juce::String> cookie; };
    auto result = std::make_shared<Result>();
    // Without a helper the callback runs before this call returns. The event stays signalled until
    // the wait below, which then ends at once.
    host->requestCookies (serviceAddress(), [result] (const juce::var& cookies) {
        if (auto* list = cookies.getArray())
            for (const auto& c : *list)
                if (c["name"].toString() == sessionCookie)
                    result->cookie = { c["name"].toString(), c["value"].toString() };
        result->done.signal();
    });
    result->done.wait (3000);
    return result->cookie;
}

void deleteSessionCookie (std::function<void()> done)
{
    auto* host = BrowserHost::getInstance();
    if (host == nullptr)
    {
        if (done)
            done();
        return;
    }
    host->forgetSessionCookie();
    // The reload is sent only after the cookie's deletion was answered, so the news page is not
    // requested again with the old session.
    host->deleteCookie (serviceAddress(), sessionCookie, [done] { newsReload(); if (done) done(); });
}
