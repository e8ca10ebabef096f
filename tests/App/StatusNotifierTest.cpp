// The StatusNotifierItem tray icon against a StatusNotifierWatcher on a private
// session bus: the test reads the item back as a desktop's panel would (its
// properties, its dbusmenu) and clicks its menu.

#include "App/ServiceConfig.h"
#include "App/UI/MainWindow.h"
#include "App/UI/MyTray.h"
#include "Platform/DBusSession.h"
#include "Platform/StatusNotifierItem.h"
#include "support/NotifierWatcher.h"
#include "support/PrivateSessionBus.h"
#include "support/ProgramProcess.h"
#include "support/TempProgramFolder.h"

#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <map>

namespace
{
    /** What a panel reads from an item over the bus. */
    struct PanelView
    {
        // Holds an entry when variantText gave non-empty text for the property. An absent key
        // makes at() throw, so look with count() first where a property may be missing.
        std::map<std::string, std::string> texts;              // s and o properties
        std::vector<std::pair<int, int>> iconSizes;
        // Pixel bytes of the first pixmap in the item's list; later pixmaps leave just their size
        // in iconSizes.
        std::vector<unsigned char> firstIconBytes;
        std::string tooltipTitle;
        // Top-level entries in the order the item lists them. An entry that carries no label
        // property keeps an empty string.
        std::vector<std::pair<int, std::string>> menu;           // id, label
    };

    // Builds one method call, lets args append its parameters in signature order, and hands back
    // the reply. The caller owns that reply and must unref it; a null result means there is
    // nothing to read or free.
    DBusMessage* callOn (DBusSession& bus, const std::string& service, const char* path, const char* iface,
                         const char* member, const std::function<void (DBusMessageIter*)>& args = {})
    {
        auto* call = dbus_message_new_method_call (service.c_str(), path, iface, member);
        DBusMessageIter in;
        dbus_message_iter_init_append (call, &in);
        if (args)
            args (&in);
        auto* reply = bus.call (call);
        // Drops this function's own reference to the request, which is no longer needed once the
        // call has returned.
        dbus_message_unref (call);
        return reply;
    }

    // Walks an array of (width, height, bytes) structs. The iterator must already stand on the
    // array, which is why readItem passes the inside of the variant. For testAppearance() it
    // yields sizes (2,1) and (1,1) and the eight bytes of the first icon.
    void readPixmaps (DBusMessageIter* array, PanelView& view)
    {
        DBusMessageIter item;
        dbus_message_iter_recurse (array, &item);
        // Past the last element libdbus reports the invalid type, so this test ends the loop and
        // also covers an empty array.
        while (dbus_message_iter_get_arg_type (&item) == DBUS_TYPE_STRUCT)
        {
            DBusMessageIter f, bytes;
            dbus_message_iter_recurse (&item, &f);
            dbus_int32_t w = 0, h = 0;
            dbus_message_iter_get_basic (&f, &w);
            dbus_message_iter_next (&f);
            dbus_message_iter_get_basic (&f, &h);
            dbus_message_iter_next (&f);
            dbus_message_iter_recurse (&f, &bytes);
            // libdbus points data into the message itself instead of copying, so the bytes have to
            // be copied into the view before the reply is unreferenced.
            const unsigned char* data = nullptr;
            int n = 0;
            dbus_message_iter_get_fixed_array (&bytes, &data, &n);
            // An empty iconSizes marks the first pixmap. The test has to come before the
            // emplace_back below, or no bytes would be kept.
            if (view.iconSizes.empty())
                view.firstIconBytes.assign (data, data + n);
            view.iconSizes.emplace_back (w, h);
            dbus_message_iter_next (&item);
        }
    }

