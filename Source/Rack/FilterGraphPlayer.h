#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

class FilterGraph;

/** The player that runs the effect graph in the mix: a JUCE
    AudioProcessorPlayer with the graph as its processor.

    The engine registers it with addAudioCallback on its device managers (as
    their first callback) and calls it once per block with the 2-channel
    microphone signal as input and 2 output channels; the outputs then hold
    the processed voice. audioDeviceAboutToStart sets the graph's play
    configuration and prepares it; audioDeviceStopped releases it. The player
    runs the graph under its own lock; loading an effect rebuilds the graph on
    the message thread while the player keeps rendering the previous sequence.

    Construct and destroy on the message thread, after / before the graph, and
    only while no device calls it. */
class FilterGraphPlayer : public juce::AudioProcessorPlayer
{
public:
    FilterGraphPlayer (FilterGraph& graph, bool doublePrecisionProcessing);
    ~FilterGraphPlayer() override;

    /** The user setting "doublePrecisionProcessing" (default false). */
    static bool readDoublePrecisionSetting (juce::PropertiesFile* userSettings);
};
