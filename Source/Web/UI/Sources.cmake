target_sources(zuv_core PRIVATE Web/UI/Portrait.cpp)
