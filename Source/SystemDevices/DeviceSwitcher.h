#pragma once

#include "SystemDevices/HardwareDevice.h"

#include <juce_core/juce_core.h>
#include <functional>

class EngineDeviceManager;
class MyAudioManager;
class MyASIOManager;

/** Switches the system's audio devices around the engine.

    On Linux the virtual card is a set of PulseAudio devices the program
    creates (showVirtualEndpoints) and removes (hideVirtualEndpoints); while
    the engine runs the card's devices are the server's default sink and
    source, and the playback streams of other programs are moved onto the
    card (and back at switch-off). The user's defaults are saved in the
    settings file and in the snapshot "setting/restore-devices.xml", from
    which every start restores them, so a crash never leaves them switched.

    switchOn / switchOff / reopen run on the engine page's worker thread; the
    start-up safety net and the emergency restore on the message thread. The
    message boxes A to E are shown on the message thread through showMessage. */
class DeviceSwitcher
{
public:
    DeviceSwitcher();
    ~DeviceSwitcher();

    enum class Box { noCard, noCapture, noPlayback, noHardware, engineOpenFailed };

    /** How the switcher shows message boxes A to E; by default an asynchronous
        "提示" alert on the message thread. Tests replace it. Any thread calls it. */
    std::function<void (Box, const juce::String& text)> showMessage;

    /** The text of a message box; for engineOpenFailed it includes the engine's error. */
    static juce::String messageText (Box, const juce::String& engineError = {});

    bool isVirtualCardPresent();
    void hideVirtualEndpoints();
    void showVirtualEndpoints();
    void saveDefaultDevices();
    void restoreDefaultDevices();
    void takeOverDefaults();
    void reenableHidden();
    bool writeRestoreFile();
    /** 0 restored, 1 no file, 2 unparseable, 3 no "EnableDevices", 4 no "DefaultDevices". */
    int restoreFromFile();
    /** 0 hardware present, -1 no playback device, -2 no capture device, -3 neither. */
    int checkHardware();
    void configureVirtualDriver();

    /** Engine start: 0 running (or already switched), -1 no card, -2 no hardware, -3 open failed. */
    int switchOnWindows (MyAudioManager&);
    int switchOnASIO (MyASIOManager&);
    int switchOff (EngineDeviceManager&);
    void reopenWindows (MyAudioManager&);
    void reopenASIO (MyASIOManager&);

    /** Start-up safety net: removes a card left by a crash and restores the snapshot. */
    void runStartupSafetyNet();
    /** The emergency restore: restoreFromFile() and the text to show for its result. */
    static juce::String restoreResultText (int result);

    /** A fresh listing of the hardware (the card's devices left out). */
    void listHardwareDevices (juce::Array<HardwareDevice>& playback, juce::Array<HardwareDevice>& recording);

    juce::String getChosenPlayPath() const;
    juce::String getChosenRecordPath() const;

    /** The JACK client/driver the ASIO mode opens (chosen on the engine page). */
    void setAsioDriverName (const juce::String&);
    juce::String getAsioDriverName() const;

    bool isSwitched() const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
