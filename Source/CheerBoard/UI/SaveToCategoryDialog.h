#pragma once

#include "CheerBoard/UI/SaveToCategoryPanel.h"

/** The import target dialog "导入到分类": a document window owning a
    SaveToCategoryPanel. Message thread. */
class SaveToCategoryDialog : public juce::DocumentWindow
{
public:
    explicit SaveToCategoryDialog (juce::String& result);

    void closeButtonPressed() override;

    /** Runs the dialog modally, centred on the component; returns 1234 with the
        chosen category in `category`, or another value when nothing was chosen. */
    static int run (juce::String& category, juce::Component* centreAround);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SaveToCategoryDialog)
};
