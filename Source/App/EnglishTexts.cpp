/*
 * Holds the Chinese interface texts and their English forms in one table, built on the first call
 * and kept until the program ends.
 */
#include "App/EnglishTexts.h"

namespace EnglishTexts
{
    const std::vector<Entry>& entries()
    {
        // A local static is initialised once, even when several threads make the first call
        // together. Each row is Chinese first, then English; both are plain strings, so a swapped
        // pair would still compile.
        static const std::vector<Entry> table = {
            // Alerts and dialogs shared by every page
            { "提示", "Note" },

            // Desktop: hotkeys, tray, autostart, language
            { "快捷键已交给桌面登记. 桌面可能会弹出对话框请你确认这些快捷键, 确认后在任何窗口里都能使用.",
              "The hotkeys were handed to the desktop. It may ask you to confirm them; then they work in every window." },
            { "全局快捷键在Wayland桌面上需要桌面门户的GlobalShortcuts接口(KDE Plasma 5.27起、GNOME 48起提供),本桌面没有: 现在只有X11窗口在前台时快捷键有效.",
              "On Wayland, global hotkeys need the desktop portal's GlobalShortcuts (KDE Plasma 5.27+, GNOME 48+). This desktop lacks it: hotkeys work only while an X11 window has the focus." },
            { "全局快捷键不可用: 需要X11桌面(RECORD扩展), 或提供桌面门户GlobalShortcuts接口的Wayland桌面(KDE Plasma 5.27起、GNOME 48起).",
              "Global hotkeys are unavailable: they need an X11 desktop (RECORD) or a Wayland desktop whose portal has GlobalShortcuts (KDE Plasma 5.27+, GNOME 48+)." },
        };
        return table;
    }
}
