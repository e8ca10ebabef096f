#pragma once

#include "Engine/GainRamp.h"
#include "Engine/EngineWatchdog.h"
#include "Engine/VAD.h"
#include "Engine/VoiceCallbackList.h"
#include "Loudness/BroadcastLoudness.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <functional>
#include <memory>

/** What the two engine managers share: a JUCE AudioDeviceManager that owns
    the real-time mix, its levels and switches, the two de-noise instances and
    the streamer to the virtual card. MyAudioManager (device type "SAO", one
    device "SAODEV") and MyASIOManager (JACK) differ only in their device type
    and in how they open.

    The mix. JUCE's manager gets one audio callback of ours, which runs
    audioDeviceIOCallback() per device block: microphone -> level, boost, channel copy -> de-noise ->
    mic bus -> the first registered callback (the effect graph's player) ->
    voice bus; music from the card -> music bus; monitor output = music
    (+ voice with ear return) + the music-only stream, at the monitor level;
    broadcast = voice (+ music with stereo mix) at the recording level -> the
    streamer's record queue. Then the streamer is woken. The SAODEV device
    runs the mix directly (setDirectCallback), without JUCE's manager and its
    audio callback lock in between; JUCE's JACK device calls it through the
    manager. The mix takes no lock: the queues, the wake and the list of
    voice callbacks are wait-free, levels and switches atomics. The callbacks
    registered with addAudioCallback() are ours, not JUCE's: use this class's
    add/removeAudioCallback, never the base class's through a base pointer.

    Threads: open/close run on the engine worker thread; setters and getters
    on the message thread, read by the audio thread as atomics (a block sees
    the old or the new value); the mix on the device's thread. Buffers grow
    only in the callback or while the device starts, never shrink, and the
    steady state allocates nothing. */
class EngineDeviceManager : public juce::AudioDeviceManager
{
public:
    ~EngineDeviceManager() override;

    //==============================================================================
    /** Closes the device (if any), then stops the streamer. Harmless twice. */
    void close();

    // Levels in per cent, switches; each takes effect at the next block.
    void setMusicVolume (int);
    void setNotMixVolume (int);
    void setMicVolume (int);
    void setMonitorVolume (int);
    void setRecordVolume (int);
    void setEarReturn (bool);
    void setStereoMix (bool);
    void setSampleRate (int);
    void setMicClear (bool);
    /** Stores 1..100; other values are ignored. */
    void setMicBoost (int);
    /** Stores 0 (none), 1 (left feeds both), 2 (right feeds both); others are ignored. */
    void setMicChannelCopy (int);
    /** Stores v / 25 and sets parameter 7 of both de-noise instances to it. */
    void setMicClearAmount (float);
    /** Stores v / 25 and sets parameter 6 of both de-noise instances to it. */
    void setMicClearThreshold (float);
    void setVocalRemoval (bool);
    void setDucking (bool);

    /** Peak magnitudes of the processed microphone channels in the last block (any thread). */
    double getMicPeakLeft() const noexcept  { return micPeakLeft.load(); }
    double getMicPeakRight() const noexcept { return micPeakRight.load(); }

    /** Peak magnitudes of the voice the effect made of it in the last block
        (what the meter shows: an effect that passes nothing reads 0). Any thread. */
    double getVoicePeakLeft() const noexcept  { return voicePeakLeft.load(); }
    double getVoicePeakRight() const noexcept { return voicePeakRight.load(); }

    int getMusicVolume() const noexcept     { return musicVol.load(); }
    int getNotMixVolume() const noexcept    { return notMixVol.load(); }
    int getMicVolume() const noexcept       { return micVol.load(); }
    int getMonitorVolume() const noexcept   { return monitorVol.load(); }
    int getRecordVolume() const noexcept    { return recVol.load(); }
    int getMicBoost() const noexcept        { return micBoost.load(); }
    int getMicChannelCopy() const noexcept  { return micChannelCopy.load(); }
    bool getEarReturn() const noexcept      { return earReturn.load(); }
    bool getStereoMix() const noexcept      { return stereoMix.load(); }
    bool getMicClear() const noexcept       { return micClear.load(); }
    float getMicClearAmount() const noexcept    { return micClearAmount.load(); }
    float getMicClearThreshold() const noexcept { return micClearThreshold.load(); }
    int getSampleRate() const noexcept      { return sampleRate.load(); }
    bool isDenoiserReady() const noexcept   { return denoiserReady.load(); }

    //==============================================================================
    /** Registers a callback for the voice: the first one registered (the
        effect graph's player) renders the mic bus into the voice bus. As
        JUCE's: it is told about a running device before it is added. */
    void addAudioCallback (juce::AudioIODeviceCallback*);
    void removeAudioCallback (juce::AudioIODeviceCallback*);

    /** JUCE's, with the de-noise instances: not ready from the start of the
        call, prepared for the device's rate and block size and ready again
        once the new device runs (the preparation happens as the device starts,
        which covers opens through initialise() too). */
    juce::String setAudioDeviceSetup (const AudioDeviceSetup&, bool treatAsChosenDevice);

    //==============================================================================
    /** The de-noise plug-in as the engine describes it (file in "comps"). */
    const juce::PluginDescription& getDenoiserDescription() const noexcept { return denoiserDescription; }
    bool hasDenoisers() const noexcept { return denoiserA != nullptr && denoiserB != nullptr; }

    /** The de-noise instance of the left (0) or right (1) microphone channel, or nullptr. */
    juce::AudioProcessor* getDenoiser (int channel) const noexcept { return channel == 0 ? denoiserA.get() : denoiserB.get(); }

    /** Replaces the two de-noise instances (for a built-in de-noiser, or
        tests); they are prepared at the next device start. No device may be open. */
    void setDenoisers (std::unique_ptr<juce::AudioProcessor> left, std::unique_ptr<juce::AudioProcessor> right);

