/*
 * Turns the panel's control events into engine calls, stored settings and posted messages. Slider
 * and switch callbacks run a setter on both engine managers through forBoth, and with a null
 * engine that step is skipped. The engine switch starts nothing itself: it posts a message to the
 * page's listener and stays disabled until the page enables it again. Effect messages come in
 * through handleMessage, which hands load requests to the editing area and keeps the effect label
 * in step. Levels are matched to sliders, colours, texts and settings keys by index, so all these
 * tables follow the order of the Level enum.
 */
#include "Engine/UI/VSTEffectPanel.h"
#include "App/Translation.h"
#include "App/AppSettings.h"
#include "App/AppTexts.h"
#include "App/MessageCodes.h"
#include "App/MyMessage.h"
#include "App/UI/ZuvLookAndFeel.h"
#include "Engine/EngineAssembly.h"

namespace
{
    // Indexed by Level: music, notMix, mic, monitor, record. A new level needs a colour here too,
    // or the constructor's loop up to numLevels reads past the end.
    const juce::Colour levelColours[] = {
        juce::Colour (0xff3b7dd8), juce::Colour (0xff7d5bd6), juce::Colour (0xffe2574c),
        juce::Colour (0xff2fb76c), juce::Colour (0xffef9a2d),
    };
}

/** Rotary level knobs: a coloured arc over a grey track, with the value inside. */
class VSTEffectPanel::SliderLook : public ZuvLookAndFeel
{
public:
    // The position is the slider's value as a proportion of its range. With the range 0 to 100, a
    // value of 50 gives 0.5, and the coloured arc ends halfway between startAngle and endAngle.
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                           float startAngle, float endAngle, juce::Slider& slider) override
    {
        const auto bounds = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (4.0f);
        // The shorter side decides, so the circle fits any shape of area: 50 by 50 leaves 42 by 42
        // after the margin, and a radius of 21.
        const auto radius = juce::jmin (bounds.getWidth(), bounds.getHeight()) / 2.0f;
        const auto centre = bounds.getCentre();
        const auto angle = startAngle + position * (endAngle - startAngle);
        const float thickness = 5.0f;

        juce::Path track, value;
        // The path runs along the middle of the stroke. With a radius of 21 it lies at 18.5, and
        // the 5 pixel stroke reaches out to exactly 21.
        track.addCentredArc (centre.x, centre.y, radius - thickness / 2, radius - thickness / 2, 0.0f, startAngle, endAngle, true);
        value.addCentredArc (centre.x, centre.y, radius - thickness / 2, radius - thickness / 2, 0.0f, startAngle, angle, true);

        const juce::PathStrokeType stroke (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        g.setColour (slider.findColour (juce::Slider::rotarySliderOutlineColourId));
        g.strokePath (track, stroke);
        g.setColour (slider.findColour (juce::Slider::rotarySliderFillColourId));
        g.strokePath (value, stroke);

        g.setColour (juce::Colour (0xff444444));
        g.setFont (juce::Font (12.0f));
        g.drawText (juce::String ((int) slider.getValue()), bounds, juce::Justification::centred);
    }
};

juce::String VSTEffectPanel::effectLabelPrefix()
{
    return tr8 ("音效: ");   // four characters
}

// The two effect panels receive this while the sliders and switches are not constructed yet,
// because members are built in the order of their declaration. They may keep the pointer, but must
// not call back from their constructors.
VSTEffectPanel::VSTEffectPanel (EngineAssembly* engineAssembly, juce::MessageListener* page)
    : engine (engineAssembly), pageListener (page),
      engineSwitch (AppTexts::get (30)),
      diyEffectPanel (engineAssembly, this),
      effectListPanel (this),
      sliderLook (std::make_unique<SliderLook>()),
      switches { MyToggle (AppTexts::get (62)), MyToggle (AppTexts::get (63)),
                 MyToggle (AppTexts::get (64)), MyToggle (AppTexts::get (65)) }
{
    engineSwitch.addListener (this);
    addAndMakeVisible (engineSwitch);

    currentEffect.setText (AppTexts::get (31), juce::dontSendNotification);
    currentEffect.setFont (juce::Font (14.0f));
    addAndMakeVisible (currentEffect);
    addAndMakeVisible (diyEffectPanel);
    addAndMakeVisible (effectListPanel);
    addAndMakeVisible (levelMeter);

    for (int i = 0; i < numLevels; ++i)
    {
        auto& label = labels[(size_t) i];
        label.setText (AppTexts::get (32 + i), juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centred);
        label.setFont (juce::Font (13.0f));
        addAndMakeVisible (label);

        auto& slider = sliders[(size_t) i];
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        // Steps of 2 mean that an odd stored level is rounded when shown: 55 appears as 56.
        slider.setRange (0.0, 100.0, 2.0);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        slider.setColour (juce::Slider::rotarySliderFillColourId, levelColours[i]);
        slider.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xffe1e4e8));
        slider.setLookAndFeel (sliderLook.get());
        slider.addListener (this);
        dragTracker.attach (slider);
        addAndMakeVisible (slider);
    }

    for (auto& toggle : switches)
    {
        toggle.addListener (this);
        addAndMakeVisible (toggle);
    }
}

VSTEffectPanel::~VSTEffectPanel()
{
    // The tracker and the look are declared after the sliders and so are destroyed before them.
    // Both have to be taken off here, while all three still exist.
    for (auto& slider : sliders)
    {
        dragTracker.detach (slider);
        slider.setLookAndFeel (nullptr);
    }
}

