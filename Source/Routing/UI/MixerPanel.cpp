/*
 * Shows the programs and their routes as rows, with level meters and the loudness settings below.
 * A router event only wakes the message thread, where refresh() rebuilds the rows from the playing
 * streams and the remembered entries. A click goes from the row to the router, or straight to the
 * memory while the router is stopped. A 50 ms timer feeds the meters and notices when the panel is
 * shown or hidden, which decides whether stream levels are measured. The panel uses the router up
 * to its destructor, so the router must outlive it.
 */
#include "Routing/UI/MixerPanel.h"
#include "Routing/MixerTexts.h"
#include "Loudness/LoudnessSettings.h"
#include "Loudness/LoudnessTarget.h"

namespace
{
    // An entry's position plus one is its id in the combo box, since id 0 means nothing selected
    // there. The value -5 is shown as "-0.5 dBTP".
    constexpr int ceilingChoices[] = { -5, -10, -20, -30 };   // tenths of a dBTP
    const juce::Colour liveColour (0xff2e9d5a), listenColour (0xff3b7dd8), bypassColour (0xff7a7f85);

    juce::Colour colourOf (ProgramRoute route)
    {
        return route == ProgramRoute::live ? liveColour : route == ProgramRoute::listenOnly ? listenColour : bypassColour;
    }
}

//==============================================================================
class MixerPanel::Row : public juce::Component
{
public:
    Row (MixerPanel& o, const StreamRouter::Program& p, bool isPlaying) : owner (o), state { p.key, p.name, p.route, isPlaying }
    {
        name.setText (p.name + (isPlaying ? juce::String() : " " + MixerTexts::remembered()), juce::dontSendNotification);
        name.setColour (juce::Label::textColourId, isPlaying ? juce::Colours::white : juce::Colours::grey);
        name.setTooltip (p.key);
        addAndMakeVisible (name);

        for (size_t i = 0; i < 3; ++i)
        {
            const auto route = ProgramRoutes::all[i];
            auto& b = buttons[i];
            b.setButtonText (ProgramRoutes::textOf (route));
            // The buttons do not toggle themselves; choose() sets all three, so a click on the lit
            // one cannot switch it off.
            b.setClickingTogglesState (false);
            b.setColour (juce::TextButton::buttonOnColourId, colourOf (route));
            // An empty route equals none of the three, so an unknown route leaves the buttons
            // unlit.
            b.setToggleState (p.route == route, juce::dontSendNotification);
            b.onClick = [this, route] { choose (route); };
            addAndMakeVisible (b);
        }
    }

    void choose (ProgramRoute route)
    {
        // The highlight changes at once, without waiting for the router's event. That event must
        // reach the panel asynchronously: a direct refresh() from here would delete this row while
        // its own button's click handler is still running.
        state.route = route;
        for (size_t i = 0; i < 3; ++i)
            buttons[i].setToggleState (ProgramRoutes::all[i] == route, juce::dontSendNotification);
        if (owner.router.isRunning())
            owner.router.choose (state.key, route);
        else
            owner.router.getMemory().remember (state.key, state.name, route);
    }

    void setLevel (float v)
    {
        // Falls like the engine's meter: quick up, slow down.
        level = v > level ? v : juce::jmax (v, level - 0.05f);
        repaint (meterArea());
    }

    juce::Rectangle<int> meterArea() const { return { 160, 9, 100, 10 }; }

    void paint (juce::Graphics& g) override
    {
        const auto m = meterArea();
        if (state.playing)
        {
            g.setColour (juce::Colour (0xff15181b));
            g.fillRect (m);
            // The bar covers -60 to 0 dB. A level of 0.1 is -20 dB, which gives 40/60 and fills 67
            // of the 100 pixels; zero is set to -60 directly because its logarithm is not finite.
            const auto db = level > 0.0f ? 20.0f * std::log10 (level) : -60.0f;
            const auto fraction = juce::jlimit (0.0f, 1.0f, (db + 60.0f) / 60.0f);
            // The gradient spans the whole meter rather than the filled part, so a colour stands
            // for the same level however long the bar is.
            g.setGradientFill (juce::ColourGradient (juce::Colours::green, (float) m.getX(), 0.0f,
                                                     juce::Colours::red, (float) m.getRight(), 0.0f, false));
            g.fillRect (m.withWidth (juce::roundToInt ((float) m.getWidth() * fraction)));
        }
    }

    void resized() override
    {
        name.setBounds (5, 4, 150, 20);
        // The buttons start at 270, 338 and 406, and the last ends at 470, inside the panel's
        // width of 480. The meter ends at 260, so a change to one of these positions has to leave
        // room for the others.
        for (size_t i = 0; i < 3; ++i)
            buttons[i].setBounds (270 + (int) i * 68, 4, 64, 20);
    }

    MixerPanel& owner;
    RowState state;
    std::vector<juce::uint32> streams;
    juce::Label name;
    juce::TextButton buttons[3];
    float level = 0.0f;
};

