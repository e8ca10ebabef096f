target_sources(zuv_core PRIVATE Routing/UI/MixerPanel.cpp)
