/*
 * A dialog window holding its content by value.
 */
#pragma once

#include "Web/UI/UserInfoComp.h"

/** "用户信息": the user's nickname and account ID. */
class UserInfoDlg : public juce::DialogWindow
{
public:
    UserInfoDlg (const juce::String& nickname, const juce::String& accountId);
    /* info is destroyed before the base class, so it is detached first. */
    ~UserInfoDlg() override { clearContentComponent(); }

    void closeButtonPressed() override;

    UserInfoComp& getInfo() noexcept { return info; }

private:
    UserInfoComp info;
};
