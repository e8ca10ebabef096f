/*
 * Pairs two labels with text editors that are filled once, in the constructor.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The user's nickname and account ID, read-only; 350 × 100. */
class UserInfoComp : public juce::Component
{
public:
    UserInfoComp (const juce::String& nickname, const juce::String& accountId);

    void resized() override;

    /* Returns the live editor, so a caller's changes show on screen. */
    juce::TextEditor& getNicknameEditor() noexcept { return nicknameEditor; }
    juce::TextEditor& getIdEditor() noexcept { return idEditor; }

private:
    juce::Label nicknameLabel, idLabel;
    juce::TextEditor nicknameEditor, idEditor;
};
