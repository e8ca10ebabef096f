#include "Web/UI/UserInfoDlg.h"
#include "App/Translation.h"

UserInfoDlg::UserInfoDlg (const juce::String& nickname, const juce::String& accountId)
    : juce::DialogWindow (tr8 ("用户信息"),
                          juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                          true, true),
      info (nickname, accountId)
{
    setUsingNativeTitleBar (true);
    setContentNonOwned (&info, true);
}

void UserInfoDlg::closeButtonPressed()
{
    // Ends the caller's runModalLoop() with result 0.
    exitModalState (0);
    setVisible (false);
}
