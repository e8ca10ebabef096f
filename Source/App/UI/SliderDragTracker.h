#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Tells a slider drag made with the mouse button from the "drags" JUCE also
    reports for the mouse wheel and the keys, so that only a real drag stores
    its value. Attach it to the sliders; ask it in sliderDragEnded. */
class SliderDragTracker : public juce::MouseListener
{
public:
    void attach (juce::Slider& slider) { slider.addMouseListener (this, false); }
    void detach (juce::Slider& slider) { slider.removeMouseListener (this); }

    /** True while the mouse button that started a drag on this slider is down. */
    bool isDraggedByMouse (const juce::Slider* slider) const noexcept { return pressed == slider; }

    void mouseDown (const juce::MouseEvent& e) override { pressed = e.eventComponent; }
    void mouseUp (const juce::MouseEvent&) override     { pressed = nullptr; }

private:
    const juce::Component* pressed = nullptr;
};
