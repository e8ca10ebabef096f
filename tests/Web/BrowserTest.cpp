// The browser helper with real pages of the reference service: the page
// bridge and who may use it, pop-ups, the error page, the context menu, news
// navigation, and a helper that dies.

#include "WebTestSupport.h"
#include "App/MessageCodes.h"
#include "App/SoundCache.h"
#include "Platform/SystemBrowser.h"
#include "support/ProgramProcess.h"

#include <httplib.h>
#include <csignal>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{
    /** A loopback port nothing listens on. */
    int closedPort()
    {
        // Binds to port 0, which makes the system pick a free port, reads the number back with
        // getsockname and closes the socket. Nothing ever listens on it, so connections are
        // refused as long as no other program takes the port in the meantime.
        const int fd = ::socket (AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        ::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address));
        socklen_t length = sizeof (address);
        ::getsockname (fd, reinterpret_cast<sockaddr*> (&address), &length);
        ::close (fd);
        // The socket address holds the port in network byte order.
        return ntohs (address.sin_port);
    }

    /** A second web site on another loopback port: not the service. */
    class OtherSite
    {
    public:
        // Binding happens here and only the serving moves to the thread, so port is set and url()
        // usable as soon as the constructor returns. The page is captured by value because the
        // handler outlives the argument.
        explicit OtherSite (const std::string& page)
        {
            server.Get ("/", [page] (const httplib::Request&, httplib::Response& response) {
                response.set_content (page, "text/html; charset=utf-8");
            });
            port = server.bind_to_any_port ("127.0.0.1");
            thread = std::thread ([this] { server.listen_after_bind(); });
        }

        // stop() makes listen_after_bind return, and only then can join() finish. Without the
        // join, destroying a running std::thread would end the whole program.
        ~OtherSite()
        {
            server.stop();
            thread.join();
        }

        juce::String url() const { return "http://127.0.0.1:" + juce::String (port) + "/"; }

    private:
        httplib::Server server;
        int port = 0;
        std::thread thread;
    };

    const char* news = "assistant-news-wnd-89757";
}

TEST_F (WebTest, NativeLoginSignsInWithExactlyThreeArguments)
{
    auto* browser = openBrowser ("login-dlg", serviceUrl() + "/win-login");
    ASSERT_NE (browser, nullptr);

    // Two or four arguments: 2 back, nothing sent.
    EXPECT_EQ (evaluate (*browser, "String (NativeLogin ('a', 'b'))"), "2");
    EXPECT_EQ (evaluate (*browser, "String (NativeLogin ('a', 'b', 'on', 'd'))"), "2");
    // Proving that nothing was sent takes time: the message loop runs for a moment so that a
    // wrongly posted message would have arrived before the checks.
    pumpMessages (300);
    EXPECT_TRUE (recorder.withCode (msgSignedIn).empty());
    EXPECT_FALSE (SoundCache::getFile().existsAsFile());

    // The real sign-in form: the page checks the password with the service,
    // then calls NativeLogin itself.
    evaluate (*browser, "document.getElementById ('name').value = " + juce::JSON::toString (serviceUser()) + ";"
                        "document.getElementById ('password').value = " + juce::JSON::toString (servicePassword()) + ";"
                        "document.getElementById ('submit').click(); 'sent'");

    // The sign-in passes through the page, the service, the helper and back, so its message is
    // awaited and not expected at once.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! recorder.withCode (msgSignedIn).empty(); }, 15000));
    const auto signedIn = recorder.withCode (msgSignedIn).front();
    EXPECT_EQ (signedIn.value, 1);
    EXPECT_EQ (signedIn.text, serviceUser());
    // The fallback text makes a missing name show up as a readable failure.
    EXPECT_EQ (SoundCache::readName().value_or ("<none>"), serviceUser());

    // The session cookie is HttpOnly: the program copies it from the cookie store.
    ASSERT_TRUE (runMessageLoopUntil ([] { return sessionCookieName() == "beegosessionID"; }, 10000));
    EXPECT_TRUE (sessionCookieValue().isNotEmpty());
    bool httpOnlySeen = false;
    if (auto* cookies = cookiesOfService().getArray())
        for (const auto& c : *cookies)
            if (c["name"] == "beegosessionID")
                httpOnlySeen = (bool) c["httpOnly"] && c["value"].toString() == sessionCookieValue();
    EXPECT_TRUE (httpOnlySeen);

    // Three arguments return 0; the name comes back unchanged, the password is not kept.
    EXPECT_EQ (evaluate (*browser, juce::String::fromUTF8 ("String (NativeLogin ('张三', 'secret-pw', ''))")), "0");
    // The real sign-in above left one message, so this call has to make it two. The name is passed
    // on as given, without this call asking the service about it, and the non-ASCII text must
    // survive the way through the helper.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return recorder.withCode (msgSignedIn).size() == 2; }, 10000));
    EXPECT_EQ (recorder.withCode (msgSignedIn).back().text, juce::String::fromUTF8 ("张三"));
    EXPECT_EQ (SoundCache::readName().value_or ("<none>"), juce::String::fromUTF8 ("张三"));
}

