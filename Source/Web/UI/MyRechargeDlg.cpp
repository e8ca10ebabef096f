#include "Web/UI/MyRechargeDlg.h"
#include "App/Translation.h"
#include "App/ServiceConfig.h"

juce::String MyRechargeDlg::addressFor (const juce::String& accountId, juce::int64 timeMs)
{
    // Escaped, so a name holding "&", "#" or spaces stays one parameter.
    return accountAddress() + "/vip2?id=" + juce::URL::addEscapeChars (accountId, true)
         + "&t=" + juce::String (timeMs);
}

MyRechargeDlg::MyRechargeDlg (const juce::String& id)
    : BrowserDialog (tr8 ("充值VIP"), 400, 400, browserName,
                     addressFor (id, juce::Time::currentTimeMillis()), { 0, 30, 400, 400 }, 300),
      accountId (id)
{
}
