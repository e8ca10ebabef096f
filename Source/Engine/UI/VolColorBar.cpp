/*
 * Draws a level bar and its peak marker. Since paint() calls advance(), the fall depends on how
 * often the bar is repainted, and setLevel() alone triggers no repaint.
 */
#include "Engine/UI/VolColorBar.h"

VolColorBar::VolColorBar()
    : gradient (juce::Colours::green, 0.0f, 0.0f, juce::Colours::red, 200.0f, 0.0f, false)
{
    gradient.addColour (0.7, juce::Colours::yellow);
    setInterceptsMouseClicks (false, false);
}

void VolColorBar::advance() noexcept
{
    // Matches the 1.5 scale in paint(): level 0.5 puts the marker at 0.75.
    const double c = 1.5 * level;

    if (hold < c)
        hold = juce::jmin (c, 1.0);
    else
        hold = juce::jmax (hold - 0.01, c);

    if (level > smoothed)
        smoothed = level;
    else
        smoothed = juce::jmax (smoothed - 0.02, level);
}

void VolColorBar::paint (juce::Graphics& g)
{
    advance();

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    g.setGradientFill (gradient);
    g.fillRect (0.0f, 0.0f, w * (float) smoothed * 1.5f, h);
    g.fillRect (w * (float) hold, 0.0f, 5.0f, h);
}
