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
    void resized() override;
    void closeButtonPressed() override;

    /** Where an editor window of a size goes: centred over the program's
        window, then moved (and, when it is larger, cut to its top left) so
        that it lies wholly in the screen area, title bar and close button
        included. */
    static juce::Rectangle<int> placeNear (juce::Rectangle<int> window, juce::Rectangle<int> programWindow,
                                           juce::Rectangle<int> screenArea);

    static juce::String getTypeName (Type type)    { return getPluginWindowTypeName (type); }

    const juce::AudioProcessorGraph::Node::Ptr node;
    const Type type;

private:
    /** Keeps the window on the screen of the program's window; centred over
        that window, or moved only as far as needed. */
    void keepOnScreen (bool centreOverProgram);

    juce::OwnedArray<PluginWindow>& activeWindowList;
    juce::AudioProcessorEditor* editor = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginWindow)
};
