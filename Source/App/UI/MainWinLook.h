#pragma once

#include "App/UI/ZuvLookAndFeel.h"

/** The main window's look-and-feel, also the application's default one. */
class MainWinLook : public ZuvLookAndFeel
{
public:
    MainWinLook() = default;
};
