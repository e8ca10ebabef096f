#pragma once

#include "CheerBoard/UI/PreviewEnumPanel.h"

/** The hotkey preview tab ("快捷键预览"): the preview grid in a viewport with
    a vertical scroll bar. Message thread. */
class KeyPreviewPanel : public juce::Component
{
public:
    explicit KeyPreviewPanel (juce::MessageListener* boardPage);

    void resized() override;

    PreviewEnumPanel& getGrid() noexcept { return grid; }

    /** What the tab says while no sound has a hotkey (none when one has). */
    juce::String getHint() const;
    void paint (juce::Graphics&) override;

private:
    juce::Viewport viewport;
    PreviewEnumPanel grid;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyPreviewPanel)
};
