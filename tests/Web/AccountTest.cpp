// The account pages against the reference service: the user information
// drives the menu and the badge, the top-up dialog's address, and signing out.
// This suite runs its own service instance, so that it can change its
// account's VIP state without touching the shared one.

#include "WebTestSupport.h"
#include "App/MessageCodes.h"
#include "App/SoundCache.h"
#include "Web/UI/MyRechargeDlg.h"

namespace
{
    // Builds a fresh menu on each call, so the result reflects the portrait's state at that
    // moment. The texts keep the menu's order, so comparing with an expected list also checks the
    // order of the entries.
    juce::StringArray menuTexts (Portrait& portrait)
    {
        juce::StringArray texts;
        const auto menu = portrait.buildMenu();   // the iterator only refers to it
        for (juce::PopupMenu::MenuItemIterator i (menu); i.next();)
            texts.add (i.getItem().text);
        return texts;
    }

    // Goes through fromUTF8 because juce::String's constructor from a plain char pointer is meant
    // for ASCII, and the expected Chinese labels would not survive it.
    juce::StringArray utf8 (std::initializer_list<const char*> texts)
    {
        juce::StringArray result;
        for (auto* t : texts)
            result.add (juce::String::fromUTF8 (t));
        return result;
    }
}

// The tests share one pattern: sign in through the browser, let a portrait fetch the account,
// change something on the service or in the portrait, then compare the menu, the badge and the
// stored sign-in. A portrait learns of changes made on the service only at its next fetch, so each
// such change is followed by fetchUserInfo.
class AccountTest : public OwnServiceWebTest
{
protected:
    /** Signs in through the sign-in page and lets a portrait in the test window fetch the account. */
    std::unique_ptr<Portrait> signedInPortrait()
    {
        // A failed sign-in gives a null pointer, so callers must check the result before they use
        // the portrait.
        if (! signInInBrowser (user, password))
            return {};
        auto portrait = std::make_unique<Portrait> (nullptr);
        content.addAndMakeVisible (*portrait);
        portrait->setBounds (10, 10, 40, 60);
        fetchUserInfo (*portrait, user);
        return portrait;
    }
};

TEST_F (AccountTest, TheUserInformationDrivesTheMenuAndTheBadge)
{
    Portrait portrait (nullptr);
    portrait.setBounds (10, 10, 40, 60);
    content.addAndMakeVisible (portrait);

    EXPECT_EQ (menuTexts (portrait), utf8 ({ "登录" }));

    ASSERT_TRUE (signInInBrowser (user, password));
    fetchUserInfo (portrait, user);
    EXPECT_TRUE (portrait.isSignedIn());
    EXPECT_EQ (portrait.getNickname(), juce::String::fromUTF8 ("演示用户"));
    EXPECT_EQ (menuTexts (portrait), utf8 ({ "用户信息", "充值VIP", "退出" }));
    EXPECT_EQ (portrait.badgeText(), "");
    // The picture may arrive after the user information, so this polls for up to 5 seconds instead
    // of checking once.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! portrait.isShowingDefaultPicture(); }, 5000));

    const auto cookie = signInOverHttp();
    ASSERT_FALSE (cookie.empty());

    // The steps run in order on one account, and each starts from the state the step before left.
    // The top-up entry disappears with kinds 1 and 2 and is back with kind 3.
    const struct { const char* kind; const char* badge; std::initializer_list<const char*> menu; } steps[] = {
        { "1", "VIP",  { "用户信息", "退出" } },
        { "2", "VIP2", { "用户信息", "退出" } },
        { "3", "SVIP", { "用户信息", "充值VIP", "退出" } },
    };
    for (const auto& step : steps)
    {
        ASSERT_EQ (topUp (cookie, step.kind), 200) << step.kind;
        // Declared inside the loop so that a notice from an earlier round cannot satisfy this
        // round's check.
        juce::String notice;
        fetchUserInfo (portrait, user, &notice);
        EXPECT_TRUE (notice.contains (juce::String::fromUTF8 ("开通成功"))) << step.kind << ": " << notice;
        EXPECT_EQ (portrait.badgeText(), step.badge) << step.kind;
        EXPECT_EQ (menuTexts (portrait), utf8 (step.menu)) << step.kind;
    }

    // An account the service does not know: signed out again.
    fetchUserInfo (portrait, "nobody-" + juce::String (juce::Random::getSystemRandom().nextInt()));
    EXPECT_FALSE (portrait.isSignedIn());
    EXPECT_TRUE (portrait.getAccountId().isEmpty());
    EXPECT_EQ (menuTexts (portrait), utf8 ({ "登录" }));
}

