/*
 * Sets up the WebKit context that the views share and answers cookie look-ups and deletions for
 * it. The constructor first restricts the data folder to the current user, and the outcome decides
 * whether cookies go to disk or stay in memory. The cookie calls return at once; their state
 * travels on the heap to a callback, which replies through HelperChannel::send with the request
 * number. Views are built on this context, so they are destroyed before the session.
 */
#include "WebSession.h"
#include "HelperChannel.h"

#include <iostream>
#include <libsoup/soup.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    struct CookieRequest
    {
        long long request;
    };

    // Copies the fields into JSON, so the cookie can be freed afterwards. The comparison with
    // FALSE turns GLib's integer boolean into a JSON true or false.
    nlohmann::json describe (SoupCookie* cookie)
    {
        return { { "name", soup_cookie_get_name (cookie) },
                 { "value", soup_cookie_get_value (cookie) },
                 { "domain", soup_cookie_get_domain (cookie) },
                 { "path", soup_cookie_get_path (cookie) },
                 { "httpOnly", soup_cookie_get_http_only (cookie) != FALSE } };
    }
}

// True only if the folder is a real directory of this user, closed to group and others, and each
// cookie file already there is a regular file now set to 0600.
bool WebSession::makePrivate (const std::string& base)
{
    // The cookie file holds the session token: only this user may read it.
    // Files of earlier runs may have been made with the user's umask.
    g_mkdir_with_parents (base.c_str(), 0700);
    // The mode given to g_mkdir_with_parents applies only to folders it creates; one that already
    // exists needs this chmod.
    bool ok = ::chmod (base.c_str(), 0700) == 0;
    // SQLite's companion files can hold the same cookie data as the database, so they get the same
    // treatment.
    for (const char* file : { "/cookies.sqlite", "/cookies.sqlite-journal", "/cookies.sqlite-wal", "/cookies.sqlite-shm" })
    {
        const auto path = base + file;
        struct stat info {};
        // A missing file is no failure. lstat does not follow links, so a symbolic link fails
        // S_ISREG, and the short-circuit then keeps chmod from changing the link's target.
        if (::lstat (path.c_str(), &info) == 0)
            ok = ok && S_ISREG (info.st_mode) && ::chmod (path.c_str(), 0600) == 0;
    }
    struct stat folder {};
    // The mode is read back rather than assumed: 0700 & 077 is 0 and passes, while 0750 & 077 is
    // 050 and fails.
    return ok && ::lstat (base.c_str(), &folder) == 0 && S_ISDIR (folder.st_mode) && (folder.st_mode & 077) == 0
           && folder.st_uid == ::getuid();
}

WebSession::WebSession (const std::string& dataFolder, std::vector<std::string> servicePages)
    : allowed (std::move (servicePages))
{
    const auto base = dataFolder + "/web_cache_";
    // Runs before WebKit is given any path below this folder, so what it creates there lies inside
    // the restricted folder.
    const bool isPrivate = makePrivate (base);
    const auto data = base + "/data", cache = base + "/cache";
    dataManager = webkit_website_data_manager_new ("base-data-directory", data.c_str(),
                                                   "base-cache-directory", cache.c_str(), nullptr);
    // Connections go out directly, whatever proxy the system settings name.
    webkit_website_data_manager_set_network_proxy_settings (dataManager, WEBKIT_NETWORK_PROXY_MODE_NO_PROXY, nullptr);

    webContext = webkit_web_context_new_with_website_data_manager (dataManager);
    const char* languages[] = { "zh-CN", nullptr };
    webkit_web_context_set_preferred_languages (webContext, languages);
    webkit_web_context_set_cache_model (webContext, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);

    // Borrowed from the data manager, which is why the destructor does not release it.
    cookieManager = webkit_website_data_manager_get_cookie_manager (dataManager);
    // Session cookies stay session cookies: a sign-in without "记住我" ends with
    // the program. Remembered ones carry the service's own expiry.
    if (isPrivate)
        webkit_cookie_manager_set_persistent_storage (cookieManager, (base + "/cookies.sqlite").c_str(),
                                                      WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    else
        std::cerr << "zuv-browser-helper: " << base << " cannot be made private; cookies are kept in memory only" << std::endl;
    webkit_cookie_manager_set_accept_policy (cookieManager, WEBKIT_COOKIE_POLICY_ACCEPT_NO_THIRD_PARTY);
}

WebSession::~WebSession()
{
    g_object_unref (webContext);
    g_object_unref (dataManager);
}

void WebSession::sendCookies (long long request, const std::string& url)
{
    auto* pending = new CookieRequest { request };
    webkit_cookie_manager_get_cookies (cookieManager, url.c_str(), nullptr, [] (GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<CookieRequest> req (static_cast<CookieRequest*> (data));
        // A failed look-up gives a null list, so the request is still answered, with an empty
        // array.
        GList* list = webkit_cookie_manager_get_cookies_finish (WEBKIT_COOKIE_MANAGER (source), result, nullptr);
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
        // Counts the unfinished steps. With two matches it goes from 1 to 3; the end of the
        // look-up and the two deletions bring it to 0, and the reply says 2. Without a match the
        // look-up alone brings it to 0 and the reply says 0.
        int pending = 1;   // the look-up itself
        int deleted = 0;

        void done()
        {
            if (--pending == 0)
            {
                HelperChannel::send ({ { "ev", "cookieDeleted" }, { "request", request }, { "deleted", deleted } });
                // The object frees itself with the last step, so a caller must not touch it after
                // done().
                delete this;
            }
        }
    };

    struct LookUp
    {
        Deletion* deletion;
        std::string name;
    };

    // The callback frees the LookUp, but the Deletion lives on until its last step is done.
    auto* lookUp = new LookUp { new Deletion { request }, name };
    webkit_cookie_manager_get_cookies (cookieManager, url.c_str(), nullptr, [] (GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<LookUp> look (static_cast<LookUp*> (data));
        auto* manager = WEBKIT_COOKIE_MANAGER (source);
        GList* list = webkit_cookie_manager_get_cookies_finish (manager, result, nullptr);
        for (auto* item = list; item != nullptr; item = item->next)
        {
            auto* cookie = static_cast<SoupCookie*> (item->data);
            // Only names are compared, so cookies of the same name with different paths or domains
            // are deleted together.
            if (look->name == soup_cookie_get_name (cookie))
            {
                // Raised before the deletion starts, so the count cannot reach zero while one is
                // outstanding.
                ++look->deletion->pending;
                ++look->deletion->deleted;
                webkit_cookie_manager_delete_cookie (manager, cookie, nullptr, [] (GObject* src, GAsyncResult* res, gpointer d) {
                    webkit_cookie_manager_delete_cookie_finish (WEBKIT_COOKIE_MANAGER (src), res, nullptr);
                    static_cast<Deletion*> (d)->done();
                }, look->deletion);
            }
        }
        g_list_free_full (list, (GDestroyNotify) soup_cookie_free);
        // Gives up the look-up's own share, after the loop has counted all matches.
        look->deletion->done();
    }, lookUp);
}
