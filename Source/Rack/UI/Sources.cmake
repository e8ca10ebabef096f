target_sources(zuv_core PRIVATE Rack/UI/DiyEffectPanel.cpp)
