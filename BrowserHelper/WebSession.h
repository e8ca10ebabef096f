#pragma once

#include <webkit2/webkit2.h>
#include <string>
#include <vector>

/** What every view of the helper shares: one web context whose website data
    (cookies in a persistent SQLite file, cache, local storage) lives in the
    program's data folder, private to the user, so a sign-in in one view is
    seen by all and a remembered one survives a restart; and the service addresses whose pages may use the bridge.
    GTK main thread only. */
class WebSession
{
public:
    WebSession (const std::string& dataFolder, std::vector<std::string> servicePages);
    ~WebSession();

    WebKitWebContext* context() const noexcept { return webContext; }
    WebKitCookieManager* cookies() const noexcept { return cookieManager; }
    const std::vector<std::string>& servicePages() const noexcept { return allowed; }

    /** Replies with a "cookies" event: every cookie the service would get for
        the address, HttpOnly ones included. */
    void sendCookies (long long request, const std::string& url);

    /** Deletes the cookies of that name for the address, then replies "cookieDeleted". */
    void deleteCookie (long long request, const std::string& url, const std::string& name);

private:
    /** Makes the web data folder and the cookie files this user's only; false when it cannot be. */
    static bool makePrivate (const std::string& base);

    WebKitWebsiteDataManager* dataManager = nullptr;
    WebKitWebContext* webContext = nullptr;
    WebKitCookieManager* cookieManager = nullptr;
    std::vector<std::string> allowed;
};
