#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The content of SaveToCategoryDialog, 200 × 75: "类别:", a combo box of the
    categories (oldest first, item ids from 3, the first selected) and
    "确定导入". Message thread. */
class SaveToCategoryPanel : public juce::Component,
                            private juce::Button::Listener
{
public:
    explicit SaveToCategoryPanel (juce::String& result);

    void resized() override;

    /** What "确定导入" does: with no category, says so and ends with 0;
        otherwise stores the chosen category and ends with 1234. */
    void confirm();

    juce::ComboBox& getCombo() noexcept { return combo; }

private:
    void buttonClicked (juce::Button*) override;
    void endDialog (int result);

    juce::String& result;
    juce::Label label;
    juce::ComboBox combo;
    juce::TextButton okButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SaveToCategoryPanel)
};
