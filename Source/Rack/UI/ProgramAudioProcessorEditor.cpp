/*
 * Provides two editor contents for a processor: a clickable list of its programs, and a form for
 * its input and output buses. The program rows are built once, in the constructor. The bus form
 * sends each edit through changeLayout(), which halts the graph, alters the bus, prepares the
 * graph again and then reloads the controls from the bus. The controls therefore show what the
 * processor accepted, not what was asked for.
 */
#include "Rack/UI/ProgramAudioProcessorEditor.h"

//==============================================================================
struct ProgramAudioProcessorEditor::PropertyComp : public juce::PropertyComponent
{
    PropertyComp (const juce::String& name, juce::AudioProcessor& p, int index)
        : PropertyComponent (name), owner (p), programIndex (index) {}

    // The base class demands this method, but a row has no value to update: its name is fixed at
    // construction.
    void refresh() override {}

    void mouseUp (const juce::MouseEvent&) override
    {
        // The rows are not rebuilt after the switch, so names that a processor changes along with
        // its program stay as first read.
        owner.setCurrentProgram (programIndex);
    }

    juce::AudioProcessor& owner;
    const int programIndex;
};

ProgramAudioProcessorEditor::ProgramAudioProcessorEditor (juce::AudioProcessor& p)
    : juce::AudioProcessorEditor (p)
{
    // An opaque component promises to cover its whole area, which paint() does with a solid fill.
    setOpaque (true);
    addAndMakeVisible (panel);

    juce::Array<juce::PropertyComponent*> programs;
    const auto numPrograms = p.getNumPrograms();
    for (int i = 0; i < numPrograms; ++i)
    {
        auto name = p.getProgramName (i).trim();
        // A name of nothing but spaces is empty after trim() and would give a row without a label.
        if (name.isEmpty())
            name = "Unnamed";

        // The panel takes ownership of the rows in addProperties(), so nothing here deletes them.
        auto* pc = new PropertyComp (name, p, i);
        pc->setPreferredHeight (25);
        programs.add (pc);
    }

    panel.addProperties (programs);
    // 3 programs give 75 pixels, none still gives 25, and 20 would need 500 but stop at 400, where
    // the panel scrolls.
    setSize (400, juce::jlimit (25, 400, numPrograms * 25));
}

void ProgramAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff808080));
}

void ProgramAudioProcessorEditor::resized()
{
    panel.setBounds (getLocalBounds());
}

//==============================================================================
/** One direction's buses: which bus, its name, its layout and whether it is on. */
class FilterIOConfigurationWindow::InputOutputConfig : public juce::Component
{
public:
    InputOutputConfig (juce::AudioProcessor& p, juce::AudioProcessorGraph* g, bool input)
        : processor (p), graph (g), isInput (input)
    {
        header.setText (isInput ? "Input Configuration" : "Output Configuration", juce::dontSendNotification);
        header.setFont (juce::Font (15.0f, juce::Font::bold));
        nameLabel.setText ("Bus Name:", juce::dontSendNotification);
        layoutLabel.setText ("Channel Layout:", juce::dontSendNotification);
        enabledToggle.setButtonText ("Enabled");

        for (auto* c : std::initializer_list<juce::Component*> { &header, &busBox, &nameLabel, &busName, &layoutLabel, &layouts, &enabledToggle })
            addAndMakeVisible (c);

        for (int i = 0; i < processor.getBusCount (isInput); ++i)
            busBox.addItem ("Bus " + juce::String (i + 1), i + 1);
        busBox.onChange = [this] { updateBus(); };
        layouts.onChange = [this] { applyLayout(); };
        enabledToggle.onClick = [this] { applyEnabled(); };

        // Selected silently, so the first fill is the explicit updateBus() call. With no buses
        // there is no item 1 and nothing gets selected.
        busBox.setSelectedId (1, juce::dontSendNotification);
        updateBus();

        // Without the graph the buses cannot be changed safely while it renders.
        layouts.setEnabled (graph != nullptr);
        enabledToggle.setEnabled (graph != nullptr);
    }

    void resized() override
    {
        auto r = getLocalBounds().reduced (10, 0);
        header.setBounds (r.removeFromTop (24));
        busBox.setBounds (r.removeFromTop (24).removeFromLeft (120));
        auto row = r.removeFromTop (24);
        nameLabel.setBounds (row.removeFromLeft (120));
        busName.setBounds (row);
        row = r.removeFromTop (24);
        layoutLabel.setBounds (row.removeFromLeft (120));
        layouts.setBounds (row.removeFromLeft (180));
        enabledToggle.setBounds (r.removeFromTop (24));
    }

private:
    // Item ids start at 1 because a combo box uses 0 for "nothing selected". "Bus 1" gives index
    // 0; no selection gives -1, for which getBus() returns null.
    int currentBus() const { return busBox.getSelectedId() - 1; }

