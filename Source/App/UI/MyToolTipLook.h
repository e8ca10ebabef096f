#pragma once

#include "App/UI/ZuvLookAndFeel.h"

/** The look of the main window's tooltips. */
class MyToolTipLook : public ZuvLookAndFeel
{
public:
    MyToolTipLook() = default;
};
