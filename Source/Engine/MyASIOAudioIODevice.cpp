#include "Engine/MyASIOAudioIODevice.h"
#include "App/Translation.h"
#include "Engine/AudioThreads.h"
#include "Engine/MyASIOAudioIODeviceType.h"
#include "Engine/SaodevPipeWireStreams.h"
#include "Engine/SaodevPulseStreams.h"
#include "App/AppSettings.h"
#include "Platform/PulseNames.h"

#include <chrono>
#include <optional>
#include <thread>

namespace
{
    // The texts the start sequence shows when the device cannot open.
    const char* const noServerText   = "无法连接音频服务(PulseAudio/PipeWire)";
    const char* const noPlaybackText = "没有找到可用的播放设备";
    const char* const noRecordText   = "没有找到可用的录音设备";
    const char* const openFailedText = "无法打开音频设备";
    const char* const lostServerText = "与音频服务的连接中断";

    constexpr int channels = 2;
    constexpr int bytesPerFrame = channels * (int) sizeof (float);
}

MyASIOAudioIODevice::MyASIOAudioIODevice (const juce::String& deviceName)
    : juce::AudioIODevice (deviceName, MyASIOAudioIODeviceType::typeName),
      juce::Thread ("SAODEV")
{
    pulse = std::make_unique<PulseContext> (juce::String (PulseNames::applicationName) + " " + deviceName);

    if (! pulse->connect())
    {
        lastError = tr8 (noServerText) + ": " + pulse->getLastError();
        return;
    }

    const DriverSettings settings;
    hardware = SaodevHardware::choose (pulse->listSinks(), pulse->listSources(), settings, DriverSettings::appHash(),
                                       AppSettings::bufferChoiceToFrames (AppSettings::getBufferSize()));

    if (! hardware.sink.has_value())
        lastError = tr8 (noPlaybackText);
    else if (! hardware.source.has_value())
        lastError = tr8 (noRecordText);

    if (const auto mix = pulse->findSink (PulseNames::mixSink))
        cardRate = mix->sampleRate;

    const auto server = pulse->getServerInfo();
    onPipeWire = server.has_value() && server->serverName.containsIgnoreCase ("PipeWire");
}

MyASIOAudioIODevice::~MyASIOAudioIODevice()
{
    close();
}

juce::StringArray MyASIOAudioIODevice::getOutputChannelNames()
{
    if (! hardware.sink.has_value())
        return {};
    return { hardware.sink->description + " 1", hardware.sink->description + " 2" };
}

juce::StringArray MyASIOAudioIODevice::getInputChannelNames()
{
    if (! hardware.source.has_value())
        return {};
    return { hardware.source->description + " 1", hardware.source->description + " 2" };
}

juce::Array<double> MyASIOAudioIODevice::getAvailableSampleRates()
{
    if (cardRate > 0)
        return { (double) cardRate };
    return { 44100.0, 48000.0, 88200.0, 96000.0 };
}

juce::Array<int> MyASIOAudioIODevice::getAvailableBufferSizes()
{
    return { 220, 441, 882, 1764 };
}

int MyASIOAudioIODevice::getDefaultBufferSize()
{
    return hardware.bufferFrames;
}

juce::String MyASIOAudioIODevice::open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                                        double sampleRate, int)
{
    close();

    if (lastError.isNotEmpty())
        return lastError;

    currentRate = cardRate > 0 ? (double) cardRate : sampleRate;
    blockFrames = hardware.bufferFrames;
    activeInputs = inputChannels;
    activeInputs.setRange (channels, juce::jmax (0, activeInputs.getHighestBit() + 1 - channels), false);
    activeOutputs = outputChannels;
    activeOutputs.setRange (channels, juce::jmax (0, activeOutputs.getHighestBit() + 1 - channels), false);

    const auto blockBytes = (size_t) (blockFrames * bytesPerFrame);

    // On PipeWire its own streams, a hop and a lump shorter than its Pulse
    // server's; that server still serves where they cannot connect.
    juce::String error;
    if (onPipeWire)
    {
        streams = std::make_unique<SaodevPipeWireStreams>();
        error = streams->open (hardware, (int) currentRate, blockFrames);
        if (error.isNotEmpty())
        {
            juce::Logger::writeToLog ("Zuvtone: SAODEV on PipeWire: " + error + "; the Pulse streams serve");
            streams.reset();
        }
    }
    pipeWireStreams = streams != nullptr;
    if (streams == nullptr)
    {
        streams = std::make_unique<SaodevPulseStreams> (*pulse);
        error = streams->open (hardware, (int) currentRate, blockFrames);
    }
    if (error.isNotEmpty())
    {
        close();
        return tr8 (openFailedText) + " " + error;
    }

    {
        // Each side keeps a cushion that rides out lumps (BacklogControl): the
        // input the block being read, the output a block ahead, or what the
        // server takes at a time or smallestCushionMs if larger.
        const auto bytesOf = [this] (int ms) { return (size_t) (currentRate * ms / 1000.0) * (size_t) bytesPerFrame; };
        const auto block = blockBytes;
        const auto lump = streams->getOutputLump() / bytesPerFrame * bytesPerFrame;
        const auto cushion = juce::jmax (block, lump, bytesOf (smallestCushionMs));
        outputCushionFrames = (int) (cushion / bytesPerFrame);
        inputBacklog.setLimits ({ block, block, juce::jmax (bytesOf (stallMs), 4 * block), bytesOf (windowMs) });
        // The output's figure may move in the server's lumps (PulseAudio
        // asks for a minimum request at a time), so it may read that much high.
        const auto largest = cushion + (maxCushionBlocks - 1) * block;
        PlaybackGovernor::Settings governed;
        governed.cushion = { cushion, largest, block, bytesOf (quietMs), bytesOf (startMs) };
        governed.slack = block + lump;
        governed.stall = juce::jmax (bytesOf (stallMs), 2 * largest);
        governed.window = bytesOf (windowMs);
        // PipeWire's graph takes a quantum at a time, on the clock of the
        // input's graph: no drift to learn there.
        governed.readerLump = pipeWireStreams ? lump : 0;
        governed.learnsDrift = ! pipeWireStreams;
        governed.sampleRate = (int) currentRate;
        governed.channels = channels;
        governed.maxBlockFrames = blockFrames;
        outputGovernor.prepare (governed, streams->getOutputUnderruns());
        silence.allocate (largest / sizeof (float), true);
    }

    inputBuffer.setSize (channels, blockFrames);
    outputBuffer.setSize (channels, blockFrames);
    interleaved.allocate ((size_t) (blockFrames * channels), true);
    xruns.store (0);

    opened = true;
    callbackOverruns.store (0);
    lateInputs.store (0);
    if (! AudioThreads::start (*this))
    {
        close();
        return tr8 (openFailedText);
    }

    return {};
}

