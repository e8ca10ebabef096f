/*
 * Sets up the WebKit context that the views share and answers cookie requests through asynchronous
 * calls. A change in the cookie store leads to keepSessionCookies, which gives cookies without an
 * expiry a lifetime so that they reach the file. Look-ups and deletions carry their request number
 * on the heap to a callback, which sends the reply from the main loop. Replies may therefore come
 * in another order than the requests, and the number is what pairs them.
 */
#include "WebSession.h"
#include "HelperChannel.h"

#include <libsoup/soup.h>
#include <memory>

namespace
{
    // Session cookies (no expiry) are not written to the cookie file; the program
    // keeps its sign-in across restarts, so they are kept as cookies of this age.
    constexpr int keptSessionSeconds = 30 * 24 * 3600;

    // Lives from the call until its callback, which frees it.
    struct CookieRequest
    {
        long long request;
    };

    // The comparison with FALSE turns GLib's integer boolean into a JSON true or false instead of
    // a number.
    nlohmann::json describe (SoupCookie* cookie)
    {
        return { { "name", soup_cookie_get_name (cookie) },
                 { "value", soup_cookie_get_value (cookie) },
                 { "domain", soup_cookie_get_domain (cookie) },
                 { "path", soup_cookie_get_path (cookie) },
                 { "httpOnly", soup_cookie_get_http_only (cookie) != FALSE } };
    }
}

