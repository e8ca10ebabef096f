#pragma once

#include "CheerBoard/UI/InputPanel.h"

/** A small dialog asking for one text: a document window with the caller's
    title, owning an InputPanel. Message thread. */
class SingleInputDialog : public juce::DocumentWindow
{
public:
    SingleInputDialog (const juce::String& title, const juce::String& prompt,
                       const juce::String& initialText, juce::String& result);

    void closeButtonPressed() override;

    /** Opens the dialog with its top-left corner at the screen point, runs it
        modally and returns the trimmed text, empty when the window was closed. */
    static juce::String run (const juce::String& title, const juce::String& prompt,
                             const juce::String& initialText, juce::Point<int> topLeft);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SingleInputDialog)
};
