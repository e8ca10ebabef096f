#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The content of "保存音效": the category (a combo box of the library's
    categories in listing order) and the effect's name. Its result is
    "category/name" with the name as typed. Message thread. */
class save_to_directory : public juce::Component,
                          public juce::Button::Listener
{
public:
    save_to_directory (juce::String& result, const juce::String& initialText);

    void resized() override;
    void buttonClicked (juce::Button*) override;

    juce::ComboBox& getCategoryBox() noexcept  { return categoryBox; }
    juce::TextEditor& getNameEditor() noexcept { return nameEditor; }

private:
    void close (int code);

    juce::String& result;
    juce::Label categoryLabel, nameLabel;
    juce::ComboBox categoryBox;
    juce::TextEditor nameEditor;
    juce::TextButton okButton;
};

/** The save dialog "保存音效" (close button only), run modally. */
class save_to_directory_window : public juce::DocumentWindow
{
public:
    save_to_directory_window (juce::String& result, const juce::String& initialText);

    void closeButtonPressed() override;

    /** Runs the dialog with its top-left corner at the point; the library
        name, or empty when it was closed or there is no category. */
    static juce::String run (juce::Point<int> topLeft, const juce::String& initialText = {});
};
