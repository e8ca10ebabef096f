#pragma once

#include "SystemDevices/HardwareDevice.h"

#include <juce_core/juce_core.h>
#include <functional>

class EngineDeviceManager;
class StreamRouter;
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

    How the Windows steps map onto Pulse:
    - an endpoint is a Pulse device, its id the device name; hardware is any
      sink, or source that is not a monitor, that is not the card's;
    - both roles of a direction are the one Pulse default of that direction;
    - "hiding the other endpoints" becomes moving the playback streams of
      other programs that did not follow the new default onto zuvvad_music;
      the hidden list remembers them with the sink they came from, and
      reenableHidden moves those still on the card back. Streams that follow
      the default come back when the default is restored; removing the card
      sends anything left on it to the default as well.

    switchOn / switchOff / reopen run on the engine page's worker thread; the
    start-up safety net and the emergency restore on the message thread.
    Operations are synchronous and take one lock, so they never overlap. The
    message boxes A to E are shown on the message thread through showMessage. */
class DeviceSwitcher
{
public:
    DeviceSwitcher();
    ~DeviceSwitcher();

    enum class Box { noCard, noCapture, noPlayback, noHardware, engineOpenFailed, engineRunsElsewhere, settingsNotSaved };

    /** How the switcher shows message boxes A to E; by default an asynchronous
        "提示" alert on the message thread. Tests replace it. Any thread calls it. */
    std::function<void (Box, const juce::String& text)> showMessage;

    /** The text of a message box; for engineOpenFailed it includes the engine's error. */
    static juce::String messageText (Box, const juce::String& engineError = {});

    bool isVirtualCardPresent();
    /** Removes the card (also one left behind by a crash). */
    void hideVirtualEndpoints();
    /** Creates the card at the rate (0: the rate of the last switch-on, at
        first 44100); false when the server refused. */
    bool showVirtualEndpoints (int sampleRate = 0);
    /** Stores the default sink and source under both roles' keys (with their
        descriptions); a default that is missing or the card's is not stored.
        False when the settings file could not be written (a full disk). */
    bool saveDefaultDevices();
    /** Makes the saved devices the defaults again (multimedia key, else the
        communications key); a saved device that is gone is skipped. */
    void restoreDefaultDevices();
    /** The card's music sink and microphone become the defaults (the
        listen-only sink never); other programs' playback streams follow. */
    void takeOverDefaults();
    /** Moves the streams takeOverDefaults moved back to where they played. */
    void reenableHidden();
    /** Writes the snapshot; false without a server (it is then taken at the next start). */
    bool writeRestoreFile();
    /** 0 restored, 1 no file, 2 unparseable, 3 no "EnableDevices", 4 no "DefaultDevices".
        A default the snapshot names that the server no longer has is skipped
        and, when missingDefaults is given, named there. */
    int restoreFromFile (juce::StringArray* missingDefaults = nullptr);
    /** 0 hardware present, -1 no playback device, -2 no capture device, -3 neither. */
    int checkHardware();
    void configureVirtualDriver();

    /** Engine start: 0 running (or already switched), -1 no card, -2 no hardware, -3 open failed,
        -4 another engine of this user runs (another window's, or "zuvtool engine"): nothing is touched,
        -5 the user's defaults could not be saved (set.ini, or the snapshot when it is still missing;
        a full disk): nothing is switched.
        A running engine holds the user's EngineLock until switchOff. */
    int switchOnWindows (MyAudioManager&);
    int switchOnASIO (MyASIOManager&);
    int switchOff (EngineDeviceManager&);
    void reopenWindows (MyAudioManager&);
    void reopenASIO (MyASIOManager&);

    /** Start-up safety net: removes a card left by a crash, takes the snapshot
        on the first run and applies it; after a crash while switched the
        defaults saved by that switch-on are restored last (they are newer).
        Does nothing while another engine runs: the card is then that engine's. */
    void runStartupSafetyNet();
    /** After the server was lost under a running engine (switched off since):
        once the server answers again, applies the snapshot and then the
        defaults the switch-on saved, as after a crash. False while there is
        no server (nothing done); never while switched. */
    bool restoreAfterLostServer();
    /** What restoreAfterCrash() did. */
    struct CrashRestore
    {
        bool cardRemoved = false;          // a card left behind was removed
        int result = 0;                    // restoreFromFile()'s
        juce::StringArray missingDefaults; // saved defaults the server no longer has
    };
    /** The restore after a crash, for "zuvtool restore": removes a card left
        behind, applies the snapshot, and then the defaults the last switch-on
        saved, as the start-up safety net does; never while this switcher's
        engine runs. onlyWithACardLeft: do nothing when no card was left
        (the engine had switched off in order). */
    CrashRestore restoreAfterCrash (bool onlyWithACardLeft = false);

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

    /** Routes each program's streams while switched on (from the switch-on
        to the switch-off); the mixer panel shows and changes it. */
    StreamRouter& getRouter() noexcept;

private:
    int switchOn (EngineDeviceManager&, bool windowsInterface, const std::function<juce::String()>& open);

    struct Impl;
    std::unique_ptr<Impl> impl;
};
