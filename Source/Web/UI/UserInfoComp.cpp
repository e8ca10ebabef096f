#include "Web/UI/UserInfoComp.h"
#include "App/Translation.h"

UserInfoComp::UserInfoComp (const juce::String& nickname, const juce::String& accountId)
{
    nicknameLabel.setText (tr8 ("昵称:"), juce::dontSendNotification);
    idLabel.setText ("ID:", juce::dontSendNotification);
    nicknameEditor.setText (nickname, false);
    idEditor.setText (accountId, false);

    for (auto* label : { &nicknameLabel, &idLabel })
        addAndMakeVisible (*label);
    for (auto* editor : { &nicknameEditor, &idEditor })
    {
        editor->setReadOnly (true);
        addAndMakeVisible (*editor);
    }
    setSize (350, 100);
}

void UserInfoComp::resized()
{
    nicknameLabel.setBounds (10, 10, 60, 30);
    idLabel.setBounds (10, 50, 60, 30);
    // The editors start at x 70, and 70 + 270 = 340 leaves a 10-pixel margin.
    nicknameEditor.setBounds (nicknameLabel.getRight(), nicknameLabel.getY(), 270, 30);
    idEditor.setBounds (idLabel.getRight(), idLabel.getY(), 270, 30);
}
