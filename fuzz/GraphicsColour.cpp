// The program's message header includes JUCE's graphics module for juce::Point,
// which brings the Colours constants in; their one constructor is all the fuzz
// build needs of that module.
#include <juce_graphics/juce_graphics.h>
#include <juce_graphics/colour/juce_Colour.cpp>
