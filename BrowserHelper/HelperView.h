#pragma once

#include "WebSession.h"

#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <functional>
#include <string>

/** One browser window of the program: a GtkPlug embedded (XEmbed) in the
    window the program created for it, holding one web view of the shared
    session. It reports load states, refuses pop-ups (they go to the system
    browser), shows the white error page, trims the context menu to "刷新",
    and forwards bridge requests from service pages. GTK main thread only. */
class HelperView
{
public:
    HelperView (WebSession&, int id, unsigned long socketWindow, const std::string& url, int width, int height);
    ~HelperView();

    int getId() const noexcept { return id; }

    /** 1 back, 2 forward, 3 reload; anything else does nothing. */
    void navigate (int kind);

    /** Runs a script in the page's own world and replies "evalResult". */
    void evaluate (long long request, const std::string& script);

    /** Destroys the plug (and with it the view). */
    void close();

    /** Called when the plug is gone, whoever destroyed it. */
    std::function<void (HelperView&)> onGone;

private:
    static void loadChanged (WebKitWebView*, WebKitLoadEvent, gpointer self);
    static gboolean loadFailed (WebKitWebView*, WebKitLoadEvent, gchar* uri, GError*, gpointer self);
    static gboolean decidePolicy (WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
    static GtkWidget* createView (WebKitWebView*, WebKitNavigationAction*, gpointer self);
    static gboolean contextMenu (WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer self);
    static void bridgeMessage (WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self);
    static void plugDestroyed (GtkWidget*, gpointer self);

    void openExternally (const std::string& url);

    WebSession& session;
    int id;
    GtkWidget* plug = nullptr;
    WebKitWebView* view = nullptr;
    WebKitUserContentManager* content = nullptr;
};
