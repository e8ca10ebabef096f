#pragma once

namespace juce { class ComponentPeer; }

/** The maximised state of a top-level window as the window manager keeps it
    (_NET_WM_STATE). JUCE 7 on Linux loses track of it for windows with a
    native title bar, so maximising and restoring go through these. */
bool isWindowMaximised (juce::ComponentPeer*);

/** Asks the window manager to maximise or restore the window. */
void setWindowMaximised (juce::ComponentPeer*, bool maximised);