void MyASIOAudioIODevice::stopIoThread()
{
    signalThreadShouldExit();

    if (streams != nullptr)
        streams->wake();

    stopThread (-1);
}

void MyASIOAudioIODevice::close()
{
    stop();
    stopIoThread();

    streams.reset();
    opened = false;
}

bool MyASIOAudioIODevice::isOpen()
{
    return opened;
}

void MyASIOAudioIODevice::start (juce::AudioIODeviceCallback* newCallback)
{
    if (! opened || newCallback == nullptr || newCallback == callback.load())
        return;

    newCallback->audioDeviceAboutToStart (this);
    callback.store (newCallback);
}

void MyASIOAudioIODevice::stop()
{
    auto* old = callback.exchange (nullptr);
    if (old == nullptr)
        return;

    // A block that took the callback before the exchange ends soon; one that
    // does not within the deadline is hung (a plug-in): the device stops
    // anyway rather than hang the program with it.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) callbackStopDeadlineMs;
    while (inCallback.load() && juce::Time::getMillisecondCounter() < deadline)
        std::this_thread::sleep_for (std::chrono::microseconds (200));

    if (inCallback.load())
        juce::Logger::writeToLog ("SAODEV: the audio callback did not return within "
                                  + juce::String (callbackStopDeadlineMs) + " ms; the device stops without it");

    old->audioDeviceStopped();
}

bool MyASIOAudioIODevice::runCallback (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs)
{
    // inCallback is set before the callback is read, and stop() clears the
    // callback before it reads inCallback (both sequentially consistent): a
    // stop either sees this block running or this block sees no callback.
    inCallback.store (true);
    auto* started = callback.load();
    if (started != nullptr)
    {
        auto* direct = directCallback.load();
        const juce::AudioIODeviceCallbackContext context {};
        (direct != nullptr ? direct : started)->audioDeviceIOCallbackWithContext (inputs, numInputs, outputs, numOutputs,
                                                                                   blockFrames, context);
    }
    inCallback.store (false);
    return started != nullptr;
}

bool MyASIOAudioIODevice::isPlaying()
{
    return callback.load() != nullptr;
}

juce::String MyASIOAudioIODevice::getLastError()
{
    return lastError;
}

int MyASIOAudioIODevice::getCurrentBufferSizeSamples()  { return blockFrames; }
double MyASIOAudioIODevice::getCurrentSampleRate()      { return currentRate; }
int MyASIOAudioIODevice::getCurrentBitDepth()           { return 32; }
juce::BigInteger MyASIOAudioIODevice::getActiveOutputChannels() const { return activeOutputs; }
juce::BigInteger MyASIOAudioIODevice::getActiveInputChannels() const  { return activeInputs; }
int MyASIOAudioIODevice::getOutputLatencyInSamples()    { return blockFrames + outputCushionFrames; }
int MyASIOAudioIODevice::getInputLatencyInSamples()     { return blockFrames; }
int MyASIOAudioIODevice::getXRunCount() const noexcept
{
    // Blocks dropped by the latency control plus the server's under- and overruns.
    return xruns.load() + (int) (streams != nullptr ? streams->getInputOverruns() + streams->getOutputUnderruns() : 0);
}

