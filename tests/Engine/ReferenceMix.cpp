/*
 * Computes one audio block in plain sequential steps: the microphone is scaled, optionally
 * de-noised and passed through the first voice callback, then combined with two streams read from
 * the streamer. The result splits into what is heard, written to the outputs, and what is
 * recorded, written back to the streamer. Both paths share the voice and music buffers, so the
 * order of the steps decides what each one contains. Anything but two inputs and two outputs
 * bypasses the mix and only runs the callbacks.
 */
#include "ReferenceMix.h"
#include "ScriptedCardLink.h"

namespace
{
    constexpr double fromQueueScale = 1.0 / 2147483647.0;
    constexpr double toQueueScale = 2147483648.0;
    // Just inside the 32-bit range: full scale, 1.0, becomes 2147483648, which does not fit an
    // int32, and is held at 2147483646.
    constexpr double queueLimit = 2147483646.0;
}

ReferenceMix::ReferenceMix()
    : streamer (streamEvent, std::make_unique<ScriptedCardLink>()),
      scratch ((size_t) scratchBytes / sizeof (juce::int32))
{
    denoiserMidi.ensureSize (1024);
}

// The first callback renders straight into the outputs; each further one renders into a temporary
// buffer that is then added on top.
void ReferenceMix::renderWithoutMix (const float* const* inputs, int numInputs, float* const* outputs,
                                     int numOutputs, int n)
{
    if (voiceCallbacks.isEmpty())
    {
        // With no callback nobody would write the outputs, so they are silenced here.
        for (int c = 0; c < numOutputs; ++c)
            if (outputs[c] != nullptr)
                juce::FloatVectorOperations::clear (outputs[c], n);
        return;
    }

    const juce::AudioIODeviceCallbackContext context {};
    tempBuffer.setSize (juce::jmax (1, numOutputs), juce::jmax (1, n), false, false, true);
    voiceCallbacks.getUnchecked (0)->audioDeviceIOCallbackWithContext (inputs, numInputs, outputs, numOutputs, n, context);

    auto* const* temp = tempBuffer.getArrayOfWritePointers();
    // Counts down from the last callback and stops before index 0, which has already rendered.
    for (int i = voiceCallbacks.size(); --i > 0;)
    {
        voiceCallbacks.getUnchecked (i)->audioDeviceIOCallbackWithContext (inputs, numInputs, temp, numOutputs, n, context);

        for (int c = 0; c < numOutputs; ++c)
            if (outputs[c] != nullptr)
                juce::FloatVectorOperations::add (outputs[c], temp[c], n);
    }
}