    // Reads the item in two calls: GetAll for the properties, then GetLayout on the object that
    // the Menu property names. If a call brings no reply, its part of the view stays empty, so a
    // failure shows up in the test's expectations.
    PanelView readItem (const std::string& service)
    {
        PanelView view;
        DBusSession bus;
        if (auto* reply = callOn (bus, service, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "GetAll",
                                  [] (DBusMessageIter* in) { const char* i = "org.kde.StatusNotifierItem";
                                                             // append_basic takes the address of the value, which
                                                             // for a string is the address of the char pointer.
                                                             // That is why the text sits in a named variable.
                                                             dbus_message_iter_append_basic (in, DBUS_TYPE_STRING, &i); }))
        {
            DBusMessageIter args, dict;
            dbus_message_iter_init (reply, &args);
            dbus_message_iter_recurse (&args, &dict);
            while (dbus_message_iter_get_arg_type (&dict) == DBUS_TYPE_DICT_ENTRY)
            {
                DBusMessageIter entry, variant;
                dbus_message_iter_recurse (&dict, &entry);
                const char* key = nullptr;
                dbus_message_iter_get_basic (&entry, &key);
                dbus_message_iter_next (&entry);
                const std::string name = key;
                dbus_message_iter_recurse (&entry, &variant);
                if (name == "IconPixmap")
                    readPixmaps (&variant, view);
                else if (name == "ToolTip")
                {
                    DBusMessageIter tip;
                    // The tooltip is a struct of icon name, pixmaps, title and text; the two steps
                    // that follow skip to the title.
                    dbus_message_iter_recurse (&variant, &tip);
                    dbus_message_iter_next (&tip);
                    dbus_message_iter_next (&tip);
                    const char* title = nullptr;
                    dbus_message_iter_get_basic (&tip, &title);
                    view.tooltipTitle = title;
                }
                else
                {
                    // variantText gets the iterator that still stands on the variant, whereas the
                    // two branches above work from the one already inside it.
                    const auto text = DBusSession::variantText (&entry);
                    if (! text.empty())
                        view.texts[name] = text;
                }
                dbus_message_iter_next (&dict);
            }
            dbus_message_unref (reply);
        }

        // The menu's path comes from the properties just read, so this step depends on the GetAll
        // loop having run.
        const auto menuPath = view.texts["Menu"];
        if (auto* reply = callOn (bus, service, menuPath.c_str(), "com.canonical.dbusmenu", "GetLayout", [] (DBusMessageIter* in) {
                // Parent 0 is the root of the menu and depth -1 asks for all levels below it.
                dbus_int32_t parent = 0, depth = -1;
                dbus_message_iter_append_basic (in, DBUS_TYPE_INT32, &parent);
                dbus_message_iter_append_basic (in, DBUS_TYPE_INT32, &depth);
                DBusMessageIter names;
                // The list of wanted property names is left empty, which requests all of them. The
                // container must still be opened and closed, or the call would lack its third
                // argument.
                dbus_message_iter_open_container (in, DBUS_TYPE_ARRAY, "s", &names);
                dbus_message_iter_close_container (in, &names);
            }))
        {
            DBusMessageIter args, root, children;
            dbus_message_iter_init (reply, &args);
            dbus_message_iter_next (&args);          // revision
            dbus_message_iter_recurse (&args, &root);
            dbus_message_iter_next (&root);          // id 0
            dbus_message_iter_next (&root);          // its properties
            dbus_message_iter_recurse (&root, &children);
            // Children arrive as variants that each wrap an (id, properties, children) struct,
            // hence the two recursions before the id can be read.
            while (dbus_message_iter_get_arg_type (&children) == DBUS_TYPE_VARIANT)
            {
                DBusMessageIter variant, node, props;
                dbus_message_iter_recurse (&children, &variant);
                dbus_message_iter_recurse (&variant, &node);
                dbus_int32_t id = 0;
                dbus_message_iter_get_basic (&node, &id);
                dbus_message_iter_next (&node);
                dbus_message_iter_recurse (&node, &props);
                std::string label;
                while (dbus_message_iter_get_arg_type (&props) == DBUS_TYPE_DICT_ENTRY)
                {
                    DBusMessageIter entry;
                    dbus_message_iter_recurse (&props, &entry);
                    const char* key = nullptr;
                    dbus_message_iter_get_basic (&entry, &key);
                    dbus_message_iter_next (&entry);
                    // The key is a C string, so it is wrapped in std::string to compare the text
                    // and not the pointers.
                    if (std::string (key) == "label")
                        label = DBusSession::variantText (&entry);
                    dbus_message_iter_next (&props);
                }
                view.menu.emplace_back (id, label);
                dbus_message_iter_next (&children);
            }
            dbus_message_unref (reply);
        }
        return view;
    }

