#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include "App/UI/SliderDragTracker.h"
#include "Engine/UI/EngineToggle.h"
#include "Engine/UI/LevelMeter.h"
#include "Engine/UI/MyToggle.h"
#include "Rack/UI/DiyEffectPanel.h"
#include "Rack/UI/EFFECT_LIST_PANEL.h"

class EngineAssembly;

/** The engine page's lower part: the engine switch, the microphone meter, the
    five levels, the four mix switches, the current effect's name, the effect
    library and the effect editing area. Message thread. */
class VSTEffectPanel : public juce::Component,
                       public juce::Button::Listener,
                       public juce::MessageListener,
                       public juce::Slider::Listener
{
public:
    enum Level { music, notMix, mic, monitor, record, numLevels };
    enum Switch { earReturn, stereoMix, vocalRemoval, ducking, numSwitches };

    VSTEffectPanel (EngineAssembly* engine, juce::MessageListener* page);
    ~VSTEffectPanel() override;

    /** Shows the five stored levels on the sliders; the engine assembly gives them to the managers. */
    void showStoredLevels();
    /** Loads the built-in default effect into the graph. */
    void loadBuiltInEffect();

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void handleMessage (const juce::Message&) override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    EngineToggle& getEngineSwitch() noexcept        { return engineSwitch; }
    LevelMeter& getLevelMeter() noexcept            { return levelMeter; }
    juce::Slider& getSlider (Level l) noexcept      { return sliders[(size_t) l]; }
    MyToggle& getSwitch (Switch s) noexcept         { return switches[(size_t) s]; }
    juce::Label& getCurrentEffectLabel() noexcept   { return currentEffect; }
    DiyEffectPanel& getDiyEffectPanel() noexcept    { return diyEffectPanel; }
    EFFECT_LIST_PANEL& getEffectListPanel() noexcept { return effectListPanel; }

    /** The prefix of the current-effect label. */
    static juce::String effectLabelPrefix();

private:
    class SliderLook;
    void applyLevel (Level, int value);

    EngineAssembly* engine;
    juce::MessageListener* pageListener;

    EngineToggle engineSwitch;
    juce::Label currentEffect;
    DiyEffectPanel diyEffectPanel;
    EFFECT_LIST_PANEL effectListPanel;
    LevelMeter levelMeter;
    std::array<juce::Label, numLevels> labels;
    std::array<juce::Slider, numLevels> sliders;
    std::unique_ptr<juce::LookAndFeel> sliderLook;
    SliderDragTracker dragTracker;
    std::array<MyToggle, numSwitches> switches;
    juce::BubbleMessageComponent bubble { 150 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VSTEffectPanel)
};
