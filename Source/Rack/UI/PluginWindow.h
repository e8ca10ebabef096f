#pragma once

#include "Rack/PluginWindowType.h"
#include <juce_audio_processors/juce_audio_processors.h>

/** A desktop window showing one editor of one graph node. It records in the
    node's properties that it is open and where it was moved, so effect files
    can reopen it. The close button clears the open flag and deletes the
    window by removing it from the list that owns it. Message thread. */
class PluginWindow : public juce::DocumentWindow
{
public:
    using Type = PluginWindowType;

    /** The graph the node belongs to is paused while the "IO" window changes the node's buses. */
    PluginWindow (juce::AudioProcessorGraph::Node* node, Type type, juce::OwnedArray<PluginWindow>& activeWindows,
                  juce::AudioProcessorGraph* graph = nullptr);
    ~PluginWindow() override;

    void moved() override;
    void closeButtonPressed() override;

    static juce::String getTypeName (Type type)    { return getPluginWindowTypeName (type); }

    const juce::AudioProcessorGraph::Node::Ptr node;
    const Type type;

private:
    juce::OwnedArray<PluginWindow>& activeWindowList;
    juce::AudioProcessorEditor* editor = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginWindow)
};
