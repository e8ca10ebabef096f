/*
 * Moves one track between two uses of the same file: written by the recorder, or loaded into a
 * transport for playback. toggleRecording() unloads the old take before recording and reads the
 * new one back afterwards. The playback device pulls audio through audioSourcePlayer and
 * transportSource from the file reader, while a background thread reads ahead. Opening the device
 * and starting the transport are separate steps, and sound needs both.
 */
#include "RecordStudio/UI/AudioPlaybackDemo.h"
#include "App/Translation.h"
#include "RecordStudio/UI/StudioAlerts.h"
#include "App/MessageCodes.h"
#include "App/MyMessage.h"
#include "App/ProgramFolder.h"

AudioPlaybackDemo::AudioPlaybackDemo (juce::MessageListener* cell, const juce::String& trackFileName)
    : cellListener (cell),
      trackFile (getProgramFile ("wav/" + trackFileName))
{
    formatManager.registerBasicFormats();
    thread.startThread (juce::Thread::Priority::low);

    audioSourcePlayer.setSource (&transportSource);
    playbackManager.addAudioCallback (&audioSourcePlayer);
    transportSource.addChangeListener (this);

    addAndMakeVisible (thumbnail);
}

AudioPlaybackDemo::~AudioPlaybackDemo()
{
    // Device first (it pulls from the player), then the sources, then the read-ahead thread.
    playbackManager.removeAudioCallback (&audioSourcePlayer);
    playbackManager.closeAudioDevice();
    transportSource.removeChangeListener (this);
    transportSource.setSource (nullptr);
    audioSourcePlayer.setSource (nullptr);
    currentAudioFileSource.reset();
    thread.stopThread (2000);
}

void AudioPlaybackDemo::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colour (0xffd3d3d3));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);
}

void AudioPlaybackDemo::resized()
{
    thumbnail.setBounds (5, 5, getWidth() - 10, getHeight() - 10);
}

bool AudioPlaybackDemo::loadIntoTransport (const juce::File& file)
{
    transportSource.stop();
    // The transport holds a bare pointer to the source, so it must let go before reset() destroys
    // it.
    transportSource.setSource (nullptr);
    currentAudioFileSource.reset();

    auto* reader = formatManager.createReaderFor (file);
    if (reader == nullptr)
        return false;

    const auto rate = reader->sampleRate;
    // Counted in samples: a stereo file at 44100 Hz gives 2 * 44100 / 2 = 44100, one second of
    // read-ahead, and a mono one half a second. Rate and channels are read before the source takes
    // ownership of the reader.
    const auto readAhead = (int) (reader->numChannels * rate / 2);
    currentAudioFileSource = std::make_unique<juce::AudioFormatReaderSource> (reader, true);
    transportSource.setSource (currentAudioFileSource.get(), readAhead, &thread, rate, 2);
    thumbnail.takeLoaded();
    return true;
}

void AudioPlaybackDemo::toggleRecording()
{
    if (thumbnail.isRecording())
    {
        thumbnail.stopRecording();

        if (loadIntoTransport (trackFile))
        {
            transportSource.setPosition (0);
            transportSource.start();
        }
    }
    else
    {
        // Releases the reader on the track file before the recorder writes to it. If recording
        // then fails to start, hasTake() stays false.
        transportSource.stop();
        transportSource.setSource (nullptr);
        currentAudioFileSource.reset();
        thumbnail.startRecording();
    }
}

void AudioPlaybackDemo::togglePlaybackDevice()
{
    if (! isPlaybackDeviceOpen())
    {
        if (playbackManager.openDefault (0, 2))
        {
            // Play means play: a take that has played to its end starts again.
            if (hasTake() && ! transportSource.isPlaying())
            {
                if (transportSource.hasStreamFinished()
                    || transportSource.getCurrentPosition() >= transportSource.getLengthInSeconds())
                    transportSource.setPosition (0);
                transportSource.start();
            }
            return;
        }

        StudioAlerts::warn (tr8 ("打开播放设备失败!"));
    }

    // Reached when the device was open and also after a failed opening. The transport is not
    // stopped here, so a take still playing carries on at the next opening without start().
    playbackManager.closeAudioDevice();
}

void AudioPlaybackDemo::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // (JUCE's transport asks its source without checking that there is one.)
    if (hasTake() && transportSource.hasStreamFinished())
        post (cellListener, msgPlaybackEnded);
}
