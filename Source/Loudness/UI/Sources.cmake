target_sources(zuv_core PRIVATE Loudness/UI/LoudnessView.cpp)