//==============================================================================
MixerPanel::MixerPanel (StreamRouter& r) : router (r)
{
    heading.setText (MixerTexts::programsHeading(), juce::dontSendNotification);
    heading.setFont (juce::Font (15.0f, juce::Font::bold));
    addAndMakeVisible (heading);
    emptyNote.setColour (juce::Label::textColourId, juce::Colours::lightgrey);
    emptyNote.setJustificationType (juce::Justification::topLeft);
    addChildComponent (emptyNote);

    limiterSwitch.setButtonText (MixerTexts::limiterSwitch());
    clipMatchSwitch.setButtonText (MixerTexts::clipMatch());
    ceilingLabel.setText (MixerTexts::ceiling(), juce::dontSendNotification);
    targetLabel.setText (MixerTexts::target(), juce::dontSendNotification);
    for (int i = 0; i < (int) std::size (ceilingChoices); ++i)
        ceilingBox.addItem (juce::String ((float) ceilingChoices[i] / 10.0f, 1) + " dBTP", i + 1);
    for (int i = 0; i < (int) LoudnessTarget::choices.size(); ++i)
        targetBox.addItem (LoudnessSettings::targetText (LoudnessTarget::choices[(size_t) i]), i + 1);
    for (juce::Component* c : { (juce::Component*) &limiterSwitch, (juce::Component*) &clipMatchSwitch,
                                (juce::Component*) &ceilingLabel, (juce::Component*) &targetLabel,
                                (juce::Component*) &ceilingBox, (juce::Component*) &targetBox })
        addAndMakeVisible (c);

    readSettings();
    // Looks at loudnessChanged when called, not now, so the owner can set it after the panel is
    // built.
    auto changed = [this] { if (loudnessChanged) loudnessChanged(); };
    limiterSwitch.onClick = [this, changed] { LoudnessSettings::setLimiterOn (limiterSwitch.getToggleState()); changed(); };
    clipMatchSwitch.onClick = [this] { LoudnessSettings::setClipMatch (clipMatchSwitch.getToggleState()); };
    ceilingBox.onChange = [this, changed]
    {
        // The id is 0 while the box shows a ceiling outside the list, and would then index before
        // the first choice.
        if (const auto id = ceilingBox.getSelectedId(); id > 0)
            LoudnessSettings::setCeilingTenths (ceilingChoices[id - 1]);
        changed();
    };
    targetBox.onChange = [this, changed]
    {
        if (const auto id = targetBox.getSelectedId(); id > 0)
            LoudnessSettings::setTarget (LoudnessTarget::choices[(size_t) id - 1]);
        changed();
    };

    // From the router's event thread: only a wake for the message thread.
    router.setProgramsChanged ([this] { triggerAsyncUpdate(); });

    setSize (panelWidth, panelHeight);
    refresh();
    startTimer (50);
}

MixerPanel::~MixerPanel()
{
    // The callback goes first: clearing it waits for a running call, and none follows. Only then
    // does cancelPendingUpdate() catch the last wake; the other way round, an event could post a
    // new one in between.
    router.setProgramsChanged (nullptr);
    router.getWatcher().setMeteredStreams ({});
    cancelPendingUpdate();
}

void MixerPanel::readSettings()
{
    limiterSwitch.setToggleState (LoudnessSettings::getLimiterOn(), juce::dontSendNotification);
    clipMatchSwitch.setToggleState (LoudnessSettings::getClipMatch(), juce::dontSendNotification);
    const auto ceiling = LoudnessSettings::getCeilingTenths();
    ceilingBox.setSelectedId (0, juce::dontSendNotification);
    for (int i = 0; i < (int) std::size (ceilingChoices); ++i)
        if (ceilingChoices[i] == ceiling)
            ceilingBox.setSelectedId (i + 1, juce::dontSendNotification);
    // A stored ceiling outside the list is shown as plain text: -15 matches no choice and reads
    // "-1.5 dBTP".
    if (ceilingBox.getSelectedId() == 0)
        ceilingBox.setText (juce::String ((float) ceiling / 10.0f, 1) + " dBTP", juce::dontSendNotification);
    const auto& choices = LoudnessTarget::choices;
    const auto target = LoudnessSettings::getTarget();
    targetBox.setSelectedId ((int) (std::find (choices.begin(), choices.end(), target) - choices.begin()) + 1, juce::dontSendNotification);
}

