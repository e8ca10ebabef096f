// The reference service's handlers, run in-process on a loopback port with a
// fresh data folder and the store the build made.

#include "AccountDatabase.h"
#include "BoundedServer.h"
#include "ServiceKeys.h"
#include "ServiceStore.h"
#include "ServiceTestSupport.h"
#include "WebService.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sodium.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace ServiceTest;

namespace
{
    const std::string userName = "测试账号";
    // The space and the Chinese characters have to survive form encoding and decoding, or no
    // sign-in of this account works.
    const std::string password = "正确的密码 1";

    // Gives each test a service of its own: a temporary folder, one account, a key pair and a
    // server thread on a free port, with an HTTP client pointed at it. Tests change accounts,
    // sessions and VIP levels, so nothing carries over from one to the next. A test usually signs
    // in, cuts the cookie down to its name and token, and passes that along by hand.
    class ServiceHandlers : public ::testing::Test
    {
    protected:
        static void SetUpTestSuite()
        {
            // sodium_init returns 0 the first time, 1 when the library is already set up and -1 on
            // failure, so 1 has to pass too. It must come before any key or password work.
            ASSERT_GE (sodium_init(), 0);
        }

        void SetUp() override
        {
            // mkdtemp writes the folder's final name over the X's, so this has to be a writable
            // array and not a pointer to a literal.
            char pattern[] = "/tmp/zuv-service-test.XXXXXX";
            ASSERT_NE (::mkdtemp (pattern), nullptr);
            folder = pattern;

            // The service is built from the accounts, the store and the keys, so these three come
            // first, and its handlers are attached before the server starts to listen. A failing
            // ASSERT leaves SetUp at once and skips the test body, but TearDown still runs.
            accounts = std::make_unique<AccountDatabase> (folder + "/accounts.db");
            ASSERT_TRUE (accounts->createAccount (userName, password, "小明"));
            keys = std::make_unique<ServiceKeys> (folder);
            store = std::make_unique<ServiceStore> (ZUV_SERVICE_STORE);
            service = std::make_unique<WebService> (*accounts, *store, *keys);
            service->attach (server);

            // The system picks a free port, so test runs side by side don't collide. The client
            // and some expected addresses need the number, hence the member.
            port = server.bind_to_any_port ("127.0.0.1");
            ASSERT_GT (port, 0);
            thread = std::thread ([this] { server.listen_after_bind(); });
            // bind_to_any_port already listens: requests wait in the backlog until the loop runs.
            client = std::make_unique<httplib::Client> ("127.0.0.1", port);
            // Zipping and signing the test plug-in of a sanitizer build (over
            // 150 MB) takes longer than the client's usual five seconds.
            client->set_read_timeout (120, 0);
        }

        void TearDown() override
        {
            // The join waits for the listening loop to end, so the stop has to come first. The
            // thread must be joined before the fixture is destroyed: destroying a joinable
            // std::thread ends the whole process. It isn't joinable if SetUp failed before
            // starting it.
            server.stop();
            if (thread.joinable())
                thread.join();
            // The database, the keys and the service still exist here, as members go only after
            // TearDown. Linux lets files be removed while they are open.
            std::filesystem::remove_all (folder);
        }

        /** Signs in and returns the Set-Cookie header. */
        std::string signIn (const std::string& name, const std::string& pass, bool remember = false)
        {
            // An empty return means that no reply came or that the status was not 200. The
            // "remember" field is sent only when asked for, as a browser does with a ticked check
            // box.
            httplib::Params form { { "name", name }, { "password", pass } };
            if (remember)
                form.emplace ("remember", "on");
            auto reply = client->Post ("/win-login", form);
            if (! reply || reply->status != 200)
                return {};
            return reply->get_header_value ("Set-Cookie");
        }

        /** "beegosessionID=<token>" from a Set-Cookie header. */
        static std::string cookiePair (const std::string& setCookie)
        {
            // "beegosessionID=ab12; Path=/" gives "beegosessionID=ab12". Without a semicolon find
            // returns npos and the whole text comes back, so the empty result of a failed sign-in
            // stays empty.
            return setCookie.substr (0, setCookie.find (';'));
        }

