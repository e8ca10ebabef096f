/*
 * Builds the page's heading and its track cells, and stacks the cells at a fixed height across the
 * panel's width.
 */
#include "RecordStudio/UI/RecordStudioPanel.h"
#include "App/Translation.h"

RecordStudioPanel::RecordStudioPanel()
{
    header.setText (tr8 ("录音室提供3个轨道立体声录音,可以保存为高清无损格式"), juce::dontSendNotification);
    header.setFont (juce::Font (14.0f));
    header.setColour (juce::Label::textColourId, juce::Colours::black);
    addAndMakeVisible (header);

    for (size_t i = 0; i < cells.size(); ++i)
    {
        // Index 0 gives "rec1.flac"; each cell needs its own file name to keep the takes apart.
        cells[i] = std::make_unique<RecordCell> ("rec" + juce::String ((int) i + 1) + ".flac");
        addAndMakeVisible (*cells[i]);
    }
}

void RecordStudioPanel::resized()
{
    header.setBounds (12, 5, 300, 20);

    // Cells start at y = 30, 250 and 470, with 20 pixels between them.
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i]->setBounds (5, 30 + 220 * (int) i, getWidth() - 10, 200);
}
