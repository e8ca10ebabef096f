/*
 * Runs an audio device on a PulseAudio connection with up to one record and one playback stream.
 * open connects the context, then the streams, sizes the buffers and starts the thread; start and
 * stop merely attach and detach the callback, so blocks keep flowing as silence in between. For
 * each block the thread waits in waitForBlock, splits the interleaved input into channels, calls
 * the callback and interleaves its output for the playback stream. Two locks are involved: the
 * context's lock guards the streams, callbackLock the callback pointer. close undoes open in
 * reverse and also cleans up after an open that failed halfway.
 */
#include "RecordStudio/DefaultPulseDevice.h"
#include "App/Translation.h"
#include "Engine/AudioThreads.h"
#include "Platform/PulseNames.h"

namespace
{
    const char* const noServerText   = "无法连接音频服务(PulseAudio/PipeWire)";
    const char* const openFailedText = "无法打开音频设备";
    const char* const lostServerText = "与音频服务的连接中断";

    constexpr int channels = 2;
    // Two floats of 4 bytes make 8 bytes per frame, so a block of 1024 frames takes 8192 bytes.
    constexpr int bytesPerFrame = channels * (int) sizeof (float);
    constexpr int maxQueuedBlocks = 8;
}

DefaultPulseDevice::DefaultPulseDevice (const juce::String& deviceName, const juce::String& typeName,
                                        bool withInput, bool withOutput)
    : juce::AudioIODevice (deviceName, typeName),
      juce::Thread ("studio device"),
      hasInput (withInput),
      hasOutput (withOutput)
{
}

DefaultPulseDevice::~DefaultPulseDevice()
{
    // The thread has to end while the streams and buffers that run uses still exist.
    close();
}

juce::StringArray DefaultPulseDevice::getOutputChannelNames()
{
    if (! hasOutput)
        return {};
    return { "L", "R" };
}

juce::StringArray DefaultPulseDevice::getInputChannelNames()
{
    if (! hasInput)
        return {};
    return { "L", "R" };
}

juce::Array<double> DefaultPulseDevice::getAvailableSampleRates()
{
    // The server resamples to and from whatever its devices run at.
    return { 44100.0, 48000.0, 88200.0, 96000.0 };
}

juce::Array<int> DefaultPulseDevice::getAvailableBufferSizes()
{
    return { 256, 512, 1024, 2048, 2560, 4096 };
}

int DefaultPulseDevice::getDefaultBufferSize()
{
    return 1024;
}

juce::String DefaultPulseDevice::open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                                       double sampleRate, int bufferSizeSamples)
{
    // Stops the thread of an earlier open, which reads the block size, masks and buffers changed
    // below.
    close();
    lastError.clear();

    currentRate = sampleRate > 0 ? sampleRate : 44100.0;
    blockFrames = bufferSizeSamples > 0 ? bufferSizeSamples : getDefaultBufferSize();
    activeInputs = hasInput ? inputChannels : juce::BigInteger();
    // Clears the bits from 2 upwards, as there are two channels. With bits 0 to 7 set the highest
    // bit is 7, so 7 + 1 - 2 = 6 bits are cleared from bit 2. An empty mask gives -1 + 1 - 2 = -2,
    // which jmax turns into 0.
    activeInputs.setRange (channels, juce::jmax (0, activeInputs.getHighestBit() + 1 - channels), false);
    activeOutputs = hasOutput ? outputChannels : juce::BigInteger();
    activeOutputs.setRange (channels, juce::jmax (0, activeOutputs.getHighestBit() + 1 - channels), false);

    // The masks decide which streams exist: a device with both directions opened with an empty
    // input mask gets no record stream, and playback then sets the pace.
    const bool wantRecord = ! activeInputs.isZero();
    const bool wantPlayback = ! activeOutputs.isZero();
    if (! wantRecord && ! wantPlayback)
        return lastError = tr8 (openFailedText);

    pulse = std::make_unique<PulseContext> (juce::String (PulseNames::applicationName) + " studio");
    if (! pulse->connect())
    {
        // The message is fetched before the reset destroys the context that holds it.
        lastError = tr8 (noServerText) + ": " + pulse->getLastError();
        pulse.reset();
        return lastError;
    }

    const auto blockBytes = (juce::uint32) (blockFrames * bytesPerFrame);

    PulseStream::Settings settings;
    settings.sampleRate = (int) currentRate;
    settings.channels = channels;
    settings.format = PulseStream::SampleFormat::float32;   // device empty: the server's default

    if (wantRecord)
    {
        auto in = settings;
        in.direction = PulseStream::Direction::record;
        in.fragmentSize = blockBytes;
        record = std::make_unique<PulseStream> (*pulse, "Zuvtone studio recording");

        if (! record->connect (in))
        {
            // Composed before close, which destroys the stream the reason comes from; close leaves
            // lastError alone.
            lastError = tr8 (openFailedText) + ": " + record->getLastError();
            close();
            return lastError;
        }
    }

    if (wantPlayback)
    {
        auto out = settings;
        out.direction = PulseStream::Direction::playback;
        // Two blocks are to be queued, the figure getOutputLatencyInSamples reports: at 1024
        // frames that is 2048 frames, about 46 ms at 44.1 kHz.
        out.targetLength = 2 * blockBytes;
        out.prebuffer = blockBytes;
        out.minRequest = blockBytes;
        playback = std::make_unique<PulseStream> (*pulse, "Zuvtone studio playback");

        if (! playback->connect (out))
        {
            lastError = tr8 (openFailedText) + ": " + playback->getLastError();
            close();
            return lastError;
        }
    }

    // Must precede the thread's start: run takes its channel pointers from these buffers once and
    // keeps them.
    inputBuffer.setSize (channels, blockFrames);
    outputBuffer.setSize (channels, blockFrames);
    interleaved.allocate ((size_t) (blockFrames * channels), true);
    xruns.store (0);

    opened = true;
    if (! startAudioThread (*this, 8))
    {
        close();
        return lastError = tr8 (openFailedText);
    }

    return {};
}

