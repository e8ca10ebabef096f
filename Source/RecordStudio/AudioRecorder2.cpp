/*
 * Writes the device's input into a FLAC file and a thumbnail while recording is on. The device
 * callbacks publish the sample rate, which startRecording needs before it can build a writer, so
 * the device must be running first. Once file, writer and thumbnail are ready, startRecording
 * hands the writer to the audio callback through activeWriter; stop takes that pointer back before
 * it destroys the writer. The background thread lives as long as the recorder and serves one take
 * after another.
 */
#include "RecordStudio/AudioRecorder2.h"
#include "App/Translation.h"

AudioRecorder2::AudioRecorder2 (TakeThumbnail& thumbnailToFeed) : thumbnail (thumbnailToFeed)
{
    static_assert (std::atomic<double>::is_always_lock_free);
    backgroundThread.startThread();
}

AudioRecorder2::~AudioRecorder2()
{
    // The writer goes first: its destructor unregisters it from the background thread, which must
    // still exist then.
    stop();
    backgroundThread.stopThread (5000);
}

bool AudioRecorder2::startRecording (const juce::File& file)
{
    // Ends a running take first, so the callback has no writer while the thumbnail, the counters
    // and threadedWriter are replaced below.
    stop();
    lastError.clear();

    // The rate is 0 until a device has started and again after it stops.
    const auto rate = sampleRate.load();
    if (rate <= 0)
    {
        lastError = tr8 ("录音设备没有给出采样率");
        return false;
    }

    const auto cannotCreate = tr8 ("无法创建录音文件:") + file.getFullPathName();

    file.getParentDirectory().createDirectory();
    // FileOutputStream appends to an existing file, so an old take has to be removed first.
    file.deleteFile();

    auto stream = std::make_unique<juce::FileOutputStream> (file, streamBufferBytes);
    if (! stream->openedOk())
    {
        lastError = cannotCreate;
        return false;
    }

    juce::FlacAudioFormat flac;
    std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (stream.get(), rate, 2, 16, {}, 0));
    if (writer == nullptr)
    {
        // A failed createWriterFor leaves the stream with the caller; it is closed before its file
        // is deleted.
        stream.reset();
        file.deleteFile();
        lastError = cannotCreate;
        return false;
    }
    stream.release();   // the writer owns it now

    thumbnail.reset ((int) writer->getNumChannels(), writer->getSampleRate());
    threadedWriter = std::make_unique<juce::AudioFormatWriter::ThreadedWriter> (writer.release(), backgroundThread, fifoSamples);
    nextSampleNum = 0;
    droppedBlocks.store (0);

    // Published last: from here the callback may use the writer, the thumbnail and the counters.
    const juce::ScopedLock sl (writerLock);
    activeWriter = threadedWriter.get();
    return true;
}

void AudioRecorder2::stop()
{
    {
        // Taking the lock waits for a block being written, so the callback cannot hold the pointer
        // afterwards. The slow flush below runs outside the lock and does not stall the audio
        // thread.
        const juce::ScopedLock sl (writerLock);
        activeWriter = nullptr;
    }

    // Deleting the writer flushes the FIFO and closes the file.
    threadedWriter.reset();
}

bool AudioRecorder2::isRecording() const
{
    const juce::ScopedLock sl (writerLock);
    return activeWriter != nullptr;
}

void AudioRecorder2::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    sampleRate.store (device->getCurrentSampleRate());
}

void AudioRecorder2::audioDeviceStopped()
{
    sampleRate.store (0.0);
}

void AudioRecorder2::audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs,
                                                       float* const* outputs, int numOutputs, int numSamples,
                                                       const juce::AudioIODeviceCallbackContext&)
{
    {
        const juce::ScopedLock sl (writerLock);

        if (activeWriter != nullptr && numInputs > 0 && inputs[0] != nullptr)
        {
            // Most headset and USB microphones have one channel: it goes to both.
            const float* const take[2] = { inputs[0], numInputs > 1 && inputs[1] != nullptr ? inputs[1] : inputs[0] };

            // The thumbnail shows what the file holds: a block the FIFO had no room for is left out of both.
            if (activeWriter->write (take, numSamples))
            {
                thumbnail.addBlock (take, 2, numSamples);
                nextSampleNum += numSamples;
            }
            else
            {
                droppedBlocks.fetch_add (1);
            }
        }
    }

    // Cleared with or without a take, as the buffers may still hold older samples that would be
    // heard.
    for (int i = 0; i < numOutputs; ++i)
        if (outputs[i] != nullptr)
            juce::FloatVectorOperations::clear (outputs[i], numSamples);
}
