# Per-program routing: each program's streams sent live, to the ears only, or
# past the engine, remembered per program; zuvtool routes.
target_sources(zuv_core PRIVATE
    Routing/ProgramRoute.cpp
    Routing/MixerTexts.cpp
    Routing/RouteMemory.cpp
    Routing/StreamRouter.cpp)
target_sources(zuv_tool_commands PRIVATE Routing/RouteCommands.cpp)