TEST_F (AccountTest, TopUpPageCarriesTheAccountAndAFreshTime)
{
    // Taken before the dialog exists, as the lower bound for the time in its address. Both bounds
    // are inclusive, since the clock may not advance a millisecond between two readings.
    const auto before = juce::Time::currentTimeMillis();
    MyRechargeDlg first (user);
    first.setVisible (true);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return first.getShownBrowser() != nullptr; }, 20000));
    auto* browser = dynamic_cast<BrowserWindow*> (first.getShownBrowser());
    ASSERT_NE (browser, nullptr);
    ASSERT_TRUE (waitForLoad (browser->getViewId()));

    const juce::URL shown (evaluate (*browser, "location.href"));
    EXPECT_TRUE (shown.toString (false).startsWith (site + "/vip2"));
    // Names and values are parallel arrays. If "id" is missing, indexOf gives -1 and StringArray
    // returns an empty string for it, so the check fails without a crash.
    EXPECT_EQ (shown.getParameterValues()[shown.getParameterNames().indexOf ("id")], user);
    // Milliseconds since 1970 need 64 bits: a time such as 1700000000000 is far above the 32-bit
    // limit of 2147483647.
    const auto time = shown.getParameterValues()[shown.getParameterNames().indexOf ("t")].getLargeIntValue();
    EXPECT_GE (time, before);
    EXPECT_LE (time, juce::Time::currentTimeMillis());
    EXPECT_EQ (browser->getBounds(), first.getContentComponent()->getLocalBounds());

    // The addresses differ only if their times do, and the time counts whole milliseconds; the
    // pause keeps both dialogs from sharing one. The second is never shown, as its address can be
    // read without a browser.
    juce::Thread::sleep (5);
    MyRechargeDlg second (user);
    EXPECT_NE (second.getAddress(), first.getAddress());
}

TEST_F (AccountTest, SigningOutClearsTheStateAndEndsTheServiceSession)
{
    // Sign in the way a user does: the sign-in page in its dialog's browser.
    ASSERT_TRUE (signInInBrowser (user, password));
    ASSERT_TRUE (SoundCache::getFile().existsAsFile());
    // Copied before signing out, because the same cookie is sent again afterwards to show that the
    // service refuses it.
    const auto oldCookie = (sessionCookieName() + "=" + sessionCookieValue()).toStdString();
    // Also the control for the 401 below: the same call with the same cookie succeeds now, so the
    // later refusal comes from the ended session.
    ASSERT_EQ (topUp (oldCookie, "1"), 200);   // the session works

    Portrait portrait (nullptr);
    content.addAndMakeVisible (portrait);
    portrait.setBounds (10, 10, 40, 60);
    juce::String notice;
    fetchUserInfo (portrait, user, &notice);   // answers the top-up's notice
    ASSERT_TRUE (portrait.isSignedIn());

    // The checks that follow run without pumping messages, so the local state must be cleared
    // before this call returns. The service's side is finished by the logout thread, which is
    // waited for further down.
    portrait.menuItemChosen (Portrait::menuLogout);
    EXPECT_FALSE (portrait.isSignedIn());
    EXPECT_FALSE (portrait.isVip());
    EXPECT_TRUE (portrait.getAccountId().isEmpty());
    EXPECT_TRUE (portrait.isShowingDefaultPicture());
    EXPECT_EQ (portrait.badgeText(), "");
    EXPECT_EQ (menuTexts (portrait), utf8 ({ "登录" }));
    EXPECT_FALSE (SoundCache::getFile().existsAsFile());   // the next start is signed out

    // The service forgot the session and the browser lost its cookie.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! portrait.getLogoutThread().isThreadRunning(); }, 10000));
    EXPECT_EQ (topUp (oldCookie, "1"), 401);
    EXPECT_TRUE (runMessageLoopUntil ([&] {
        auto* cookies = cookiesOfService().getArray();
        return cookies != nullptr && std::none_of (cookies->begin(), cookies->end(),
                                                   [] (const juce::var& c) { return c["name"] == "beegosessionID"; });
    }, 10000));
}

