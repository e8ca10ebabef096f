#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Engine/EngineAssembly.h"
#include "Engine/UI/VSTEffectPanel.h"
#include "Loudness/UI/LoudnessView.h"
#include "Routing/UI/MixerPanel.h"
#include "SystemDevices/DeviceSwitcher.h"

class EngineAssembly;
class MyAudioManager;
class MyASIOManager;

/** The engine page: chooses the engine's interface and devices, starts, stops
    and restarts the engine on a worker thread, and drives the microphone meter.
    Message thread, apart from run(), which performs one engine action and
    reports by message 40 or 42. When the running engine loses the sound
    server the page switches it off, says so, and gives the system its
    defaults back once the server answers again. */
class VSTHostPanel : public juce::Component,
                     public juce::Button::Listener,
                     public juce::MessageListener,
                     private juce::Thread,
                     private juce::Timer,
                     public juce::ComboBox::Listener
{
public:
    enum Mode { windowsMode = 1, asioMode = 2 };
    enum Action { startAction = 1, stopAction = 2, restartAction = 3, lostAction = 4 };

    VSTHostPanel (EngineAssembly& engine, juce::MessageListener* parent);
    ~VSTHostPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void handleMessage (const juce::Message&) override;

    DeviceSwitcher& getSwitcher() noexcept          { return switcher; }
    VSTEffectPanel& getEffectPanel() noexcept       { return effectPanel; }
    juce::ComboBox& getPlaybackBox() noexcept       { return playbackBox; }
    juce::ComboBox& getRecordingBox() noexcept      { return recordingBox; }
    juce::ComboBox& getAsioDriverBox() noexcept     { return asioDriverBox; }
    juce::ToggleButton& getWindowsToggle() noexcept { return windowsToggle; }
    juce::ToggleButton& getAsioToggle() noexcept    { return asioToggle; }
    juce::TextButton& getAsioPanelButton() noexcept { return asioPanelButton; }
    LoudnessView& getLoudnessView() noexcept        { return loudnessView; }
    /** The mixer window, created when first opened. */
    MixerWindow* getMixerWindow() noexcept          { return mixerWindow.get(); }
    void openMixer();
    int getMode() const noexcept                    { return mode; }
    bool isEngineRunning() const noexcept           { return engineRunning; }

    /** The notice after the first start of a run: which device streaming and
        chat programs record from, and where the music goes. */
    static juce::String deviceNoticeText();

private:
    /** Offers or locks the choice of interface (locked while the engine runs or switches). */
    void setModeChoiceEnabled (bool enabled);
    void run() override;
    void timerCallback() override;

    /** Lists the JACK clients (only when a server runs, so nothing is printed
        without one); the empty box then says why it is empty. */
    void fillAsioDriverBox();
    void fillDeviceBoxes();
    void showMode (Mode);
    void selectDevicesInUse();
    void setDeviceBoxesEnabled (bool);
    /** Once a run after a start, unless "不再提示" was chosen ("DeviceNoticeOff" = 1). */
    void showDeviceNotice();
    /** Message thread: the engine's device failed while it ran. */
    void engineLost();
    EngineDeviceManager* currentManager() const;
    EngineAssembly::Mode engineMode() const noexcept;

    EngineAssembly& engine;
    MyAudioManager* audioManager;
    MyASIOManager* asioManager;
    juce::MessageListener* parentListener;
    Mode mode = windowsMode;
    std::atomic<int> action { startAction };
    juce::Array<HardwareDevice> playbackDevices, recordingDevices;
    DeviceSwitcher switcher;
    VSTEffectPanel effectPanel;

    juce::Label inputLabel, outputLabel;
    juce::ComboBox recordingBox, playbackBox;
    juce::Image windowsIcon, asioIcon;
    juce::ImageComponent windowsIconView, asioIconView;
    juce::ToggleButton windowsToggle, asioToggle;
    juce::Label modeLabel, windowsLabel, asioLabel;
    juce::Label asioDriverLabel;
    juce::ComboBox asioDriverBox;
    juce::TextButton asioPanelButton;
    juce::File patchbay;   // the JACK patchbay "ASIO面板" opens, File() where none is installed

    // The broadcast's loudness over the effect area's top right corner, and the mixer it opens.
    LoudnessView loudnessView;
    std::unique_ptr<MixerWindow> mixerWindow;

    bool engineRunning = false;
    bool deviceNoticeShown = false;
    // Set when the server went away under the engine: the defaults come back
    // when it answers again (the worker thread waits for it).
    std::atomic<bool> restorePending { false };
    juce::Component::SafePointer<juce::AlertWindow> deviceNotice;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VSTHostPanel)
};
