#pragma once

#include "Web/UI/BrowserDialog.h"

/** The service's store for cheer sounds or effects in a dialog. Its browsers
    use the login client, like the sign-in dialog; their download buttons reach
    the downloads page through the page bridge ("DownSomething"). */
class StoreDlg : public BrowserDialog
{
public:
    enum class Kind { sounds, effects };

    explicit StoreDlg (Kind);

    static juce::String browserNameFor (Kind);
    static juce::String addressFor (Kind);

    /** Opens the store modally, centred on the window of `around`. */
    static void show (Kind, juce::Component* around);
};