    void updateBus()
    {
        // The controls are filled without notifications throughout; otherwise a refill would call
        // applyLayout() and change the bus again.
        layouts.clear (juce::dontSendNotification);
        supported.clear();
        auto* bus = processor.getBus (isInput, currentBus());
        busName.setText (bus != nullptr ? bus->getName() : juce::String(), juce::dontSendNotification);
        enabledToggle.setToggleState (bus != nullptr && bus->isEnabled(), juce::dontSendNotification);
        if (bus == nullptr)
            return;

        // Ids count the supported layouts in the order found and are not channel counts. The same
        // id keys the map and the menu item, so a selection leads straight back to its layout.
        int id = 1;
        for (int channels = 1; channels <= 8; ++channels)
            for (auto& set : juce::AudioChannelSet::channelSetsWithNumberOfChannels (channels))
                if (bus->isLayoutSupported (set))
                {
                    supported[id] = set;
                    layouts.addItem (set.getDescription(), id++);
                }

        // A current layout outside the offered sets, such as one with more than 8 channels,
        // matches nothing and leaves the box without a selection.
        for (auto& [itemId, set] : supported)
            if (set == bus->getCurrentLayout())
                layouts.setSelectedId (itemId, juce::dontSendNotification);
    }

    // The common path for layout and on/off edits. The order matters: suspend, release, change,
    // prepare, resume.
    void changeLayout (std::function<void (juce::AudioProcessor::Bus&)> change)
    {
        auto* bus = processor.getBus (isInput, currentBus());
        if (bus == nullptr)
            return;

        // The graph stops rendering the node while its buses change.
        if (graph != nullptr)
            graph->suspendProcessing (true);
        processor.releaseResources();
        change (*bus);
        if (graph != nullptr)
        {
            // Preparing the whole graph lets it take up the new channel counts before rendering
            // resumes, at the sample rate and block size it already had.
            graph->prepareToPlay (graph->getSampleRate(), graph->getBlockSize());
            graph->suspendProcessing (false);
        }
        // Reads the bus back, so a change the processor refused makes the controls return to the
        // old state.
        updateBus();
    }

    void applyLayout()
    {
        // With nothing selected the id is 0, which is never a key, so nothing happens.
        const auto it = supported.find (layouts.getSelectedId());
        if (it != supported.end())
        {
            // Copied out of the map, since updateBus() clears the map before changeLayout()
            // returns.
            const auto set = it->second;
            changeLayout ([set] (juce::AudioProcessor::Bus& bus) { bus.setCurrentLayout (set); });
        }
    }

    void applyEnabled()
    {
        // The button has already flipped when onClick runs, so this is the wanted state.
        const bool on = enabledToggle.getToggleState();
        changeLayout ([on] (juce::AudioProcessor::Bus& bus) { bus.enable (on); });
    }

    juce::AudioProcessor& processor;
    juce::AudioProcessorGraph* graph;
    const bool isInput;
    juce::Label header, nameLabel, busName, layoutLabel;
    juce::ComboBox busBox, layouts;
    juce::ToggleButton enabledToggle;
    // Layouts offered for the selected bus, keyed by combo box item id; valid until the next
    // updateBus().
    std::map<int, juce::AudioChannelSet> supported;
};

FilterIOConfigurationWindow::FilterIOConfigurationWindow (juce::AudioProcessor& p, juce::AudioProcessorGraph* g)
    : juce::AudioProcessorEditor (p), graph (g)
{
    title.setText (p.getName(), juce::dontSendNotification);
    title.setFont (juce::Font (16.0f, juce::Font::bold));
    title.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (title);

    // A direction without buses still gets a block if one could be added; its bus box is then
    // empty.
    if (p.getBusCount (true) > 0 || p.canAddBus (true))
        addAndMakeVisible (*(inConfig = std::make_unique<InputOutputConfig> (p, graph, true)));
    if (p.getBusCount (false) > 0 || p.canAddBus (false))
        addAndMakeVisible (*(outConfig = std::make_unique<InputOutputConfig> (p, graph, false)));

    setSize (400, 200 + (inConfig != nullptr && outConfig != nullptr ? 160 : 0));
}

// Defined here because the unique_ptr members need the complete InputOutputConfig type to delete
// it.
FilterIOConfigurationWindow::~FilterIOConfigurationWindow() = default;

void FilterIOConfigurationWindow::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void FilterIOConfigurationWindow::resized()
{
    auto r = getLocalBounds().reduced (10);
    title.setBounds (r.removeFromTop (30));
    // One direction leaves 200 - 20 - 30 = 150 pixels for its block; two leave 360 - 20 - 30 =
    // 310, or 155 each. A block's five rows of 24 need 120.
    const auto blockHeight = (inConfig != nullptr && outConfig != nullptr) ? r.getHeight() / 2 : r.getHeight();
    if (inConfig != nullptr)
        inConfig->setBounds (r.removeFromTop (blockHeight));
    if (outConfig != nullptr)
        outConfig->setBounds (r.removeFromTop (blockHeight));
}
