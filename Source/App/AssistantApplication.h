#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_data_structures/juce_data_structures.h>

class MyFlashWindow;
class MyTray;
class InstanceSocket;
class TrayHost;
class QuitSignals;
class StatusNotifierItem;

/** The application object: builds the splash, the main window and the tray,
    keeps one instance per user and program folder, and tears everything down
    in a fixed order when the tray's "退出" quits. */
class AssistantApplication : public juce::JUCEApplication
{
public:
    class MainWindow;

    AssistantApplication();
    ~AssistantApplication() override;

    const juce::String getApplicationName() override       { return "zuv"; }
    const juce::String getApplicationVersion() override    { return "1.0.0"; }
    bool moreThanOneInstanceAllowed() override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;

    static AssistantApplication& getApp();
    static juce::ApplicationProperties& getAppProperties();
    /** The user settings, or none while no started application holds them. */
    static juce::PropertiesFile* getUserSettingsIfAny();
    static juce::ApplicationCommandManager& getCommandManager();

    MainWindow* getMainWindow() const noexcept { return mainWindow.get(); }

    /** Which tray icon shows the program now: a StatusNotifierItem, the XEmbed
        icon, or none (then the close button asks whether to minimise or quit). */
    enum class TrayKind { none, xembed, statusNotifier };
    TrayKind getTrayKind() const noexcept;
    const StatusNotifierItem* getStatusNotifierItem() const noexcept { return statusNotifierItem.get(); }

private:
    void updateTray (bool trayHostPresent);
    void startStatusNotifierItem();
    void startAsTheSessionAsked();

    std::unique_ptr<MyFlashWindow> splash;
    juce::ApplicationCommandManager commandManager;
    std::unique_ptr<juce::ApplicationProperties> appProperties;
    std::unique_ptr<MyTray> tray;
    std::unique_ptr<MainWindow> mainWindow;

    std::unique_ptr<InstanceSocket> instanceSocket;
    std::unique_ptr<TrayHost> trayHost;
    std::unique_ptr<StatusNotifierItem> statusNotifierItem;   // shown where a watcher takes it
    std::unique_ptr<QuitSignals> quitSignals;
};
