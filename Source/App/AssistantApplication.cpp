#include "App/AssistantApplication.h"
#include "App/Translation.h"
#include "App/AppSettings.h"
#include "App/AppTexts.h"
#include "App/ArtWork.h"
#include "App/Autostart.h"
#include "App/DisplayScale.h"
#include "App/BoundedFile.h"
#include "App/NoticeTexts.h"
#include "App/ProfileFile.h"
#include "App/ProgramFolder.h"
#include "App/UI/AppAlerts.h"
#include "App/UI/EffectFileOpener.h"
#include "App/UI/MainWindow.h"
#include "App/UI/MyFlashWindow.h"
#include "App/UI/MyTray.h"
#include "Downloads/UI/DownloadPanel.h"
#include "Platform/InstanceSocket.h"
#include "Platform/SystemBrowser.h"
#include "Platform/QuitSignals.h"
#include "Platform/StatusNotifierItem.h"
#include "SystemDevices/EngineRescue.h"
#include "Platform/TrayHost.h"
#include "Web/BrowserHost.h"
#include "Web/UI/BrowserWindow.h"

#include <cstdio>

AssistantApplication::AssistantApplication()
{
    // Before any text is made.
    Translation::chooseAtStartUp (AppSettings::readInt (Translation::choiceKey, Translation::followLocale));
    AppTexts::fill();
}

AssistantApplication::~AssistantApplication()
{
    shutdownBrowserHost();
    quitSignals = nullptr;
    statusNotifierItem = nullptr;
    trayHost = nullptr;
    mainWindow = nullptr;
    tray = nullptr;
    appProperties = nullptr;   // saves pending settings
    splash = nullptr;
    instanceSocket = nullptr;
}

AssistantApplication& AssistantApplication::getApp()
{
    auto* app = dynamic_cast<AssistantApplication*> (juce::JUCEApplication::getInstance());
    jassert (app != nullptr);
    return *app;
}

juce::ApplicationProperties& AssistantApplication::getAppProperties()
{
    // Dereferenced unchecked, so this may be called only once initialise has created the settings;
    // earlier code has to use getUserSettingsIfAny.
    return *getApp().appProperties;
}

juce::PropertiesFile* AssistantApplication::getUserSettingsIfAny()
{
    auto* app = dynamic_cast<AssistantApplication*> (juce::JUCEApplicationBase::getInstance());
    return app != nullptr && app->appProperties != nullptr ? app->appProperties->getUserSettings() : nullptr;
}

juce::ApplicationCommandManager& AssistantApplication::getCommandManager()
{
    return getApp().commandManager;
}

// JUCE's own single-instance check never fires on Linux; InstanceSocket does the work.
bool AssistantApplication::moreThanOneInstanceAllowed()
{
    return true;
}

namespace
{
    // What a start hands to the running instance: the files it was asked to open,
    // absolute (the running instance has another working folder), one per line.
    juce::String handOverText()
    {
        juce::StringArray paths;
        for (const auto& file : EffectFileOpener::effectFilesIn (juce::JUCEApplicationBase::getCommandLineParameterArray(),
                                                                 juce::File::getCurrentWorkingDirectory()))
            paths.add (file.getFullPathName());
        return paths.joinIntoString ("\n");
    }
}

namespace
{
    /** JUCE reads its settings file whole and trusts it: one that is not a
        regular file, or far too large to be one, is moved aside to "<name>.bad"
        (a link is moved, not what it names) so that JUCE starts a new one. */
    void setAsideUnreadableFile (const juce::File& file, juce::int64 maxBytes)
    {
        juce::MemoryBlock ignored;
        const auto status = BoundedFile::read (file, maxBytes, ignored);
        if (status == BoundedFile::Status::notRegular || status == BoundedFile::Status::tooLarge)
            ::rename (file.getFullPathName().toRawUTF8(), (file.getFullPathName() + ".bad").toRawUTF8());
    }
}

void AssistantApplication::initialise (const juce::String&)
{
    instanceSocket = std::make_unique<InstanceSocket> (getApplicationName(), getProgramFolder());
    if (! instanceSocket->claim ([this] (const juce::String& line) { anotherInstanceStarted (line); }))
    {
        // A name held by another user's process is no instance of ours: start
        // without the single-instance socket rather than not at all.
        if (instanceSocket->handOver (handOverText()) == InstanceSocket::HandOver::heldByAnotherUser)
        {
            instanceSocket = nullptr;
        }
        else
        {
            instanceSocket = nullptr;
            setApplicationReturnValue (0);
            quit();
            return;
        }
    }

    quitSignals = std::make_unique<QuitSignals> ([this] { systemRequestedQuit(); });
    // A quit that waits on a stuck audio thread must not keep the system switched.
    quitSignals->setOverdue (2500, [] { EngineRescue::restoreSystemAndExit ("Zuvtone: the program did not end in time; devices restored", 1); });
    AppAlerts::installToolkitTexts();
    SystemBrowser::setFailureHandler ([] (const juce::String& url) {
        AppAlerts::showInfoAsync (tr8 (NoticeTexts::noSystemBrowser) + url);
    });
    computeDisplayScale();
    createDataFolders();
    ArtWork::installMissing (getProgramFile ("images"));

    // A settings file in another encoding or damaged is read as well as it can
    // be and put right before anything writes to it; the user hears of it once.
    const auto settingsNotice = ProfileFile::repair (getSettingsPath());

    splash = std::make_unique<MyFlashWindow>();

    initBrowserHost();
    // Store downloads carry the session of the signed-in user.
    DownloadPanel::setCookieHeaderSource ([] {
        const auto [name, value] = sessionCookieForRequests();
        return name.isEmpty() ? juce::String() : "Cookie:" + name + "=" + value;
    });
    if (auto* host = BrowserHost::getInstance())
    {
        host->onHelperRestarted = [] { reopenBrowserWindows(); };
        host->onUnavailable = [] (const juce::String& problem) {
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon,
                                                    tr8 ("提示"), problem);
        };
    }

    juce::PropertiesFile::Options options;
    options.applicationName = "zuvtonic2022";
    options.filenameSuffix = "settings";
    options.osxLibrarySubFolder = "Preferences";
    options.folderName = {};
    setAsideUnreadableFile (options.getDefaultFile(), BoundedFile::Limit::listFile);
    appProperties = std::make_unique<juce::ApplicationProperties>();
    appProperties->setStorageParameters (options);

    // Started with the session the window goes into the tray: it is not shown
    // first and hidden after (it would flash up while the tray and the engine start).
    mainWindow = std::make_unique<MainWindow> (! getCommandLineParameterArray().contains (Autostart::startHiddenFlag));

    splash = nullptr;

    startStatusNotifierItem();
    trayHost = std::make_unique<TrayHost> ([this] (bool present) { updateTray (present); });
    updateTray (TrayHost::isPresent());

    commandManager.registerAllCommandsForTarget (this);
    startAsTheSessionAsked();

    if (settingsNotice.isNotEmpty())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, tr8 ("提示"),
                                                settingsNotice, tr8 ("确定"));

    // Files named on the command line open once the window is up.
    if (const auto files = handOverText(); files.isNotEmpty())
        juce::MessageManager::callAsync ([this, files] { anotherInstanceStarted (files); });
}

