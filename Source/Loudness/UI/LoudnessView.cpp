/*
 * Draws a translucent loudness panel from the last reading handed to show(), which stores it with
 * the running flag and asks for a repaint. paint() works from that stored pair alone, so the
 * numbers change on screen only through show(). The two buttons forward their clicks to callbacks
 * the owner may leave empty.
 */
#include "Loudness/UI/LoudnessView.h"
#include "Routing/MixerTexts.h"

LoudnessView::LoudnessView()
{
    resetButton.setButtonText (MixerTexts::resetButton());
    mixerButton.setButtonText (MixerTexts::openButton());
    resetButton.onClick = [this] { if (onReset) onReset(); };
    mixerButton.onClick = [this] { if (onOpenMixer) onOpenMixer(); };
    addAndMakeVisible (resetButton);
    addAndMakeVisible (mixerButton);
}

juce::String LoudnessView::format (float value)
{
    // NaN fails both comparisons and so also gets the placeholder; -23.04 passes and becomes
    // "-23.0".
    return value > LoudnessMeter::minusInfinity + 1.0f && value > -99.0f ? juce::String (value, 1) : MixerTexts::noValue();
}

void LoudnessView::show (const BroadcastLoudness::Reading& r, bool isRunning)
{
    reading = r;
    running = isRunning;
    repaint();
}

void LoudnessView::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xd0202428));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);

    auto value = [this] (float v) { return running ? format (v) : MixerTexts::noValue(); };
    const juce::String lines[] = {
        MixerTexts::loudnessHeading(),
        MixerTexts::shortTerm() + "  " + value (reading.shortTerm) + " LUFS",
        MixerTexts::integrated() + "  " + value (reading.integrated) + " LUFS",
        MixerTexts::truePeak() + "  " + value (reading.truePeak) + " dBTP",
    };

    g.setFont (12.0f);
    for (int i = 0; i < 4; ++i)
    {
        // The 0.05 matches the rounding to one decimal: -0.96 is drawn as "-1.0" and stays white,
        // -0.94 as "-0.9" in orange.
        const auto over = i == 3 && running && reading.truePeak > -1.0f + 0.05f;
        g.setColour (i == 0 ? juce::Colours::lightgrey : over ? juce::Colours::orange : juce::Colours::white);
        g.drawText (lines[i], 6, 3 + i * 16, getWidth() - 12, 16, juce::Justification::centredLeft, true);
    }
}

void LoudnessView::resized()
{
    const auto y = getHeight() - 24;
    // 15 is three gaps of 5: at width 215 each button gets 100, at x 5 and x 110.
    const auto w = (getWidth() - 15) / 2;
    resetButton.setBounds (5, y, w, 20);
    mixerButton.setBounds (10 + w, y, w, 20);
}
