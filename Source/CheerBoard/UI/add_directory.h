#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The content of the add-category dialog, 200 × 100: "类别:", a text editor
    and "确定". Return or "确定" stores the trimmed name in the caller's text
    and ends the dialog; an empty name, or one that could not be a folder
    inside the sound folder, is refused with "请输入有效的类别名称!" and the
    dialog stays open. The editor takes the keyboard focus 300 ms after the
    dialog opens. Message thread. */
class add_directory : public juce::Component,
                      private juce::Button::Listener,
                      private juce::KeyListener,
                      private juce::Timer
{
public:
    explicit add_directory (juce::String& result);
    ~add_directory() override;

    void resized() override;

    /** What "确定" does (also for tests). */
    void confirm();

    juce::TextEditor& getEditor() noexcept { return editor; }
    juce::TextButton& getOkButton() noexcept { return okButton; }

private:
    void buttonClicked (juce::Button*) override;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    void timerCallback() override;

    juce::String& result;
    juce::Label label;
    juce::TextEditor editor;
    juce::TextButton okButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (add_directory)
};
