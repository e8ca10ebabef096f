#pragma once

#include <functional>

/** Tells the lists that show the libraries (the cheer-sound board, the effect
    library, the plug-in list) that their folders changed behind them, for
    example when a download completed, so that they read them again at once.
    Message thread. */
namespace LibraryChanges
{
    enum Library { sounds = 1, effects = 2 };   // an effect download may also bring plug-ins

    /** Registers a listener; returns its id for removeListener. */
    int addListener (std::function<void (int library)> listener);
    void removeListener (int id);

    /** Calls every listener with the library that changed. */
    void notify (int library);
}
