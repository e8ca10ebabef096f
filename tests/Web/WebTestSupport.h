#pragma once

#include "App/MainWindowListener.h"
#include "App/MyMessage.h"
#include "App/ServiceConfig.h"
#include "App/SoundCache.h"
#include "Web/BrowserHost.h"
#include "Web/UI/BrowserWindow.h"
#include "Web/UI/Portrait.h"
#include "support/MessageLoop.h"
#include "support/ModalDialogs.h"
#include "support/ProgramProcess.h"
#include "support/TempProgramFolder.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <mutex>

/** The reference service the test command started (empty when there is none). */
inline juce::String serviceUrl()    { return juce::SystemStats::getEnvironmentVariable ("ZUV_SERVICE_URL", {}); }
inline juce::String serviceUser()   { return juce::SystemStats::getEnvironmentVariable ("ZUV_SERVICE_USER", {}); }
inline juce::String servicePassword() { return juce::SystemStats::getEnvironmentVariable ("ZUV_SERVICE_PASSWORD", {}); }

/** Records the MyMessages posted to it (the main window's role in these tests). */
class MessageRecorder : public juce::MessageListener
{
public:
    struct Entry { int code, value; juce::String text, text2; };

    void handleMessage (const juce::Message& message) override
    {
        if (const auto* m = MyMessage::from (message))
            entries.push_back ({ m->getType(), m->getValue(), m->getText(), m->getText2() });
    }

    std::vector<Entry> withCode (int code) const
    {
        std::vector<Entry> found;
        for (const auto& e : entries)
            if (e.code == code)
                found.push_back (e);
        return found;
    }

    std::vector<Entry> entries;
};

/** Everything a web test needs: a program folder, a service configuration
    pointing at the reference service, a fake xdg-open on PATH that records its
    argument, the browser host with the real helper, a visible window to put
    browsers in, and a recorder in the main window's place. */
class WebTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (serviceUrl().isEmpty())
            GTEST_SKIP() << "no reference service (ZUV_SERVICE_URL); run through scripts/test-env.sh";

        site = chooseSite();
        ASSERT_TRUE (site.isNotEmpty());
        const auto url = site;
        ServiceConfig::reset();
        const auto config = folder.file ("service-config.dat");
        ASSERT_TRUE (ServiceConfig::write (config, url, url + "/news", url));
        ASSERT_TRUE (ServiceConfig::loadFrom (config));

        // The system browser: a script that writes down what it was asked to open.
        const auto bin = folder.file ("bin");
        bin.createDirectory();
        opened = folder.file ("xdg-open.log");
        const auto fake = bin.getChildFile ("xdg-open");
        fake.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened.getFullPathName() + "'\n");
        fake.setExecutePermission (true);
        previousPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});
        ::setenv ("PATH", (bin.getFullPathName() + ":" + previousPath).toRawUTF8(), 1);
        ::setenv ("ZUV_BROWSER_HELPER", ZUV_BROWSER_HELPER_PATH, 1);

        initBrowserHost();
        host = BrowserHost::getInstance();
        host->onHelperRestarted = [] { reopenBrowserWindows(); };
        observer = host->addEventObserver ([this] (const juce::var& event) {
            const std::lock_guard<std::mutex> guard (eventLock);
            events.push_back (event);
        });

        window = std::make_unique<juce::DocumentWindow> ("web test", juce::Colours::white, juce::DocumentWindow::allButtons);
        window->setUsingNativeTitleBar (true);
        content.setSize (900, 700);
        window->setContentNonOwned (&content, true);
        window->setResizable (true, false);
        window->setTopLeftPosition (20, 20);
        window->setVisible (true);

        MainWindowListener::set (&recorder);
    }

    void TearDown() override
    {
        MainWindowListener::clear (&recorder);
        if (host != nullptr)
            host->removeEventObserver (observer);
        window = nullptr;
        shutdownBrowserHost();
        pumpMessages (50);
        if (previousPath.isNotEmpty())
            ::setenv ("PATH", previousPath.toRawUTF8(), 1);
        ServiceConfig::reset();
    }

    /** Opens a browser window in the test window, shows it and waits until its page has loaded. */
    BrowserWindow* openBrowser (const juce::String& name, const juce::String& url, juce::Component* parent = nullptr)
    {
        parent = parent != nullptr ? parent : &content;
        createBrowserWindow (parent, { 0, 0, 860, 640 }, name, url);
        BrowserWindow* browser = nullptr;
        if (! runMessageLoopUntil ([&] { return (browser = findBrowserWindow (parent, name)) != nullptr; }, 20000))
            return nullptr;
        browser->setVisible (true);
        waitForLoad (browser->getViewId());
        return browser;
    }

    bool waitForLoad (int viewId, int timeoutMs = 20000)
    {
        return waitForEvent ([viewId] (const juce::var& e) {
            return (e["ev"] == "load" && e["state"] == "finished" && (int) e["view"] == viewId)
                || (e["ev"] == "loadError" && (int) e["view"] == viewId);
        }, timeoutMs);
    }

    /** Waits for a helper event (seen since the last clearEvents) that matches. */
    bool waitForEvent (std::function<bool (const juce::var&)> matches, int timeoutMs = 15000)
    {
        return runMessageLoopUntil ([&] { return findEvent (matches).isObject(); }, timeoutMs);
    }

    juce::var findEvent (std::function<bool (const juce::var&)> matches)
    {
        const std::lock_guard<std::mutex> guard (eventLock);
        for (const auto& e : events)
            if (matches (e))
                return e;
        return {};
    }

    void clearEvents()
    {
        const std::lock_guard<std::mutex> guard (eventLock);
        events.clear();
    }

    /** Runs a script in a view's page and returns its result as text ("<error>" on failure). */
    juce::String evaluate (BrowserWindow& browser, const juce::String& script, int timeoutMs = 15000)
    {
        struct Result { std::mutex lock; bool done = false; juce::var value; };
        auto result = std::make_shared<Result>();
        host->evaluate (browser.getViewId(), script, [result] (const juce::var& value) {
            const std::lock_guard<std::mutex> guard (result->lock);
            result->value = value;
            result->done = true;
        });
        runMessageLoopUntil ([&] { const std::lock_guard<std::mutex> g (result->lock); return result->done; }, timeoutMs);
        const std::lock_guard<std::mutex> guard (result->lock);
        return result->value.isVoid() ? juce::String ("<error>") : result->value.toString();
    }

    /** Evaluates until the script returns the expected text. */
    bool evaluatesTo (BrowserWindow& browser, const juce::String& script, const juce::String& expected, int timeoutMs = 15000)
    {
        return runMessageLoopUntil ([&] { return evaluate (browser, script) == expected; }, timeoutMs);
    }

    /** Clicks the first element matching the selector with the mouse (a user's click). */
    bool clickElement (BrowserWindow& browser, const juce::String& selector, int button = 1)
    {
        const auto where = evaluate (browser, "(function () { var e = document.querySelector (" + juce::JSON::toString (selector) + ");"
                                              "if (! e) return ''; e.scrollIntoView ({ block: 'center' }); var r = e.getBoundingClientRect();"
                                              "return Math.round (r.left + Math.min (r.width / 2, 20)) + ',' + Math.round (r.top + r.height / 2); }) ()");
        if (! where.containsChar (','))
            return false;
        const auto spot = browser.getScreenPosition() + juce::Point<int> (where.upToFirstOccurrenceOf (",", false, false).getIntValue(),
                                                                          where.fromFirstOccurrenceOf (",", false, false).getIntValue());
        runCommand ({ "xdotool", "mousemove", juce::String (spot.x), juce::String (spot.y) });
        pumpMessages (200);
        runCommand ({ "xdotool", "click", juce::String (button) });
        return true;
    }

    /** The browser's cookies for the service. */
    juce::var cookiesOfService()
    {
        struct Result { std::mutex lock; bool done = false; juce::var cookies; };
        auto result = std::make_shared<Result>();
        host->requestCookies (site, [result] (const juce::var& cookies) {
            const std::lock_guard<std::mutex> guard (result->lock);
            result->cookies = cookies;
            result->done = true;
        });
        runMessageLoopUntil ([&] { const std::lock_guard<std::mutex> g (result->lock); return result->done; }, 10000);
        const std::lock_guard<std::mutex> guard (result->lock);
        return result->cookies;
    }

    /** Signs in the way a user does: the sign-in page in a "login-dlg" browser
        (ticking "记住我" or not), then waits until the program holds the session. */
    bool signInInBrowser (const juce::String& name, const juce::String& pass, bool remember = true, BrowserWindow* login = nullptr)
    {
        if (login == nullptr)
            login = openBrowser ("login-dlg", site + "/win-login");
        if (login == nullptr)
            return false;
        const auto before = sessionCookieValue();
        SoundCache::forget();   // the sign-in is complete once its record is written (after the cookie is copied)
        evaluate (*login, "document.getElementById ('name').value = " + juce::JSON::toString (name) + ";"
                          "document.getElementById ('password').value = " + juce::JSON::toString (pass) + ";"
                          "document.getElementById ('remember').checked = " + (remember ? "true" : "false") + ";"
                          "document.getElementById ('submit').click(); 'sent'");
        return runMessageLoopUntil ([&] {
            return sessionCookieName() == "beegosessionID" && sessionCookieValue() != before
                && SoundCache::readName() == name;
        }, 15000);
    }

    /** A browser window that the program opens somewhere, once its page has loaded. */
    BrowserWindow* waitForBrowser (const juce::String& name)
    {
        BrowserWindow* browser = nullptr;
        if (! runMessageLoopUntil ([&] { return (browser = findBrowserWindow (name)) != nullptr && browser->getViewId() > 0; }, 20000))
            return nullptr;
        waitForEvent ([id = browser->getViewId()] (const juce::var& e) {
            return e["ev"] == "load" && e["state"] == "finished" && (int) e["view"] == id;
        });
        return browser;
    }

    /** The service the test talks to: the test command's, unless a test brings its own. */
    virtual juce::String chooseSite() { return serviceUrl(); }

    TempProgramFolder folder;
    juce::String site;
    juce::File opened;
    juce::String previousPath;
    BrowserHost* host = nullptr;
    int observer = 0;
    std::mutex eventLock;
    std::vector<juce::var> events;
    std::unique_ptr<juce::DocumentWindow> window;
    juce::Component content;
    MessageRecorder recorder;
};

