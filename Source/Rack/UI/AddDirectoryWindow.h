#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The content of "添加分类": a category name field and "确定". A blank name
    is refused with "请输入有效的类别名称!" and the dialog stays; so is a name
    that would lead out of the library. Message thread. */
class AddDirectoryComponent : public juce::Component,
                              public juce::Button::Listener
{
public:
    AddDirectoryComponent (juce::String& result, const juce::String& initialText);

    void resized() override;
    void buttonClicked (juce::Button*) override;

    juce::TextEditor& getEditor() noexcept { return editor; }

private:
    juce::String& result;
    juce::Label label;
    juce::TextEditor editor;
    juce::TextButton okButton;
};

/** The add-category dialog "添加分类" (close button only), run modally. */
class AddDirectoryWindow : public juce::DocumentWindow
{
public:
    AddDirectoryWindow (juce::String& result, const juce::String& initialText);

    void closeButtonPressed() override;

    /** Runs the dialog with its top-left corner at the point; the trimmed
        name, or empty when it was closed. */
    static juce::String run (juce::Point<int> topLeft, const juce::String& initialText = {});
};
