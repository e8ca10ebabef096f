#pragma once

#include "RecordStudio/RecordDeviceManager.h"
#include "RecordStudio/UI/DemoThumbnailComp.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** A track's recorder and player: records the take into the track's FLAC
    file (through the waveform view), loads it into a transport and plays it
    on the default playback device, which it owns through its own device
    manager. Posts message 48 to the cell when a take has played to its end.
    Message thread. */
class AudioPlaybackDemo : public juce::Component,
                          private juce::ChangeListener
{
public:
    AudioPlaybackDemo (juce::MessageListener* cell, const juce::String& trackFileName);
    ~AudioPlaybackDemo() override;

    /** Record button: stops a recording and loads the take (the transport
        starts at 0, heard once the playback device opens), or starts one. */
    void toggleRecording();

    /** Play button: opens the playback device (a take that played to its end
        starts again from the beginning), or closes it. */
    void togglePlaybackDevice();

    bool loadIntoTransport (const juce::File&);

    bool isRecording() const                { return thumbnail.isRecording(); }
    bool isPlaybackDeviceOpen() const       { return playbackManager.getCurrentAudioDevice() != nullptr; }
    bool hasTake() const noexcept           { return currentAudioFileSource != nullptr; }
    const juce::File& getTrackFile() const  { return trackFile; }
    DemoThumbnailComp& getThumbnailComp()   { return thumbnail; }
    juce::AudioTransportSource& getTransport() { return transportSource; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::MessageListener* const cellListener;
    RecordDeviceManager playbackManager;
    juce::AudioFormatManager formatManager;
    juce::TimeSliceThread thread { "audio file preview" };
    const juce::File trackFile;
    juce::AudioSourcePlayer audioSourcePlayer;
    juce::AudioTransportSource transportSource;
    std::unique_ptr<juce::AudioFormatReaderSource> currentAudioFileSource;
    DemoThumbnailComp thumbnail { transportSource, trackFile };

    JUCE_DECLARE_NON_COPYABLE (AudioPlaybackDemo)
};
