// zuv-browser-helper: renders the program's web pages (WebKitGTK) inside the
// program's windows (XEmbed). One process serves every browser window of the
// program; it reads one JSON command per line on standard input and writes
// one JSON event per line on standard output. It ends when its input ends.
//
//   zuv-browser-helper --data-dir <folder> [--allow <service address>]...

#include "HelperChannel.h"
#include "HelperView.h"
#include "WebSession.h"

#include <sys/stat.h>

#include <gdk/gdkx.h>
#include <csignal>
#include <iostream>
#include <map>
#include <memory>

namespace
{
    struct Helper
    {
        std::unique_ptr<WebSession> session;
        std::map<int, std::unique_ptr<HelperView>> views;
        std::string pending;
    };

    Helper helper;

    HelperView* findView (const nlohmann::json& command)
    {
        const auto found = helper.views.find (command.value ("view", -1));
        return found != helper.views.end() ? found->second.get() : nullptr;
    }

    void handle (const nlohmann::json& command)
    {
        const auto op = command.value ("op", std::string());

        if (op == "create")
        {
            const int id = command.value ("view", -1);
            if (id < 0 || helper.views.count (id) != 0)
                return;

            // The program's window may be gone already (a dialog closed at once):
            // then there is nothing to plug into, and no X error may end us.
            const auto socket = command.value ("socket", 0UL);
            auto* display = gdk_display_get_default();
            gdk_x11_display_error_trap_push (display);
            XWindowAttributes attributes;
            const bool socketExists = socket != 0
                && XGetWindowAttributes (GDK_DISPLAY_XDISPLAY (display), (Window) socket, &attributes) != 0;
            gdk_x11_display_error_trap_pop_ignored (display);
            if (! socketExists)
            {
                HelperChannel::send ({ { "ev", "closed" }, { "view", id } });
                return;
            }
            auto view = std::make_unique<HelperView> (*helper.session, id, socket,
                                                      command.value ("url", std::string ("about:blank")),
                                                      command.value ("width", 100), command.value ("height", 100));
            view->onGone = [] (HelperView& gone) {
                // Deleted later: this runs inside the plug's destroy handler.
                auto owned = std::move (helper.views[gone.getId()]);
                helper.views.erase (gone.getId());
                g_idle_add ([] (gpointer p) { delete static_cast<HelperView*> (p); return G_SOURCE_REMOVE; }, owned.release());
            };
            helper.views[id] = std::move (view);
        }
        else if (op == "close")
        {
            if (auto* view = findView (command))
                view->close();
        }
        else if (op == "navigate")
        {
            if (auto* view = findView (command))
                view->navigate (command.value ("kind", 0));
        }
        else if (op == "eval")
        {
            if (auto* view = findView (command))
                view->evaluate (command.value ("request", 0LL), command.value ("script", std::string()));
        }
        else if (op == "cookies")
        {
            helper.session->sendCookies (command.value ("request", 0LL), command.value ("url", std::string()));
        }
        else if (op == "deleteCookie")
        {
            helper.session->deleteCookie (command.value ("request", 0LL), command.value ("url", std::string()),
                                          command.value ("name", std::string()));
        }
        else if (op == "quit")
        {
            gtk_main_quit();
        }
    }

    gboolean readCommands (GIOChannel* channel, GIOCondition condition, gpointer)
    {
        gchar buffer[4096];
        gsize length = 0;
        const auto status = (condition & G_IO_IN) != 0
                              ? g_io_channel_read_chars (channel, buffer, sizeof (buffer), &length, nullptr)
                              : G_IO_STATUS_EOF;

        if (status == G_IO_STATUS_EOF || status == G_IO_STATUS_ERROR)
        {
            gtk_main_quit();   // the program is gone
            return G_SOURCE_REMOVE;
        }

        helper.pending.append (buffer, length);
        for (auto newline = helper.pending.find ('\n'); newline != std::string::npos; newline = helper.pending.find ('\n'))
        {
            const auto line = helper.pending.substr (0, newline);
            helper.pending.erase (0, newline + 1);
            const auto command = nlohmann::json::parse (line, nullptr, false);
            if (command.is_object())
                handle (command);
        }
        return G_SOURCE_CONTINUE;
    }
}

int main (int argc, char* argv[])
{
    std::string dataFolder;
    std::vector<std::string> servicePages;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string option = argv[i];
        if (option == "--data-dir")     dataFolder = argv[i + 1];
        else if (option == "--allow")   servicePages.push_back (argv[i + 1]);
    }
    if (dataFolder.empty())
    {
        std::cerr << "usage: zuv-browser-helper --data-dir <folder> [--allow <service address>]..." << std::endl;
        return 2;
    }

    std::signal (SIGPIPE, SIG_IGN);
    // Everything the web views store (cookies with the session token, cache,
    // local storage) is for this user only, whatever the user's umask.
    ::umask (077);
    // WebKit's DMA-BUF renderer paints nothing into a view plugged into another
    // program's window (seen on Xvfb and Mesa): use its shared-memory path.
    g_setenv ("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
    // The views are embedded in X11 windows of the program.
    gdk_set_allowed_backends ("x11");
    if (! gtk_init_check (&argc, &argv))
    {
        std::cerr << "zuv-browser-helper: no X display" << std::endl;
        return 3;
    }

    helper.session = std::make_unique<WebSession> (dataFolder, servicePages);

    auto* input = g_io_channel_unix_new (0);
    g_io_channel_set_encoding (input, nullptr, nullptr);
    g_io_channel_set_buffered (input, FALSE);
    g_io_add_watch (input, GIOCondition (G_IO_IN | G_IO_HUP | G_IO_ERR), readCommands, nullptr);

    HelperChannel::send ({ { "ev", "ready" } });
    gtk_main();

    helper.views.clear();
    helper.session = nullptr;
    g_io_channel_unref (input);
    return 0;
}
