// Which way hotkeys go, and how key codes become desktop-portal shortcuts.

#include "CheerBoard/HotkeyRoute.h"
#include "CheerBoard/HotkeyShortcuts.h"
#include "CheerBoard/KeyCode.h"

#include <gtest/gtest.h>

TEST (HotkeyShortcuts, TriggersNameTheSameCombinationInTheDesktopsForm)
{
    // The flags of make run alt, ctrl, shift, while a trigger lists its modifiers as ALT, CTRL,
    // SHIFT and gives the letter in lower case even with Shift held. Function keys count up from
    // 112, so 116 comes out as F5. A code with no nameable key gives an empty trigger.
    const struct { int code; const char* trigger; } cases[] = {
        { KeyCode::make ('A', false, true, true), "CTRL+SHIFT+a" },
        { KeyCode::numberPad (1), "KP_1" },
        { KeyCode::make (96, false, false, false), "KP_0" },
        { KeyCode::make (116, false, false, false), "F5" },
        { KeyCode::make ('7', true, true, false), "ALT+CTRL+7" },
        { KeyCode::make (13, false, true, false), "CTRL+Return" },
        { KeyCode::make (186, false, true, false), "CTRL+semicolon" },   // VK_OEM_1
        { KeyCode::make (37, false, false, true), "SHIFT+Left" },
        { KeyCode::make (32, false, true, false), "CTRL+space" },
        { KeyCode::make (250, false, true, false), "" },                 // a number with no key
        { 0, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (HotkeyShortcuts::triggerFor (c.code), c.trigger) << c.code;
}

TEST (HotkeyShortcuts, IdsNameTheirCodeAndNothingElse)
{
    // 0xffff is the largest 16-bit key number, so the round trip is also held at that edge with
    // all three modifiers set.
    for (const int code : { KeyCode::make ('A', false, true, true), KeyCode::numberPad (9), KeyCode::make (0xffff, true, true, true) })
        EXPECT_EQ (HotkeyShortcuts::keyCodeForId (HotkeyShortcuts::idFor (code)), code);

    // Parsing must be strict: an empty id, missing digits, trailing letters, a negative number,
    // another prefix, a number too big for a 32-bit int and a prefix in the wrong case all give 0,
    // the code that has no trigger.
    for (const char* foreign : { "", "key-", "key-12x", "key--5", "other-4259846", "key-99999999999", "KEY-4259846" })
        EXPECT_EQ (HotkeyShortcuts::keyCodeForId (foreign), 0) << foreign;
}

TEST (HotkeyShortcuts, OnlyCombinationsAKeyDownFiresWithAreBound)
{
    // Entries 0, 3 and 5 survive, in their given order. F10 alone is dropped for the same reason
    // as Alt+A: Windows reports it as a system key-down.
    const std::vector<std::pair<int, juce::String>> entries {
        { KeyCode::make ('A', false, true, true), "Cat\\ctrl shift a" },
        { KeyCode::make ('A', true, false, false), "Cat\\alt a" },         // Alt without Ctrl: a system key-down
        { KeyCode::make (KeyCode::vkF10, false, false, false), "Cat\\f10" },
        { KeyCode::make ('B', true, true, false), "Cat\\alt ctrl b" },      // Alt with Ctrl fires
        { KeyCode::make (250, false, false, false), "Cat\\no key" },
        { KeyCode::numberPad (2), juce::String::fromUTF8 ("欢呼\\掌声") },
    };
    const auto shortcuts = HotkeyShortcuts::forEntries (entries);
    // An assertion that ends the test here, because the lines below index three elements.
    ASSERT_EQ (shortcuts.size(), 3u);
    EXPECT_EQ (shortcuts[0].trigger, "CTRL+SHIFT+a");
    EXPECT_EQ (shortcuts[1].trigger, "ALT+CTRL+b");
    EXPECT_EQ (shortcuts[2].trigger, "KP_2");
    EXPECT_EQ (shortcuts[2].description, juce::String::fromUTF8 ("欢呼\\掌声").toStdString());
    // The id has to lead back to the key code, since it is what ties a shortcut to its entry.
    EXPECT_EQ (HotkeyShortcuts::keyCodeForId (shortcuts[2].id), KeyCode::numberPad (2));
}

TEST (HotkeyRoute, PortalOnWaylandWhereOfferedRecordElsewhere)
{
    using R = HotkeyRoute::Route;
    const struct { bool wayland, portal, record; R route; } cases[] = {
        { true,  true,  true,  R::portal },
        { true,  true,  false, R::portal },
        { true,  false, true,  R::recordPartial },
        { true,  false, false, R::none },
        { false, true,  true,  R::record },          // X11 keeps RECORD even with a portal around
        { false, false, false, R::none },
    };
    // On failure the three flags print as digits in the order wayland, portal, record, so 101 is
    // the recordPartial case.
    for (const auto& c : cases)
        EXPECT_EQ (HotkeyRoute::choose (c.wayland, c.portal, c.record), c.route) << c.wayland << c.portal << c.record;

    // Only the routes that fall short carry a text; an empty one means there is nothing to
    // explain.
    EXPECT_TRUE (HotkeyRoute::explanation (R::portal).isEmpty());
    EXPECT_TRUE (HotkeyRoute::explanation (R::record).isEmpty());
    EXPECT_TRUE (HotkeyRoute::explanation (R::recordPartial).contains ("GlobalShortcuts"));
    EXPECT_TRUE (HotkeyRoute::explanation (R::none).contains ("GlobalShortcuts"));
}

TEST (HotkeyRoute, WaylandSessionFromEitherVariable)
{
    // Either argument alone is enough: a non-empty first one, or a second one equal to "wayland"
    // in either capitalisation shown.
    EXPECT_TRUE (HotkeyRoute::isWaylandSession ("wayland-0", ""));
    EXPECT_TRUE (HotkeyRoute::isWaylandSession ("", "wayland"));
    EXPECT_TRUE (HotkeyRoute::isWaylandSession ("", "Wayland"));
    EXPECT_FALSE (HotkeyRoute::isWaylandSession ("", "x11"));
    EXPECT_FALSE (HotkeyRoute::isWaylandSession ("", ""));
}
