target_sources(zuv_core PRIVATE
    Web/UI/BrowserDialog.cpp
    Web/UI/BrowserWindow.cpp
    Web/UI/MyLoginDlg.cpp
    Web/UI/MyRechargeDlg.cpp
    Web/UI/NewsPanel.cpp
    Web/UI/Portrait.cpp
    Web/UI/StoreDlg.cpp
    Web/UI/UserInfoComp.cpp
    Web/UI/UserInfoDlg.cpp)