        // Sends the name as a form field, which the client percent-encodes: a "+" of Base64
        // travels as %2B. An empty cookie means that no Cookie header is sent at all, which is how
        // the tests ask without a session.
        httplib::Result post (const std::string& path, const std::string& soundName, const std::string& cookie)
        {
            httplib::Headers headers;
            if (! cookie.empty())
                headers.emplace ("Cookie", cookie);
            return client->Post (path.c_str(), headers, httplib::Params { { "soundName", soundName } });
        }

        // Members are destroyed in reverse order: the client first, then the thread and the
        // server, and only after them the service whose handlers the server runs and the objects
        // the service was built from. Keep this order when adding members.
        std::string folder;
        std::unique_ptr<AccountDatabase> accounts;
        std::unique_ptr<ServiceKeys> keys;
        std::unique_ptr<ServiceStore> store;
        std::unique_ptr<WebService> service;
        BoundedServer server;
        std::thread thread;
        int port = 0;
        std::unique_ptr<httplib::Client> client;
    };
}

TEST_F (ServiceHandlers, SignInChecksThePasswordAndSetsAnHttpOnlySessionCookie)
{
    // A wrong password and an unknown name must get the same status, so the reply does not tell
    // which names exist. The prefix case would catch a comparison that stops at the end of the
    // shorter text.
    const struct { const char* what; std::string name, pass; } refused[] = {
        { "wrong password",  userName, "正确的密码 2" },
        { "password prefix", userName, "正确的密码" },
        { "unknown name",    "没有这个人", password },
        { "empty password",  userName, "" },
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE (c.what);
        auto reply = client->Post ("/win-login", httplib::Params { { "name", c.name }, { "password", c.pass } });
        ASSERT_TRUE (reply);
        EXPECT_EQ (reply->status, 401);
        EXPECT_FALSE (reply->has_header ("Set-Cookie"));
    }

    const auto cookie = signIn (userName, password);
    // rfind with position 0 looks only at the very start, so this is a "starts with" check.
    ASSERT_EQ (cookie.rfind ("beegosessionID=", 0), 0u) << cookie;
    EXPECT_NE (cookie.find ("; HttpOnly"), std::string::npos);
    EXPECT_NE (cookie.find ("; Path=/"), std::string::npos);
    EXPECT_EQ (cookie.find ("Max-Age"), std::string::npos);   // a browser-session cookie unless remembered
    // Max-Age counts seconds: 30 days of 86400 seconds make 2592000.
    EXPECT_NE (signIn (userName, password, true).find ("; Max-Age=2592000"), std::string::npos);

    // The session shows on the service's pages; signing out ends it on the server, not only in the browser.
    httplib::Headers withCookie { { "Cookie", cookiePair (cookie) } };
    auto page = client->Get ("/store/sounds", withCookie);
    ASSERT_TRUE (page);
    EXPECT_NE (page->body.find ("已登录:小明"), std::string::npos);

    auto out = client->Post ("/logout", withCookie, "", "text/plain");
    ASSERT_TRUE (out);
    EXPECT_EQ (out->status, 200);
    EXPECT_NE (out->get_header_value ("Set-Cookie").find ("Max-Age=0"), std::string::npos);
    // The client keeps no cookies itself, so the old one is sent again on purpose. Max-Age=0 only
    // asks the browser to forget it; this request and the next fail to find a session only if the
    // server ended it.
    page = client->Get ("/store/sounds", withCookie);
    EXPECT_NE (page->body.find ("未登录"), std::string::npos);
    EXPECT_EQ (post ("/get-sound-content", base64 ("掌声"), cookiePair (cookie))->status, 401);
}