TEST_F (WebTest, ARememberedSignInStillCarriesItsSessionToTheProgramsRequests)
{
    auto* login = openBrowser ("login-dlg", serviceUrl() + "/win-login");
    ASSERT_NE (login, nullptr);
    evaluate (*login, "document.getElementById ('name').value = " + juce::JSON::toString (serviceUser()) + ";"
                      "document.getElementById ('password').value = " + juce::JSON::toString (servicePassword()) + ";"
                      "document.getElementById ('submit').click(); 'sent'");
    ASSERT_TRUE (runMessageLoopUntil ([] { return sessionCookieName() == "beegosessionID"; }, 15000));
    // Kept to compare with what the restarted host finds; the program's own copy is lost with the
    // old host.
    const std::pair<juce::String, juce::String> session { sessionCookieName(), sessionCookieValue() };

    // A new run: the program's copy is gone, the browser's cookie store is not.
    host->removeEventObserver (observer);
    shutdownBrowserHost();
    initBrowserHost();
    host = BrowserHost::getInstance();
    ASSERT_NE (host, nullptr);
    // Makes sure that the session found below comes from the browser's cookie store and not from a
    // copy that outlived the restart.
    EXPECT_TRUE (sessionCookieName().isEmpty());
    ASSERT_NE (openBrowser ("assistant-downmp3-wnd-89757", serviceUrl() + "/store/sounds"), nullptr);

    // Asked for off the message thread, as the download thread asks.
    auto cookie = std::async (std::launch::async, [] { return sessionCookieForRequests(); });
    // wait_for with zero seconds only asks whether the result is there, so the loop is never held
    // up.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return cookie.wait_for (std::chrono::seconds (0)) == std::future_status::ready; }, 10000));
    EXPECT_EQ (cookie.get(), session);
}

TEST_F (WebTest, ASignInWithoutRememberEndsWithTheRun)
{
    ASSERT_TRUE (signInInBrowser (serviceUser(), servicePassword(), false));
    EXPECT_FALSE (SoundCache::readRememberFlag());

    // A new run: neither the browser nor the start-up remembers it.
    host->removeEventObserver (observer);
    shutdownBrowserHost();
    initBrowserHost();
    host = BrowserHost::getInstance();
    ASSERT_NE (openBrowser ("assistant-downmp3-wnd-89757", serviceUrl() + "/store/sounds"), nullptr);
    auto cookie = std::async (std::launch::async, [] { return sessionCookieForRequests(); });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return cookie.wait_for (std::chrono::seconds (0)) == std::future_status::ready; }, 10000));
    EXPECT_TRUE (cookie.get().first.isEmpty());

    recorder.entries.clear();
    std::thread startUp ([] { SoundCache::readAndAnnounce(); });
    startUp.join();
    pumpMessages (100);
    EXPECT_TRUE (recorder.withCode (msgSignedIn).empty());
    EXPECT_FALSE (SoundCache::getFile().existsAsFile());
}

TEST_F (WebTest, TheCookieStoreIsPrivateEvenWhenAnOlderRunLeftItOpen)
{
    // As an earlier version left them: the folder and the cookie file readable by all.
    const auto store = folder.file ("web_cache_");
    ASSERT_TRUE (store.createDirectory());
    const auto cookieFile = store.getChildFile ("cookies.sqlite");
    ASSERT_TRUE (cookieFile.create());
    ::chmod (store.getFullPathName().toRawUTF8(), 0755);
    ::chmod (cookieFile.getFullPathName().toRawUTF8(), 0644);

    ASSERT_TRUE (signInInBrowser (serviceUser(), servicePassword()));
    const auto modeOf = [] (const juce::File& f) { struct stat s {}; ::stat (f.getFullPathName().toRawUTF8(), &s); return s.st_mode & 0777; };
    EXPECT_EQ (modeOf (store), 0700u);
    ASSERT_TRUE (cookieFile.existsAsFile());
    EXPECT_EQ (modeOf (cookieFile), 0600u);
    for (const auto& f : store.findChildFiles (juce::File::findFilesAndDirectories, true))
        EXPECT_EQ (modeOf (f) & 077, 0u) << f.getFullPathName();
}

