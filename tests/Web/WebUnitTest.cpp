// Logic of the web side without a display or a service: which page may use
// the bridge, the user-information reply, the top-up address, client choice.

#include "App/ServiceConfig.h"
#include "Web/BrowserHost.h"
#include "Web/ServiceOrigin.h"
#include "Web/UserInfoReply.h"
#include "Web/UI/MyRechargeDlg.h"
#include "support/TempProgramFolder.h"

#include <gtest/gtest.h>

TEST (ServiceOrigin, OnlyPagesUnderAServiceAddressPass)
{
    const struct { const char* url; const char* base; bool under; } cases[] = {
        { "http://127.0.0.1:8080/win-login",          "http://127.0.0.1:8080",        true },
        { "http://127.0.0.1:8080",                    "http://127.0.0.1:8080/",       true },
        { "HTTP://127.0.0.1:8080/a?x=1#y",            "http://127.0.0.1:8080",        true },
        { "http://example.com/a",                     "http://EXAMPLE.com:80/",       true },
        { "https://example.com/a",                    "https://example.com:443",      true },
        { "http://127.0.0.1:8080/news",               "http://127.0.0.1:8080/news",   true },
        { "http://127.0.0.1:8080/news/article/1",     "http://127.0.0.1:8080/news",   true },
        { "http://127.0.0.1:8080/news?page=2",        "http://127.0.0.1:8080/news/",  true },
        // look-alikes
        { "http://127.0.0.1:8080.evil/win-login",     "http://127.0.0.1:8080",        false },
        { "http://127.0.0.1:80801/",                  "http://127.0.0.1:8080",        false },
        { "http://127.0.0.1:8081/",                   "http://127.0.0.1:8080",        false },
        { "https://127.0.0.1:8080/",                  "http://127.0.0.1:8080",        false },
        { "http://127.0.0.1:8080@evil.com/",          "http://127.0.0.1:8080",        false },
        { "http://evil.com/http://127.0.0.1:8080/",   "http://127.0.0.1:8080",        false },
        { "http://127.0.0.1:8080/newsletter",         "http://127.0.0.1:8080/news",   false },
        { "http://127.0.0.1:8080/store",              "http://127.0.0.1:8080/news",   false },
        { "http://example.com/a",                     "http://example.com:8080/",     false },
        // not web pages at all
        { "about:blank",                              "http://127.0.0.1:8080",        false },
        { "data:text/html,<b>x</b>",                  "http://127.0.0.1:8080",        false },
        { "file:///etc/passwd",                       "file:///",                     false },
        { "",                                         "http://127.0.0.1:8080",        false },
        { "http://127.0.0.1:8080/",                   "",                             false },
        { "http://:8080/",                            "http://:8080/",                false },
        { "http://127.0.0.1:99999/",                  "http://127.0.0.1:99999/",      false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ServiceOrigin::isUnder (c.url, c.base), c.under) << c.url << " under " << c.base;

    EXPECT_TRUE (ServiceOrigin::isServicePage ("http://b:1/x", { "", "http://a:1", "http://b:1/" }));
    EXPECT_FALSE (ServiceOrigin::isServicePage ("http://c:1/x", { "", "http://a:1", "http://b:1/" }));
}

TEST (UserInfoReply, FieldsAndVipKinds)
{
    const struct { const char* body; bool parsed; int code; bool vip, variant, second; } cases[] = {
        { R"({"code":0,"nickname":"小明","vipKind":"1","vipNumber":1})", true, 0, true, false, false },
        { R"({"code":0,"vipKind":"2","vipNumber":3})",                   true, 0, true, true,  false },
        { R"({"code":0,"vipKind":"3"})",                                 true, 0, true, false, true },
        { R"({"code":0,"vipKind":"0"})",                                 true, 0, false, false, false },
        { R"({"code":0})",                                               true, 0, false, false, false },
        { R"({"code":1,"message":"用户不存在"})",                         true, 1, false, false, false },
        { R"({"code":33333333333333334.3,"vipNumber":1e300})",            true, -1, false, false, false },
        { "<html>not json</html>",                                       false, -1, false, false, false },
        { "",                                                            false, -1, false, false, false },
    };

    for (const auto& c : cases)
    {
        const auto reply = UserInfoReply::parse (juce::String::fromUTF8 (c.body));
        EXPECT_EQ (reply.parsed, c.parsed) << c.body;
        EXPECT_EQ (reply.code, c.code) << c.body;
        EXPECT_EQ (reply.vip, c.vip) << c.body;
        EXPECT_EQ (reply.vipVariant, c.variant) << c.body;
        EXPECT_EQ (reply.vipSecondKind, c.second) << c.body;
    }

    const auto full = UserInfoReply::parse (juce::String::fromUTF8 (
        R"({"code":0,"nickname":"小明","vipKind":"2","vipNumber":7,"avatar":"http://h/static/a.png","notice":"notice","message":"开通成功"})"));
    EXPECT_EQ (full.nickname, juce::String::fromUTF8 ("小明"));
    EXPECT_EQ (full.vipNumber, 7);
    EXPECT_EQ (full.pictureAddress, "http://h/static/a.png");
    EXPECT_TRUE (full.hasNotice);
    EXPECT_EQ (full.message, juce::String::fromUTF8 ("开通成功"));

    // A notice is only a notice when the field's value is its own name.
    EXPECT_FALSE (UserInfoReply::parse (R"({"code":0,"notice":"yes","message":"x"})").hasNotice);
}

TEST (RechargeAddress, CarriesTheAccountIdAsOneParameterAndTheTime)
{
    TempProgramFolder folder;
    ServiceConfig::reset();
    const auto config = folder.file ("config.dat");
    ASSERT_TRUE (ServiceConfig::write (config, "http://127.0.0.1:9", "http://127.0.0.1:9/news", "http://127.0.0.1:9/acc"));
    ASSERT_TRUE (ServiceConfig::loadFrom (config));

    for (const auto* id : { "demo", "张三", "a&b=c#d e" })
    {
        const auto name = juce::String::fromUTF8 (id);
        const auto text = MyRechargeDlg::addressFor (name, 1234567890123);
        EXPECT_TRUE (text.startsWith ("http://127.0.0.1:9/acc/vip2?id=")) << id;
        const juce::URL address (text);
        EXPECT_EQ (address.getParameterNames(), juce::StringArray ({ "id", "t" })) << id;
        EXPECT_EQ (address.getParameterValues()[0], name) << id;
        EXPECT_EQ (address.getParameterValues()[1], "1234567890123") << id;
    }
    ServiceConfig::reset();
}

TEST (BrowserHost, ClientsByWindowName)
{
    using C = BrowserHost::Client;
    EXPECT_EQ (BrowserHost::clientForWindowName ("assistant-news-wnd-89757"), C::news);
    EXPECT_EQ (BrowserHost::clientForWindowName ("login-dlg"), C::login);
    EXPECT_EQ (BrowserHost::clientForWindowName ("assistant-downmp3-wnd-89757"), C::login);
    EXPECT_EQ (BrowserHost::clientForWindowName ("assistant-downeffect-wnd-89757"), C::login);
    EXPECT_EQ (BrowserHost::clientForWindowName ("recharge-dlg"), C::general);
    EXPECT_EQ (BrowserHost::clientForWindowName (""), C::general);
}

TEST (BrowserHost, WithoutAHostEverythingIsANoOp)
{
    shutdownBrowserHost();
    EXPECT_FALSE (newsHasDocument());
    newsNavigate (1);
    newsReload();
    deleteSessionCookie();
    EXPECT_TRUE (sessionCookieName().isEmpty());
    EXPECT_TRUE (sessionCookieValue().isEmpty());
}
