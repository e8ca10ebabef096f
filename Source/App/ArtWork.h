#pragma once

#include <juce_graphics/juce_graphics.h>

/** The program's pictures, drawn here rather than shipped as files: the splash,
    the window and tray icons. They are written into the data folder's
    "images" folder when missing, so a user may replace any of them. */
namespace ArtWork
{
    juce::Image drawSplash();       // 300 × 100, "init-dlg.jpg"
    juce::Image drawAppIcon (int size);   // "win-icon.png" (64) and "tray-icon.png" (32)

    /** The navigation strip's pictures, 30 × 30: coloured (active) or grey. */
    enum class NavIcon { effectRack, cheerSounds, news, downloads, recordStudio, settings };
    juce::Image drawNavIcon (NavIcon, bool coloured);

    juce::Image drawPortrait();           // "portrait.png", 40 × 40, the default user picture
    juce::Image drawModeIcon (bool asio); // "win-icon-20x20.png" (20 × 20), "asio-icon-20x20.png" (40 × 20)
    juce::Image drawSaveRecordIcon();     // "save-record-icon.png", 20 × 20, the studio's save button

    /** The download cells' pictures: the kind strip (20 × 50, its left part is
        drawn) and the status marks (20 × 20). */
    juce::Image drawDownloadKindIcon (bool effect);   // "down-sound-icon.png", "down-effect-icon.png"
    juce::Image drawDownloadStatusIcon (bool ok);     // "success-icon.png", "fail-icon.png"

    /** Writes every picture that is not in the folder yet; returns the number written. */
    int installMissing (const juce::File& imagesFolder);

    /** Writes every picture, replacing what is there; returns the number written. */
    int installAll (const juce::File& imagesFolder);
}
