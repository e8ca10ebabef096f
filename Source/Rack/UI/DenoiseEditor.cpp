/*
 * Shows two sliders that edit two parameters of a de-noise instance the editor does not own. The
 * instance is asked for through a function at construction and again on each slider move, so no
 * pointer to it is kept between calls. Values run from 0 to 100 on the sliders and from 0 to 1 in
 * the instance.
 */
#include "Rack/UI/DenoiseEditor.h"
#include "App/Translation.h"
#include "Rack/OutsideProcessors.h"

namespace
{
    void setUpSlider (juce::Slider& slider)
    {
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        // Whole steps only, so a slider move changes its parameter in steps of 0.01.
        slider.setRange (0.0, 100.0, 1.0);
        slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 40, 30);
    }
}

DenoiseEditor::DenoiseEditor (juce::AudioProcessor& owner, std::function<juce::AudioPluginInstance*()> instanceToDrive)
    : AudioProcessorEditor (owner), instance (std::move (instanceToDrive))
{
    thresholdLabel.setText (tr8 ("阈值:"), juce::dontSendNotification);
    strengthLabel.setText (tr8 ("强度:"), juce::dontSendNotification);
    noteLabel.setText (tr8 ("(数值越大,降噪效果越好,但是音质损失也越大)"), juce::dontSendNotification);
    noteLabel.setColour (juce::Label::textColourId, juce::Colour (0xff808080));
    noteLabel.setMinimumHorizontalScale (0.5f);

    setUpSlider (thresholdSlider);
    setUpSlider (strengthSlider);

    auto* current = instance();
    // Set silently and before the listeners are added, so opening the editor never writes to the
    // instance. A stored 0.354 shows as 35 but stays 0.354 until the slider is moved.
    thresholdSlider.setValue (100.0 * OutsideProcessors::getParameter (current, thresholdParameter, 1.0f), juce::dontSendNotification);
    strengthSlider.setValue (100.0 * OutsideProcessors::getParameter (current, strengthParameter, 1.0f), juce::dontSendNotification);
    thresholdSlider.addListener (this);
    strengthSlider.addListener (this);

    for (auto* c : std::initializer_list<juce::Component*> { &thresholdLabel, &strengthLabel, &thresholdSlider,
                                                             &strengthSlider, &noteLabel })
        addAndMakeVisible (c);

    // Comes last because it triggers resized, which lays out the children.
    setSize (250, 130);
}

DenoiseEditor::~DenoiseEditor()
{
    thresholdSlider.removeListener (this);
    strengthSlider.removeListener (this);
}

void DenoiseEditor::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void DenoiseEditor::resized()
{
    // Each row hangs on the one before: the labels start at y 10 and 50 and the note at 90, ending
    // at 110 of the 130 height.
    thresholdLabel.setBounds (10, 10, 40, 30);
    thresholdSlider.setBounds (thresholdLabel.getRight(), thresholdLabel.getY(), 180, 30);

    strengthLabel.setBounds (10, thresholdLabel.getBottom() + 10, 40, 30);
    strengthSlider.setBounds (strengthLabel.getRight(), strengthLabel.getY(), 180, 30);

    noteLabel.setBounds (10, strengthLabel.getBottom() + 10, 230, 20);
}

void DenoiseEditor::sliderValueChanged (juce::Slider* slider)
{
    auto* target = instance();
    if (target == nullptr)
        return;

    // Only these two sliders have this listener, so one that is not the threshold is the strength.
    // A slider at 25 sends 0.25.
    const auto index = slider == &thresholdSlider ? thresholdParameter : strengthParameter;
    OutsideProcessors::setParameter (*target, index, (float) (slider->getValue() / 100.0));
}
