#include "App/AssistantApplication.h"
#include "App/AppTexts.h"
#include "App/ArtWork.h"
#include "App/DisplayScale.h"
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
#include "Platform/TrayHost.h"
#include "Web/BrowserHost.h"
#include "Web/UI/BrowserWindow.h"

AssistantApplication::AssistantApplication()
{
    AppTexts::fill();
}

AssistantApplication::~AssistantApplication()
{
    shutdownBrowserHost();
    quitSignals = nullptr;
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
    AppAlerts::installToolkitTexts();
    SystemBrowser::setFailureHandler ([] (const juce::String& url) {
        AppAlerts::showInfoAsync (juce::String::fromUTF8 (NoticeTexts::noSystemBrowser) + url);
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
                                                    juce::String::fromUTF8 ("提示"), problem);
        };
    }

    juce::PropertiesFile::Options options;
    options.applicationName = "zuvtonic2022";
    options.filenameSuffix = "settings";
    options.osxLibrarySubFolder = "Preferences";
    options.folderName = {};
    appProperties = std::make_unique<juce::ApplicationProperties>();
    appProperties->setStorageParameters (options);

    mainWindow = std::make_unique<MainWindow>();

    splash = nullptr;

    trayHost = std::make_unique<TrayHost> ([this] (bool present) { updateTray (present); });
    updateTray (TrayHost::isPresent());

    commandManager.registerAllCommandsForTarget (this);

    if (settingsNotice.isNotEmpty())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, juce::String::fromUTF8 ("提示"),
                                                settingsNotice);

    // Files named on the command line open once the window is up.
    if (const auto files = handOverText(); files.isNotEmpty())
        juce::MessageManager::callAsync ([this, files] { anotherInstanceStarted (files); });
}

void AssistantApplication::updateTray (bool trayHostPresent)
{
    // Without a system tray the icon would be a stray window, and a hidden main window
    // could not be brought back: then closing the window minimises it instead.
    if (mainWindow != nullptr)
        mainWindow->setHideOnClose (trayHostPresent);

    if (! trayHostPresent)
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
    trayHost = nullptr;
    mainWindow = nullptr;
}

void AssistantApplication::anotherInstanceStarted (const juce::String& handedOver)
{
    if (mainWindow == nullptr)
        return;

    mainWindow->bringBack();

    juce::Array<juce::File> files;
    for (const auto& line : juce::StringArray::fromLines (handedOver))
        if (juce::File::isAbsolutePath (line))
            files.add (juce::File (line));

    if (! files.isEmpty() && mainWindow->getMainComponent() != nullptr)
        EffectFileOpener (*mainWindow->getMainComponent()).open (files);
}
