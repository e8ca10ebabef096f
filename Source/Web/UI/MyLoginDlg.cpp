/*
 * Points a browser dialog at the account address's /win-login page.
 */
#include "Web/UI/MyLoginDlg.h"
#include "App/DisplayScale.h"
#include "App/ServiceConfig.h"

MyLoginDlg::MyLoginDlg()
    : BrowserDialog (juce::String::fromUTF8 ("登录"), 330, 440, browserName, accountAddress() + "/win-login",
                     { 0, 0, 330, 470 }, 300)
{
}