TEST_F (WebTest, PagesOfOtherSitesCannotUseTheBridge)
{
    // The other site is on the service's host, only its port differs.
    OtherSite other ("<html><body><script>"
                     "window.results = [NativeLogin ('evil', 'pw', 'on'), DownSomething ('1', 'x', 'http://evil')];"
                     "</script>other site</body></html>");
    auto* browser = openBrowser ("login-dlg", other.url());
    ASSERT_NE (browser, nullptr);

    // The script calls NativeLogin first and DownSomething second. Once the second refusal has
    // arrived the first must be recorded already, so the next line only looks it up; NativeLogin
    // is reported under the name login_msg.
    ASSERT_TRUE (waitForEvent ([] (const juce::var& e) { return e["ev"] == "bridgeRefused" && e["name"] == "DownSomething"; }));
    EXPECT_TRUE (findEvent ([] (const juce::var& e) { return e["ev"] == "bridgeRefused" && e["name"] == "login_msg"; }).isObject());

    // An iframe of the other site inside a service page is refused as well:
    // what counts is the frame that sends.
    auto* service = openBrowser ("assistant-downmp3-wnd-89757", serviceUrl() + "/store/sounds");
    ASSERT_NE (service, nullptr);
    // The refusals of the first page are still in the list and would satisfy the next wait at
    // once.
    clearEvents();
    // The outer page is from the service and may use the bridge, so only the origin of the frame
    // itself can be the ground for refusing.
    evaluate (*service, "var f = document.createElement ('iframe'); f.src = " + juce::JSON::toString (other.url())
                        + "; document.body.appendChild (f); 'ok'");
    ASSERT_TRUE (waitForEvent ([] (const juce::var& e) { return e["ev"] == "bridgeRefused" && e["name"] == "login_msg"; }));

    pumpMessages (300);
    EXPECT_TRUE (recorder.entries.empty());
    EXPECT_FALSE (SoundCache::getFile().existsAsFile());

    // The program checks the sender too, whatever the helper let through.
    const juce::StringArray args { "1", "x", "y" };
    // As plain text this address begins with the service's own, so a simple prefix comparison
    // would accept it. The next two calls try the same host with another port, and a page with no
    // host at all.
    host->handleBridgeRequest ("DownSomething", serviceUrl() + ".evil/store", args);
    host->handleBridgeRequest ("DownSomething", other.url(), args);
    host->handleBridgeRequest ("login_msg", "about:blank", { "evil", "pw", "on" });
    pumpMessages (200);
    EXPECT_TRUE (recorder.entries.empty());
    EXPECT_FALSE (SoundCache::getFile().existsAsFile());

    // The same arguments from a real page of the service go through, which shows that the calls
    // above were dropped for their sender and not for their content.
    host->handleBridgeRequest ("DownSomething", serviceUrl() + "/store/sounds", args);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return recorder.withCode (msgDownloadRequest).size() == 1; }));
}

TEST_F (WebTest, DownSomethingPostsADownloadRequest)
{
    auto* browser = openBrowser ("assistant-downmp3-wnd-89757", serviceUrl() + "/store/sounds");
    ASSERT_NE (browser, nullptr);

    EXPECT_EQ (evaluate (*browser, juce::String::fromUTF8 ("String (DownSomething ('1', '欢呼声', location.origin))")), "0");
    // Kind 3 has the right number of arguments and so returns 0 to the page, yet no message may
    // follow. The return value reflects only the argument count, as the next call with two
    // arguments and its 2 shows.
    EXPECT_EQ (evaluate (*browser, "String (DownSomething ('3', 'x', location.origin))"), "0");
    EXPECT_EQ (evaluate (*browser, juce::String::fromUTF8 ("String (DownSomething ('2', '回声'))")), "2");
    EXPECT_EQ (evaluate (*browser, juce::String::fromUTF8 ("String (DownSomething ('2', '大厅混响', location.origin))")), "0");

    ASSERT_TRUE (runMessageLoopUntil ([&] { return recorder.withCode (msgDownloadRequest).size() == 2; }));
    // Two requests are already there; the extra time lets a wrongly posted third one arrive before
    // the exact count is taken.
    pumpMessages (300);
    const auto requests = recorder.withCode (msgDownloadRequest);
    ASSERT_EQ (requests.size(), 2u);   // kind 3 and the short call are dropped
    // The requests keep the order of the calls, with the kind in value, the name in text and the
    // page's origin in text2.
    EXPECT_EQ (requests[0].value, 1);
    EXPECT_EQ (requests[0].text, juce::String::fromUTF8 ("欢呼声"));
    EXPECT_EQ (requests[0].text2, serviceUrl());
    EXPECT_EQ (requests[1].value, 2);
    EXPECT_EQ (requests[1].text, juce::String::fromUTF8 ("大厅混响"));
}

