#pragma once

#include "CheerBoard/UI/add_directory.h"

/** The add-category dialog "添加分类": a document window owning an
    add_directory. Message thread. */
class add_directory_window : public juce::DocumentWindow
{
public:
    explicit add_directory_window (juce::String& result);

    void closeButtonPressed() override;

    /** Opens the dialog with its top-left corner at the screen point, runs it
        modally and returns the name, empty when the window was closed. */
    static juce::String run (juce::Point<int> topLeft);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (add_directory_window)
};
