/*
 * Turns clicks on the tray icon into actions on the main window. A left click acts at once; a
 * right click goes through a short timer to the menu, whose result passes through
 * handleMenuResult() to carryOut(). The menu, the actions and the StatusNotifierItem data are
 * static, so they work without a MyTray object.
 */
#include "App/UI/MyTray.h"
#include "App/Translation.h"
#include "App/ProgramFolder.h"
#include "App/UI/MainWindow.h"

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
    // Setting the image is what docks the icon, so the kept image is simply set again, and the
    // tooltip after it.
    setIconImage (iconImage, iconImage);
    setIconTooltip ("Zuvtone");
}

juce::PopupMenu MyTray::createMenu()
{
    juce::PopupMenu menu;
    menu.addItem (showMainWindow, tr8 ("显示主界面"));
    menu.addItem (quitApplication, tr8 ("退出"));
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
    // JUCE timers repeat; without this another menu would open every 50 milliseconds.
    stopTimer();

    // The menu returns at once and reports later, when this icon may already be deleted; the safe
    // pointer is null then.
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
    carryOut (itemId, mainWindow);
}

void MyTray::carryOut (int itemId, AssistantApplication::MainWindow* window)
{
    // A dismissed menu gives 0, which matches neither branch. Quitting needs no window, so only
    // the first branch checks for one.
    if (itemId == showMainWindow && window != nullptr)
        window->bringBack();
    else if (itemId == quitApplication)
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
}

namespace
{
    /** An image as a StatusNotifierItem pixmap: ARGB32, network byte order, not premultiplied. */
    StatusNotifierItem::Appearance::Pixmap pixmapOf (const juce::Image& image, int size)
    {
        StatusNotifierItem::Appearance::Pixmap pixmap;
        // The width stays 0 here, and sniAppearance() leaves out such a pixmap.
        if (! image.isValid())
            return pixmap;
        const auto scaled = image.rescaled (size, size, juce::Graphics::highResamplingQuality);
        pixmap.width = pixmap.height = size;
        // Four bytes per pixel: size 22 needs 22 * 22 * 4 = 1936 bytes.
        pixmap.argb.reserve ((size_t) (size * size * 4));
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                const auto c = scaled.getPixelAt (x, y);
                pixmap.argb.insert (pixmap.argb.end(), { c.getAlpha(), c.getRed(), c.getGreen(), c.getBlue() });
            }
        return pixmap;
    }
}

StatusNotifierItem::Appearance MyTray::sniAppearance()
{
    StatusNotifierItem::Appearance appearance;
    appearance.title = "Zuvtone";
    appearance.tooltip = "Zuvtone";

    const auto image = juce::ImageCache::getFromFile (juce::File (getProgramFolder() + "/images/tray-icon.png"));
    for (const int size : { 22, 32, 48 })
        if (auto pixmap = pixmapOf (image, size); pixmap.width > 0)
            appearance.icons.push_back (std::move (pixmap));

    const auto menu = createMenu();
    // The entries keep their item IDs, so a choice made there can be given to carryOut()
    // unchanged.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        appearance.menu.push_back ({ it.getItem().itemID, it.getItem().text.toStdString() });
    return appearance;
}