TEST_F (ServiceHandlers, ContentRequestsFindItemsByBase64NamesAndAnswerWithZipArchives)
{
    const auto cookie = cookiePair (signIn (userName, password));
    ASSERT_FALSE (cookie.empty());

    // Base64 of "测试增益" holds a "+", which form decoding may turn into a space.
    ASSERT_NE (base64 ("测试增益").find ('+'), std::string::npos);

    // An archive's single entry is named after the last part of the item's name plus the extension
    // of its kind: a sound gives .mp3, an effect .efx and a plug-in .so.
    const struct { const char* path; std::string name, entry; } items[] = {
        { "/get-sound-content",  "掌声",          "掌声.mp3" },
        { "/get-sound-content",  "节日/鞭炮声",    "鞭炮声.mp3" },   // the base name only
        { "/get-effect-content", "测试增益",       "测试增益.efx" },
        { "/get-effect-content", "大厅混响",       "大厅混响.efx" },
        { "/get-dll-content",    "ZuvTestPlugin", "ZuvTestPlugin.so" },
    };
    for (const auto& c : items)
    {
        SCOPED_TRACE (c.name);
        auto reply = post (c.path, base64 (c.name), cookie);
        ASSERT_TRUE (reply);
        ASSERT_EQ (reply->status, 200);
        EXPECT_EQ (reply->get_header_value ("Content-Type"), "application/zip");
        const auto entries = readZip (reply->body);
        ASSERT_TRUE (entries);
        ASSERT_EQ (entries->size(), 1u);
        EXPECT_EQ (entries->front().name, c.entry);
        // A ZIP archive has to mark its names as UTF-8; without the mark readers may take them for
        // an old code page and garble the Chinese names.
        EXPECT_TRUE (entries->front().utf8Name);
        EXPECT_TRUE (entries->front().crcMatches);
        EXPECT_GT (entries->front().data.size(), 1000u);
    }

    // The MP3 inside is the store's file, byte for byte.
    const auto mp3 = readWholeFile (std::string (ZUV_SERVICE_STORE) + "/sounds/applause.mp3");
    ASSERT_TRUE (mp3);
    // The store keeps this item under an English file name, so the match also shows that the
    // item's name leads to the right file.
    EXPECT_EQ (readZip (post ("/get-sound-content", base64 ("掌声"), cookie)->body)->front().data, *mp3);

    // Names must match whole and within the kind the path asks for: a trailing space, a missing
    // folder part, an added extension or a relative path all count as unknown and give 404. Text
    // that can't be decoded is a bad request instead, 400.
    const struct { const char* path; std::string soundName; int status; } failures[] = {
        { "/get-sound-content",  base64 ("没有的音效"),          404 },
        { "/get-sound-content",  base64 ("测试增益"),            404 },   // an effect is no sound
        { "/get-effect-content", base64 ("掌声"),                404 },
        { "/get-sound-content",  base64 ("鞭炮声"),              404 },   // the base name alone is not the item
        { "/get-sound-content",  base64 ("掌声 "),               404 },
        { "/get-dll-content",    base64 ("../plugins/ZuvTestPlugin"), 404 },
        { "/get-dll-content",    base64 ("ZuvTestPlugin.so"),    404 },
        { "/get-sound-content",  "5o6M5aOw!",                   400 },   // not Base64
        { "/get-sound-content",  "",                            404 },
    };
    for (const auto& c : failures)
    {
        SCOPED_TRACE (c.soundName);
        auto reply = post (c.path, c.soundName, cookie);
        ASSERT_TRUE (reply);
        EXPECT_EQ (reply->status, c.status);
    }

    // Content needs a live session; the information requests do not.
    EXPECT_EQ (post ("/get-sound-content", base64 ("掌声"), "")->status, 401);
    // A cookie of the right form whose token no sign-in gave out is refused just like a missing
    // cookie.
    EXPECT_EQ (post ("/get-dll-content", base64 ("ZuvTestPlugin"), "beegosessionID=" + std::string (64, 'a'))->status, 401);
    EXPECT_EQ (post ("/get-sound-extra-info", base64 ("掌声"), "")->status, 200);
}

