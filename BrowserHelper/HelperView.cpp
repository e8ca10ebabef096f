/*
 * Hosts one web view inside an XEmbed plug and turns what happens in it into JSON events sent
 * through HelperChannel::send. WebKit and GTK signals arrive in static handlers that get the
 * object back from their user data pointer. Work that finishes later, such as a script or a
 * started browser, carries its own heap copy of what its reply needs, so it does not depend on the
 * object. The end of a view runs through the plug's destroy signal: plugDestroyed clears the
 * pointers, reports "closed" and hands the object to onGone. Bridge requests from pages pass
 * through bridgeMessage, which judges the sending frame's address before it forwards arguments.
 */
#include "HelperView.h"
#include "BridgeScripts.h"
#include "HelperChannel.h"

#include <gdk/gdkx.h>
#include "Web/ServiceOrigin.h"

#include <memory>

namespace
{
    std::string escapeHtml (const std::string& text);

    bool isWebAddress (const std::string& url)
    {
        return url.rfind ("http://", 0) == 0 || url.rfind ("https://", 0) == 0;
    }

    /** The page shown where a page cannot be loaded: what happened in Chinese,
        a "重试" that loads the address again, and the details in small print.
        It fits the small sign-in dialog as well as the news page. */
    std::string offlinePage (const std::string& url, const std::string& error, int code)
    {
        // The address sits in a data attribute and the click handler reads it from there, so it
        // needs HTML escaping but no script quoting. Both the address and the error text are
        // escaped because either may contain markup characters.
        return "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>无法打开页面</title>"
               "<style>body{background:white;font-family:sans-serif;margin:0;padding:24px 16px;color:#333}"
               "h2{font-size:18px;margin:0 0 12px}p{font-size:14px;margin:0 0 16px}"
               "button{font-size:14px;padding:6px 24px;border:1px solid #2f7fd0;background:#3a8ee6;color:white;border-radius:3px}"
               ".detail{font-size:11px;color:#999;margin-top:24px;word-break:break-all}</style></head>"
               "<body bgcolor=\"white\"><h2>无法打开页面</h2><p>暂时连接不上服务器,请检查网络后重试。</p>"
               + (isWebAddress (url) ? "<button id=\"retry\" data-url=\"" + escapeHtml (url)
                                         + "\" onclick=\"location.replace (this.dataset.url)\">重试</button>" : std::string()) +
               "<div class=\"detail\">" + escapeHtml (url) + "<br>" + escapeHtml (error) + " (" + std::to_string (code) + ")</div>"
               "</body></html>";
    }

    // Works in one pass over the input, so the ampersand of a replacement is not escaped again.
    // The bytes of multi-byte UTF-8 characters match none of the cases and are copied unchanged.
    std::string escapeHtml (const std::string& text)
    {
        std::string out;
        for (const char c : text)
        {
            switch (c)
            {
                case '&':  out += "&amp;"; break;
                case '<':  out += "&lt;"; break;
                case '>':  out += "&gt;"; break;
                case '"':  out += "&quot;"; break;
                case '\'': out += "&#39;"; break;
                default:   out += c; break;
            }
        }
        return out;
    }

    // A std::string must not be built from a null pointer, and several of the C getters used here
    // may return null; null becomes an empty string.
    std::string textOf (const char* text) { return text != nullptr ? text : ""; }

    // These errors mean that a load was stopped or handed over, not that the page could not be
    // reached. loadFailed uses this to keep the current page instead of covering it with the error
    // page.
    bool isAbort (const GError* error)
    {
        return g_error_matches (error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)
            || g_error_matches (error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)
            || g_error_matches (error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD);
    }
}

