/*
 * Runs the GoogleTest cases after setting up JUCE and the app texts.
 */
#include "support/XErrors.h"
#include "App/AppTexts.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Destroyed when main returns, after the tests finish.
    juce::ScopedJuceInitialiser_GUI juce;
    AppTexts::fill();

    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty())
        installLenientXErrorHandler();

    return RUN_ALL_TESTS();
}