// Ends the thread even when it sleeps in waitForBlock. The exit flag is set first, so that the
// woken loop finds it. Since waitForBlock tests the flag under the context's lock, signalling
// under the same lock cannot slip in between that test and the wait.
void DefaultPulseDevice::stopIoThread()
{
    signalThreadShouldExit();

    if (pulse != nullptr && pulse->getMainloop() != nullptr)
    {
        PulseContext::Lock lock (*pulse);
        pulse->signal();
    }

    // Waits without a time limit, because close destroys the streams next. The context's lock is
    // already released here; the thread needs it to leave its wait.
    stopThread (-1);
}

void DefaultPulseDevice::close()
{
    // The order matters: detach the callback, join the thread, then drop the streams before the
    // context they were built on.
    stop();
    stopIoThread();

    playback.reset();
    record.reset();
    pulse.reset();
    opened = false;
}

bool DefaultPulseDevice::isOpen()
{
    return opened;
}

void DefaultPulseDevice::start (juce::AudioIODeviceCallback* newCallback)
{
    if (! opened || newCallback == nullptr || newCallback == callback)
        return;

    // Called before the callback is installed, so it can prepare for the rate and block size
    // before its first block arrives.
    newCallback->audioDeviceAboutToStart (this);

    const juce::ScopedLock sl (callbackLock);
    callback = newCallback;
}

void DefaultPulseDevice::stop()
{
    juce::AudioIODeviceCallback* old = nullptr;
    {
        // The thread holds this lock during a callback, so after the swap no block is in progress
        // and audioDeviceStopped comes after the last one. It is called outside the lock, so it
        // does not hold up the thread.
        const juce::ScopedLock sl (callbackLock);
        std::swap (old, callback);
    }

    if (old != nullptr)
        old->audioDeviceStopped();
}

bool DefaultPulseDevice::isPlaying()
{
    const juce::ScopedLock sl (callbackLock);
    return callback != nullptr;
}

juce::String DefaultPulseDevice::getLastError()
{
    return lastError;
}

int DefaultPulseDevice::getCurrentBufferSizeSamples()  { return blockFrames; }
double DefaultPulseDevice::getCurrentSampleRate()      { return opened ? currentRate : 0.0; }
int DefaultPulseDevice::getCurrentBitDepth()           { return 32; }
juce::BigInteger DefaultPulseDevice::getActiveOutputChannels() const { return activeOutputs; }
juce::BigInteger DefaultPulseDevice::getActiveInputChannels() const  { return activeInputs; }
int DefaultPulseDevice::getOutputLatencyInSamples()    { return 2 * blockFrames; }
int DefaultPulseDevice::getInputLatencyInSamples()     { return blockFrames; }
int DefaultPulseDevice::getXRunCount() const noexcept
{
    // Adds the overflows counted in waitForBlock to the streams' own counts; a missing stream
    // counts as 0.
    return xruns.load() + (int) (record != nullptr ? record->getXruns() : 0) + (int) (playback != nullptr ? playback->getXruns() : 0);
}

