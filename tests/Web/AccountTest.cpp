// The account pages against the reference service: the user information
// drives the menu and the badge, the top-up dialog's address, and signing out.
// This suite runs its own service instance, so that it can change its
// account's VIP state without touching the shared one.

#include "WebTestSupport.h"
#include "App/MessageCodes.h"
#include "Web/UI/MyRechargeDlg.h"

namespace
{
    // Builds the menu afresh on each call, so the texts follow the portrait's present state. Only
    // top-level items are listed, because the iterator does not enter submenus unless told to.
    juce::StringArray menuTexts (Portrait& portrait)
    {
        juce::StringArray texts;
        const auto menu = portrait.buildMenu();   // the iterator only refers to it
        for (juce::PopupMenu::MenuItemIterator i (menu); i.next();)
            texts.add (i.getItem().text);
        return texts;
    }

    // Turns Chinese literals into strings that compare equal to the menu texts; the plain
    // juce::String constructor is meant for ASCII.
    juce::StringArray utf8 (std::initializer_list<const char*> texts)
    {
        juce::StringArray result;
        for (auto* t : texts)
            result.add (juce::String::fromUTF8 (t));
        return result;
    }
}

class AccountTest : public OwnServiceWebTest
{
};

TEST_F (AccountTest, TheUserInformationDrivesTheMenuAndTheBadge)
{
    Portrait portrait (nullptr);
    portrait.setBounds (10, 10, 40, 60);
    content.addAndMakeVisible (portrait);

    EXPECT_EQ (menuTexts (portrait), utf8 ({ "登录" }));

    fetchUserInfo (portrait, user);
    EXPECT_TRUE (portrait.isSignedIn());
    EXPECT_EQ (portrait.getNickname(), juce::String::fromUTF8 ("演示用户"));
    EXPECT_EQ (menuTexts (portrait), utf8 ({ "用户信息", "充值VIP", "退出" }));
    EXPECT_EQ (portrait.badgeText(), "");
    // The picture is not expected at once after fetchUserInfo, so the message loop runs until it
    // replaces the default one, for 5 seconds at most.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! portrait.isShowingDefaultPicture(); }, 5000));

    // A session made directly over HTTP, without a browser, so that the top-ups below have a
    // cookie to send.
    const auto cookie = signInOverHttp();
    ASSERT_FALSE (cookie.empty());

    // The steps build on each other, as each top-up changes the same account. Kinds 1 and 2 remove
    // the top-up item from the menu, while kind 3 shows the SVIP badge and has the item again, so
    // the menu cannot be derived from the mere presence of a badge.
    const struct { const char* kind; const char* badge; std::initializer_list<const char*> menu; } steps[] = {
        { "1", "VIP",  { "用户信息", "退出" } },
        { "2", "VIP2", { "用户信息", "退出" } },
        { "3", "SVIP", { "用户信息", "充值VIP", "退出" } },
    };
    for (const auto& step : steps)
    {
        ASSERT_EQ (topUp (cookie, step.kind), 200) << step.kind;
        juce::String notice;
        // The service is asked again after each top-up; the badge and the menu are checked against
        // this answer, and the notice about the purchase arrives with it.
        fetchUserInfo (portrait, user, &notice);
        EXPECT_TRUE (notice.contains (juce::String::fromUTF8 ("开通成功"))) << step.kind << ": " << notice;
        EXPECT_EQ (portrait.badgeText(), step.badge) << step.kind;
        EXPECT_EQ (menuTexts (portrait), utf8 (step.menu)) << step.kind;
    }

    // An account the service does not know: signed out again.
    fetchUserInfo (portrait, "nobody-" + juce::String (juce::Random::getSystemRandom().nextInt()));
    // The portrait was signed in with a badge until now, so this shows that an unknown account
    // clears the old state and does not merely leave it unchanged.
    EXPECT_FALSE (portrait.isSignedIn());
    EXPECT_TRUE (portrait.getAccountId().isEmpty());
    EXPECT_EQ (menuTexts (portrait), utf8 ({ "登录" }));
}