/** A web test with a service instance of its own, so that it may change its
    demo account's VIP state without touching the shared service. */
class OwnServiceWebTest : public WebTest
{
protected:
    inline static const juce::String user = "vip-test";
    inline static const juce::String password = "vip-test-password-7";

    juce::String chooseSite() override
    {
        const auto program = juce::File (ZUV_BINARY_DIR).getChildFile ("Service/zuv-service");
        if (! program.existsAsFile())
            return {};

        // setpriv ends the service with the test, should the test crash: an
        // orphan would hold the test's output open until ctest's time-out.
        juce::StringArray command;
        if (juce::File ("/usr/bin/setpriv").existsAsFile())
            command.addArray ({ "/usr/bin/setpriv", "--pdeathsig", "KILL", "--" });
        command.addArray ({ program.getFullPathName(), "--address", "127.0.0.1", "--port", "0",
                            "--data", folder.file ("own-service").getFullPathName(), "--demo-user", user });

        juce::StringPairArray environment;
        environment.set ("ZUV_SERVICE_DEMO_PASSWORD", password);
        service = std::make_unique<ProgramProcess> (command, environment);

        const auto urlFile = folder.file ("own-service").getChildFile ("service-url");
        runMessageLoopUntil ([&] { return urlFile.loadFileAsString().trim().isNotEmpty() || ! service->isRunning(); }, 10000);
        return urlFile.loadFileAsString().trim();
    }

    void TearDown() override
    {
        WebTest::TearDown();
        service = nullptr;
    }

    /** The service's session for the account, signed in over HTTP ("name=value"). */
    std::string signInOverHttp()
    {
        httplib::Client client (site.toStdString());
        const auto reply = client.Post ("/win-login", httplib::Params { { "name", user.toStdString() },
                                                                        { "password", password.toStdString() } });
        if (! reply || reply->status != 200)
            return {};
        const auto cookie = reply->get_header_value ("Set-Cookie");
        return cookie.substr (0, cookie.find (';'));
    }

    /** Buys the VIP kind ("1", "2", "3") on the service's free demo top-up; returns the HTTP status. */
    int topUp (const std::string& cookie, const char* kind)
    {
        httplib::Client client (site.toStdString());
        const auto reply = client.Post ("/vip2", httplib::Headers { { "Cookie", cookie } }, httplib::Params { { "kind", kind } });
        return reply ? reply->status : 0;
    }

    /** Lets the portrait fetch the user information and waits for it; a
        notice box it shows is answered, its text kept in `notice`. */
    void fetchUserInfo (Portrait& portrait, const juce::String& id, juce::String* notice = nullptr)
    {
        if (notice != nullptr)
            ModalAnswer::next ([notice] (juce::Component& modal) {
                *notice = modal.getDescription();
                if (auto* alert = dynamic_cast<juce::AlertWindow*> (&modal))
                    alert->exitModalState (0);
            });
        portrait.startUserInfo (id);
        runMessageLoopUntil ([&] { return ! portrait.isFetching(); }, 15000);
        pumpMessages (200);
    }

    std::unique_ptr<ProgramProcess> service;
};
