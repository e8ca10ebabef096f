/*
 * Connects the tray icon to the main window and to quitting. A left click acts at once, while a
 * right click goes through a short timer to an asynchronous menu, whose result comes back to
 * handleMenuResult.
 */
#include "App/UI/MyTray.h"
#include "App/ProgramFolder.h"
#include "App/UI/MainWindow.h"

// The window pointer may be null, but a window passed here must outlive the tray.
MyTray::MyTray (AssistantApplication::MainWindow* window)
    : mainWindow (window)
{
    iconImage = juce::ImageCache::getFromFile (juce::File (getProgramFolder() + "/images/tray-icon.png"));
    setIconImage (iconImage, iconImage);
    setIconTooltip ("Zuvtone");
}

MyTray::~MyTray()
{
    stopTimer();
}

void MyTray::redock()
{
    setIconImage (iconImage, iconImage);
    setIconTooltip ("Zuvtone");
}

juce::PopupMenu MyTray::createMenu()
{
    juce::PopupMenu menu;
    menu.addItem (showMainWindow, juce::String::fromUTF8 ("显示主界面"));
    menu.addItem (quitApplication, juce::String::fromUTF8 ("退出"));
    return menu;
}

void MyTray::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        startTimer (50);   // let the tray finish its own click handling before the menu opens
    else if (e.mods.isLeftButtonDown() && mainWindow != nullptr)
        mainWindow->bringBack();
}

void MyTray::timerCallback()
{
    // JUCE timers repeat, so without this the menu would open again every 50 ms.
    stopTimer();

    // The menu answers later, when the tray may already be deleted; the safe pointer is null by
    // then.
    juce::Component::SafePointer<MyTray> safeThis (this);
    createMenu().showMenuAsync (juce::PopupMenu::Options(),
                                [safeThis] (int result)
                                {
                                    if (safeThis != nullptr)
                                        safeThis->handleMenuResult (result);
                                });
}

void MyTray::handleMenuResult (int itemId)
{
    if (itemId == showMainWindow && mainWindow != nullptr)
        mainWindow->bringBack();
    else if (itemId == quitApplication)
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
}