// Sleeps until a block can be processed and, with a record stream, leaves that block in
// interleaved. A false with lost unset means a requested stop; with lost set, a stream has failed.
bool DefaultPulseDevice::waitForBlock (size_t blockBytes, bool& lost)
{
    PulseContext::Lock lock (*pulse);

    const auto failed = [this] {
        return (record != nullptr && record->hasFailedLocked()) || (playback != nullptr && playback->hasFailedLocked());
    };

    // The capture clock drives a device with input; the playback clock one without.
    const auto ready = [&] {
        return record != nullptr ? record->getReadableBytes() >= blockBytes
                                 : playback->getWritableBytes() >= blockBytes;
    };

    // A wake-up does not say what happened, so all three conditions are tested again after each
    // one.
    while (! threadShouldExit() && ! failed() && ! ready())
        pulse->waitForEvent();

    // Tested before the failure, so that closing the device is not reported as a lost connection.
    if (threadShouldExit())
        return false;

    if (failed())
    {
        lost = true;
        return false;
    }

    if (record != nullptr)
    {
        const auto available = record->getReadableBytes();
        // Catches up after a long stall by keeping just the newest block. With blocks of 8192
        // bytes the limit is 65536: at 73728 readable bytes, 65536 are discarded and 8192 are left
        // to read. Dividing and multiplying by the frame size rounds down to whole frames; a
        // partial one would shift the samples between left and right.
        if (available > maxQueuedBlocks * blockBytes)
        {
            record->discard ((available - blockBytes) / (size_t) bytesPerFrame * (size_t) bytesPerFrame);
            xruns.fetch_add (1);
        }
        record->read (interleaved.get(), blockBytes);
    }

    return true;
}

void DefaultPulseDevice::run()
{
    const auto blockBytes = (size_t) (blockFrames * bytesPerFrame);

    // The callback sees the active channels only, as JUCE's devices do.
    const float* inputs[channels] {};
    float* outputs[channels] {};
    int numInputs = 0, numOutputs = 0;
    // Packs the active channels to the front: with just channel 1 active, inputs[0] points at
    // channel 1 and numInputs is 1. The pointers stay valid for the whole loop, as the buffers are
    // not resized while the thread runs.
    for (int c = 0; c < channels; ++c)
    {
        if (activeInputs[c])  inputs[numInputs++] = inputBuffer.getReadPointer (c);
        if (activeOutputs[c]) outputs[numOutputs++] = outputBuffer.getWritePointer (c);
    }

    const juce::AudioIODeviceCallbackContext context {};

    while (! threadShouldExit())
    {
        bool lost = false;
        if (! waitForBlock (blockBytes, lost))
        {
            if (lost)
            {
                // Held during the call, so stop cannot detach the callback in the middle of it.
                const juce::ScopedLock sl (callbackLock);
                if (callback != nullptr)
                    callback->audioDeviceError (tr8 (lostServerText));
            }
            break;
        }

        // Sample k of channel c sits at k * 2 + c: frame 3 of the right channel is element 7.
        if (record != nullptr)
        {
            for (int c = 0; c < channels; ++c)
            {
                auto* dest = inputBuffer.getWritePointer (c);
                for (int k = 0; k < blockFrames; ++k)
                    dest[k] = interleaved[(size_t) (k * channels + c)];
            }
        }

        {
            // The context's lock is not held here, so a slow callback does not block the sound
            // server's connection. Without a callback the output is cleared, or the last block
            // would be played over and over.
            const juce::ScopedLock sl (callbackLock);
            if (callback != nullptr)
                callback->audioDeviceIOCallbackWithContext (inputs, numInputs, outputs, numOutputs, blockFrames, context);
            else
                outputBuffer.clear();
        }

        if (playback == nullptr)
            continue;

        // interleaved is shared by both directions; its input has been copied out by now and may
        // be overwritten. An inactive channel is written as zeros, since the callback was given no
        // pointer to fill it.
        for (int c = 0; c < channels; ++c)
        {
            const auto* src = outputBuffer.getReadPointer (c);
            const auto active = activeOutputs[c];
            for (int k = 0; k < blockFrames; ++k)
                interleaved[(size_t) (k * channels + c)] = active ? src[k] : 0.0f;
        }

        PulseContext::Lock lock (*pulse);
        playback->write (interleaved.get(), blockBytes);
    }
}