void AssistantApplication::startStatusNotifierItem()
{
    // The item serves while the program runs and registers whenever a watcher
    // appears (a panel may start after us); its callbacks come on its own thread.
    StatusNotifierItem::Callbacks callbacks;
    callbacks.activated = [] {
        juce::MessageManager::callAsync ([] {
            if (auto* window = getApp().getMainWindow())
                window->bringBack();
        });
    };
    callbacks.menuChosen = [] (int itemId) {
        juce::MessageManager::callAsync ([itemId] { MyTray::carryOut (itemId, getApp().getMainWindow()); });
    };
    callbacks.watcherChanged = [] (bool) {
        juce::MessageManager::callAsync ([] { getApp().updateTray (TrayHost::isPresent()); });
    };
    statusNotifierItem = std::make_unique<StatusNotifierItem> (MyTray::sniAppearance(), std::move (callbacks));
}

void AssistantApplication::startAsTheSessionAsked()
{
    const auto arguments = getCommandLineParameterArray();
    if (mainWindow == nullptr || ! arguments.contains (Autostart::startHiddenFlag))
        return;

    // Started with the session: into the tray. A panel's watcher answers the
    // item's registration within moments; without any tray the window only
    // minimises, so the user can still find it.
    if (statusNotifierItem != nullptr && StatusNotifierItem::isWatcherPresent())
        statusNotifierItem->waitUntilRegistered (3000);
    updateTray (TrayHost::isPresent());
    if (getTrayKind() == TrayKind::none)
    {
        mainWindow->setVisible (true);
        mainWindow->setMinimised (true);
    }

    if (arguments.contains (Autostart::engineOnFlag))
        if (auto* main = mainWindow->getMainComponent())
        {
            auto& engineSwitch = main->getRightPanel().getVSTHostPanel().getEffectPanel().getEngineSwitch();
            if (! engineSwitch.getToggleState())
                engineSwitch.triggerClick();   // as the user's click: the page starts the engine
        }
}

AssistantApplication::TrayKind AssistantApplication::getTrayKind() const noexcept
{
    if (statusNotifierItem != nullptr && statusNotifierItem->isRegistered())
        return TrayKind::statusNotifier;
    return tray != nullptr ? TrayKind::xembed : TrayKind::none;
}

void AssistantApplication::updateTray (bool trayHostPresent)
{
    // A StatusNotifierItem the desktop shows is the tray icon; the XEmbed icon is
    // for desktops with an X11 system tray only. Without either the icon would be
    // a stray window, and a hidden main window could not be brought back: then
    // closing the window asks whether to minimise or quit.
    const bool statusNotifierShown = statusNotifierItem != nullptr && statusNotifierItem->isRegistered();
    if (mainWindow != nullptr)
        mainWindow->setHideOnClose (statusNotifierShown || trayHostPresent);

    if (statusNotifierShown || ! trayHostPresent)
    {
        tray = nullptr;
        return;
    }

    if (tray == nullptr)
        tray = std::make_unique<MyTray> (mainWindow.get());
    else
        tray->redock();
}

void AssistantApplication::shutdown()
{
    statusNotifierItem = nullptr;
    trayHost = nullptr;
    mainWindow = nullptr;
}

void AssistantApplication::anotherInstanceStarted (const juce::String& handedOver)
{
    // Null until initialise has built the window and again after shutdown; the request is then
    // dropped.
    if (mainWindow == nullptr)
        return;

    mainWindow->bringBack();

    juce::Array<juce::File> files;
    // Only absolute lines become files: "/a/x", an empty line and "b" leave just "/a/x". Without
    // files the window is merely brought back.
    for (const auto& line : juce::StringArray::fromLines (handedOver))
        if (juce::File::isAbsolutePath (line))
            files.add (juce::File (line));

    if (! files.isEmpty() && mainWindow->getMainComponent() != nullptr)
        EffectFileOpener (*mainWindow->getMainComponent()).open (files);
}
