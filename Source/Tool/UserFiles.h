#pragma once

#include <juce_core/juce_core.h>
#include <functional>
#include <vector>

/** Every file that holds a user's data, each with a way to save it with one of
    two contents and to read it back with the program's own reader. The crash
    tests (zuvtool save-loop, scripts/killtest.sh, the kill tests of the test
    suite) save a file over and over and kill the saver at random moments;
    after every kill the file must read back as one of the two contents.
    A new kind of user file joins with one line in UserFiles.cpp. */
namespace UserFiles
{
    struct Kind
    {
        juce::String name;        // the file's usual name, e.g. "hotkey.xml"
        /** Saves content 0 or 1 the way the program saves this file; false on failure. */
        std::function<bool (const juce::File&, int content)> save;
        /** Reads the file the way the program reads it: which content it holds (0 or 1),
            or -1 when it cannot be read or holds anything else. */
        std::function<int (const juce::File&)> read;
    };

    const std::vector<Kind>& all();

    /** The kind of that name, or nullptr. */
    const Kind* find (const juce::String& name);
}