TEST_F (WebTest, NewWindowsOpenInTheSystemBrowserAndTheViewStays)
{
    auto* browser = openBrowser (news, serviceUrl() + "/news");
    ASSERT_NE (browser, nullptr);
    // Remembered so that the end of the test can show that the view itself never moved to the
    // article.
    const auto before = evaluate (*browser, "location.href");

    // The href property gives the full address even when the link is written relative, so it can
    // be compared with the one the helper reports.
    const auto article = evaluate (*browser, "document.querySelector ('a[target=_blank]').href");
    ASSERT_TRUE (article.startsWith (serviceUrl() + "/news/article/")) << article;
    ASSERT_TRUE (clickElement (*browser, "a[target=_blank]"));
    // The helper hands the address to xdg-open. (The fake xdg-open's own record
    // is not relied on here: in this environment it did not appear in time.)
    ASSERT_TRUE (waitForEvent ([&] (const juce::var& e) {
        return e["ev"] == "popup" && e["url"].toString() == article && (bool) e["opened"];
    }, 10000));

    // Only web addresses go to the system browser.
    evaluate (*browser, "var b = document.createElement ('a'); b.id = 'local'; b.href = 'file:///etc/passwd'; b.target = '_blank';"
                        "b.textContent = 'local file'; document.body.appendChild (b); 'ok'");
    ASSERT_TRUE (clickElement (*browser, "#local"));
    // (WebKit may refuse a file: link from a web page before asking us; either way nothing opens.)
    waitForEvent ([] (const juce::var& e) { return e["ev"] == "popup" && e["url"].toString().startsWith ("file:"); }, 3000);
    // When no such event came, findEvent gives a value without properties, and its "opened" reads
    // as false. The check therefore holds both when the engine refused the link and when the
    // helper did.
    EXPECT_FALSE ((bool) findEvent ([] (const juce::var& e) { return e["ev"] == "popup" && e["url"].toString().startsWith ("file:"); })["opened"]);
    EXPECT_FALSE (opened.loadFileAsString().contains ("file:"));

    pumpMessages (300);
    EXPECT_EQ (evaluate (*browser, "location.href"), before);
}

TEST_F (WebTest, UnreachablePageShowsTheErrorPage)
{
    const auto address = "http://127.0.0.1:" + juce::String (closedPort()) + "/nothing";
    auto* browser = openBrowser ("general-test", address);
    ASSERT_NE (browser, nullptr);

    const auto error = findEvent ([] (const juce::var& e) { return e["ev"] == "loadError"; });
    ASSERT_TRUE (error.isObject());
    // The program's own page in Chinese, with the details in small print.
    EXPECT_TRUE (evaluatesTo (*browser, "document.title", juce::String::fromUTF8 ("无法打开页面")));
    const auto shown = evaluate (*browser, "document.body.innerText");
    EXPECT_TRUE (shown.contains (juce::String::fromUTF8 ("暂时连接不上服务器"))) << shown;
    EXPECT_TRUE (shown.contains (address)) << shown;
    EXPECT_TRUE (shown.contains (error["text"].toString() + " (" + error["code"].toString() + ")")) << shown;
    EXPECT_FALSE (shown.contains ("Failed to load")) << shown;
    EXPECT_EQ (evaluate (*browser, "document.body.getAttribute ('bgcolor')"), "white");
    EXPECT_TRUE (error["text"].toString().isNotEmpty());

    // "重试", clicked as a user does: the address is tried again.
    EXPECT_EQ (evaluate (*browser, "document.getElementById ('retry').textContent"), juce::String::fromUTF8 ("重试"));
    clearEvents();
    ASSERT_TRUE (clickElement (*browser, "#retry"));
    EXPECT_TRUE (waitForEvent ([&] (const juce::var& e) { return e["ev"] == "loadError" && e["url"] == address; }));
}

