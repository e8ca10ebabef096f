#pragma once

#include "Routing/StreamRouter.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>
#include <vector>

/** The mixer: one row per program that plays sound now (name, level meter,
    and the choice of "直播" / "仅监听" / "不经过"), then the programs with a
    remembered choice that do not play; below, the broadcast's loudness
    settings (limiter, ceiling, loudness target, cheer clips at one loudness).

    It follows the router's events (rebuilt on the message thread after each
    change) and reads the programs' levels every 50 ms while it is shown
    (peak streams run only then).
    loudnessChanged is called after a loudness setting was stored, for the
    engine to take it. Message thread. */
class MixerPanel : public juce::Component,
                   private juce::Timer,
                   private juce::AsyncUpdater
{
public:
    explicit MixerPanel (StreamRouter&);
    ~MixerPanel() override;

    std::function<void()> loudnessChanged;

    static constexpr int rowHeight = 28;
    static constexpr int maxRows = 9;
    static constexpr int panelWidth = 480;
    static constexpr int settingsHeight = 92;
    static constexpr int panelHeight = 30 + maxRows * rowHeight + settingsHeight;

    /** The rows as shown: program key, name, the highlighted route (tests). */
    struct RowState
    {
        juce::String key, name;
        std::optional<ProgramRoute> route;
        bool playing = false;
        float level = 0.0f;   // the meter's value, 0..1
    };
    std::vector<RowState> getRows() const;

    /** Clicks a row's route button, as the user would (tests). */
    void clickRoute (const juce::String& key, ProgramRoute);

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;

    /** Reads the router again now (the router's events do it otherwise). */
    void refresh();

private:
    class Row;

    void timerCallback() override;
    void handleAsyncUpdate() override;
    void readSettings();

    StreamRouter& router;
    std::vector<std::unique_ptr<Row>> rows;
    juce::Label heading, emptyNote;
    juce::ToggleButton limiterSwitch, clipMatchSwitch;
    juce::Label ceilingLabel, targetLabel;
    juce::ComboBox ceilingBox, targetBox;
    bool wasShowing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixerPanel)
};

/** The window the engine page opens for the mixer; closing only hides it. */
class MixerWindow : public juce::DocumentWindow
{
public:
    explicit MixerWindow (StreamRouter&);
    void closeButtonPressed() override { setVisible (false); }
    MixerPanel& getPanel() noexcept { return *panel; }

private:
    MixerPanel* panel;
};
