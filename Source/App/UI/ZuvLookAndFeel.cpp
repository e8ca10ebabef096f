/*
 * Adjusts JUCE's light V4 look in three places: the typeface behind the default sans-serif font,
 * the message boxes and the window border. The first two let the base class do the work and change
 * only its input or its result; the border is drawn entirely here.
 */
#include "App/UI/ZuvLookAndFeel.h"
#include "App/UI/AppAlerts.h"
#include "Platform/UiTypeface.h"

ZuvLookAndFeel::ZuvLookAndFeel()
    : juce::LookAndFeel_V4 (juce::LookAndFeel_V4::getLightColourScheme())
{
}

juce::Typeface::Ptr ZuvLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // Only text that asks for the default sans-serif name is redirected. A font with another name,
    // or a null result from getUiTypeface(), falls through to JUCE's own choice.
    if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
        if (auto face = getUiTypeface())
            return face;

    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

juce::AlertWindow* ZuvLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                      const juce::String& button1, const juce::String& button2,
                                                      const juce::String& button3, juce::MessageBoxIconType iconType,
                                                      int numButtons, juce::Component* associatedComponent)
{
    // The button texts are converted before the base class builds the window, because it creates
    // the buttons from them.
    auto* alert = juce::LookAndFeel_V4::createAlertWindow (title, message,
                                                           AppAlerts::toolkitText (button1), AppAlerts::toolkitText (button2),
                                                           AppAlerts::toolkitText (button3), iconType, numButtons,
                                                           associatedComponent);
    alert->setOpaque (true);
    return alert;
}

void ZuvLookAndFeel::drawResizableWindowBorder (juce::Graphics& g, int width, int height,
                                                const juce::BorderSize<int>& border, juce::ResizableWindow&)
{
    if (border.isEmpty())
        return;   // the window manager's frame
    g.setColour (juce::Colour (frameColour));
    // One pixel wide and just inside the bounds, whatever the thickness of the border passed in.
    g.drawRect (0, 0, width, height, 1);
}
