target_sources(zuv_core PRIVATE
    App/AppSettings.cpp
    App/AppTexts.cpp
    App/Translation.cpp
    App/EnglishTexts.cpp
    App/AtomicWrite.cpp
    App/Autostart.cpp
    App/BoundedFile.cpp
    App/CipherDocument.cpp
    App/CipherKeys.cpp
    App/MainWindowListener.cpp
    App/DisplayScale.cpp
    App/MyMessage.cpp
    App/ProfileFile.cpp
    App/ProfileText.cpp
    App/ProgramFolder.cpp
    App/RequestDownload.cpp
    App/ServiceConfig.cpp
    App/SafeJson.cpp
    App/SafeXml.cpp
    App/SoundCache.cpp
    App/LibraryChanges.cpp
    App/Utf8Text.cpp
    App/ArtWork.cpp
    App/AssistantApplication.cpp
    App/UI/MainWindow.cpp
    App/UI/MyFlashWindow.cpp
    App/UI/FlashContent.cpp
    App/UI/MyTray.cpp
    App/UI/MainComponent.cpp
    App/UI/ZuvLookAndFeel.cpp
    App/UI/MainWinLook.cpp
    App/UI/AppAlerts.cpp
    App/UI/MyToolTipLook.cpp
    App/UI/LeftPanel.cpp
    App/UI/RightPanel.cpp
    App/UI/SettingPanel.cpp
    App/UI/SettingContent.cpp
    App/UI/EffectFileOpener.cpp)

# The keys are build settings; only this one file sees them.
set_source_files_properties(App/CipherKeys.cpp PROPERTIES COMPILE_DEFINITIONS
    "ZUV_EFFECT_KEY=${ZUV_EFFECT_KEY};ZUV_SOUNDCACHE_KEY=${ZUV_SOUNDCACHE_KEY};ZUV_SERVICECONFIG_KEY=${ZUV_SERVICECONFIG_KEY};ZUV_SERVICECONFIG_FILE=\"${ZUV_SERVICECONFIG_FILE}\"")
