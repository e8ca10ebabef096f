/*
 * Loads the splash picture once, in the constructor, and gives picture and component the same
 * fixed size.
 */
#include "App/UI/FlashContent.h"
#include "App/ProgramFolder.h"

FlashContent::FlashContent()
{
    picture = juce::ImageCache::getFromFile (juce::File (getProgramFolder() + "/images/init-dlg.jpg"));
    image.setImage (picture);
    image.setBounds (0, 0, 300, 100);
    addAndMakeVisible (image);
    setSize (300, 100);
}
