/*
 * Gives the graph's input and output nodes fixed names, chosen by node type alone.
 */
#include "Rack/MyGraphIOProcessor.h"

// InternalPluginFormat matches requested names against these, so a renamed node is no longer found
// by its old name.
juce::String MyGraphIOProcessor::nameFor (IODeviceType type)
{
    switch (type)
    {
        case audioInputNode:    return juce::String::fromUTF8 ("麦克风声音");
        case audioOutputNode:   return juce::String::fromUTF8 ("输出到播放或录音");
        case midiInputNode:     return "Midi Input";
        case midiOutputNode:    return "Midi Output";
        default:                break;
    }
    return {};
}

const juce::String MyGraphIOProcessor::getName() const
{
    return nameFor (getType());
}
