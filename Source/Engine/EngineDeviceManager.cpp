#include "Engine/EngineDeviceManager.h"
#include "Rack/Hosting/IsolatingPluginFormat.h"
#include "App/Translation.h"
#include "Engine/MixKernels.h"
#include "Engine/CardLinkSelector.h"
#include "Engine/MyASIOAudioIODevice.h"
#include "Engine/RealtimeSpan.h"
#include "App/ProgramFolder.h"
#include "Rack/OutsideProcessors.h"

namespace
{
    constexpr int denoiseParameterThreshold = 6;
    constexpr int denoiseParameterAmount = 7;
    constexpr double rampSeconds = 0.005;
    constexpr size_t frameBytes = 2 * sizeof (juce::int32);   // one stereo frame of the card's 32-bit samples

    /** Whether a queue's first part can be taken as card samples where it lies:
        whole frames, at an address fit for them (the second part starts the
        queue's buffer, so it is always fit). */
    bool holdsWholeFrames (const juce::uint8* first, size_t firstBytes) noexcept
    {
        return firstBytes % frameBytes == 0 && reinterpret_cast<std::uintptr_t> (first) % alignof (juce::int32) == 0;
    }
}

//==============================================================================
/** The one callback JUCE's manager knows of: every device event goes to the mix. */
class EngineDeviceManager::MixCallback : public juce::AudioIODeviceCallback
{
public:
    explicit MixCallback (EngineDeviceManager& m) : owner (m) {}

    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        owner.watchdog.blockBegins();
        owner.audioDeviceIOCallback (inputs, numInputs, outputs, numOutputs, numSamples);
        owner.watchdog.blockEnds();
    }

    void audioDeviceAboutToStart (juce::AudioIODevice* device) override { owner.deviceAboutToStart (device); }
    void audioDeviceStopped() override                                  { owner.deviceStopped(); }
    void audioDeviceError (const juce::String& message) override        { owner.deviceError (message); }

private:
    EngineDeviceManager& owner;
};

