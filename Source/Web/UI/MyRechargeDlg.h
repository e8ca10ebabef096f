#pragma once

#include "Web/UI/BrowserDialog.h"

/** "充值VIP": the service's top-up page for the signed-in account. */
class MyRechargeDlg : public BrowserDialog
{
public:
    explicit MyRechargeDlg (const juce::String& accountId);

    static constexpr const char* browserName = "recharge-dlg";

    /** The page address: account ID (escaped) and a fresh time in milliseconds. */
    static juce::String addressFor (const juce::String& accountId, juce::int64 timeMs);

    const juce::String& getAccountId() const noexcept { return accountId; }

private:
    juce::String accountId;
};
