#pragma once

#include "support/MessageLoop.h"
#include "support/ProgramProcess.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Saves a screenshot of a component as it is on the screen to
    build/screenshots/<name>.png, for review (after letting it paint).
    Needs ZUV_BINARY_DIR, which every test suite defines. */
inline juce::File saveScreenshot (juce::Component& c, const juce::String& name)
{
    pumpMessages (300);
    const auto folder = juce::File (ZUV_BINARY_DIR).getChildFile ("screenshots");
    folder.createDirectory();
    const auto area = c.getScreenBounds();
    const auto file = folder.getChildFile (name + ".png");
    runCommand ({ "import", "-window", "root", "-crop",
                  juce::String (area.getWidth()) + "x" + juce::String (area.getHeight()) + "+" + juce::String (area.getX())
                      + "+" + juce::String (area.getY()),
                  file.getFullPathName() });
    return file;
}