TEST_F (WebTest, WithoutABrowserOnTheSystemTheUserIsTold)
{
    std::vector<juce::String> told;
    SystemBrowser::setFailureHandler ([&told] (const juce::String& url) { told.push_back (url); });

    // xdg-open is there but finds nothing to open an address with (its exit code 3).
    const auto fake = folder.file ("bin/xdg-open");
    fake.replaceWithText ("#!/bin/sh\nexit 3\n");
    fake.setExecutePermission (true);

    // From a page (a link to a new window) and from the program (its "官网" link).
    auto* browser = openBrowser ("general-test", serviceUrl() + "/news");
    ASSERT_NE (browser, nullptr);
    evaluate (*browser, "window.open ('https://example.invalid/article', '_blank'); 'opened'");
    EXPECT_TRUE (SystemBrowser::open ("https://example.invalid/site"));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return told.size() == 2; }, 30000));
    EXPECT_NE (std::find (told.begin(), told.end(), "https://example.invalid/article"), told.end());
    EXPECT_NE (std::find (told.begin(), told.end(), "https://example.invalid/site"), told.end());

    // No xdg-open at all.
    fake.deleteFile();
    const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    ::setenv ("PATH", folder.file ("bin").getFullPathName().toRawUTF8(), 1);
    EXPECT_TRUE (SystemBrowser::open ("https://example.invalid/other"));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return told.size() == 3; }, 30000));
    ::setenv ("PATH", path.toRawUTF8(), 1);

    // Other schemes never reach xdg-open.
    EXPECT_FALSE (SystemBrowser::open ("file:///etc/passwd"));
    SystemBrowser::setFailureHandler ({});
}

TEST_F (WebTest, ContextMenuOffersOnlyReload)
{
    auto* browser = openBrowser (news, serviceUrl() + "/news");
    ASSERT_NE (browser, nullptr);
    pumpMessages (300);

    // A right click on the page's empty lower part.
    const auto spot = browser->getScreenBounds().getCentre().withY (browser->getScreenBounds().getBottom() - 20);
    runCommand ({ "xdotool", "mousemove", juce::String (spot.x), juce::String (spot.y), "click", "3" });
    ASSERT_TRUE (waitForEvent ([] (const juce::var& e) { return e["ev"] == "contextMenu"; }, 10000));
    // Closes the menu again, so that it does not stay open and hold the pointer and keyboard after
    // the test.
    runCommand ({ "xdotool", "key", "Escape" });

    const auto menu = findEvent ([] (const juce::var& e) { return e["ev"] == "contextMenu"; });
    // Checked first because the next line calls through this pointer, which is null when items is
    // not an array.
    ASSERT_NE (menu["items"].getArray(), nullptr);
    EXPECT_EQ (menu["items"].getArray()->size(), 1);
    EXPECT_EQ (menu["items"][0].toString(), juce::String::fromUTF8 ("刷新"));
}

TEST_F (WebTest, NewsNavigationActsOnTheNewsBrowserOnly)
{
    EXPECT_FALSE (newsHasDocument());
    auto* newsBrowser = openBrowser (news, serviceUrl() + "/news");
    // Opened after the news, so navigation that acted on the newest browser would move this one;
    // its path is checked at the end.
    auto* login = openBrowser ("login-dlg", serviceUrl() + "/win-login");
    ASSERT_NE (newsBrowser, nullptr);
    ASSERT_NE (login, nullptr);
    EXPECT_TRUE (newsHasDocument());

    clearEvents();
    evaluate (*newsBrowser, "location.href = '/store/sounds'; 'ok'");
    ASSERT_TRUE (waitForLoad (newsBrowser->getViewId()));
    // Drops the load event of the previous step. Otherwise the next waitForLoad could return
    // before the navigation has happened.
    clearEvents();
    // 1 goes back and 2 goes forward. The history is /news, /store/sounds, so 1 leads to /news and
    // the later 2 to /store/sounds again.
    newsNavigate (1);
    ASSERT_TRUE (waitForLoad (newsBrowser->getViewId()));
    EXPECT_TRUE (evaluatesTo (*newsBrowser, "location.pathname", "/news"));

    clearEvents();
    newsNavigate (2);
    ASSERT_TRUE (waitForLoad (newsBrowser->getViewId()));
    EXPECT_TRUE (evaluatesTo (*newsBrowser, "location.pathname", "/store/sounds"));

    EXPECT_EQ (evaluate (*login, "location.pathname"), "/win-login");
}

