/*
 * Keeps one atomic scale factor that computeDisplayScale stores and displayScale reads; before the
 * first store it is 1.0.
 */
#include "App/DisplayScale.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <atomic>

namespace
{
    std::atomic<double> scale { 1.0 };
}

double displayScale()
{
    return scale.load();
}

void computeDisplayScale()
{
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        scale = display->scale > 0.0 ? display->scale : 1.0;
}
