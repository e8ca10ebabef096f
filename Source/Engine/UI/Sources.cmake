target_sources(zuv_core PRIVATE
    Engine/UI/EngineToggle.cpp
    Engine/UI/LevelMeter.cpp
    Engine/UI/MyToggle.cpp
    Engine/UI/VolColorBar.cpp
    Engine/UI/VSTEffectPanel.cpp
    Engine/UI/VSTHostPanel.cpp
    Engine/UI/VSTSettingPanel.cpp)
