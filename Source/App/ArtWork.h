#pragma once

#include <juce_graphics/juce_graphics.h>

/** The program's pictures, drawn here rather than shipped as files: the splash,
    the window and tray icons. They are written into the data folder's
    "images" folder when missing, so a user may replace any of them. */
namespace ArtWork
{
    juce::Image drawSplash();       // 300 × 100, "init-dlg.jpg"
    juce::Image drawAppIcon (int size);   // "win-icon.png" (64) and "tray-icon.png" (32)

    /** Writes every picture that is not in the folder yet; returns the number written. */
    int installMissing (const juce::File& imagesFolder);

    /** Writes every picture, replacing what is there; returns the number written. */
    int installAll (const juce::File& imagesFolder);
}