void VSTEffectPanel::showStoredLevels()
{
    // In the order of Level, as the loop assigns by index. Setting without notification keeps
    // sliderValueChanged from sending the same levels to the engine again.
    const int values[] = { AppSettings::getMusicVol(), AppSettings::getNotMixVol(), AppSettings::getMicVol(),
                           AppSettings::getMonitorVol(), AppSettings::getRecVol() };
    for (int i = 0; i < numLevels; ++i)
        sliders[(size_t) i].setValue (values[i], juce::dontSendNotification);
}

void VSTEffectPanel::loadBuiltInEffect()
{
    diyEffectPanel.loadBuiltInEffect();
}

void VSTEffectPanel::applyLevel (Level level, int value)
{
    if (engine == nullptr)
        return;
    // Level and value are captured by copy, so the same pair reaches each manager.
    engine->forBoth ([level, value] (EngineDeviceManager& m)
    {
        switch (level)
        {
            case music:   m.setMusicVolume (value); break;
            case notMix:  m.setNotMixVolume (value); break;
            case mic:     m.setMicVolume (value); break;
            case monitor: m.setMonitorVolume (value); break;
            case record:  m.setRecordVolume (value); break;
            default: break;
        }
    });
}

void VSTEffectPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
}

void VSTEffectPanel::resized()
{
    engineSwitch.setBounds (5, 0, 180, 50);
    levelMeter.setBounds (5, engineSwitch.getBottom(), 180, 20);
    currentEffect.setBounds (0, 70, 200, 20);
    effectListPanel.setBounds (5, 90, 200, getHeight() - 90);
    diyEffectPanel.setBounds (effectListPanel.getRight(), 70, getWidth() - effectListPanel.getRight(), getHeight() - 70);

    for (int i = 0; i < numLevels; ++i)
    {
        // The knobs stand 60 pixels apart: the first covers x 460 to 510, the fifth 700 to 750.
        // The switches to their left end at 445.
        sliders[(size_t) i].setBounds (460 + i * 60, 0, 50, 50);
        labels[(size_t) i].setBounds (sliders[(size_t) i].getX(), sliders[(size_t) i].getBottom(), 50, 20);
    }

    switches[earReturn].setBounds (205, 10, 120, 20);
    switches[stereoMix].setBounds (switches[earReturn].getRight(), 10, 120, 20);
    switches[vocalRemoval].setBounds (205, switches[earReturn].getBottom() + 10, 120, 20);
    switches[ducking].setBounds (switches[vocalRemoval].getRight(), switches[vocalRemoval].getY(), 120, 20);
}

void VSTEffectPanel::buttonClicked (juce::Button* button)
{
    if (button == &engineSwitch)
    {
        // JUCE flips the toggle before it calls the listener, so this is the state the user asks
        // for, not the one the engine is in.
        const bool on = engineSwitch.getToggleState();
        juce::AttributedString notice;
        notice.append (tr8 (on ? "正在启动引擎…" : "正在关闭引擎…"), juce::Font (14.0f), juce::Colours::black);
        // Added on first use, which places the bubble in front of the children added in the
        // constructor.
        if (bubble.getParentComponent() == nullptr)
            addChildComponent (bubble);
        // The last argument must stay false: the bubble is a member and may not delete itself
        // after its 1000 ms.
        bubble.showAt (&engineSwitch, notice, 1000, true, false);

        post (pageListener, on ? msgEngineOn : msgEngineOff);
        engineSwitch.setEnabled (false);
        return;
    }

    for (int i = 0; i < numSwitches; ++i)
        if (button == &switches[(size_t) i])
        {
            const bool on = button->getToggleState();
            if (engine != nullptr)
                engine->forBoth ([i, on] (EngineDeviceManager& m)
                {
                    switch (i)
                    {
                        case earReturn:    m.setEarReturn (on); break;
                        case stereoMix:    m.setStereoMix (on); break;
                        case vocalRemoval: m.setVocalRemoval (on); break;
                        case ducking:      m.setDucking (on); break;
                        default: break;
                    }
                });
        }
}

void VSTEffectPanel::sliderValueChanged (juce::Slider* slider)
{
    for (int i = 0; i < numLevels; ++i)
        if (slider == &sliders[(size_t) i])
            applyLevel ((Level) i, (int) slider->getValue());
}

void VSTEffectPanel::sliderDragEnded (juce::Slider* slider)
{
    // Only a drag with the mouse stores; the wheel and the keys change the level for this run.
    if (! dragTracker.isDraggedByMouse (slider))
        return;

    // Same order as Level, since the index of the slider picks the key. Writing at the end of the
    // drag gives one write for a drag, however many steps it passed through.
    static const char* const keys[] = { "MusicVol", "NotMixVol", "MicVol", "MonitorVol", "RecVol" };
    for (int i = 0; i < numLevels; ++i)
        if (slider == &sliders[(size_t) i])
            AppSettings::write (keys[i], juce::String ((int) slider->getValue()));
}

void VSTEffectPanel::handleMessage (const juce::Message& message)
{
    const auto* m = MyMessage::from (message);
    if (m == nullptr)
        return;

    if (m->getType() == msgLoadEffect)
    {
        // The label takes the new name at once, before the editing area has handled the posted
        // request. A later msgEffectLoaded sets it again from the name it carries.
        post (&diyEffectPanel, msgLoadEffect, 0, m->getText());
        currentEffect.setText (effectLabelPrefix() + m->getText(), juce::dontSendNotification);
    }
    else if (m->getType() == msgEffectLoaded)
    {
        currentEffect.setText (effectLabelPrefix() + m->getText(), juce::dontSendNotification);
        // A save into the library names the effect: the library shows it at once.
        if (m->getText().containsChar ('/'))
            effectListPanel.getList().revealEffect (m->getText());
    }
}