    /** A panel's click on a menu entry. */
    bool clickMenu (const std::string& service, int id)
    {
        // Returns true when a reply came back. That does not show that the item's callback has
        // run, so tests also wait for the event in Heard.
        DBusSession bus;
        auto* reply = callOn (bus, service, "/MenuBar", "com.canonical.dbusmenu", "Event", [id] (DBusMessageIter* in) {
            dbus_int32_t i = id;
            const char* kind = "clicked";
            dbus_uint32_t time = 0;
            // Event expects id, kind, data and timestamp in this order; data has to be a variant,
            // so a dummy integer fills it.
            dbus_message_iter_append_basic (in, DBUS_TYPE_INT32, &i);
            dbus_message_iter_append_basic (in, DBUS_TYPE_STRING, &kind);
            DBusSession::appendVariantInt (in, 0);
            dbus_message_iter_append_basic (in, DBUS_TYPE_UINT32, &time);
        });
        if (reply != nullptr)
            dbus_message_unref (reply);
        return reply != nullptr;
    }

    // Sends the panel's plain click on the icon. As with clickMenu, true means the call was
    // answered, not that the callback has been heard.
    bool activate (const std::string& service)
    {
        DBusSession bus;
        auto* reply = callOn (bus, service, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", [] (DBusMessageIter* in) {
            dbus_int32_t x = 10, y = 10;
            dbus_message_iter_append_basic (in, DBUS_TYPE_INT32, &x);
            dbus_message_iter_append_basic (in, DBUS_TYPE_INT32, &y);
        });
        if (reply != nullptr)
            dbus_message_unref (reply);
        return reply != nullptr;
    }

    /** The item's callbacks, as they arrive on its thread. */
    struct Heard
    {
        // Guards events, which the item's thread appends to while the test thread searches it.
        std::mutex lock;
        std::condition_variable changed;
        std::vector<std::string> events;

        void add (std::string e) { const std::lock_guard<std::mutex> l (lock); events.push_back (std::move (e)); changed.notify_all(); }
        // Waits up to ten seconds and returns false on timeout. Events heard before the call count
        // too, and none are removed, so a second wait for the same name succeeds at once on the
        // first occurrence.
        bool waitFor (const std::string& e)
        {
            std::unique_lock<std::mutex> l (lock);
            return changed.wait_for (l, std::chrono::seconds (10),
                                     [&] { return std::find (events.begin(), events.end(), e) != events.end(); });
        }
        // The lambdas capture this, so a Heard must outlive the item using it. The tests declare
        // it before the item, which is therefore destroyed first.
        StatusNotifierItem::Callbacks callbacks()
        {
            return { [this] { add ("activated"); },
                     [this] (int id) { add ("menu " + std::to_string (id)); },
                     [this] (bool shown) { add (shown ? "shown" : "gone"); } };
        }
    };

    StatusNotifierItem::Appearance testAppearance()
    {
        StatusNotifierItem::Appearance a;
        a.title = "Zuvtone";
        a.tooltip = "Zuvtone";
        // Four bytes per pixel with alpha first: 2 x 1 pixels need 8 bytes, and the 1 x 1 icon
        // below needs 4.
        a.icons.push_back ({ 2, 1, { 0xff, 0x10, 0x20, 0x30, 0x80, 0x40, 0x50, 0x60 } });
        a.icons.push_back ({ 1, 1, { 0xff, 0, 0, 0 } });
        // The ids 3 and 2 differ from the positions 0 and 1, so mixing up id and index would fail
        // the test.
        a.menu = { { 3, "显示主界面" }, { 2, "退出" } };
        return a;
    }
}

