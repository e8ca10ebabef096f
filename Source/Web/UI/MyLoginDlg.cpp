#include "Web/UI/MyLoginDlg.h"
#include "App/Translation.h"
#include "App/DisplayScale.h"
#include "App/ServiceConfig.h"

MyLoginDlg::MyLoginDlg()
    : BrowserDialog (tr8 ("登录"), 330, 440, browserName, accountAddress() + "/win-login",
                     { 0, 0, 330, 470 }, 300)
{
}