TEST_F (AccountTest, ASessionTheServiceEndedSignsOutHereAndSaysSo)
{
    const auto signedIn = signedInPortrait();
    ASSERT_TRUE (signedIn != nullptr && signedIn->isSignedIn());
    auto& portrait = *signedIn;

    // The session ends on the service (its lifetime ran out, or a sign-out elsewhere).
    httplib::Client client (site.toStdString());
    const auto session = (sessionCookieName() + "=" + sessionCookieValue()).toStdString();
    // Sent directly to the service, past the portrait, so the program still believes it is signed
    // in until the next fetch.
    ASSERT_EQ (client.Post ("/logout", httplib::Headers { { "Cookie", session } }, httplib::Params {})->status, 200);

    juce::String notice;
    fetchUserInfo (portrait, user, &notice);
    EXPECT_TRUE (notice.contains (juce::String::fromUTF8 ("登录已过期"))) << notice;
    EXPECT_FALSE (portrait.isSignedIn());
    EXPECT_FALSE (portrait.isVip());
    EXPECT_EQ (menuTexts (portrait), utf8 ({ "登录" }));
    EXPECT_FALSE (SoundCache::getFile().existsAsFile());
    EXPECT_TRUE (sessionCookieName().isEmpty());
}

TEST_F (AccountTest, TheSignInDialogClosesOnceSignedIn)
{
    // The main window's part: a sign-in (message 31) reaches the portrait.
    Portrait portrait (nullptr);
    content.addAndMakeVisible (portrait);
    portrait.setBounds (10, 10, 40, 60);
    // Passes on only msgSignedIn, with the message's text as the account to fetch; other messages
    // are ignored.
    struct Relay : juce::MessageListener
    {
        Portrait& portrait;
        explicit Relay (Portrait& p) : portrait (p) {}
        void handleMessage (const juce::Message& message) override
        {
            if (const auto* m = MyMessage::from (message); m != nullptr && m->getType() == msgSignedIn)
                portrait.startUserInfo (m->getText());
        }
    } relay (portrait);
    // The relay is a local object, so the recorder has to be put back before the test ends. Only
    // EXPECT checks are used until then: a failing ASSERT would return early and leave the
    // listener pointing at a destroyed relay.
    MainWindowListener::clear (&recorder);
    MainWindowListener::set (&relay);

    bool signedIn = false;
    // Must be set up before the menu item is chosen, since that call blocks while the dialog is
    // open and the sign-in has to happen meanwhile.
    ModalAnswer::next ([&] (juce::Component&) { signedIn = signInInBrowser (user, password, true, waitForBrowser ("login-dlg")); }, 20000);
    portrait.menuItemChosen (Portrait::menuLogin);   // returns when the dialog closes
    EXPECT_TRUE (signedIn);
    EXPECT_EQ (findBrowserWindow ("login-dlg"), nullptr);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return portrait.isSignedIn(); }, 15000));

    MainWindowListener::clear (&relay);
    MainWindowListener::set (&recorder);
}

TEST_F (AccountTest, SigningOutWhileTheServiceIsAwaySignsOutHereAndSaysSo)
{
    const auto signedIn = signedInPortrait();
    ASSERT_TRUE (signedIn != nullptr && signedIn->isSignedIn());
    auto& portrait = *signedIn;

    service = nullptr;   // the service stops
    juce::String notice;
    // Prepared before signing out, so that the notice is caught when it appears. It keeps the text
    // for the checks below and closes the dialog.
    ModalAnswer::next ([&notice] (juce::Component& modal) {
        notice = modal.getDescription();
        modal.exitModalState (0);
    }, 30000);
    portrait.menuItemChosen (Portrait::menuLogout);
    // Checked before waiting for the notice: signing out here does not depend on the service's
    // answer.
    EXPECT_FALSE (portrait.isSignedIn());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return notice.isNotEmpty(); }, 30000));
    EXPECT_TRUE (notice.contains (juce::String::fromUTF8 ("无法连接服务器"))) << notice;

    // The token is gone here all the same.
    EXPECT_TRUE (sessionCookieName().isEmpty());
    auto* cookies = cookiesOfService().getArray();
    ASSERT_NE (cookies, nullptr);
    EXPECT_TRUE (std::none_of (cookies->begin(), cookies->end(), [] (const juce::var& c) { return c["name"] == "beegosessionID"; }));
}