//==============================================================================
EngineDeviceManager::EngineDeviceManager (std::unique_ptr<VirtualCardLink> link, juce::AudioPluginFormatManager* formats)
    : streamer (streamEvent, link != nullptr ? std::move (link) : std::make_unique<CardLinkSelector>()),
      scratch ((size_t) scratchBytes / sizeof (juce::int32))
{
    static_assert (std::atomic<double>::is_always_lock_free && std::atomic<float>::is_always_lock_free
                   && std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

    denoiserDescription.name = "ZUV-DN";
    denoiserDescription.descriptiveName = "ZUV-DN";
    denoiserDescription.pluginFormatName = "VST";
    denoiserDescription.category = "dn";
    denoiserDescription.manufacturerName = "ZUV";
    denoiserDescription.version = "1.0";
    denoiserDescription.fileOrIdentifier = OutsideProcessors::denoiserFile().getFullPathName();
    denoiserDescription.uniqueId = (int) 0x78938712;
    denoiserDescription.deprecatedUid = (int) 0x78938712;
    denoiserDescription.numInputChannels = 2;
    denoiserDescription.numOutputChannels = 2;
    denoiserDescription.isInstrument = false;

    denoiserMidi.ensureSize (1024);
    createDenoisers (formats);

    mixCallback = std::make_unique<MixCallback> (*this);
    juce::AudioDeviceManager::addAudioCallback (mixCallback.get());
}

EngineDeviceManager::~EngineDeviceManager()
{
    // The device's thread calls into the mix: it goes first, then the streamer,
    // then our callback leaves JUCE's list before the members it uses die.
    close();
    juce::AudioDeviceManager::removeAudioCallback (mixCallback.get());
}

void EngineDeviceManager::createDenoisers (juce::AudioPluginFormatManager* formats)
{
    const juce::File file (denoiserDescription.fileOrIdentifier);
    if (! file.existsAsFile())
        return;   // purification then never runs; everything else works

    std::unique_ptr<juce::AudioPluginFormatManager> ownFormats;
    if (formats == nullptr)
    {
        ownFormats = std::make_unique<juce::AudioPluginFormatManager>();
        ownFormats->addDefaultFormats();
        formats = ownFormats.get();
    }

    juce::String error;
    // The program's own module: trusted, kept in this process.
    denoiserA = IsolatingPluginFormat::createInThisProcess (*formats, denoiserDescription, 48000.0, 512, error);
    denoiserB = IsolatingPluginFormat::createInThisProcess (*formats, denoiserDescription, 48000.0, 512, error);

    // The mix hands each instance one channel of the microphone.
    for (auto* instance : { denoiserA.get(), denoiserB.get() })
    {
        if (instance != nullptr)
        {
            OutsideProcessors::useMonoBuses (*instance);
            instance->prepareToPlay (48000.0, 512);
        }
    }
}

void EngineDeviceManager::setDenoisers (std::unique_ptr<juce::AudioProcessor> left, std::unique_ptr<juce::AudioProcessor> right)
{
    jassert (getCurrentAudioDevice() == nullptr);

    const juce::ScopedLock sl (getAudioCallbackLock());
    denoiserReady.store (false);
    denoiserA = std::move (left);
    denoiserB = std::move (right);
}

//==============================================================================
juce::String EngineDeviceManager::openDevice (const juce::String& deviceName, int numInputs, int numOutputs,
                                              const juce::String& rateMismatchText)
{
    restartStreamer();

    AudioDeviceSetup preferred;
    preferred.inputDeviceName = deviceName;
    preferred.outputDeviceName = deviceName;
    preferred.sampleRate = sampleRate.load();
    preferred.bufferSize = 0;
    preferred.useDefaultInputChannels = true;
    preferred.useDefaultOutputChannels = true;

    const auto error = initialise (numInputs, numOutputs, nullptr, true, {}, &preferred);
    if (error.isNotEmpty())
        return error;

    // With no device to choose JUCE opens nothing and reports nothing: that is no running engine.
    auto* device = getCurrentAudioDevice();
    if (device == nullptr)
        return tr8 (noDeviceText);

    if (juce::roundToInt (device->getCurrentSampleRate()) != sampleRate.load())
        return rateMismatchText;

    sendChangeMessage();
    return {};
}

void EngineDeviceManager::restartStreamer()
{
    streamer.restart (sampleRate.load());
}

void EngineDeviceManager::close()
{
    if (getCurrentAudioDevice() != nullptr)
        closeAudioDevice();

    broadcastLoudness.stop();
    streamer.stop();
}

juce::String EngineDeviceManager::setAudioDeviceSetup (const AudioDeviceSetup& setup, bool treatAsChosenDevice)
{
    denoiserReady.store (false);

    const auto error = juce::AudioDeviceManager::setAudioDeviceSetup (setup, treatAsChosenDevice);

    // JUCE keeps a device that already runs with this setup; the instances are
    // still prepared for it then.
    if (error.isEmpty() && hasDenoisers())
        if (auto* device = getCurrentAudioDevice())
            if (device->isPlaying() && denoiserBlockSize == device->getCurrentBufferSizeSamples())
                denoiserReady.store (true);

    return error;
}

//==============================================================================
void EngineDeviceManager::addAudioCallback (juce::AudioIODeviceCallback* callback)
{
    if (callback == nullptr || voiceCallbacks.snapshot().contains (callback))
        return;

    if (auto* device = getCurrentAudioDevice())
        callback->audioDeviceAboutToStart (device);

    voiceCallbacks.add (callback);
}

void EngineDeviceManager::removeAudioCallback (juce::AudioIODeviceCallback* callback)
{
    // After remove() no block runs the callback any more.
    if (voiceCallbacks.remove (callback) && getCurrentAudioDevice() != nullptr)
        callback->audioDeviceStopped();
}

void EngineDeviceManager::deviceAboutToStart (juce::AudioIODevice* device)
{
    // JUCE calls this under the audio callback lock, before the first block:
    // the buffers get their size here, so the first block allocates nothing.
    const auto blockSize = juce::jmax (1, device->getCurrentBufferSizeSamples());

    // A level change glides over 5 ms; the first block starts at the levels as they are.
    gainRampSamples.store (juce::roundToInt (juce::jmax (8000.0, device->getCurrentSampleRate()) * rampSeconds));
    for (auto* ramp : { &micGain, &musicGain, &notMixGain, &monitorGain, &recordGain, &earReturnGain, &stereoMixGain })
        ramp->reset();
    micLeft.setSize (1, blockSize, false, false, true);
    micRight.setSize (1, blockSize, false, false, true);
    micBuffer.setSize (2, blockSize, false, false, true);
    voiceBuffer.setSize (2, blockSize, false, false, true);
    musicBuffer.setSize (2, blockSize, false, false, true);
    notMixBuffer.setSize (2, blockSize, false, false, true);
    tempBuffer.setSize (juce::jmax (2, device->getActiveOutputChannels().countNumberOfSetBits()), blockSize, false, false, true);
    broadcastLoudness.prepare (device->getCurrentSampleRate(), blockSize);

    if (hasDenoisers())
    {
        OutsideProcessors::prepareAgain (*denoiserA, device->getCurrentSampleRate(), device->getCurrentBufferSizeSamples());
        OutsideProcessors::prepareAgain (*denoiserB, device->getCurrentSampleRate(), device->getCurrentBufferSizeSamples());
        denoiserBlockSize = device->getCurrentBufferSizeSamples();
        denoiserReady.store (true);
    }

    const auto callbacks = voiceCallbacks.snapshot();
    for (int i = callbacks.size; --i >= 0;)
        callbacks[i]->audioDeviceAboutToStart (device);

    // SAODEV runs the mix itself, not through JUCE's manager and its lock.
    if (auto* saodev = dynamic_cast<MyASIOAudioIODevice*> (device))
        saodev->setDirectCallback (mixCallback.get());
}

void EngineDeviceManager::deviceStopped()
{
    denoiserReady.store (false);

    const auto callbacks = voiceCallbacks.snapshot();
    for (int i = callbacks.size; --i >= 0;)
        callbacks[i]->audioDeviceStopped();
}

void EngineDeviceManager::deviceError (const juce::String& message)
{
    const auto callbacks = voiceCallbacks.snapshot();
    for (int i = 0; i < callbacks.size; ++i)
        callbacks[i]->audioDeviceError (message);

    const juce::ScopedLock sl (errorListenerLock);
    if (errorListener)
        errorListener (message);
}

void EngineDeviceManager::setDeviceErrorListener (std::function<void (const juce::String&)> listener)
{
    const juce::ScopedLock sl (errorListenerLock);
    errorListener = std::move (listener);
}

//==============================================================================
void EngineDeviceManager::setMusicVolume (int v)    { musicVol.store (v); }
void EngineDeviceManager::setNotMixVolume (int v)   { notMixVol.store (v); }
void EngineDeviceManager::setMicVolume (int v)      { micVol.store (v); }
void EngineDeviceManager::setMonitorVolume (int v)  { monitorVol.store (v); }
void EngineDeviceManager::setRecordVolume (int v)   { recVol.store (v); }
void EngineDeviceManager::setEarReturn (bool on)    { earReturn.store (on); }
void EngineDeviceManager::setStereoMix (bool on)    { stereoMix.store (on); }
void EngineDeviceManager::setSampleRate (int rate)  { sampleRate.store (rate); }
void EngineDeviceManager::setMicClear (bool on)     { micClear.store (on); }
void EngineDeviceManager::setVocalRemoval (bool on) { streamer.setVocalRemoval (on); }
void EngineDeviceManager::setDucking (bool on)      { streamer.setDucking (on); }

void EngineDeviceManager::setMicBoost (int boost)
{
    if (boost >= 1 && boost <= 100)
        micBoost.store (boost);
}

void EngineDeviceManager::setMicChannelCopy (int mode)
{
    if (mode >= 0 && mode <= 2)
        micChannelCopy.store (mode);
}

void EngineDeviceManager::applyDenoiserParameter (int index, float value)
{
    if (! hasDenoisers())
        return;

    for (auto* instance : { denoiserA.get(), denoiserB.get() })
    {
        const auto& parameters = instance->getParameters();
        if (index < parameters.size())
            parameters[index]->setValue (value);
    }
}

void EngineDeviceManager::setMicClearAmount (float v)
{
    micClearAmount.store (v / 25.0f);
    applyDenoiserParameter (denoiseParameterAmount, micClearAmount.load());
}

void EngineDeviceManager::setMicClearThreshold (float v)
{
    micClearThreshold.store (v / 25.0f);
    applyDenoiserParameter (denoiseParameterThreshold, micClearThreshold.load());
}

//==============================================================================
void EngineDeviceManager::renderWithoutMix (const VoiceCallbackList::List& callbacks, const float* const* inputs,
                                            int numInputs, float* const* outputs, int numOutputs, int n)
{
    // What JUCE's manager does with its callbacks.
    if (callbacks.isEmpty())
    {
        for (int c = 0; c < numOutputs; ++c)
            if (outputs[c] != nullptr)
                juce::FloatVectorOperations::clear (outputs[c], n);
        return;
    }

    const RealtimeSpan::Scope hosted (RealtimeSpan::Kind::hosted);
    const juce::AudioIODeviceCallbackContext context {};
    tempBuffer.setSize (juce::jmax (1, numOutputs), juce::jmax (1, n), false, false, true);
    callbacks[0]->audioDeviceIOCallbackWithContext (inputs, numInputs, outputs, numOutputs, n, context);

    auto* const* temp = tempBuffer.getArrayOfWritePointers();
    for (int i = callbacks.size; --i > 0;)
    {
        callbacks[i]->audioDeviceIOCallbackWithContext (inputs, numInputs, temp, numOutputs, n, context);

        for (int c = 0; c < numOutputs; ++c)
            if (outputs[c] != nullptr)
                juce::FloatVectorOperations::add (outputs[c], temp[c], n);
    }
}

void EngineDeviceManager::convertCard (const juce::uint8* first, size_t firstBytes, const juce::uint8* second, size_t secondBytes,
                                       float* left, float* right, GainRamp::Segment level) noexcept
{
    const auto firstFrames = (int) (firstBytes / frameBytes);
    const auto convert = [] (const juce::int32* card, float* l, float* r, int frames, GainRamp::Segment gain)
    {
        if (gain.isSteady())
            MixKernels::cardToFloat (card, l, r, frames, gain.to);
        else
            MixKernels::cardToFloatRamp (card, l, r, frames, gain);
    };

    if (holdsWholeFrames (first, firstBytes))
    {
        convert (reinterpret_cast<const juce::int32*> (first), left, right, firstFrames, level);
        if (secondBytes > 0)
            convert (reinterpret_cast<const juce::int32*> (second), left + firstFrames, right + firstFrames,
                     (int) (secondBytes / frameBytes), level.advancedBy (firstFrames));
        return;
    }

    // A wrap inside a frame, or a queue that was left at an odd byte: the
    // block is put together in the scratch buffer.
    auto* joined = reinterpret_cast<juce::uint8*> (scratch.data());
    std::memcpy (joined, first, firstBytes);
    std::memcpy (joined + firstBytes, second, secondBytes);
    convert (scratch.data(), left, right, (int) ((firstBytes + secondBytes) / frameBytes), level);
}

void EngineDeviceManager::mixBroadcast (juce::uint8* first, size_t firstBytes, juce::uint8* second, size_t secondBytes,
                                        float* voiceLeft, float* voiceRight, const float* musicLeft, const float* musicRight,
                                        GainRamp::Segment musicGain, GainRamp::Segment level) noexcept
{
    const auto firstFrames = (int) (firstBytes / frameBytes);
    // A steady block keeps the fixed-level kernel; stereo mix steady off passes no music.
    const auto mix = [] (float* vl, float* vr, const float* ml, const float* mr, juce::int32* card, int frames,
                         GainRamp::Segment music, GainRamp::Segment recording)
    {
        if (music.isSteady() && recording.isSteady())
            MixKernels::broadcast (vl, vr, music.to != 0.0 ? ml : nullptr, music.to != 0.0 ? mr : nullptr,
                                   card, frames, (float) recording.to);
        else
            MixKernels::broadcastRamp (vl, vr, ml, mr, music, card, frames, recording);
    };

    if (holdsWholeFrames (first, firstBytes))
    {
        mix (voiceLeft, voiceRight, musicLeft, musicRight, reinterpret_cast<juce::int32*> (first), firstFrames, musicGain, level);
        if (secondBytes > 0)
            mix (voiceLeft + firstFrames, voiceRight + firstFrames,
                 musicLeft != nullptr ? musicLeft + firstFrames : nullptr,
                 musicRight != nullptr ? musicRight + firstFrames : nullptr,
                 reinterpret_cast<juce::int32*> (second), (int) (secondBytes / frameBytes),
                 musicGain.advancedBy (firstFrames), level.advancedBy (firstFrames));
        return;
    }

    // The queue's space wraps inside a frame: mixed in the scratch buffer, then copied in two parts.
    mix (voiceLeft, voiceRight, musicLeft, musicRight, scratch.data(), (int) ((firstBytes + secondBytes) / frameBytes),
         musicGain, level);
    const auto* mixed = reinterpret_cast<const juce::uint8*> (scratch.data());
    std::memcpy (first, mixed, firstBytes);
    std::memcpy (second, mixed + firstBytes, secondBytes);
}

void EngineDeviceManager::audioDeviceIOCallback (const float* const* inputs, int numInputs,
                                                 float* const* outputs, int numOutputs, int n)
{
    // 1. No lock: the voice callbacks of this block come from a wait-free
    //    list, everything else the block shares is an atomic or a queue.
    const RealtimeSpan::Scope span (RealtimeSpan::Kind::engine);
    const VoiceCallbackList::Reading reading (voiceCallbacks);
    const auto& callbacks = reading.get();

    // 2. Anything but two in and two out is handled as JUCE's manager would.
    if (numInputs != 2 || numOutputs != 2)
    {
        renderWithoutMix (callbacks, inputs, numInputs, outputs, numOutputs, n);
        return;
    }

    // The block's levels and switches, read once: a change made while the
    // block runs applies from the next one, as a short ramp from where the
    // gain was (GainRamp); a steady gain is the fixed level itself.
    const auto micLevel = (float) micVol.load();
    const auto boost = (float) micBoost.load();
    const auto copy = micChannelCopy.load();
    const auto rampSamples = gainRampSamples.load (std::memory_order_relaxed);
    for (auto* ramp : { &micGain, &musicGain, &notMixGain, &monitorGain, &recordGain, &earReturnGain, &stereoMixGain })
        ramp->setLength (rampSamples);

    const auto micRamp = micGain.next ((double) micLevel * (double) boost, n);
    const auto musicRamp = musicGain.next ((double) musicVol.load(), n);
    const auto notMixRamp = notMixGain.next ((double) notMixVol.load(), n);
    const auto monitorRamp = monitorGain.next ((double) monitorVol.load(), n);
    const auto recordRamp = recordGain.next ((double) recVol.load(), n);
    const auto earReturnRamp = earReturnGain.next (earReturn.load() ? 1.0 : 0.0, n);
    const auto stereoMixRamp = stereoMixGain.next (stereoMix.load() ? 1.0 : 0.0, n);
    const auto purify = denoiserA != nullptr && denoiserB != nullptr && denoiserReady.load() && micClear.load()
                          && n == denoiserBlockSize;

    const auto blockBytes = n * 8;
    const auto fitsScratch = blockBytes <= scratchBytes;
    const auto size = juce::jmax (1, n);

    // 3. Work buffers; memory only grows.
    micLeft.setSize (1, n, false, false, true);
    micRight.setSize (1, n, false, false, true);
    micBuffer.setSize (2, size, false, false, true);

    // 4.-6. Level, boost and channel copy, single precision, in this order,
    //    then purification; the mic bus gets the result. Without purification
    //    the levelled microphone goes straight into the mic bus, and its peaks
    //    come with it.
    float peaks[2] = { -1.0f, -1.0f };   // -1: ask the buffer

    for (int j = 0; j < 2; ++j)
    {
        const auto* source = inputs[copy == 1 ? 0 : copy == 2 ? 1 : j];
        auto* target = purify ? (j == 0 ? micLeft : micRight).getWritePointer (0) : micBuffer.getWritePointer (j);

        if (source == nullptr)
            juce::FloatVectorOperations::clear (target, n);   // a missing channel is silence, not the last block
        else if (micRamp.isSteady())
            peaks[j] = MixKernels::scaleMic (source, target, n, micLevel, boost);
        else
            peaks[j] = MixKernels::scaleMicRamp (source, target, n, micRamp);
    }

    if (purify)
    {
        const RealtimeSpan::Scope hosted (RealtimeSpan::Kind::hosted);
        denoiserA->processBlock (micLeft, denoiserMidi);
        denoiserMidi.clear();
        denoiserB->processBlock (micRight, denoiserMidi);
        denoiserMidi.clear();

        micBuffer.copyFrom (0, 0, micLeft, 0, 0, n);
        micBuffer.copyFrom (1, 0, micRight, 0, 0, n);
        peaks[0] = peaks[1] = -1.0f;
    }

    // 7. Meters and the ducking level. The meters only show the newest
    //    values, nothing is ordered by them: relaxed stores, no fence per block.
    if (n > 0)
    {
        const auto peakLeft = (double) (peaks[0] >= 0.0f ? peaks[0] : micBuffer.getMagnitude (0, 0, n));
        micPeakLeft.store (peakLeft, std::memory_order_relaxed);
        micPeakRight.store ((double) (peaks[1] >= 0.0f ? peaks[1] : micBuffer.getMagnitude (1, 0, n)), std::memory_order_relaxed);
        streamer.feedLevel (peakLeft);
    }

    // 8, 9. The effect graph renders the voice.
    voiceBuffer.setSize (2, size, false, false, true);

    if (! callbacks.isEmpty())
    {
        const RealtimeSpan::Scope hosted (RealtimeSpan::Kind::hosted);
        const juce::AudioIODeviceCallbackContext context {};
        callbacks[0]->audioDeviceIOCallbackWithContext (micBuffer.getArrayOfReadPointers(), 2,
                                                        voiceBuffer.getArrayOfWritePointers(), 2, n, context);
    }
    else
    {
        voiceBuffer.clear();   // no graph yet: no voice (and no music piling up from earlier blocks)
    }

    auto* voiceLeft = voiceBuffer.getWritePointer (0);
    auto* voiceRight = voiceBuffer.getWritePointer (1);

    // The meter shows the voice as the effect left it: a high microphone
    // level under an effect that passes nothing would say the voice goes out.
    voicePeakLeft.store (n > 0 ? (double) voiceBuffer.getMagnitude (0, 0, n) : 0.0, std::memory_order_relaxed);
    voicePeakRight.store (n > 0 ? (double) voiceBuffer.getMagnitude (1, 0, n) : 0.0, std::memory_order_relaxed);

    // 10. The music bus: exactly one block from the card, or silence.
    musicBuffer.setSize (2, size, false, false, true);
    auto* musicLeft = musicBuffer.getWritePointer (0);
    auto* musicRight = musicBuffer.getWritePointer (1);

    // The queues hand their bytes over in place: converted straight out of
    // the queue, not copied to the scratch buffer first.
    const auto withMusic = fitsScratch && n > 0
                            && streamer.readMusicInPlace (blockBytes, [&] (auto&&... parts)
                                                          { convertCard (parts..., musicLeft, musicRight, musicRamp); });
    if (! withMusic)
    {
        juce::FloatVectorOperations::clear (musicLeft, n);
        juce::FloatVectorOperations::clear (musicRight, n);
    }

    // 13. The music-only stream: heard, never broadcast. Converted here, added
    //     to the monitor output below.
    notMixBuffer.setSize (2, size, false, false, true);
    auto* notMixLeft = notMixBuffer.getWritePointer (0);
    auto* notMixRight = notMixBuffer.getWritePointer (1);
    const auto withNotMix = fitsScratch && n > 0
                             && streamer.readNotMixInPlace (blockBytes, [&] (auto&&... parts)
                                                            { convertCard (parts..., notMixLeft, notMixRight, notMixRamp); });

    // 11.-14. Monitor output: the music, with ear return the voice, the
    //     music-only stream, at the monitor level; one pass per channel.
    const float* musicChannels[] = { musicLeft, musicRight };
    const float* voiceChannels[] = { voiceLeft, voiceRight };
    const auto steadyMonitor = monitorRamp.isSteady() && earReturnRamp.isSteady();
    for (int c = 0; c < 2; ++c)
    {
        auto* out = outputs[c];
        const auto* notMix = withNotMix ? notMixBuffer.getReadPointer (c) : nullptr;
        if (out == nullptr)
            continue;
        if (steadyMonitor)
            MixKernels::monitor (out, musicChannels[c], earReturnRamp.to != 0.0 ? voiceChannels[c] : nullptr,
                                 notMix, n, (float) monitorRamp.to);
        else
            MixKernels::monitorRamp (out, musicChannels[c], voiceChannels[c], earReturnRamp, notMix, n, monitorRamp);
    }

    // 15, 16. Stereo mix puts the music into the voice bus; the broadcast mix
    //     at the recording level, as 32-bit integers limited to +-2147483646
    //     and truncated towards zero.
    if (fitsScratch)
    {
        auto musicSegment = stereoMixRamp;
        auto levelSegment = recordRamp;
        const GainRamp::Segment noMusic { 0.0, 0.0, 0.0, 0 }, fullLevel { 100.0, 0.0, 100.0, 0 };

        // A level on its ramp goes into the voice bus here when the loudness
        // stage shapes the broadcast, so that it limits the broadcast as it is
        // sent; otherwise the mix kernels ramp it.
        if ((! musicSegment.isSteady() || ! levelSegment.isSteady()) && broadcastLoudness.shapesBroadcast())
        {
            for (int k = 0; k < n; ++k)
            {
                const auto music = (float) musicSegment.at (k);
                const auto level = (float) (levelSegment.at (k) / 100.0);
                voiceLeft[k] = (voiceLeft[k] + music * musicLeft[k]) * level;
                voiceRight[k] = (voiceRight[k] + music * musicRight[k]) * level;
            }
            musicSegment = noMusic;
            levelSegment = fullLevel;
        }

        // The loudness stage measures the broadcast and, when its gain or
        // limiter is on, makes the voice bus the finished broadcast.
        const auto withMusic = musicSegment.to != 0.0;
        if (broadcastLoudness.process (voiceLeft, voiceRight, withMusic ? musicLeft : nullptr,
                                       withMusic ? musicRight : nullptr, (float) levelSegment.to, n))
        {
            musicSegment = noMusic;
            levelSegment = fullLevel;
        }

        streamer.writeRecordInPlace (blockBytes, reinterpret_cast<juce::uint8*> (scratch.data()), [&] (auto&&... parts)
                                     { mixBroadcast (parts..., voiceLeft, voiceRight, musicLeft, musicRight,
                                                     musicSegment, levelSegment); });
    }
    else if (stereoMixRamp.to != 0.0)
    {
        juce::FloatVectorOperations::add (voiceLeft, musicLeft, n);
        juce::FloatVectorOperations::add (voiceRight, musicRight, n);
    }

    // 17. The streamer moves the queues to and from the card.
    streamer.wake();

    // 18. Where JUCE's manager calls the mix, it adds its test sound.
}