WebSession::WebSession (const std::string& dataFolder, std::vector<std::string> servicePages)
    : allowed (std::move (servicePages))
{
    // For the data folder /d this gives /d/web_cache_/data, /d/web_cache_/cache and, further down,
    // /d/web_cache_/cookies.sqlite.
    const auto base = dataFolder + "/web_cache_";
    const auto data = base + "/data", cache = base + "/cache";
    dataManager = webkit_website_data_manager_new ("base-data-directory", data.c_str(),
                                                   "base-cache-directory", cache.c_str(), nullptr);
    // Connects directly, whatever proxy the desktop is set to.
    webkit_website_data_manager_set_network_proxy_settings (dataManager, WEBKIT_NETWORK_PROXY_MODE_NO_PROXY, nullptr);

    webContext = webkit_web_context_new_with_website_data_manager (dataManager);
    const char* languages[] = { "zh-CN", nullptr };
    webkit_web_context_set_preferred_languages (webContext, languages);
    webkit_web_context_set_cache_model (webContext, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);

    // The data manager owns the cookie manager, so the pointer is borrowed and not released in the
    // destructor.
    cookieManager = webkit_website_data_manager_get_cookie_manager (dataManager);
    // The folder has to exist before the cookie file can be created in it. Mode 0700 keeps a newly
    // made folder private to the user.
    g_mkdir_with_parents (base.c_str(), 0700);
    const auto cookieFile = base + "/cookies.sqlite";
    webkit_cookie_manager_set_persistent_storage (cookieManager, cookieFile.c_str(),
                                                  WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    webkit_cookie_manager_set_accept_policy (cookieManager, WEBKIT_COOKIE_POLICY_ACCEPT_NO_THIRD_PARTY);
    g_signal_connect (cookieManager, "changed", G_CALLBACK (cookiesChanged), this);
}

// The signal is cut first, while the data manager still keeps the cookie manager alive.
WebSession::~WebSession()
{
    g_signal_handlers_disconnect_by_data (cookieManager, this);
    g_object_unref (webContext);
    g_object_unref (dataManager);
}

// The signal does not say which cookie changed, so the whole store is looked through.
void WebSession::cookiesChanged (WebKitCookieManager*, gpointer self)
{
    static_cast<WebSession*> (self)->keepSessionCookies();
}

void WebSession::keepSessionCookies()
{
    // The callback works on the source object and not on this, so it may finish after the session
    // is gone. A failed look-up gives a null list and the loop is skipped.
    webkit_cookie_manager_get_all_cookies (cookieManager, nullptr, [] (GObject* source, GAsyncResult* result, gpointer) {
        auto* manager = WEBKIT_COOKIE_MANAGER (source);
        GList* list = webkit_cookie_manager_get_all_cookies_finish (manager, result, nullptr);
        for (auto* item = list; item != nullptr; item = item->next)
        {
            auto* cookie = static_cast<SoupCookie*> (item->data);
            if (soup_cookie_get_expires (cookie) == nullptr)
            {
                // The copy has an expiry, so this change does not come back here.
                SoupCookie* kept = soup_cookie_copy (cookie);
                // 30 * 24 * 3600 is 2592000 seconds, counted from now. The copy has the same name,
                // domain and path, so it replaces the original when added.
                soup_cookie_set_max_age (kept, keptSessionSeconds);
                webkit_cookie_manager_add_cookie (manager, kept, nullptr, nullptr, nullptr);
                soup_cookie_free (kept);
            }
        }
        g_list_free_full (list, (GDestroyNotify) soup_cookie_free);
    }, nullptr);
}

void WebSession::sendCookies (long long request, const std::string& url)
{
    auto* pending = new CookieRequest { request };
    webkit_cookie_manager_get_cookies (cookieManager, url.c_str(), nullptr, [] (GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<CookieRequest> req (static_cast<CookieRequest*> (data));
        GList* list = webkit_cookie_manager_get_cookies_finish (WEBKIT_COOKIE_MANAGER (source), result, nullptr);
        // An explicit array makes an empty or failed look-up arrive as [] and not as null; the
        // program gets its reply either way.
        auto cookies = nlohmann::json::array();
        for (auto* item = list; item != nullptr; item = item->next)
            cookies.push_back (describe (static_cast<SoupCookie*> (item->data)));
        g_list_free_full (list, (GDestroyNotify) soup_cookie_free);
        HelperChannel::send ({ { "ev", "cookies" }, { "request", req->request }, { "cookies", cookies } });
    }, pending);
}

void WebSession::deleteCookie (long long request, const std::string& url, const std::string& name)
{
    // The reply waits until every matching cookie is really gone.
    struct Deletion
    {
        long long request;
        // Starts at one so that the look-up holds the record too. With two matches it rises to 3,
        // the look-up's own done() brings it to 2, and the two finished deletions to 1 and 0,
        // which sends "deleted" 2. With no match it falls from 1 to 0 at once and reports 0.
        int pending = 1;   // the look-up itself
        int deleted = 0;

        // The last caller frees the record, so nothing may touch it after its own call to done().
        void done()
        {
            if (--pending == 0)
            {
                HelperChannel::send ({ { "ev", "cookieDeleted" }, { "request", request }, { "deleted", deleted } });
                delete this;
            }
        }
    };

    // Freed when the look-up callback returns, while deletions may still be running; they are
    // therefore given the Deletion itself.
    struct LookUp
    {
        Deletion* deletion;
        std::string name;
    };

    auto* lookUp = new LookUp { new Deletion { request }, name };
    webkit_cookie_manager_get_cookies (cookieManager, url.c_str(), nullptr, [] (GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<LookUp> look (static_cast<LookUp*> (data));
        auto* manager = WEBKIT_COOKIE_MANAGER (source);
        GList* list = webkit_cookie_manager_get_cookies_finish (manager, result, nullptr);
        for (auto* item = list; item != nullptr; item = item->next)
        {
            auto* cookie = static_cast<SoupCookie*> (item->data);
            // The match is exact and case-sensitive. Cookies of the same name with different paths
            // or domains are all deleted.
            if (look->name == soup_cookie_get_name (cookie))
            {
                ++look->deletion->pending;
                ++look->deletion->deleted;
                webkit_cookie_manager_delete_cookie (manager, cookie, nullptr, [] (GObject* src, GAsyncResult* res, gpointer d) {
                    // done() follows whether or not the deletion succeeded, so a failure cannot
                    // hold the reply back.
                    webkit_cookie_manager_delete_cookie_finish (WEBKIT_COOKIE_MANAGER (src), res, nullptr);
                    static_cast<Deletion*> (d)->done();
                }, look->deletion);
            }
        }
        g_list_free_full (list, (GDestroyNotify) soup_cookie_free);
        look->deletion->done();
    }, lookUp);
}
