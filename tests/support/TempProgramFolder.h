#pragma once

#include <juce_core/juce_core.h>

/** A fresh program folder for one test: ZUV_HOME points at it while the object
    lives, the data folders exist, and everything is removed afterwards. */
class TempProgramFolder
{
public:
    TempProgramFolder();
    ~TempProgramFolder();

    const juce::File& folder() const noexcept { return root; }
    juce::File file (const juce::String& relativePath) const { return root.getChildFile (relativePath); }

private:
    juce::File root;
    juce::String previousHome;
};
