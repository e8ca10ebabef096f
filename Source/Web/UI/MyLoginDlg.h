#pragma once

#include "Web/UI/BrowserDialog.h"

/** "登录": the service's sign-in page; the page signs in through NativeLogin. */
class MyLoginDlg : public BrowserDialog
{
public:
    MyLoginDlg();

    static constexpr const char* browserName = "login-dlg";
};
