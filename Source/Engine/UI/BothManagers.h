#pragma once

#include "Engine/MyASIOManager.h"
#include "Engine/MyAudioManager.h"

/** Applies a setting to both engine managers (either may be absent): every
    level, switch and purification value is kept the same in both, so a change
    of interface finds the engine as the user left it. */
template <typename Function>
void forBothManagers (MyAudioManager* audioManager, MyASIOManager* asioManager, Function&& apply)
{
    if (audioManager != nullptr) apply (static_cast<EngineDeviceManager&> (*audioManager));
    if (asioManager != nullptr)  apply (static_cast<EngineDeviceManager&> (*asioManager));
}
