#include "Web/UI/Portrait.h"
#include "App/ProgramFolder.h"

Portrait::Portrait (juce::MessageListener* listener)
    : mainComponentListener (listener)
{
    defaultPicture = juce::ImageCache::getFromFile (juce::File (getProgramFolder() + "/images/portrait.png"));
    picture.setImages (false, false, true,
                       defaultPicture, 1.0f, {}, defaultPicture, 0.8f, {}, defaultPicture, 0.6f, {});
    picture.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    picture.addListener (this);
    addAndMakeVisible (picture);
}

Portrait::~Portrait()
{
    picture.removeListener (this);
}

void Portrait::resized()
{
    picture.setBounds (0, 0, 40, 40);
}

void Portrait::buttonClicked (juce::Button*)
{
}

void Portrait::startUserInfo (const juce::String& id)
{
    accountId = id;
    picture.setTooltip (id);
}
