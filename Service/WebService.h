#pragma once

#include "AccountDatabase.h"
#include "ServiceKeys.h"
#include "ServiceStore.h"

#include <optional>
#include <string>

namespace httplib { class Server; struct Request; struct Response; }

/** The reference web service's requests: sign-in and session, top-up, user
    information, news and store pages, and the content requests the program's
    download manager makes. Handlers run on the server's request threads; the
    store and the keys are read-only, the database locks itself. */
class WebService
{
public:
    static constexpr const char* sessionCookie = "beegosessionID";
    static constexpr const char* signatureHeader = "X-Zuv-Signature";
    static constexpr std::int64_t rememberedSessionSeconds = 30 * 24 * 3600;
    static constexpr std::int64_t sessionSeconds = 24 * 3600;

    WebService (AccountDatabase& accounts, const ServiceStore& store, const ServiceKeys& keys);

    /** Registers every handler on the server. */
    void attach (httplib::Server& server);

    /** The standard Base64 "soundName" parameter as UTF-8 bytes; none when it
        is not Base64. A "+" that form decoding turned into a space counts as "+". */
    static std::optional<std::string> decodeItemName (std::string base64);

    /** The value of a cookie in a "Cookie" header, or an empty text. */
    static std::string cookieValue (const std::string& header, const std::string& name);

private:
    std::optional<AccountDatabase::Account> sessionOf (const httplib::Request& request);

    void signIn (const httplib::Request& request, httplib::Response& response);
    void signOut (const httplib::Request& request, httplib::Response& response);
    void topUp (const httplib::Request& request, httplib::Response& response);
    void userInfo (const httplib::Request& request, httplib::Response& response);
    void extraInfo (const httplib::Request& request, httplib::Response& response, bool effect);
    void content (const httplib::Request& request, httplib::Response& response, int kind);

    AccountDatabase& accounts;
    const ServiceStore& store;
    const ServiceKeys& keys;
};