TEST (StatusNotifierItem, RegistersWithTheWatcherAndShowsItsIconTooltipAndMenu)
{
    // The bus is declared first so that it is up before the watcher and the item use it, and is
    // torn down after them.
    PrivateSessionBus bus;
    ASSERT_TRUE (bus.isUp());
    NotifierWatcher watcher;
    ASSERT_TRUE (watcher.isUp());
    EXPECT_TRUE (StatusNotifierItem::isWatcherPresent());

    Heard heard;
    StatusNotifierItem item (testAppearance(), heard.callbacks());
    ASSERT_TRUE (item.waitUntilServing());
    const auto items = watcher.waitForItems (1);
    ASSERT_EQ (items.size(), 1u);
    EXPECT_EQ (items[0], item.getServiceName());
    // Registration is reported on the item's thread; waiting for the event first keeps the
    // isRegistered() check from running too early.
    EXPECT_TRUE (heard.waitFor ("shown"));
    EXPECT_TRUE (item.isRegistered());

    const auto view = readItem (item.getServiceName());
    EXPECT_EQ (view.texts.at ("Id"), "zuvtone");
    EXPECT_EQ (view.texts.at ("Title"), "Zuvtone");
    EXPECT_EQ (view.texts.at ("Status"), "Active");
    EXPECT_EQ (view.texts.at ("Category"), "ApplicationStatus");
    EXPECT_EQ (view.texts.at ("Menu"), "/MenuBar");
    EXPECT_EQ (view.tooltipTitle, "Zuvtone");
    ASSERT_EQ (view.iconSizes.size(), 2u);
    EXPECT_EQ (view.iconSizes[0], std::make_pair (2, 1));
    EXPECT_EQ (view.firstIconBytes, (std::vector<unsigned char> { 0xff, 0x10, 0x20, 0x30, 0x80, 0x40, 0x50, 0x60 }));
    ASSERT_EQ (view.menu.size(), 2u);
    EXPECT_EQ (view.menu[0], std::make_pair (3, std::string ("显示主界面")));
    EXPECT_EQ (view.menu[1], std::make_pair (2, std::string ("退出")));

    ASSERT_TRUE (clickMenu (item.getServiceName(), 3));
    EXPECT_TRUE (heard.waitFor ("menu 3"));
    ASSERT_TRUE (activate (item.getServiceName()));
    EXPECT_TRUE (heard.waitFor ("activated"));

    // A click on an id the menu does not have reaches nobody.
    ASSERT_TRUE (clickMenu (item.getServiceName(), 99));
    // This valid click follows the unknown one, so hearing "menu 2" gives the check for "menu 99"
    // a point in time without a sleep.
    ASSERT_TRUE (clickMenu (item.getServiceName(), 2));
    EXPECT_TRUE (heard.waitFor ("menu 2"));
    // The item is still alive and may add events, so the count needs the lock. Being declared
    // last, the guard is released before the item is destroyed.
    const std::lock_guard<std::mutex> l (heard.lock);
    EXPECT_EQ (std::count (heard.events.begin(), heard.events.end(), "menu 99"), 0);
}

TEST (StatusNotifierItem, RegistersAgainWhenAWatcherAppearsAfterIt)
{
    PrivateSessionBus bus;
    ASSERT_TRUE (bus.isUp());
    EXPECT_FALSE (StatusNotifierItem::isWatcherPresent());

    Heard heard;
    StatusNotifierItem item (testAppearance(), heard.callbacks());
    ASSERT_TRUE (item.waitUntilServing());
    EXPECT_FALSE (item.isRegistered());

    {
        // The inner scope sets the panel's lifetime: its closing brace destroys the watcher, which
        // is what the "gone" event below answers to.
        NotifierWatcher panel;   // a panel starts after the program
        ASSERT_TRUE (panel.isUp());
        EXPECT_EQ (panel.waitForItems (1).size(), 1u);
        EXPECT_TRUE (heard.waitFor ("shown"));
    }
    EXPECT_TRUE (heard.waitFor ("gone"));   // the panel quit
    EXPECT_FALSE (item.isRegistered());

    NotifierWatcher restarted;
    // Checked at the new watcher and not through waitFor ("shown"), because that event is already
    // recorded from the first panel and would pass at once.
    EXPECT_EQ (restarted.waitForItems (1).size(), 1u);
}

