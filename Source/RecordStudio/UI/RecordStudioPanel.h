#pragma once

#include "RecordStudio/UI/RecordCell.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The main window's recording studio page: three independent stereo tracks,
    "rec1.flac" to "rec3.flac" in the data folder's "wav" folder. Takes of an
    earlier run stay there but are not loaded. Message thread. */
class RecordStudioPanel : public juce::Component
{
public:
    RecordStudioPanel();

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::white); }
    void resized() override;

    RecordCell& getCell (int index) noexcept { return *cells[(size_t) index]; }
    juce::Label& getHeader() noexcept        { return header; }

private:
    juce::Label header;
    std::array<std::unique_ptr<RecordCell>, 3> cells;

    JUCE_DECLARE_NON_COPYABLE (RecordStudioPanel)
};