    VAD& getStreamer() noexcept { return streamer; }

    /** Watches the audio thread for a block that never ends (EngineWatchdog.h). */
    EngineWatchdog& getWatchdog() noexcept { return watchdog; }

    /** The broadcast's last stage: loudness target, true-peak limiter, meter. */
    BroadcastLoudness& getBroadcastLoudness() noexcept { return broadcastLoudness; }

    /** Told when the running device fails (the sound server went away), on
        the device's thread, after the voice callbacks; never inside a block.
        Empty: nobody is told. Any thread sets it. */
    void setDeviceErrorListener (std::function<void (const juce::String& message)>);

    /** The real-time mix of one block (audio thread). Public for the device
        callback and for tests, which feed it blocks directly. */
    void audioDeviceIOCallback (const float* const* inputs, int numInputs,
                                float* const* outputs, int numOutputs, int numSamples);

    static constexpr int scratchBytes = 90112;

    /** How many samples a change of a level or switch takes to glide to its
        new value (set from the device's rate when it starts: 5 ms). 0: every
        change applies whole from the next block, the mix at block-constant
        levels. Any thread. */
    void setGainRampSamples (int samples) noexcept   { gainRampSamples.store (juce::jmax (0, samples)); }
    int getGainRampSamples() const noexcept          { return gainRampSamples.load(); }

    /** The error of an open that found no device to open (the type lists none). */
    static constexpr const char* noDeviceText = "没有找到可以打开的音频设备";

protected:
    /** link: the card's data link (tests pass a scripted one); null: the one
        fit for the server (CardLinkSelector: PipeWire's own streams on
        PipeWire, else the Pulse link). formats: used
        to create the de-noise instances; when null, JUCE's default formats. */
    EngineDeviceManager (std::unique_ptr<VirtualCardLink> link, juce::AudioPluginFormatManager* formats);

    /** Restarts the streamer, then opens the named device (empty: the type's
        default) with the channels at sampleRate and the device's own buffer
        size. Returns JUCE's error, noDeviceText when nothing could be opened
        (JUCE reports no error then), rateMismatchText when the device runs at
        another rate, or nothing. */
    juce::String openDevice (const juce::String& deviceName, int numInputs, int numOutputs,
                             const juce::String& rateMismatchText);

    /** Closes the link, stops the streamer thread, and starts it again at sampleRate. */
    void restartStreamer();

private:
    class MixCallback;

    void deviceAboutToStart (juce::AudioIODevice*);
    void deviceStopped();
    void deviceError (const juce::String&);
    void renderWithoutMix (const VoiceCallbackList::List&, const float* const* inputs, int numInputs,
                           float* const* outputs, int numOutputs, int numSamples);
    void createDenoisers (juce::AudioPluginFormatManager*);
    void applyDenoiserParameter (int index, float value);
    /** One block of card samples, handed over by a queue in one or two parts, to two channels at level. */
    void convertCard (const juce::uint8* first, size_t firstBytes, const juce::uint8* second, size_t secondBytes,
                      float* left, float* right, GainRamp::Segment level) noexcept;
    /** The broadcast mix of one block into space a queue hands over in one or two parts. */
    void mixBroadcast (juce::uint8* first, size_t firstBytes, juce::uint8* second, size_t secondBytes,
                       float* voiceLeft, float* voiceRight, const float* musicLeft, const float* musicRight,
                       GainRamp::Segment musicGain, GainRamp::Segment level) noexcept;

    WakeSignal streamEvent;   // auto-reset; signalled after every block
    VAD streamer;
    BroadcastLoudness broadcastLoudness;
    std::vector<juce::int32> scratch;

    std::atomic<bool> stereoMix { false }, earReturn { false };
    std::atomic<int> musicVol { 100 }, notMixVol { 100 }, micVol { 100 }, monitorVol { 100 }, recVol { 100 };
    std::atomic<int> micBoost { 1 }, micChannelCopy { 0 };
    std::atomic<int> sampleRate { 48000 };

    // Where the block's gains are on their way to the levels and switches
    // above (audio thread only; reset when a device starts). The switches
    // fade their path in and out as a gain of 0 or 1.
    std::atomic<int> gainRampSamples { 240 };
    GainRamp micGain, musicGain, notMixGain, monitorGain, recordGain, earReturnGain, stereoMixGain;

    std::unique_ptr<juce::AudioProcessor> denoiserA, denoiserB;
    juce::PluginDescription denoiserDescription;
    std::atomic<bool> denoiserReady { false };
    int denoiserBlockSize = 0;
    juce::MidiBuffer denoiserMidi;

    juce::AudioBuffer<float> micLeft, micRight;
    std::atomic<float> micClearAmount { 0.0f }, micClearThreshold { 0.0f };
    std::atomic<bool> micClear { true };
    std::atomic<double> micPeakLeft { 0.0 }, micPeakRight { 0.0 };
    std::atomic<double> voicePeakLeft { 0.0 }, voicePeakRight { 0.0 };
    juce::AudioBuffer<float> musicBuffer, micBuffer, voiceBuffer, tempBuffer;
    juce::AudioBuffer<float> notMixBuffer;   // the music-only stream of the block, at its level

    // Registered voice callbacks: changed on the message thread, read by the
    // audio thread without a lock.
    VoiceCallbackList voiceCallbacks;
    EngineWatchdog watchdog;
    std::unique_ptr<MixCallback> mixCallback;

    juce::CriticalSection errorListenerLock;   // never taken by the mix
    std::function<void (const juce::String&)> errorListener;

    JUCE_DECLARE_NON_COPYABLE (EngineDeviceManager)
};