MyASIOAudioIODevice::Counts MyASIOAudioIODevice::getCounts() const
{
    Counts counts;
    counts.droppedBlocks = xruns.load();
    counts.callbackOverruns = callbackOverruns.load();
    counts.lateInputs = lateInputs.load();
    counts.inputOverruns = streams != nullptr ? streams->getInputOverruns() : 0;
    counts.outputUnderruns = streams != nullptr ? streams->getOutputUnderruns() : 0;
    return counts;
}

juce::String MyASIOAudioIODevice::getPlaybackDeviceName() const
{
    return hardware.sink.has_value() ? hardware.sink->name : juce::String();
}

juce::String MyASIOAudioIODevice::getRecordDeviceName() const
{
    return hardware.source.has_value() ? hardware.source->name : juce::String();
}

void MyASIOAudioIODevice::run()
{
    scheduling.store (AudioThreads::raiseCurrentThread());

    const auto blockBytes = (size_t) (blockFrames * bytesPerFrame);
    const auto outputLump = streams->getOutputLump() / (size_t) bytesPerFrame * (size_t) bytesPerFrame;
    const auto minimumGap = std::chrono::duration_cast<std::chrono::steady_clock::duration> (
        std::chrono::duration<double> (blockFrames / currentRate / 4.0));
    auto lastBlock = std::chrono::steady_clock::now() - minimumGap;
    // Input later than this after the block before: the server (or the
    // callback before) held the chain up, and every output may run dry.
    const auto lateGap = std::chrono::duration_cast<std::chrono::steady_clock::duration> (
        std::chrono::duration<double> (2.0 * blockFrames / currentRate));
    std::optional<std::chrono::steady_clock::time_point> lastInput;
    const auto blockTicks = (juce::int64) ((double) blockFrames / currentRate * (double) juce::Time::getHighResolutionTicksPerSecond());

    // The callback sees the active channels only, as JUCE's devices do.
    const float* inputs[channels] {};
    float* outputs[channels] {};
    int numInputs = 0, numOutputs = 0;
    for (int c = 0; c < channels; ++c)
    {
        if (activeInputs[c])  inputs[numInputs++] = inputBuffer.getReadPointer (c);
        if (activeOutputs[c]) outputs[numOutputs++] = outputBuffer.getWritePointer (c);
    }

    while (! threadShouldExit())
    {
        if (! streams->waitForInput (blockBytes, *this) || streams->hasFailed())
        {
            if (threadShouldExit())
                break;

            inCallback.store (true);
            if (auto* started = callback.load())
                started->audioDeviceError (tr8 (lostServerText));
            inCallback.store (false);
            break;
        }

        const auto inputAt = std::chrono::steady_clock::now();
        if (lastInput.has_value() && inputAt - *lastInput > lateGap)
            lateInputs.fetch_add (1);
        lastInput = inputAt;

        // Input that stalled, or stood, beyond the block goes (oldest first).
        if (const auto cut = inputBacklog.check (streams->getInputBytes()) / (size_t) bytesPerFrame * (size_t) bytesPerFrame; cut > 0)
        {
            streams->discardInput (cut);
            xruns.fetch_add (1);
        }
        streams->readInput (interleaved.get(), blockBytes);
        inputBacklog.passed (blockBytes);

        // A sound card's interrupts come a block apart. Input that arrives in
        // a lump (a server that a busy machine delayed) is spread out a little,
        // so that the streamer thread has its turn between two blocks: the mix
        // reads the music it fetched after the block before.
        if (const auto now = std::chrono::steady_clock::now(); now < lastBlock + minimumGap)
            std::this_thread::sleep_until (lastBlock + minimumGap);
        lastBlock = std::chrono::steady_clock::now();

        for (int c = 0; c < channels; ++c)
        {
            auto* dest = inputBuffer.getWritePointer (c);
            for (int k = 0; k < blockFrames; ++k)
                dest[k] = interleaved[(size_t) (k * channels + c)];
        }

        {
            const auto started = juce::Time::getHighResolutionTicks();
            if (! runCallback (inputs, numInputs, outputs, numOutputs))
                outputBuffer.clear();

            if (juce::Time::getHighResolutionTicks() - started > blockTicks)
                callbackOverruns.fetch_add (1);
        }

        for (int c = 0; c < channels; ++c)
        {
            const auto* src = outputBuffer.getReadPointer (c);
            const auto active = activeOutputs[c];
            for (int k = 0; k < blockFrames; ++k)
                interleaved[(size_t) (k * channels + c)] = active ? src[k] : 0.0f;
        }

        {
            // The output's latency by the stream's own figure (no latency
            // reports: PipeWire's Pulse server reads 0). The governor is the
            // one place on the output where a stall of the sink is absorbed.
            const auto droppedBefore = outputGovernor.getDroppedBlocks();
            const auto plan = outputGovernor.govern (interleaved.get(), blockBytes, streams->getOutputBytes(),
                                                     streams->getOutputUnderruns());
            if (outputGovernor.getDroppedBlocks() != droppedBefore)
                xruns.fetch_add (1);
            if (plan.silence > 0)
                streams->writeOutput (silence.get(), plan.silence);
            if (plan.bytes > 0)
            {
                streams->writeOutput (plan.data, plan.bytes);
                outputGovernor.wrote (plan.bytes);
            }
        }
    }
}
