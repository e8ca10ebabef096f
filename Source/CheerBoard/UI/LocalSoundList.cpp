/*
 * Shows the local sounds in a scrolling grid and feeds key presses from a background thread to it.
 * Switching on arms the monitor and starts the thread, whose whole work is the monitor's run loop;
 * switching off stops the monitor and waits for the thread.
 */
#include "CheerBoard/UI/LocalSoundList.h"
#include "CheerBoard/KeyCode.h"

LocalSoundList::LocalSoundList()
    : juce::Thread ({})
{
    viewport.setViewedComponent (&grid, false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);
}

LocalSoundList::~LocalSoundList()
{
    // The wait below has no time limit, so the monitor must be told to stop first.
    monitor.stop();
    stopThread (-1);
}

void LocalSoundList::resized()
{
    viewport.setBounds (getLocalBounds());
    grid.layoutTiles();
}

void LocalSoundList::setKeySwitch (bool on)
{
    if (on)
    {
        if (! isThreadRunning())
        {
            monitor.arm();
            startThread();
        }
    }
    else
    {
        monitor.stop();
        stopThread (-1);
    }
    switchOn = on;
}

void LocalSoundList::run()
{
    monitor.run ([this] (const GlobalKeyMonitor::KeyDown& key) {
        if (! switchOn)
            return;
        // A code of 0 counts as no key and is dropped.
        if (const auto code = KeyCode::forKeyDown (key.virtualKey, key.alt, key.ctrl, key.shift))
            grid.onGlobalKey (code);
    });
}
