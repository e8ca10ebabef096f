#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The content of SingleInputDialog, 200 × 100: the caller's prompt with ":",
    a text editor filled with the current text, and "确定". Return or "确定"
    stores the trimmed text in the caller's text and ends the dialog; an empty
    text is refused with "请输入有效的类别名称!". The editor takes the keyboard
    focus 300 ms after the dialog opens. Message thread. */
class InputPanel : public juce::Component,
                   private juce::Button::Listener,
                   private juce::KeyListener,
                   private juce::Timer
{
public:
    InputPanel (const juce::String& prompt, const juce::String& initialText, juce::String& result);
    ~InputPanel() override;

    void resized() override;

    /** What "确定" does (also for tests). */
    void confirm();

    juce::TextEditor& getEditor() noexcept { return editor; }

private:
    void buttonClicked (juce::Button*) override;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    void timerCallback() override;

    juce::String& result;
    juce::Label label;
    juce::TextEditor editor;
    juce::TextButton okButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputPanel)
};
