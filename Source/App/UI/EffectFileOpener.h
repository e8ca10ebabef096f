#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;

/** Opens effect files handed to the program from outside (its command line, a
    second start, a file manager): each is imported into the effect library's
    "导入" category, asking before an effect of the same name is replaced, and
    becomes the running effect. A file that is not an effect is refused with a
    message and nothing is imported. Message thread. */
class EffectFileOpener
{
public:
    explicit EffectFileOpener (MainComponent& main);

    /** Opens each file in turn; the questions and messages are modal to the main window. */
    void open (const juce::Array<juce::File>& files);

    /** The effect files among command-line arguments, made absolute against the folder. */
    static juce::Array<juce::File> effectFilesIn (const juce::StringArray& arguments, const juce::File& workingFolder);

private:
    void openOne (const juce::File& file);

    MainComponent& main;
};