// The program itself on a desktop with a watcher: its icon registers, the
// menu is the tray's, and "退出" from the panel quits the program.
TEST (StatusNotifierItem, TheProgramsIconRegistersAndItsQuitItemEndsTheProgram)
{
    PrivateSessionBus bus;
    ASSERT_TRUE (bus.isUp());
    NotifierWatcher watcher;
    ASSERT_TRUE (watcher.isUp());
    TempProgramFolder home;
    // The service addresses all point at the loopback host, so the started program is not sent to
    // an outside server by them.
    ASSERT_TRUE (ServiceConfig::write (ServiceConfig::getDefaultFile(), "http://127.0.0.1:9/", "http://127.0.0.1:9/news",
                                       "http://127.0.0.1:9/account"));
    juce::StringPairArray environment;
    environment.set ("ZUV_HOME", home.folder().getFullPathName());
    ProgramProcess program ({ ZUV_PROGRAM }, environment);

    // A whole program has to start before its icon can register, so the limit is set explicitly
    // here.
    const auto items = watcher.waitForItems (1, 30000);
    ASSERT_EQ (items.size(), 1u);
    const auto view = readItem (items[0]);
    // Looks with count() first, so that a missing title fails the expectation and does not throw.
    EXPECT_EQ (view.texts.count ("Title") ? view.texts.at ("Title") : "", "Zuvtone");
    EXPECT_EQ (view.iconSizes.size(), 3u);
    ASSERT_EQ (view.menu.size(), 2u);
    // Compares ids and not labels, since the labels depend on the language the program picks from
    // its surroundings.
    EXPECT_EQ (view.menu[0].first, MyTray::showMainWindow);
    EXPECT_EQ (view.menu[1].first, MyTray::quitApplication);

    ASSERT_TRUE (clickMenu (items[0], MyTray::quitApplication));
    // Expects an exit code of 0, so a crash while quitting fails the test as well as a program
    // that keeps running.
    EXPECT_EQ (program.waitForExit (20000), 0);
}

// The program's language as a user's session gives it: the locale, or the
// setting chosen on the settings page; the tray menu read back shows it.
TEST (StatusNotifierItem, TheProgramsMenuSpeaksTheLocalesOrTheChosenLanguage)
{
    // A null setting means no settings file is written and the locale decides. The last two rows
    // pair a locale with the opposite setting, so they pass only if the setting wins.
    const struct { const char* lang; const char* setting; const char* show; const char* quit; } cases[] = {
        { "en_US.UTF-8", nullptr, "Show window", "Quit" },
        { "C.UTF-8",     nullptr, "Show window", "Quit" },
        { "zh_CN.UTF-8", nullptr, "显示主界面", "退出" },
        { "zh_CN.UTF-8", "2",     "Show window", "Quit" },    // English chosen on the settings page
        { "en_US.UTF-8", "1",     "显示主界面", "退出" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.lang) + " " + (c.setting != nullptr ? c.setting : "-"));
        // Each case gets its own bus, watcher and home folder, so no registration or settings file
        // carries over from the previous one.
        PrivateSessionBus bus;
        ASSERT_TRUE (bus.isUp());
        NotifierWatcher watcher;
        TempProgramFolder home;
        ASSERT_TRUE (ServiceConfig::write (ServiceConfig::getDefaultFile(), "http://127.0.0.1:9/", "http://127.0.0.1:9/news",
                                           "http://127.0.0.1:9/account"));
        // The setting must be on disk before the program is started further down.
        if (c.setting != nullptr)
            home.file ("setting/set.ini").replaceWithText (juce::String ("[set]\nLanguage=") + c.setting + "\n");

        juce::StringPairArray environment;
        environment.set ("ZUV_HOME", home.folder().getFullPathName());
        environment.set ("ZUV_LANGUAGE", "");
        // LC_ALL and LC_MESSAGES take precedence over LANG, so the values of whoever runs the
        // tests are overridden here to let the case's LANG decide.
        environment.set ("LC_ALL", "");
        environment.set ("LC_MESSAGES", "");
        environment.set ("LANG", c.lang);
        ProgramProcess program ({ ZUV_PROGRAM }, environment);

        const auto items = watcher.waitForItems (1, 30000);
        ASSERT_EQ (items.size(), 1u);
        const auto view = readItem (items[0]);
        ASSERT_EQ (view.menu.size(), 2u);
        EXPECT_EQ (view.menu[0].second, c.show);
        EXPECT_EQ (view.menu[1].second, c.quit);
        // Ends the program through its own menu and waits for it, so it is gone before this
        // round's bus and folder are destroyed.
        ASSERT_TRUE (clickMenu (items[0], MyTray::quitApplication));
        EXPECT_EQ (program.waitForExit (20000), 0);
    }
}
