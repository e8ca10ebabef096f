/*
 * Keeps two device managers alike and lets a mode decide which of them is switched. Settings, the
 * voice callback and the stuck-block watch go to both through forBoth, while switchOn, switchOff
 * and reopen hand one manager to the DeviceSwitcher. The constructor applies the stored settings,
 * so both managers have them before either can be switched on.
 */
#include "Engine/EngineAssembly.h"
#include "App/AppSettings.h"
#include "Loudness/LoudnessSettings.h"
#include "SystemDevices/DeviceSwitcher.h"
#include "SystemDevices/EngineRescue.h"

EngineAssembly::EngineAssembly()
{
    applyStoredSettings();
}

EngineAssembly::~EngineAssembly() = default;

EngineAssembly::Mode EngineAssembly::storedMode()
{
    return AppSettings::getDefaultInternalDeviceType() == "2" ? Mode::asio : Mode::windows;
}

EngineDeviceManager& EngineAssembly::getManager (Mode mode) noexcept
{
    // The two managers are different classes, so one branch is cast to the shared base to give the
    // conditional a common type.
    return mode == Mode::asio ? static_cast<EngineDeviceManager&> (asioManager) : audioManager;
}

juce::AudioIODevice* EngineAssembly::getOpenDevice() noexcept
{
    // The Win interface's manager is asked first, so its device is the answer should both have
    // one.
    if (auto* device = audioManager.getCurrentAudioDevice())
        return device;
    return asioManager.getCurrentAudioDevice();
}

void EngineAssembly::forBoth (const std::function<void (EngineDeviceManager&)>& apply)
{
    apply (audioManager);
    apply (asioManager);
}

void EngineAssembly::applyStoredSettings()
{
    const auto rate = AppSettings::getSampleRate();
    // The position is the index used below: music, not-mix, microphone, monitor, record.
    // Reordering one list without the other sends a level to the wrong volume.
    const int levels[] = { AppSettings::getMusicVol(), AppSettings::getNotMixVol(), AppSettings::getMicVol(),
                           AppSettings::getMonitorVol(), AppSettings::getRecVol() };
    const auto channelCopy = AppSettings::getMicChannelCopy();
    const auto clear = AppSettings::getMicClear();
    const auto depth = (float) AppSettings::getMicClearValue();
    const auto threshold = (float) AppSettings::getMicClearThreshold();

    forBoth ([&] (EngineDeviceManager& m)
    {
        m.setSampleRate (rate);
        m.setMusicVolume (levels[0]);
        m.setNotMixVolume (levels[1]);
        m.setMicVolume (levels[2]);
        m.setMonitorVolume (levels[3]);
        m.setRecordVolume (levels[4]);
        m.setMicChannelCopy (channelCopy);
        m.setMicClear (clear);
        m.setMicClearAmount (depth);
        m.setMicClearThreshold (threshold);
        LoudnessSettings::applyTo (m);
    });
}

void EngineAssembly::attachVoice (juce::AudioIODeviceCallback& voice)
{
    forBoth ([&voice] (EngineDeviceManager& m) { m.addAudioCallback (&voice); });
}

void EngineAssembly::detachVoice (juce::AudioIODeviceCallback& voice)
{
    forBoth ([&voice] (EngineDeviceManager& m) { m.removeAudioCallback (&voice); });
}

void EngineAssembly::watchForStuckBlocks (std::function<void()> tellUser)
{
    forBoth ([&tellUser] (EngineDeviceManager& m) { EngineRescue::watch (m, tellUser); });
}

int EngineAssembly::switchOn (DeviceSwitcher& switcher, Mode mode)
{
    return mode == Mode::asio ? switcher.switchOnASIO (asioManager) : switcher.switchOnWindows (audioManager);
}

void EngineAssembly::switchOff (DeviceSwitcher& switcher, Mode mode)
{
    // The mode must be the one given to switchOn: it alone picks the manager, and nothing here
    // remembers which interface is on.
    switcher.switchOff (getManager (mode));
}

void EngineAssembly::reopen (DeviceSwitcher& switcher, Mode mode)
{
    if (mode == Mode::asio)
        switcher.reopenASIO (asioManager);
    else
        switcher.reopenWindows (audioManager);
}
