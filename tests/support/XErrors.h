#pragma once

/** Installs an X error handler that ignores errors, when a display is open.
    Without a JUCEApplication JUCE installs none, and the first X error would
    end the test process. */
void installLenientXErrorHandler();
