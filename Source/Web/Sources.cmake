target_sources(zuv_core PRIVATE
    Web/BrowserHost.cpp
    Web/LogoutThread.cpp
    Web/ServiceOrigin.cpp
    Web/UserInfoReply.cpp)