TEST_F (ServiceHandlers, TheProgramsOwnRequestFormIsUnderstood)
{
    // The download manager writes "Cookie:" without a space and percent-encodes the form value.
    const auto cookie = cookiePair (signIn (userName, password));
    // Content-Length below has to count the encoded body, where a "+" takes three bytes as %2B.
    const std::string body = "soundName=" + urlEncode (base64 ("测试增益"));
    const auto reply = rawRequest (port, "POST /get-effect-content HTTP/1.0\r\nHost: 127.0.0.1\r\nCookie:" + cookie
                                         + "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                                         + std::to_string (body.size()) + "\r\n\r\n" + body);
    // The request is HTTP/1.0, yet the status line carries the server's own version, 1.1.
    ASSERT_EQ (reply.rfind ("HTTP/1.1 200", 0), 0u) << reply.substr (0, 200);
    const auto start = reply.find ("\r\n\r\n");
    ASSERT_NE (start, std::string::npos);
    // The body starts after the four characters of the blank line that ends the head.
    const auto entries = readZip (reply.substr (start + 4));
    ASSERT_TRUE (entries);
    EXPECT_EQ (entries->front().name, "测试增益.efx");

    // A raw "+" (a form encoder that leaves it alone) still names the item.
    EXPECT_EQ (post ("/get-effect-extra-info", base64 ("测试增益"), "")->status, 200);
    // This overload sends the body as it stands, while the one taking Params would turn "+" into
    // %2B. Form decoding makes a raw "+" a space, so "ab+c" arrives as "ab c"; Base64 has no
    // spaces, which lets the service still find the item.
    auto plus = client->Post ("/get-effect-extra-info", "soundName=" + base64 ("测试增益"), "application/x-www-form-urlencoded");
    ASSERT_TRUE (plus);
    EXPECT_EQ (plus->status, 200);
}

TEST_F (ServiceHandlers, EffectExtraInformationListsThePluginsAnEffectNeeds)
{
    // An effect that needs no plug-in answers 200 with an empty list; 404 is kept for names that
    // are no effect. json::array spells the list out, as the library may read bare braces as
    // something else.
    const struct { std::string name; nlohmann::json plugins; } cases[] = {
        { "测试增益", nlohmann::json::array ({ "ZuvTestPlugin" }) },
        { "大厅混响", nlohmann::json::array() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto reply = post ("/get-effect-extra-info", base64 (c.name), "");
        ASSERT_TRUE (reply);
        ASSERT_EQ (reply->status, 200);
        EXPECT_EQ (nlohmann::json::parse (reply->body), c.plugins);
    }
    EXPECT_EQ (post ("/get-effect-extra-info", base64 ("掌声"), "")->status, 404);
    EXPECT_EQ (post ("/get-sound-extra-info", base64 ("大厅混响"), "")->status, 404);
}

TEST_F (ServiceHandlers, PluginArchivesCarryASignatureOfTheServicesKey)
{
    const auto cookie = cookiePair (signIn (userName, password));
    auto reply = post ("/get-dll-content", base64 ("ZuvTestPlugin"), cookie);
    ASSERT_TRUE (reply);
    ASSERT_EQ (reply->status, 200);
    const auto signature = reply->get_header_value (WebService::signatureHeader);
    // 64 bytes, the length of a libsodium signature, written as two hex digits each make 128
    // characters.
    ASSERT_EQ (signature.size(), 128u);

    const auto publicKey = readWholeFile (folder + "/service-key.pub");
    ASSERT_TRUE (publicKey);
    const std::string keyText (publicKey->begin(), publicKey->end());
    // The file holds the hex key and a line break. The check below is given the text with that
    // line break still on it, so it has to cope with both.
    EXPECT_EQ (keyText, keys->publicKeyHex() + "\n");
    EXPECT_TRUE (verifies (signature, reply->body, keyText));

    // Flips the lowest bit of the middle byte and keeps the length, so only the content differs.
    // The shortened copy after it covers the other case, a missing last byte.
    auto altered = reply->body;
    altered[altered.size() / 2] ^= 1;
    EXPECT_FALSE (verifies (signature, altered, keyText));
    EXPECT_FALSE (verifies (signature, reply->body.substr (0, reply->body.size() - 1), keyText));

    // Another service's key (a second data folder) does not vouch for this archive.
    const auto otherFolder = folder + "/other";
    // Lies inside the test's own folder, so TearDown removes it too. It holds no keys yet, so the
    // second ServiceKeys can't pick up the first one's pair.
    std::filesystem::create_directory (otherFolder);
    EXPECT_FALSE (verifies (signature, reply->body, ServiceKeys (otherFolder).publicKeyHex()));

    // The key pair survives a restart: the same folder gives the same key.
    EXPECT_EQ (ServiceKeys (folder).publicKeyHex(), keys->publicKeyHex());

    // Sounds and effects carry no signature.
    EXPECT_FALSE (post ("/get-sound-content", base64 ("掌声"), cookie)->has_header (WebService::signatureHeader));
}

TEST_F (ServiceHandlers, UserInformationFollowsTheAccountAndATopUp)
{
    // The user information is for the session's own account only.
    const auto cookie = cookiePair (signIn (userName, password));
    // Uses EXPECT because ASSERT can only stand in functions that return nothing. Without a reply
    // it returns a null value, on which the callers' comparisons fail.
    const auto info = [this, &cookie] (const std::string& id)
    {
        auto reply = client->Post ("/user-info", httplib::Headers { { "Cookie", cookie } }, httplib::Params { { "id", id } });
        EXPECT_TRUE (reply && reply->status == 200);
        return reply ? nlohmann::json::parse (reply->body) : nlohmann::json();
    };

    auto reply = info (userName);
    EXPECT_EQ (reply["code"], 0);
    EXPECT_EQ (reply["nickname"], "小明");
    // The kind is sent as text and the number as a number. The JSON comparison keeps types apart,
    // so 0 would not equal "0" here.
    EXPECT_EQ (reply["vipKind"], "0");
    EXPECT_EQ (reply["vipNumber"], 0);
    EXPECT_EQ (reply["avatar"], "http://127.0.0.1:" + std::to_string (port) + "/static/avatar.png");
    // Asked with contains, because [] on a JSON object that isn't const adds a missing key as
    // null.
    EXPECT_FALSE (reply.contains ("notice"));
    EXPECT_EQ (info ("没有这个人")["code"], 1);

    auto picture = client->Get ("/static/avatar.png");
    ASSERT_TRUE (picture);
    EXPECT_EQ (picture->status, 200);
    // A PNG file starts with the byte 0x89 and then the letters PNG, so the check skips one byte.
    EXPECT_EQ (picture->body.substr (1, 3), "PNG");

    // Top-up needs the session; the annual VIP raises the level each time and leaves one notice.
    EXPECT_EQ (client->Post ("/vip2", httplib::Params { { "kind", "2" } })->status, 401);
    httplib::Headers session { { "Cookie", cookie } };
    EXPECT_EQ (client->Post ("/vip2", session, httplib::Params { { "kind", "2" } })->status, 200);
    EXPECT_EQ (client->Post ("/vip2", session, httplib::Params { { "kind", "2" } })->status, 200);
    EXPECT_EQ (client->Post ("/vip2", session, httplib::Params { { "kind", "9" } })->status, 400);

    // Reading the information also uses up the notice, so its fields are checked on this one kept
    // reply and the next call finds none. The number is 2 after two accepted top-ups; the refused
    // kind 9 has not raised it.
    reply = info (userName);
    EXPECT_EQ (reply["vipKind"], "2");
    EXPECT_EQ (reply["vipNumber"], 2);
    EXPECT_EQ (reply["notice"], "notice");
    EXPECT_EQ (reply["message"], "开通成功,您已是年费VIP。");
    EXPECT_FALSE (info (userName).contains ("notice"));
}

TEST_F (ServiceHandlers, PagesCarryTheBridgeCallsAndEscapeWhatRequestsBring)
{
    auto login = client->Get ("/win-login?next=/store/effects");
    ASSERT_TRUE (login);
    EXPECT_NE (login->body.find ("window.NativeLogin(name, password, remember)"), std::string::npos);
    EXPECT_NE (login->body.find ("const next = \"/store/effects\""), std::string::npos);
    // Only the service's own pages are followed after signing in.
    EXPECT_NE (client->Get ("/win-login?next=http://evil.example/")->body.find ("const next = \"\""), std::string::npos);

    auto news = client->Get ("/news");
    ASSERT_TRUE (news);
    EXPECT_NE (news->body.find ("target=\"_blank\""), std::string::npos);
    EXPECT_NE (news->body.find ("href=\"/store/sounds\""), std::string::npos);
    EXPECT_NE (news->body.find ("href=\"/store/effects\""), std::string::npos);
    EXPECT_EQ (client->Get ("/news/article/1")->status, 200);
    EXPECT_EQ (client->Get ("/news/article/99")->status, 404);

    auto effects = client->Get ("/store/effects");
    ASSERT_TRUE (effects);
    EXPECT_NE (effects->body.find ("window.DownSomething(button.dataset.kind, button.dataset.name, location.origin)"), std::string::npos);
    // The buttons hand data-kind to the page's download call: effects carry 2, and the sounds page
    // checked below carries 1.
    EXPECT_NE (effects->body.find ("data-kind=\"2\" data-name=\"测试增益\""), std::string::npos);
    EXPECT_NE (client->Get ("/store/sounds")->body.find ("data-kind=\"1\" data-name=\"节日/鞭炮声\""), std::string::npos);

    httplib::Headers session { { "Cookie", cookiePair (signIn (userName, password)) } };
    // The id decodes to a script element. Looking for the raw tag alone would also pass if the
    // page dropped the id, so the escaped form has to be there as well.
    auto topUp = client->Get ("/vip2?id=%3Cscript%3Ealert(1)%3C/script%3E&t=1", session);
    ASSERT_TRUE (topUp);
    EXPECT_EQ (topUp->body.find ("<script>alert"), std::string::npos);
    EXPECT_NE (topUp->body.find ("&lt;script&gt;alert(1)"), std::string::npos);
    EXPECT_NE (client->Get ("/vip2?id=" + urlEncode (userName) + "&t=1", session)->body.find ("开通"),
               std::string::npos);

    EXPECT_EQ (client->Get ("/no-such-page")->status, 404);
}

TEST (ServiceAccounts, PasswordsAndSessionTokensAreNotStoredInTheClear)
{
    // This test doesn't use the fixture, so it can't count on the fixture's set-up having run.
    ASSERT_GE (sodium_init(), 0);
    char pattern[] = "/tmp/zuv-service-db.XXXXXX";
    ASSERT_NE (::mkdtemp (pattern), nullptr);
    const std::string folder = pattern;
    std::string token;
    {
        // The block closes the database before its files are read below, so what it writes on
        // closing is searched too.
        AccountDatabase db (folder + "/accounts.db");
        ASSERT_TRUE (db.createAccount ("甲", "秘密口令-123", "甲"));
        EXPECT_FALSE (db.createAccount ("甲", "another", "甲"));   // names are unique
        const auto account = db.checkPassword ("甲", "秘密口令-123");
        ASSERT_TRUE (account);
        token = db.createSession (account->id, 60);
        EXPECT_TRUE (db.sessionAccount (token));
        // A lifetime of -1 second puts the end of the session before its start, so it has expired
        // without any waiting.
        EXPECT_FALSE (db.sessionAccount (db.createSession (account->id, -1)));   // expired
    }

    std::string everything;
    // Goes through whatever lies in the folder, so files the database leaves beside the main one
    // count too.
    for (const auto& entry : std::filesystem::directory_iterator (folder))
        if (const auto data = readWholeFile (entry.path().string()))
            everything.append (data->begin(), data->end());
    EXPECT_EQ (everything.find ("秘密口令-123"), std::string::npos);
    EXPECT_EQ (everything.find (token), std::string::npos);
    // The mark of an Argon2id hash shows that the password was stored hashed. It also proves that
    // the search had real data: the two checks before it would pass on an empty text.
    EXPECT_NE (everything.find ("$argon2id$"), std::string::npos);
    std::filesystem::remove_all (folder);
}

TEST_F (ServiceHandlers, UserInformationNeedsALiveSessionOfThatAccount)
{
    // The other account really exists, so the refusal further down is about whose session it is
    // and not about an unknown name.
    ASSERT_TRUE (accounts->createAccount ("另一个人", "另一个密码 2", "小红"));
    const auto cookie = cookiePair (signIn (userName, password));
    // A second session of the same account. Signing it out must leave the first one alive, which
    // the "own account" case relies on.
    const auto ended = cookiePair (signIn (userName, password));
    ASSERT_EQ (client->Post ("/logout", httplib::Headers { { "Cookie", ended } }, httplib::Params {})->status, 200);

    // The status tells whether the session is live, the code whether the information was given: a
    // live session asking for another name gets 200 with code 1.
    const struct { const char* what; std::string cookie, id; int status, code; } cases[] = {
        { "no session",          "",                              userName,   401, 1 },
        { "ended session",       ended,                           userName,   401, 1 },
        { "unknown token",       "beegosessionID=0123456789abcdef", userName, 401, 1 },
        { "someone else's name", cookie,                          "另一个人", 200, 1 },
        { "own account",         cookie,                          userName,   200, 0 },
    };
    for (const auto& c : cases)
    {
        httplib::Headers headers;
        if (! c.cookie.empty())
            headers.emplace ("Cookie", c.cookie);
        const auto reply = client->Post ("/user-info", headers, httplib::Params { { "id", c.id } });
        ASSERT_TRUE (reply) << c.what;
        EXPECT_EQ (reply->status, c.status) << c.what;
        EXPECT_EQ (nlohmann::json::parse (reply->body)["code"], c.code) << c.what;
    }
}

namespace
{
    // Opens a bare TCP connection, so that a test decides itself which bytes go out and when. The
    // caller closes the descriptor; -1 means that the connection failed.
    int connectTo (int port)
    {
        const int fd = ::socket (AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        // The port goes in network byte order, high byte first: 8080 is 0x1F90 and is stored as 1F
        // 90.
        address.sin_port = htons ((std::uint16_t) port);
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        if (::connect (fd, (const sockaddr*) &address, sizeof address) != 0)
        {
            ::close (fd);
            return -1;
        }
        return fd;
    }

    /** True when the peer has closed the connection (or reset it); false while it stays open. */
    bool closedByPeer (int fd, int waitMs)
    {
        // poll reports a hang-up or an error even though only POLLIN is asked for. It returns 0
        // when the time runs out, which counts as still open.
        pollfd p { fd, POLLIN, 0 };
        if (::poll (&p, 1, waitMs) <= 0)
            return false;
        char byte;
        // recv gives 0 after an orderly close and -1 after a reset. Waiting data gives 1: that
        // byte is consumed and the connection counts as open.
        return ::recv (fd, &byte, 1, MSG_DONTWAIT) <= 0;
    }
}

TEST_F (ServiceHandlers, APostWithoutALengthHasAnEmptyBody)
{
    // curl -X POST and some proxies send neither Content-Length nor a chunked body.
    const auto reply = ServiceTest::rawRequest (port, "POST /logout HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    // The request carries no cookie either: signing out without a session still answers 200 and
    // clears the cookie. "HTTP/1.1 200 OK" is 15 characters long.
    EXPECT_EQ (reply.substr (0, 15), "HTTP/1.1 200 OK") << reply;
    EXPECT_NE (reply.find ("Max-Age=0"), std::string::npos);
}

TEST_F (ServiceHandlers, HeldHalfOpenRequestsLeaveRoomForOthers)
{
    // More clients than a small pool has workers, each stopping inside its request's head.
    std::vector<int> held;
    for (int i = 0; i < 16; ++i)
    {
        const int fd = connectTo (port);
        ASSERT_GE (fd, 0);
        // Two complete lines but no blank line after them, so the server has to go on waiting for
        // the rest of the head.
        const std::string part = "GET /news HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        ASSERT_EQ (::send (fd, part.data(), part.size(), 0), (ssize_t) part.size());
        held.push_back (fd);
    }

    // Served while they are all still waited for: none had to be dropped first.
    const auto reply = client->Get ("/news");
    ASSERT_TRUE (reply);
    EXPECT_EQ (reply->status, 200);
    int stillWaitedFor = 0;
    for (const int fd : held)
    {
        pollfd p { fd, POLLIN, 0 };
        // A wait of 0 ms only looks. poll would return 1 if the server had sent an error or closed
        // the connection.
        stillWaitedFor += ::poll (&p, 1, 0) == 0 ? 1 : 0;   // neither an answer nor the end yet
    }
    EXPECT_EQ (stillWaitedFor, (int) held.size());

    for (const int fd : held)
        ::close (fd);
}

TEST_F (ServiceHandlers, ARequestThatTricklesInIsCutOff)
{
    // A byte at a time, each well within any per-read time-out: only a limit
    // on the whole head ends it.
    const int fd = connectTo (port);
    ASSERT_GE (fd, 0);
    const std::string head = "GET /news HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    bool cut = false;
    // The bound ends the test if the server never cuts in: 200 bytes with up to 250 ms after each
    // is about 50 seconds.
    for (std::size_t sent = 0; ! cut && sent < 200; ++sent)
    {
        // The first 37 bytes are the head; after that the 11 bytes of the header line repeat. Byte
        // 37 takes index 4, so the first extra line reads "ow: 1" and full lines follow from byte
        // 44. No blank line ever comes, so the head stays unfinished.
        const char byte = sent < head.size() ? head[sent] : "X-Slow: 1\r\n"[sent % 11];
        // Without MSG_NOSIGNAL, writing to a connection the server has closed would raise SIGPIPE
        // and end the test program. A failed send means the same as a close seen by closedByPeer.
        if (::send (fd, &byte, 1, MSG_NOSIGNAL) != 1)
            cut = true;
        else
            cut = closedByPeer (fd, 250);
    }
    EXPECT_TRUE (cut);
    ::close (fd);
}

TEST_F (ServiceHandlers, AKeptAliveConnectionServesManyRequests)
{
    // One connection, many requests one after the other, as a browser reuses it.
    const int fd = connectTo (port);
    ASSERT_GE (fd, 0);
    int answered = 0;
    // Holds what has been received but not used yet. A read may end anywhere, so bytes beyond one
    // reply stay here for the next round.
    std::string pending;
    for (int i = 0; i < 50; ++i)
    {
        const std::string request = "GET /static/avatar.png HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        if (::send (fd, request.data(), request.size(), MSG_NOSIGNAL) != (ssize_t) request.size())
            break;
        // Read one whole reply: its head, then Content-Length bytes.
        std::size_t headEnd;
        char buffer[8192];
        // The head may arrive in several pieces. If the connection ends first, headEnd is still
        // npos and the check after the loop gives up.
        while ((headEnd = pending.find ("\r\n\r\n")) == std::string::npos)
        {
            const auto n = ::recv (fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            pending.append (buffer, (std::size_t) n);
        }
        if (headEnd == std::string::npos)
            break;
        const auto lengthAt = pending.find ("Content-Length: ");
        ASSERT_NE (lengthAt, std::string::npos);
        // "Content-Length: " has 16 characters, and stoul stops at the line end after the digits.
        const auto length = std::stoul (pending.substr (lengthAt + 16));
        // A whole reply is the head, the 4 bytes of the blank line and the body: with headEnd at
        // 150 and a length of 1000 that is 1154 bytes.
        while (pending.size() < headEnd + 4 + length)
        {
            const auto n = ::recv (fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            pending.append (buffer, (std::size_t) n);
        }
        if (pending.size() < headEnd + 4 + length)
            break;
        // Only the head is searched, so bytes of the picture can't be taken for the header. A
        // reply that announces the close still counts, but it ends the loop, and the total then
        // falls short of 50 unless it was the last.
        const bool closing = pending.substr (0, headEnd).find ("Connection: close") != std::string::npos;
        pending.erase (0, headEnd + 4 + length);
        ++answered;
        if (closing)
            break;
    }
    EXPECT_EQ (answered, 50);
    ::close (fd);
}
