#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The "Programs" window's content: one row per program of the processor;
    clicking a row selects that program. 400 wide, 25 per row, between 25 and
    400 high. Message thread. */
class ProgramAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit ProgramAudioProcessorEditor (juce::AudioProcessor&);

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::PropertyPanel& getPanel() noexcept { return panel; }

private:
    struct PropertyComp;
    juce::PropertyPanel panel;
};

/** The "IO" window's content: the processor's name, then for each direction
    in which it has or can add a bus an "Input Configuration" / "Output
    Configuration" block: the bus number, "Bus Name:", "Channel Layout:" and
    "Enabled". 400 wide, 200 high, 360 with both directions. Message thread. */
class FilterIOConfigurationWindow : public juce::AudioProcessorEditor
{
public:
    FilterIOConfigurationWindow (juce::AudioProcessor&, juce::AudioProcessorGraph* graph);
    ~FilterIOConfigurationWindow() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    class InputOutputConfig;

private:
    juce::AudioProcessorGraph* graph;
    juce::Label title;
    std::unique_ptr<InputOutputConfig> inConfig, outConfig;
};
