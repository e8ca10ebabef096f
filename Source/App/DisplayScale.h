#pragma once

/** The ratio of the primary display's physical pixels to its logical pixels,
    used to size the browser windows. Computed once when the GUI starts. */
double displayScale();

/** Computes and keeps the value; needs JUCE's GUI to be initialised. */
void computeDisplayScale();