void ReferenceMix::process (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs, int n)
{
    // This way out leaves the streamer alone: nothing is read, recorded or woken.
    if (numInputs != 2 || numOutputs != 2)
    {
        renderWithoutMix (inputs, numInputs, outputs, numOutputs, n);
        return;
    }

    // Two channels of 4-byte integers make 8 bytes a frame, so 512 frames are 4096 bytes.
    const auto blockBytes = n * 8;
    // A block too large for the scratch buffer skips both reads and the recording, while
    // microphone and voice still run.
    const auto fitsScratch = blockBytes <= scratchBytes;

    micLeft.setSize (1, n, false, false, true);
    micRight.setSize (1, n, false, false, true);
    micBuffer.setSize (2, juce::jmax (1, n), false, false, true);

    const auto micLevel = (float) micVol;
    const auto boost = (float) micBoost;
    const auto copy = micChannelCopy;

    for (int j = 0; j < 2; ++j)
    {
        // 1 feeds both sides from the left input, 2 both from the right; any other value keeps
        // each side on its own input.
        const auto sourceChannel = copy == 1 ? 0 : copy == 2 ? 1 : j;
        const auto* source = inputs[sourceChannel];
        auto* target = (j == 0 ? micLeft : micRight).getWritePointer (0);

        if (source != nullptr)
        {
            // The level is a percentage and the boost a plain factor: level 50, boost 2 and a
            // sample of 0.4 give 50 * 0.4 * 2 / 100 = 0.4.
            for (int k = 0; k < n; ++k)
                target[k] = micLevel * source[k] * boost / 100.0f;
        }
        else
        {
            juce::FloatVectorOperations::clear (target, n);
        }
    }

    // A block of another size than the de-noisers' own passes through untouched, as it does when
    // either de-noiser is absent.
    if (denoiserA != nullptr && denoiserB != nullptr && denoiserReady && micClear && n == denoiserBlockSize)
    {
        denoiserA->processBlock (micLeft, denoiserMidi);
        // Emptied after each call, so events left by one de-noiser do not reach the other or the
        // next block.
        denoiserMidi.clear();
        denoiserB->processBlock (micRight, denoiserMidi);
        denoiserMidi.clear();
    }

    micBuffer.copyFrom (0, 0, micLeft, 0, 0, n);
    micBuffer.copyFrom (1, 0, micRight, 0, 0, n);

    // The peaks are taken after level and de-noising, and only the left one is fed to the
    // streamer.
    if (n > 0)
    {
        const auto peakLeft = (double) micBuffer.getMagnitude (0, 0, n);
        micPeakLeft = peakLeft;
        micPeakRight = (double) micBuffer.getMagnitude (1, 0, n);
        streamer.feedLevel (peakLeft);
    }

    voiceBuffer.setSize (2, juce::jmax (1, n), false, false, true);

    if (! voiceCallbacks.isEmpty())
    {
        const juce::AudioIODeviceCallbackContext context {};
        // Only the first callback is used here, unlike in renderWithoutMix, and it gets the
        // processed microphone, not the raw inputs.
        voiceCallbacks.getUnchecked (0)->audioDeviceIOCallbackWithContext (micBuffer.getArrayOfReadPointers(), 2,
                                                                           voiceBuffer.getArrayOfWritePointers(), 2,
                                                                           n, context);
    }
    else
    {
        voiceBuffer.clear();
    }

    musicBuffer.setSize (2, juce::jmax (1, n), false, false, true);
    musicBuffer.clear();

    const auto* queueSamples = scratch.data();
    int bytes = fitsScratch ? blockBytes : 0;
    if (bytes > 0)
        streamer.readMusic (scratch.data(), bytes);

    // Without a whole block the cleared music buffer stands, and the music is silent.
    if (bytes == blockBytes && n > 0)
    {
        const auto level = (double) musicVol;
        for (int c = 0; c < 2; ++c)
        {
            auto* music = musicBuffer.getWritePointer (c);
            for (int k = 0; k < n; ++k)
                music[k] = (float) ((double) queueSamples[2 * k + c] * fromQueueScale * level / 100.0);
        }
    }

    // Copies rather than adds, so whatever the outputs held before is replaced.
    for (int c = 0; c < 2; ++c)
        if (outputs[c] != nullptr)
            juce::FloatVectorOperations::copy (outputs[c], musicBuffer.getReadPointer (c), n);

    if (earReturn)
        for (int c = 0; c < 2; ++c)
            if (outputs[c] != nullptr)
                juce::FloatVectorOperations::add (outputs[c], voiceBuffer.getReadPointer (c), n);

    // This stream is added to the outputs alone and not to the music buffer, so it is heard but
    // never recorded.
    bytes = fitsScratch ? blockBytes : 0;
    if (bytes > 0)
        streamer.readNotMix (scratch.data(), bytes);

    if (bytes == blockBytes && n > 0)
    {
        const auto level = (double) notMixVol;
        for (int c = 0; c < 2; ++c)
            if (auto* out = outputs[c])
                for (int k = 0; k < n; ++k)
                    out[k] += (float) ((double) queueSamples[2 * k + c] * fromQueueScale * level / 100.0);
    }

    // Applied once everything heard is summed, so it scales the outputs and leaves the recording
    // as it is.
    const auto monitorLevel = (float) monitorVol;
    for (int c = 0; c < 2; ++c)
        if (auto* out = outputs[c])
            for (int k = 0; k < n; ++k)
                out[k] = out[k] * monitorLevel / 100.0f;

    // Must follow the ear return above: added earlier, the music in the voice buffer would reach
    // the outputs twice.
    if (stereoMix)
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::add (voiceBuffer.getWritePointer (c), musicBuffer.getReadPointer (c), n);

    if (fitsScratch)
    {
        const auto recordLevel = (float) recVol;
        for (int c = 0; c < 2; ++c)
        {
            const auto* voice = voiceBuffer.getReadPointer (c);
            for (int k = 0; k < n; ++k)
            {
                // Level 50 and a sample of 0.5 give 0.25, stored as 536870912. The scaling is done
                // in double because a float cannot hold the limit: it would round up to
                // 2147483648, past the int32 range.
                const auto v = (double) (recordLevel * voice[k] / 100.0f) * toQueueScale;
                scratch[(size_t) (2 * k + c)] = (juce::int32) juce::jlimit (-queueLimit, queueLimit, v);
            }
        }
        streamer.writeRecord (scratch.data(), blockBytes);
    }

    // Comes after the recording is handed over, and also runs for blocks that were too large to
    // record.
    streamer.wake();
}