void MixerPanel::refresh()
{
    // Rows are built anew each time, so no pointer to a row may be kept across a call of
    // refresh().
    rows.clear();

    // Playing programs first, one row per program with all its streams.
    std::vector<juce::uint32> metered;
    for (const auto& p : router.getPrograms())
    {
        // Streams are joined by program key: two streams of one browser give one row with two
        // indices, and the name and route shown are those of the stream that appeared first.
        auto it = std::find_if (rows.begin(), rows.end(), [&] (const auto& r) { return r->state.key == p.key; });
        if (it == rows.end())
        {
            auto program = p;
            // While the sink is not known, the remembered route is highlighted instead, if there
            // is one.
            if (! program.route.has_value())
                program.route = router.getMemory().find (p.key);
            rows.push_back (std::make_unique<Row> (*this, program, true));
            // Taken again because push_back can move the vector's storage, which leaves the old
            // iterator invalid.
            it = rows.end() - 1;
        }
        (*it)->streams.push_back (p.index);
        metered.push_back (p.index);
    }

    // Then what is remembered, while there is room: choices can be made ahead.
    for (const auto& e : router.getMemory().entries())
        if ((int) rows.size() < maxRows
            && std::none_of (rows.begin(), rows.end(), [&] (const auto& r) { return r->state.key == e.key; }))
        {
            StreamRouter::Program program;
            program.key = e.key;
            program.name = e.name;
            program.route = e.route;
            rows.push_back (std::make_unique<Row> (*this, program, false));
        }

    // The loop above stops adding at maxRows, so this cuts only when more programs than that are
    // playing; the ones that appeared last are dropped.
    if ((int) rows.size() > maxRows)
        rows.resize ((size_t) maxRows);
    for (auto& row : rows)
        addAndMakeVisible (*row);

    emptyNote.setText (router.isRunning() ? MixerTexts::nothingPlaying() : MixerTexts::engineOff(), juce::dontSendNotification);
    emptyNote.setVisible (! router.isRunning() || metered.empty());
    // An empty list while the panel is hidden ends the level measuring; timerCallback() calls
    // refresh() again when it is shown.
    router.getWatcher().setMeteredStreams (isShowing() ? metered : std::vector<juce::uint32> {});
    // Called by hand because the number of rows changed while the panel's own size did not, so
    // JUCE would not lay them out.
    resized();
    repaint();
}

std::vector<MixerPanel::RowState> MixerPanel::getRows() const
{
    std::vector<RowState> states;
    for (const auto& row : rows)
    {
        states.push_back (row->state);
        // The row keeps its moving meter value outside its state, so it is copied in here.
        states.back().level = row->level;
    }
    return states;
}

void MixerPanel::clickRoute (const juce::String& key, ProgramRoute route)
{
    for (auto& row : rows)
        if (row->state.key == key)
            row->buttons[(size_t) (std::find (std::begin (ProgramRoutes::all), std::end (ProgramRoutes::all), route)
                                   - std::begin (ProgramRoutes::all))].triggerClick();
}

void MixerPanel::handleAsyncUpdate()
{
    refresh();
}

void MixerPanel::visibilityChanged()
{
    // Does the check at once instead of waiting for the next tick.
    timerCallback();
}

void MixerPanel::timerCallback()
{
    // A window's children hear nothing of its showing and hiding: the
    // panel looks for itself. Levels are only measured while it shows.
    if (isShowing() != wasShowing)
    {
        wasShowing = isShowing();
        // The settings may have been changed elsewhere while the panel was hidden, so the controls
        // are read again on showing.
        if (wasShowing)
            readSettings();
        // Needed on hiding too, since refresh() is what hands the watcher the empty list.
        refresh();
    }

    for (auto& row : rows)
    {
        float peak = 0.0f;
        // The row shows its loudest stream, not a sum: peaks of 0.2 and 0.5 give 0.5.
        for (auto index : row->streams)
            peak = juce::jmax (peak, router.getWatcher().getPeak (index));
        row->setLevel (peak);
    }
}

void MixerPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff2b3036));
    g.setColour (juce::Colour (0xff3a4047));
    const auto top = getHeight() - settingsHeight;
    g.drawHorizontalLine (top, 5.0f, (float) getWidth() - 5.0f);
    // Starts at 1 so that lines are drawn only between rows; the first is at 30 + 28 = 58.
    for (size_t i = 1; i < rows.size(); ++i)
        g.drawHorizontalLine (30 + (int) i * rowHeight, 5.0f, (float) getWidth() - 5.0f);
}

void MixerPanel::resized()
{
    heading.setBounds (5, 5, 300, 20);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i]->setBounds (0, 30 + (int) i * rowHeight, getWidth(), rowHeight);

    const auto notesTop = 30 + (int) rows.size() * rowHeight + 6;
    emptyNote.setBounds (5, notesTop, getWidth() - 10, 40);

    // The settings hang from the bottom edge. At the panel's height of 30 + 9 * 28 + 92 = 374 they
    // begin at 290, just below the line paint() draws at 282.
    const auto top = getHeight() - settingsHeight + 8;
    limiterSwitch.setBounds (5, top, 150, 24);
    ceilingLabel.setBounds (165, top, 40, 24);
    ceilingBox.setBounds (205, top, 110, 24);
    clipMatchSwitch.setBounds (5, top + 32, 160, 24);
    targetLabel.setBounds (165, top + 32, 70, 24);
    targetBox.setBounds (235, top + 32, 180, 24);
}

//==============================================================================
MixerWindow::MixerWindow (StreamRouter& router)
    : juce::DocumentWindow (MixerTexts::windowTitle(), juce::Colour (0xff2b3036), juce::DocumentWindow::closeButton)
{
    // The window owns the panel through setContentOwned() and deletes it; the member is only a
    // pointer for getPanel() and must not be deleted as well. The second argument of that call
    // fits the window to the panel's size, which the panel has already set in its constructor.
    panel = new MixerPanel (router);
    setContentOwned (panel, true);
    setUsingNativeTitleBar (true);
    setResizable (false, false);
}
