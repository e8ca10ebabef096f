#pragma once

#include "Engine/MyASIOManager.h"
#include "Engine/MyAudioManager.h"

#include <functional>

class DeviceSwitcher;

/** The engine as the program runs it, put together in this one place for the
    window and for `zuvtool engine`: one manager per interface (the Win
    interface's MyAudioManager, the ASIO interface's MyASIOManager), the stored
    engine settings given to both, the voice callback attached to both, and the
    order in which the switcher turns the system over to the chosen one.

    Both managers always carry the same settings, so a change of interface
    finds the engine as the user left it. Message thread; switchOn, switchOff
    and reopen may also run on one worker thread while nothing else touches
    the managers. */
class EngineAssembly
{
public:
    enum class Mode { windows, asio };

    /** Builds both managers with the stored settings applied. */
    EngineAssembly();
    ~EngineAssembly();

    /** The interface chosen on the engine page ("2" the ASIO interface, anything else the Win interface). */
    static Mode storedMode();

    MyAudioManager& getAudioManager() noexcept { return audioManager; }
    MyASIOManager& getASIOManager() noexcept   { return asioManager; }
    EngineDeviceManager& getManager (Mode) noexcept;

    /** The device the engine has open in either mode, or nullptr. */
    juce::AudioIODevice* getOpenDevice() noexcept;

    /** Gives a setting to both managers. */
    void forBoth (const std::function<void (EngineDeviceManager&)>& apply);

    /** The sample rate, the five levels, the microphone's channel copy, its
        purification (on or off, depth, threshold) and the broadcast's limiter
        and loudness target as stored. */
    void applyStoredSettings();

    /** The voice (the effect graph's player) as both managers' first callback:
        it turns the microphone bus into the voice. Detach before it goes. */
    void attachVoice (juce::AudioIODeviceCallback& voice);
    void detachVoice (juce::AudioIODeviceCallback& voice);

    /** A block that never ends restores the system, runs tellUser, and ends the process. */
    void watchForStuckBlocks (std::function<void()> tellUser);

    /** Switches the system to the engine in the given mode; 0 on success, else the switcher's code. */
    int switchOn (DeviceSwitcher&, Mode);
    void switchOff (DeviceSwitcher&, Mode);
    /** Reopens the running engine with the current devices and settings. */
    void reopen (DeviceSwitcher&, Mode);

private:
    MyAudioManager audioManager;
    MyASIOManager asioManager;

    JUCE_DECLARE_NON_COPYABLE (EngineAssembly)
};