TEST_F (AccountTest, TopUpPageCarriesTheAccountAndAFreshTime)
{
    // Taken before the dialog exists, so that the time in its address must lie between this value
    // and the clock at the check.
    const auto before = juce::Time::currentTimeMillis();
    MyRechargeDlg first (user);
    first.setVisible (true);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return first.getShownBrowser() != nullptr; }, 20000));
    auto* browser = dynamic_cast<BrowserWindow*> (first.getShownBrowser());
    ASSERT_NE (browser, nullptr);
    // The address is read from the page itself, which is only meaningful once the page has loaded.
    ASSERT_TRUE (waitForLoad (browser->getViewId()));

    const juce::URL shown (evaluate (*browser, "location.href"));
    EXPECT_TRUE (shown.toString (false).startsWith (site + "/vip2"));
    // Names and values are parallel arrays. Were "id" missing, indexOf would give -1 and the
    // lookup an empty string, so the check would fail without a crash.
    EXPECT_EQ (shown.getParameterValues()[shown.getParameterNames().indexOf ("id")], user);
    // Milliseconds since 1970 do not fit in 32 bits, hence the 64-bit conversion.
    const auto time = shown.getParameterValues()[shown.getParameterNames().indexOf ("t")].getLargeIntValue();
    EXPECT_GE (time, before);
    EXPECT_LE (time, juce::Time::currentTimeMillis());
    EXPECT_EQ (browser->getBounds(), first.getContentComponent()->getLocalBounds());

    // Lets the millisecond clock move on; two dialogs made within the same millisecond could carry
    // the same address.
    juce::Thread::sleep (5);
    MyRechargeDlg second (user);
    EXPECT_NE (second.getAddress(), first.getAddress());
}

TEST_F (AccountTest, SigningOutClearsTheStateAndEndsTheServiceSession)
{
    // Sign in the way a user does: the sign-in page in its dialog's browser.
    auto* login = openBrowser ("login-dlg", site + "/win-login");
    ASSERT_NE (login, nullptr);
    // JSON::toString adds quotes and escapes, so a name or password with special characters
    // remains one valid script string.
    evaluate (*login, "document.getElementById ('name').value = " + juce::JSON::toString (user) + ";"
                      "document.getElementById ('password').value = " + juce::JSON::toString (password) + ";"
                      "document.getElementById ('submit').click(); 'sent'");
    ASSERT_TRUE (runMessageLoopUntil ([] { return sessionCookieName() == "beegosessionID"; }, 15000));
    // Copied now because signing out clears the program's cookie. The old value is needed
    // afterwards to ask whether the service still accepts it.
    const auto oldCookie = (sessionCookieName() + "=" + sessionCookieValue()).toStdString();
    ASSERT_EQ (topUp (oldCookie, "1"), 200);   // the session works

    Portrait portrait (nullptr);
    content.addAndMakeVisible (portrait);
    portrait.setBounds (10, 10, 40, 60);
    juce::String notice;
    fetchUserInfo (portrait, user, &notice);   // answers the top-up's notice
    ASSERT_TRUE (portrait.isSignedIn());

    // Calls the menu's handler directly, without opening a menu. The checks that follow run
    // without the message loop, so the local state has to be cleared before this call returns.
    portrait.menuItemChosen (Portrait::menuLogout);
    EXPECT_FALSE (portrait.isSignedIn());
    EXPECT_FALSE (portrait.isVip());
    EXPECT_TRUE (portrait.getAccountId().isEmpty());
    EXPECT_TRUE (portrait.isShowingDefaultPicture());
    EXPECT_EQ (portrait.badgeText(), "");
    EXPECT_EQ (menuTexts (portrait), utf8 ({ "登录" }));

    // The service forgot the session and the browser lost its cookie.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! portrait.getLogoutThread().isThreadRunning(); }, 10000));
    // Sent only after the logout thread has ended, since the request may not have reached the
    // service before that. The same cookie got 200 above, so 401 means that the session is gone.
    EXPECT_EQ (topUp (oldCookie, "1"), 401);
    // A result that is not a list counts as not finished, so a failed query is not mistaken for a
    // removed cookie.
    EXPECT_TRUE (runMessageLoopUntil ([&] {
        auto* cookies = cookiesOfService().getArray();
        return cookies != nullptr && std::none_of (cookies->begin(), cookies->end(),
                                                   [] (const juce::var& c) { return c["name"] == "beegosessionID"; });
    }, 10000));
}
