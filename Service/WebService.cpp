/*
 * Answers the service's HTTP requests: HTML pages, JSON replies and ZIP downloads. attach binds
 * each path to a small handler, which finds the user through sessionOf (cookie, token, database),
 * asks accounts or store for the data and replies through sendPage, sendJson or sendNotFound.
 * signIn creates the session that later requests are judged by, and signOut ends it. A notice
 * stored by topUp travels to the program with the next successful userInfo reply.
 */
#include "WebService.h"
#include "Pages.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sodium.h>

namespace
{
    constexpr const char* htmlType = "text/html; charset=utf-8";
    constexpr const char* jsonType = "application/json; charset=utf-8";

    std::string jsonText (const nlohmann::json& value)
    {
        // Compact output. The replace handler turns invalid UTF-8 into U+FFFD, where the default
        // one would make dump throw.
        return value.dump (-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }

    void sendJson (httplib::Response& response, int status, const nlohmann::json& value)
    {
        response.status = status;
        response.set_content (jsonText (value), jsonType);
    }

    void sendPage (httplib::Response& response, const std::string& html)
    {
        // Pages can depend on who is signed in, so a cached copy could show the state before a
        // sign-in or sign-out.
        response.set_header ("Cache-Control", "no-store");
        response.set_content (html, htmlType);
    }

    void sendNotFound (httplib::Response& response)
    {
        response.status = 404;
        response.set_content (Pages::notFound(), htmlType);
    }

    /** Where a page may send the user after signing in: only the service's own pages. */
    std::string checkedNext (const std::string& next)
    {
        // The comparison is exact: "/news" passes, while "/news?x=1" and "//host" give an empty
        // string.
        for (const char* allowed : { "/news", "/store/sounds", "/store/effects" })
            if (next == allowed)
                return next;
        return {};
    }

    /** The address the request reached us at, for absolute links in replies. */
    std::string baseAddress (const httplib::Request& request)
    {
        auto host = request.get_header_value ("Host");
        // Only what a host and port can hold; anything else falls back to the socket address.
        const bool plain = ! host.empty() && host.find_first_not_of ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-:[]") == std::string::npos;
        if (! plain)
            host = request.local_addr + ":" + std::to_string (request.local_port);
        return "http://" + host;
    }
}

WebService::WebService (AccountDatabase& a, const ServiceStore& s, const ServiceKeys& k)
    : accounts (a), store (s), keys (k)
{
}

std::optional<std::string> WebService::decodeItemName (std::string base64)
{
    // Form decoding turns an unescaped + into a space. Base64 has no space of its own, so turning
    // it back is unambiguous.
    for (auto& c : base64)
        if (c == ' ')
            c = '+';

    // Four characters decode to at most three bytes, so the input's length is room enough; resize
    // then cuts to the real length.
    std::string bytes (base64.size(), '\0');
    std::size_t length = 0;
    // "YQ==" passes with the first variant, "YQ" with the second. As no end pointer is passed, a
    // stray character fails the whole call instead of giving a shortened name. Line breaks are
    // skipped, and empty input gives an empty name, not none.
    for (const int variant : { sodium_base64_VARIANT_ORIGINAL, sodium_base64_VARIANT_ORIGINAL_NO_PADDING })
    {
        if (sodium_base642bin ((unsigned char*) bytes.data(), bytes.size(), base64.data(), base64.size(),
                               "\r\n", &length, nullptr, variant) == 0)
        {
            bytes.resize (length);
            return bytes;
        }
    }
    return std::nullopt;
}

// Splits the header at semicolons and returns the first exact match. In "a=1; b=x=y" the name b
// gives "x=y", since only the first = separates. A missing cookie and an empty value both give an
// empty string, which callers take as no session.
std::string WebService::cookieValue (const std::string& header, const std::string& name)
{
    std::size_t start = 0;
    while (start < header.size())
    {
        auto end = header.find (';', start);
        if (end == std::string::npos)
            end = header.size();
        auto part = header.substr (start, end - start);
        const auto first = part.find_first_not_of (' ');
        // A part that is empty or all spaces has no first character to find, and substr at npos
        // would throw.
        part = first == std::string::npos ? std::string() : part.substr (first);
        const auto equals = part.find ('=');
        if (equals != std::string::npos && part.substr (0, equals) == name)
        {
            auto value = part.substr (equals + 1);
            while (! value.empty() && value.back() == ' ')
                value.pop_back();
            return value;
        }
        start = end + 1;
    }
    return {};
}

std::optional<AccountDatabase::Account> WebService::sessionOf (const httplib::Request& request)
{
    const auto token = cookieValue (request.get_header_value ("Cookie"), sessionCookie);
    if (token.empty())
        return std::nullopt;
    return accounts.sessionAccount (token);
}

// Routes that capture this run on the server's worker threads, several at a time: the object must
// outlive the serving, and handlers keep their working data in locals.
void WebService::attach (httplib::Server& server)
{
    server.Get ("/", [] (const httplib::Request&, httplib::Response& response) { response.set_redirect ("/news"); });
    server.Get ("/store", [] (const httplib::Request&, httplib::Response& response) { response.set_redirect ("/store/sounds"); });

    server.Get ("/news", [this] (const httplib::Request& request, httplib::Response& response)
    {
        sendPage (response, Pages::news (sessionOf (request)));
    });
    server.Get (R"(/news/article/(\d{1,3}))", [] (const httplib::Request& request, httplib::Response& response)
    {
        // The route admits one to three digits, so stoi sees at most 999 and cannot throw.
        if (const auto page = Pages::article (std::stoi (request.matches[1].str())))
            sendPage (response, *page);
        else
            sendNotFound (response);
    });
    server.Get ("/store/sounds", [this] (const httplib::Request& request, httplib::Response& response)
    {
        sendPage (response, Pages::soundStore (store, sessionOf (request)));
    });
    server.Get ("/store/effects", [this] (const httplib::Request& request, httplib::Response& response)
    {
        sendPage (response, Pages::effectStore (store, sessionOf (request)));
    });

    server.Get ("/win-login", [] (const httplib::Request& request, httplib::Response& response)
    {
        sendPage (response, Pages::login (checkedNext (request.get_param_value ("next"))));
    });
    server.Post ("/win-login", [this] (const httplib::Request& request, httplib::Response& response) { signIn (request, response); });
    server.Post ("/logout", [this] (const httplib::Request& request, httplib::Response& response) { signOut (request, response); });

    server.Get ("/vip2", [this] (const httplib::Request& request, httplib::Response& response)
    {
        sendPage (response, Pages::topUp (request.get_param_value ("id"), sessionOf (request)));
    });
    server.Post ("/vip2", [this] (const httplib::Request& request, httplib::Response& response) { topUp (request, response); });
    server.Post ("/user-info", [this] (const httplib::Request& request, httplib::Response& response) { userInfo (request, response); });

    // The pattern must match the whole path and allows no slash and no dot but the one in ".png",
    // so a name cannot lead out of the static folder.
    server.Get (R"(/static/([A-Za-z0-9_-]{1,64}\.png))", [this] (const httplib::Request& request, httplib::Response& response)
    {
        if (const auto data = store.staticFile (request.matches[1].str()))
            response.set_content (std::string (data->begin(), data->end()), "image/png");
        else
            sendNotFound (response);
    });

    server.Post ("/get-sound-extra-info", [this] (const httplib::Request& q, httplib::Response& r) { extraInfo (q, r, false); });
    server.Post ("/get-effect-extra-info", [this] (const httplib::Request& q, httplib::Response& r) { extraInfo (q, r, true); });
    server.Post ("/get-sound-content", [this] (const httplib::Request& q, httplib::Response& r) { content (q, r, 1); });
    server.Post ("/get-effect-content", [this] (const httplib::Request& q, httplib::Response& r) { content (q, r, 2); });
    server.Post ("/get-dll-content", [this] (const httplib::Request& q, httplib::Response& r) { content (q, r, 3); });

    // The empty-body test leaves the JSON 404 replies and sendNotFound's page as they are; paths
    // that no route matched get the page here.
    server.set_error_handler ([] (const httplib::Request&, httplib::Response& response)
    {
        if (response.status == 404 && response.body.empty())
            response.set_content (Pages::notFound(), htmlType);
    });
    server.set_default_headers ({ { "X-Content-Type-Options", "nosniff" } });
}

void WebService::signIn (const httplib::Request& request, httplib::Response& response)
{
    const auto name = request.get_param_value ("name");
    const auto password = request.get_param_value ("password");
    const bool remember = request.get_param_value ("remember") == "on";

    // Empty fields skip the costly password hash. An unknown name and a wrong password get the
    // same reply.
    const auto account = name.empty() || password.empty() ? std::nullopt : accounts.checkPassword (name, password);
    if (! account)
    {
        sendJson (response, 401, { { "code", 1 }, { "message", "用户名或密码错误" } });
        return;
    }

    const auto lifetime = remember ? rememberedSessionSeconds : sessionSeconds;
    const auto token = accounts.createSession (account->id, lifetime);
    std::string cookie = std::string (sessionCookie) + "=" + token + "; Path=/; HttpOnly; SameSite=Lax";
    // Without Max-Age the browser drops the cookie at the end of its own session; the token in the
    // database has its lifetime either way.
    if (remember)
        cookie += "; Max-Age=" + std::to_string (lifetime);
    response.set_header ("Set-Cookie", cookie);
    sendJson (response, 200, { { "code", 0 }, { "nickname", account->nickname } });
}

void WebService::signOut (const httplib::Request& request, httplib::Response& response)
{
    const auto token = cookieValue (request.get_header_value ("Cookie"), sessionCookie);
    if (! token.empty())
        accounts.endSession (token);
    // The name and Path must equal those set in signIn, or the browser would keep the old cookie.
    // This is sent without a session too, so signing out twice also succeeds.
    response.set_header ("Set-Cookie", std::string (sessionCookie) + "=; Path=/; HttpOnly; SameSite=Lax; Max-Age=0");
    sendJson (response, 200, { { "code", 0 } });
}

void WebService::topUp (const httplib::Request& request, httplib::Response& response)
{
    const auto account = sessionOf (request);
    if (! account)
    {
        sendJson (response, 401, { { "code", 1 }, { "message", "请先登录" } });
        return;
    }

    // Kinds 1 and 3 keep the level but lift 0 to 1, so 4 stays 4. Kind 2 adds one up to 9: 0 gives
    // 1, 8 gives 9, and 9 stays. The text passed along is the notice userInfo delivers.
    const auto kind = request.get_param_value ("kind");
    if (kind == "1")
        accounts.setVip (account->id, "1", std::max (account->vipNumber, 1), "开通成功,您已是VIP会员。");
    else if (kind == "2")
        accounts.setVip (account->id, "2", std::min (account->vipNumber + 1, 9), "开通成功,您已是年费VIP。");
    else if (kind == "3")
        accounts.setVip (account->id, "3", std::max (account->vipNumber, 1), "开通成功,您已是SVIP。");
    else
    {
        sendJson (response, 400, { { "code", 1 }, { "message", "未知的会员类型" } });
        return;
    }
    sendJson (response, 200, { { "code", 0 } });
}

void WebService::userInfo (const httplib::Request& request, httplib::Response& response)
{
    // The program's idea of "signed in" follows the session: without one (never
    // signed in, signed out, expired) the answer is 401 and the program signs out.
    const auto session = sessionOf (request);
    if (! session)
    {
        sendJson (response, 401, { { "code", 1 }, { "message", "登录已过期,请重新登录" } });
        return;
    }

    const auto account = accounts.findAccount (request.get_param_value ("id"));
    // The id has to name the session's own account. Another user's name and an unknown one get the
    // same answer, with status 200, because a 401 would sign the program out.
    if (! account || account->id != session->id)
    {
        sendJson (response, 200, { { "code", 1 }, { "message", "用户不存在" } });
        return;
    }

    nlohmann::json reply {
        { "code", 0 },
        { "nickname", account->nickname },
        { "vipKind", account->vipKind },
        { "vipNumber", account->vipNumber },
        { "avatar", baseAddress (request) + "/static/avatar.png" },
    };
    // account is a local copy, so its text is still there after clearNotice. Later replies carry
    // neither field until a new notice is stored.
    if (! account->notice.empty())
    {
        reply["notice"] = "notice";
        reply["message"] = account->notice;
        accounts.clearNotice (account->id);
    }
    sendJson (response, 200, reply);
}

void WebService::extraInfo (const httplib::Request& request, httplib::Response& response, bool effect)
{
    const auto name = decodeItemName (request.get_param_value ("soundName"));
    if (! name)
    {
        sendJson (response, 400, { { "code", 1 }, { "message", "soundName is not Base64" } });
        return;
    }

    // An effect answers with a bare JSON array of plug-in names, a sound with an object. No
    // session is asked for here, unlike in content.
    if (effect)
    {
        if (const auto* item = store.findEffect (*name))
            return sendJson (response, 200, item->plugins);
    }
    else if (const auto* item = store.findSound (*name))
    {
        return sendJson (response, 200, { { "name", item->name }, { "title", item->title }, { "size", item->fileSize } });
    }
    sendJson (response, 404, { { "code", 1 }, { "message", "unknown item" } });
}

void WebService::content (const httplib::Request& request, httplib::Response& response, int kind)
{
    const auto name = decodeItemName (request.get_param_value ("soundName"));
    if (! name)
    {
        sendJson (response, 400, { { "code", 1 }, { "message", "soundName is not Base64" } });
        return;
    }

    // A kind other than 1 or 2 searches the plug-ins. The lookup comes before the session check,
    // so an unknown item gives 404 to signed-out users too.
    const auto* item = kind == 1 ? store.findSound (*name) : kind == 2 ? store.findEffect (*name) : store.findPlugin (*name);
    if (item == nullptr)
    {
        sendJson (response, 404, { { "code", 1 }, { "message", "unknown item" } });
        return;
    }

    // Store content is for signed-in users: the program sends the browser's session cookie along.
    if (! sessionOf (request))
    {
        sendJson (response, 401, { { "code", 1 }, { "message", "请先登录" } });
        return;
    }

    // The signature covers exactly the bytes sent as the body, so the archive must not be altered
    // between the two lines. Sounds and effects go out without one.
    if (kind == 3)
        response.set_header (signatureHeader, keys.signHex (item->archive));
    response.set_content (std::string (item->archive.begin(), item->archive.end()), "application/zip");
}
