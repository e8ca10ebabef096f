#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The graph's own input and output nodes under this program's names. The
    names are stored in effect files, so they are part of the file format:
    audio input "麦克风声音", audio output "输出到播放或录音", MIDI input
    "Midi Input", MIDI output "Midi Output". */
class MyGraphIOProcessor final : public juce::AudioProcessorGraph::AudioGraphIOProcessor
{
public:
    using AudioGraphIOProcessor::AudioGraphIOProcessor;

    const juce::String getName() const override;

    static juce::String nameFor (IODeviceType type);
};