// The order matters: bridge scripts and signal handlers are in place before the first address is
// loaded, so the first document already has the bridge and its load states are reported.
HelperView::HelperView (WebSession& s, int viewId, unsigned long socketWindow, const std::string& url, int width, int height)
    : session (s), id (viewId)
{
    content = webkit_user_content_manager_new();
    // The world named here must be the one bridgeScript is injected into. Otherwise the isolated
    // script would not find the handler it posts to.
    webkit_user_content_manager_register_script_message_handler_in_world (content, BridgeScripts::handlerName,
                                                                          BridgeScripts::worldName);
    // The part after "::" is the signal detail, so it must equal the registered handler name for
    // messages to reach bridgeMessage.
    g_signal_connect (content, (std::string ("script-message-received::") + BridgeScripts::handlerName).c_str(),
                      G_CALLBACK (bridgeMessage), this);

    // Injection at document start puts the functions on the window before the page's own scripts
    // run. The two null lists mean that no address filter applies.
    auto* pageScript = webkit_user_script_new (BridgeScripts::pageWorld, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    auto* bridgeScript = webkit_user_script_new_for_world (BridgeScripts::isolatedWorld, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                           WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                           BridgeScripts::worldName, nullptr, nullptr);
    webkit_user_content_manager_add_script (content, pageScript);
    webkit_user_content_manager_add_script (content, bridgeScript);
    // The content manager holds its own references to the scripts, so the ones from creation are
    // given up here.
    webkit_user_script_unref (pageScript);
    webkit_user_script_unref (bridgeScript);

    // Context and content manager can be set only while the view is constructed, hence
    // g_object_new with properties. The new widget's floating reference is taken over by the plug
    // when the view is added to it.
    view = WEBKIT_WEB_VIEW (g_object_new (WEBKIT_TYPE_WEB_VIEW,
                                          "web-context", session.context(),
                                          "user-content-manager", content,
                                          nullptr));
    auto* settings = webkit_web_view_get_settings (view);
    webkit_settings_set_enable_developer_extras (settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically (settings, FALSE);

    g_signal_connect (view, "load-changed", G_CALLBACK (loadChanged), this);
    g_signal_connect (view, "load-failed", G_CALLBACK (loadFailed), this);
    g_signal_connect (view, "decide-policy", G_CALLBACK (decidePolicy), this);
    g_signal_connect (view, "create", G_CALLBACK (createView), this);
    g_signal_connect (view, "context-menu", G_CALLBACK (contextMenu), this);

    auto* display = gdk_display_get_default();
    // The socket window belongs to another process and can vanish even after the check made for
    // the "create" command. Without the trap, the resulting X error would end the helper and with
    // it the other views.
    gdk_x11_display_error_trap_push (display);
    plug = gtk_plug_new ((Window) socketWindow);
    gtk_window_set_default_size (GTK_WINDOW (plug), width, height);
    gtk_container_add (GTK_CONTAINER (plug), GTK_WIDGET (view));
    g_signal_connect (plug, "destroy", G_CALLBACK (plugDestroyed), this);
    gtk_widget_show_all (plug);
    gdk_x11_display_error_trap_pop_ignored (display);

    webkit_web_view_load_uri (view, url.c_str());
    HelperChannel::send ({ { "ev", "created" }, { "view", id } });
}

// Reached in two states. After plugDestroyed both widget pointers are null and only the content
// manager is left to release; when the views are cleared at exit, the plug is still alive and is
// destroyed here.
HelperView::~HelperView()
{
    if (view != nullptr)
        g_signal_handlers_disconnect_by_data (view, this);
    if (plug != nullptr)
    {
        // Disconnected before the plug is destroyed, so plugDestroyed does not run on an object
        // that is already being deleted, and neither "closed" nor onGone follows.
        g_signal_handlers_disconnect_by_data (plug, this);
        gtk_widget_destroy (plug);   // and the view in it
    }
    g_signal_handlers_disconnect_by_data (content, this);
    g_object_unref (content);
}

void HelperView::close()
{
    // The destroy signal is emitted inside this call, so onGone has already taken the object out
    // of the helper's map when it returns. The object itself still exists, because its deletion
    // waits for an idle callback.
    if (plug != nullptr)
        gtk_widget_destroy (plug);   // plugDestroyed reports it
}

void HelperView::plugDestroyed (GtkWidget*, gpointer self)
{
    auto& v = *static_cast<HelperView*> (self);
    // Must come before the pointer is cleared. The web view can outlive this handler for a while,
    // and its signals would otherwise still carry a pointer to an object about to be deleted.
    g_signal_handlers_disconnect_by_data (v.view, &v);
    v.plug = nullptr;
    v.view = nullptr;
    HelperChannel::send ({ { "ev", "closed" }, { "view", v.id } });
    // Has to be the last step, since the callback takes over the object's lifetime. The pointers
    // are already null by then, so the destructor does not destroy the plug a second time.
    if (v.onGone)
        v.onGone (v);   // deletes v
}

void HelperView::navigate (int kind)
{
    if (view == nullptr)
        return;

    switch (kind)
    {
        case 1: webkit_web_view_go_back (view); break;
        case 2: webkit_web_view_go_forward (view); break;
        case 3: webkit_web_view_reload (view); break;
        default: break;
    }
}

// Returns at once; the reply is sent from the callback when the script has ended, with the request
// number so that the caller can match it.
void HelperView::evaluate (long long request, const std::string& script)
{
    if (view == nullptr)
        return;

    // Kept on the heap because the callback runs after this function has returned. The callback's
    // unique_ptr frees it on success and on failure.
    auto* pending = new long long (request);
    webkit_web_view_evaluate_javascript (view, script.c_str(), (gssize) script.size(), nullptr, nullptr, nullptr,
        [] (GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<long long> req (static_cast<long long*> (data));
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_evaluate_javascript_finish (WEBKIT_WEB_VIEW (source), result, &error);
            nlohmann::json reply { { "ev", "evalResult" }, { "request", *req } };
            if (value != nullptr)
            {
                // Results are sent as text: the script 1+1 replies with value "2". Undefined and
                // null leave "value" out, which keeps them apart from a script that returns the
                // string "null".
                if (! jsc_value_is_undefined (value) && ! jsc_value_is_null (value))
                {
                    char* text = jsc_value_to_string (value);
                    reply["value"] = textOf (text);
                    g_free (text);
                }
                g_object_unref (value);
            }
            if (error != nullptr)
            {
                reply["error"] = textOf (error->message);
                g_error_free (error);
            }
            HelperChannel::send (reply);
        }, pending);
}

void HelperView::loadChanged (WebKitWebView* webView, WebKitLoadEvent event, gpointer self)
{
    // A redirect maps to null and is not reported; the address of the next reported state comes
    // from the view and so already reflects it.
    const char* state = event == WEBKIT_LOAD_COMMITTED ? "committed"
                      : event == WEBKIT_LOAD_FINISHED  ? "finished"
                      : event == WEBKIT_LOAD_STARTED   ? "started" : nullptr;
    if (state != nullptr)
        HelperChannel::send ({ { "ev", "load" }, { "view", static_cast<HelperView*> (self)->id },
                               { "state", state }, { "url", textOf (webkit_web_view_get_uri (webView)) } });
}

// Both paths return TRUE, which tells WebKit that the failure is handled and keeps its built-in
// error page away.
gboolean HelperView::loadFailed (WebKitWebView* webView, WebKitLoadEvent, gchar* uri, GError* error, gpointer self)
{
    auto& v = *static_cast<HelperView*> (self);

    // An aborted navigation (a new one started, a download, a refused pop-up) shows nothing new.
    if (isAbort (error))
        return TRUE;

    const auto url = textOf (uri);
    const auto text = textOf (error->message);
    const auto html = offlinePage (url, text, error->code);
    // Giving the failed address as the content address keeps it as the view's address while the
    // error page is shown.
    webkit_web_view_load_alternate_html (webView, html.c_str(), url.c_str(), nullptr);

    HelperChannel::send ({ { "ev", "loadError" }, { "view", v.id }, { "url", url },
                           { "text", text }, { "code", error->code } });
    return TRUE;
}

gboolean HelperView::decidePolicy (WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer self)
{
    // FALSE leaves other decisions, such as ordinary navigation and responses, to WebKit's default
    // handling. This test also makes the cast below valid, because a new-window decision is a
    // navigation policy decision.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;

    auto* action = webkit_navigation_policy_decision_get_navigation_action (WEBKIT_NAVIGATION_POLICY_DECISION (decision));
    static_cast<HelperView*> (self)->openExternally (textOf (webkit_uri_request_get_uri (webkit_navigation_action_get_request (action))));
    // Settles the decision so that WebKit does not go on to open the window itself; TRUE then
    // stops further handling of the signal.
    webkit_policy_decision_ignore (decision);
    return TRUE;
}

GtkWidget* HelperView::createView (WebKitWebView*, WebKitNavigationAction* action, gpointer self)
{
    static_cast<HelperView*> (self)->openExternally (textOf (webkit_uri_request_get_uri (webkit_navigation_action_get_request (action))));
    return nullptr;   // no new view: the pop-up is cancelled
}

// "popup" is sent in each case, and its "opened" only says that the address was accepted as a web
// address. Whether a browser really started is told apart from it: "popupFailed" comes before
// "popup" if the launch fails at once, or later if the started command ends with an error.
void HelperView::openExternally (const std::string& url)
{
    // Only web addresses go to the system browser: xdg-open would run other
    // schemes (file:, custom handlers) with whatever is registered for them.
    ServiceOrigin::Address parsed;
    const bool web = ServiceOrigin::parse (url, parsed);
    if (web)
    {
        // Watched: where no browser can be started (no xdg-open, or it found
        // nothing to open the address with) the program tells the user.
        const char* argv[] = { "xdg-open", url.c_str(), nullptr };
        GPid pid = 0;
        // The address is passed as a separate argument without a shell, so characters such as & or
        // ; have no special meaning. DO_NOT_REAP_CHILD leaves the exit status to the child watch
        // below, which needs it.
        if (g_spawn_async (nullptr, const_cast<char**> (argv), nullptr,
                           GSpawnFlags (G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD
                                        | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                           nullptr, nullptr, &pid, nullptr))
        {
            // Holds copies of the view number and address, since the child may outlive this view.
            struct Watch { int view; std::string url; gint64 started; };
            g_child_watch_add (pid, [] (GPid child, gint status, gpointer data) {
                std::unique_ptr<Watch> watch (static_cast<Watch*> (data));
                g_spawn_close_pid (child);
                // A browser that xdg-open waits for may end much later, however it ends.
                const bool soon = g_get_monotonic_time() - watch->started < G_GINT64_CONSTANT (20000000);
                // Monotonic time counts microseconds, so the limit is 20 seconds. An exit code of
                // 3 after 1 second is reported, the same code after 30 seconds is not, and exit
                // code 0 is not reported at any time. Ending by a signal counts as an error too.
                if (soon && ! g_spawn_check_wait_status (status, nullptr))
                    HelperChannel::send ({ { "ev", "popupFailed" }, { "view", watch->view }, { "url", watch->url } });
            }, new Watch { id, url, g_get_monotonic_time() });
        }
        else
        {
            // No child exists in this case, so there is nothing to watch and the failure is
            // reported immediately.
            HelperChannel::send ({ { "ev", "popupFailed" }, { "view", id }, { "url", url } });
        }
    }
    HelperChannel::send ({ { "ev", "popup" }, { "view", id }, { "url", url }, { "opened", web } });
}

gboolean HelperView::contextMenu (WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit, gpointer self)
{
    // The page's menu is the single entry "刷新". Text fields keep their editing
    // entries (a password is pasted there), a selection keeps "copy".
    const bool editable = webkit_hit_test_result_context_is_editable (hit);
    const bool selection = webkit_hit_test_result_context_is_selection (hit);

    // The loop removes entries from the menu, which changes the menu's own list, so it walks a
    // copy. The copy is shallow: g_list_free later releases only the list nodes, not the entries.
    GList* items = g_list_copy (webkit_context_menu_get_items (menu));
    for (auto* item = items; item != nullptr; item = item->next)
    {
        auto* entry = static_cast<WebKitContextMenuItem*> (item->data);
        const auto action = webkit_context_menu_item_get_stock_action (entry);
        // In a text field, whichever of the five editing entries WebKit offered stay, with or
        // without a selection. Selected text elsewhere keeps copy, followed by the reload entry; a
        // plain link or image loses all its entries and gets only reload.
        const bool keep = (editable && (action == WEBKIT_CONTEXT_MENU_ACTION_CUT || action == WEBKIT_CONTEXT_MENU_ACTION_COPY
                                        || action == WEBKIT_CONTEXT_MENU_ACTION_PASTE || action == WEBKIT_CONTEXT_MENU_ACTION_DELETE
                                        || action == WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL))
                       || (selection && ! editable && action == WEBKIT_CONTEXT_MENU_ACTION_COPY);
        if (! keep)
            webkit_context_menu_remove (menu, entry);
    }
    g_list_free (items);

    if (! editable)
        webkit_context_menu_append (menu, webkit_context_menu_item_new_from_stock_action_with_label (
                                              WEBKIT_CONTEXT_MENU_ACTION_RELOAD, "刷新"));

    // Reported for diagnostics and tests: what the user is offered.
    auto labels = nlohmann::json::array();
    // The list is read again after the changes, so the event describes the final menu.
    for (auto* item = webkit_context_menu_get_items (menu); item != nullptr; item = item->next)
    {
        switch (webkit_context_menu_item_get_stock_action (static_cast<WebKitContextMenuItem*> (item->data)))
        {
            case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:      labels.push_back ("刷新"); break;
            case WEBKIT_CONTEXT_MENU_ACTION_CUT:         labels.push_back ("cut"); break;
            case WEBKIT_CONTEXT_MENU_ACTION_COPY:        labels.push_back ("copy"); break;
            case WEBKIT_CONTEXT_MENU_ACTION_PASTE:       labels.push_back ("paste"); break;
            case WEBKIT_CONTEXT_MENU_ACTION_DELETE:      labels.push_back ("delete"); break;
            case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:  labels.push_back ("select-all"); break;
            default:                                     labels.push_back ("other"); break;
        }
    }
    HelperChannel::send ({ { "ev", "contextMenu" }, { "view", static_cast<HelperView*> (self)->id }, { "items", labels } });
    // FALSE lets WebKit show the menu as changed; TRUE would suppress it.
    return FALSE;
}

// Receives the JSON text posted by the isolated-world script and checks its shape again before
// using it. Messages that do not fit are dropped without an event.
void HelperView::bridgeMessage (WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self)
{
    auto& v = *static_cast<HelperView*> (self);
    auto* value = webkit_javascript_result_get_js_value (result);
    if (! jsc_value_is_string (value))
        return;

    char* text = jsc_value_to_string (value);
    // With exceptions switched off, malformed text gives a discarded value, which fails the
    // is_object test below instead of throwing through WebKit's C code.
    const auto request = nlohmann::json::parse (textOf (text), nullptr, false);
    g_free (text);

    // Each contains test must precede the lookup of the same key, because operator[] on a const
    // object requires the key to exist. The count of three matches what both bridge scripts
    // demand.
    if (! request.is_object() || ! request.contains ("name") || ! request["name"].is_string()
        || ! request.contains ("frame") || ! request["frame"].is_string()
        || ! request.contains ("args") || ! request["args"].is_array() || request["args"].size() != 3)
        return;

    const auto frame = request["frame"].get<std::string>();
    // The address is that of the frame that sent the request, not of the top page. A foreign frame
    // inside a service page is therefore judged by its own address: its request becomes
    // "bridgeRefused" with an empty argument list, while name and frame are still reported.
    const bool trusted = ServiceOrigin::isServicePage (frame, v.session.servicePages());

    // Requests from other pages go no further; the program checks the address again.
    HelperChannel::send ({ { "ev", trusted ? "bridge" : "bridgeRefused" }, { "view", v.id },
                           { "name", request["name"] }, { "frame", frame },
                           { "args", trusted ? request["args"] : nlohmann::json::array() } });
}
