#pragma once

#include "App/AssistantApplication.h"
#include "Platform/StatusNotifierItem.h"

#include <juce_gui_extra/juce_gui_extra.h>

/** The tray icon: "Zuvtone" tooltip; a left click brings the main window back,
    a right click opens the menu "显示主界面" / "退出". This is the XEmbed icon
    of X11 system trays; desktops that show StatusNotifierItems get the same
    icon, tooltip and menu through sniAppearance(). */
class MyTray : public juce::SystemTrayIconComponent,
               private juce::Timer
{
public:
    enum MenuItem { showMainWindow = 3, quitApplication = 2 };

    explicit MyTray (AssistantApplication::MainWindow* window);
    ~MyTray() override;

    void mouseDown (const juce::MouseEvent&) override;

    /** Carries out a menu choice (0 = dismissed). */
    void handleMenuResult (int itemId);
    static void carryOut (int itemId, AssistantApplication::MainWindow*);

    /** The StatusNotifierItem's icon (the tray image in three sizes), tooltip and menu. */
    static StatusNotifierItem::Appearance sniAppearance();

    /** The menu the right click opens. */
    static juce::PopupMenu createMenu();

    /** Docks the icon again after the system tray restarted. */
    void redock();

private:
    void timerCallback() override;

    juce::Image iconImage;
    AssistantApplication::MainWindow* mainWindow;   // not owned
};