TEST_F (WebTest, KilledHelperIsStartedAgainAndTheProgramLivesOn)
{
    auto* newsBrowser = openBrowser (news, serviceUrl() + "/news");
    ASSERT_NE (newsBrowser, nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([] { return newsHasDocument(); }));

    // The process number is kept to tell the new helper from the old one. It must also be above 0
    // before it goes to kill(), where 0 or a negative number would address a group of processes.
    const int firstPid = host->getHelperPid();
    ASSERT_GT (firstPid, 0);
    ::kill (firstPid, SIGKILL);

    // Both conditions are needed: the number may be 0 while no helper runs, and that differs from
    // firstPid as well.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return host->getHelperPid() > 0 && host->getHelperPid() != firstPid; }, 10000));
    EXPECT_TRUE (host->isAvailable());

    // The same window shows the news again, in a new view.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return findBrowserWindow (&content, news) == newsBrowser; }, 20000));
    ASSERT_TRUE (runMessageLoopUntil ([] { return newsHasDocument(); }, 20000));
    EXPECT_TRUE (evaluatesTo (*newsBrowser, "location.pathname", "/news"));
}

TEST_F (WebTest, AHostStartedAgainKeepsItsHelperWhateverTheOldOneLeftBehind)
{
    // The old host's helper dies, and the host goes before the message loop
    // heard of it: the news of that death must not reach the next host.
    ASSERT_NE (openBrowser ("login-dlg", serviceUrl() + "/win-login"), nullptr);
    const int oldPid = host->getHelperPid();
    ASSERT_GT (oldPid, 0);
    ::kill (oldPid, SIGKILL);
    // A plain sleep, not pumpMessages: the helper has time to die, but the message loop does not
    // run, so the news of its death is still waiting when the host is shut down.
    juce::Thread::sleep (500);

    host->removeEventObserver (observer);
    shutdownBrowserHost();
    initBrowserHost();
    host = BrowserHost::getInstance();
    ASSERT_NE (host, nullptr);
    // The earlier observer went with the old host. Registering one that does nothing gives the
    // fixture's observer a value that belongs to the new host.
    observer = host->addEventObserver ([] (const juce::var&) {});

    auto* browser = openBrowser ("login-dlg", serviceUrl() + "/win-login");
    ASSERT_NE (browser, nullptr);
    const int newPid = host->getHelperPid();
    ASSERT_GT (newPid, 0);
    // Gives a late notice about the old helper time to arrive. Acted on by the new host, it would
    // show up as a changed process number below.
    pumpMessages (1500);
    EXPECT_EQ (host->getHelperPid(), newPid);
    // An unchanged process number alone does not show that the helper still works; an answer from
    // the page does.
    EXPECT_EQ (evaluate (*browser, "String (6 * 7)"), "42");
}

// Uses plain TEST and not the WebTest fixture, because the helper's path has to be set to a
// missing file before the host is created.
TEST (WebHostMissing, TheProgramRunsWithoutItsWebPagesAndSaysSoOnce)
{
    TempProgramFolder folder;
    ::setenv ("ZUV_BROWSER_HELPER", "/nonexistent/zuv-browser-helper", 1);
    initBrowserHost();
    auto* host = BrowserHost::getInstance();
    int said = 0;
    // Set before the first window is requested, as that is when the missing helper can be noticed.
    // It captures the counter by reference, and the host is shut down while the counter still
    // exists.
    host->onUnavailable = [&said] (const juce::String&) { ++said; };

    juce::Component parent;
    parent.setSize (100, 100);
    createBrowserWindow (&parent, { 0, 0, 100, 100 }, "login-dlg", "http://127.0.0.1:9/");
    createBrowserWindow (&parent, { 0, 0, 100, 100 }, "assistant-news-wnd-89757", "http://127.0.0.1:9/");
    pumpMessages (300);

    // Two windows were requested and both failed, but the user is told only once.
    EXPECT_EQ (said, 1);
    EXPECT_FALSE (host->isAvailable());
    EXPECT_EQ (findBrowserWindow (&parent, "login-dlg"), nullptr);
    EXPECT_FALSE (newsHasDocument());
    // With no news window and no helper, this has nothing to act on and simply has to return; the
    // test passes if the program gets beyond it.
    newsReload();
    shutdownBrowserHost();
}
