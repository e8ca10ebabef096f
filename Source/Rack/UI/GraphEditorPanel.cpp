/*
 * Draws the effect's processor graph as boxes, pins and cables, and turns mouse gestures into
 * changes of that graph. The AudioProcessorGraph is the model: nodes and connections are added or
 * removed there, its change message arrives in changeListenerCallback, and updateComponents makes
 * the boxes and cables match. Drags that start on a pin or on an existing cable meet in
 * beginConnectorDrag, dragConnector and endDraggingConnector, with the loose cable held in
 * draggingConnector meanwhile. Plug-ins come in by menu or by drop, whole effects by message.
 */
#include "Rack/UI/GraphEditorPanel.h"
#include "App/Translation.h"
#include "Rack/EffectLibrary.h"
#include "Rack/PluginDragDescription.h"
#include "Rack/PluginFolders.h"
#include "Rack/UI/PluginWindow.h"
#include "App/MessageCodes.h"
#include "App/MyMessage.h"

namespace
{
    juce::String utf8 (const char* text) { return tr8 (text); }

    const juce::Colour grey (0xff808080);
    const juce::Colour lightGreen (0xff90ee90);

    bool isRightClick (const juce::MouseEvent& e)
    {
        // Follows the platform's habit: on macOS a ctrl-click counts as well as the right button.
        return e.mods.isPopupMenu();
    }
}

//==============================================================================
GraphEditorPanel::PinComponent::PinComponent (GraphEditorPanel& p, NodeAndChannel pinToUse, bool input)
    : panel (p), graph (p.graph), pin (pinToUse), isInput (input)
{
    if (auto node = graph.getGraph().getNodeForId (pin.nodeID))
    {
        juce::String tip;
        auto* processor = node->getProcessor();

        if (pin.isMIDI())
        {
            tip = isInput ? "MIDI Input" : "MIDI Output";
        }
        else
        {
            // Besides returning the channel within its bus, the call fills busIdx, which
            // positionPin needs later. With two stereo input buses, absolute channel 2 gives bus
            // 1, channel 0.
            const auto channel = processor->getOffsetInBusBufferForAbsoluteChannelIndex (isInput, pin.channelIndex, busIdx);
            if (auto* bus = processor->getBus (isInput, busIdx))
                tip = bus->getName() + ": " + juce::AudioChannelSet::getAbbreviatedChannelTypeName (
                          bus->getCurrentLayout().getTypeOfChannel (channel));
            else
                tip = (isInput ? "Main Input: " : "Main Output: ") + juce::String (pin.channelIndex + 1);
        }
        setTooltip (tip);
    }
    setSize (16, 16);
}

void GraphEditorPanel::PinComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    juce::Path p;
    // The shape is pushed 7 pixels over the component's edge and clipped there. At a height of 16,
    // an input shows its lower 9 rows and an output its upper 9, so the rounded end points away
    // from the box and the flat end meets it.
    p.addRoundedRectangle (3.0f, isInput ? 7.0f : -7.0f, w - 6.0f, h, 3.0f);

    if (isInput)
        g.setColour (pin.isMIDI() ? juce::Colour (0xffffc0cb) : juce::Colour (0xffff0000));
    else
        g.setColour (lightGreen);
    g.fillPath (p);
}

void GraphEditorPanel::PinComponent::mouseDown (const juce::MouseEvent& e)
{
    // A default node ID marks the loose end. A cable begun at an input already has its destination
    // and looks for a source; one begun at an output looks for a destination.
    const NodeAndChannel none { {}, 0 };
    panel.beginConnectorDrag (isInput ? none : pin, isInput ? pin : none, e);
}

// JUCE keeps sending drags and the release to the component that was pressed, not to the one under
// the mouse, so the panel has to find the target pin by position.
void GraphEditorPanel::PinComponent::mouseDrag (const juce::MouseEvent& e)  { panel.dragConnector (e); }
void GraphEditorPanel::PinComponent::mouseUp (const juce::MouseEvent& e)    { panel.endDraggingConnector (e); }

//==============================================================================
void GraphEditorPanel::FilterComponent::SettingsButton::paintButton (juce::Graphics& g, bool, bool)
{
    g.setColour (grey);
    g.drawRect (0, 0, 20, 20);
    g.drawLine (6.0f, 3.0f, 6.0f, 17.0f);
    g.drawLine (12.0f, 3.0f, 12.0f, 17.0f);
    g.fillEllipse (4.0f, 7.0f, 4.0f, 4.0f);
    g.fillEllipse (10.0f, 12.0f, 4.0f, 4.0f);
}

GraphEditorPanel::FilterComponent::FilterComponent (GraphEditorPanel& p, NodeID id)
    : panel (p), graph (p.graph), nodeID (id), node (p.graph.getGraph().getNodeForId (id))
{
    shadow.setShadowProperties (juce::DropShadow (juce::Colours::black.withAlpha (0.5f), 3, {}));
    setComponentEffect (&shadow);

    juce::Path circle;
    circle.addEllipse (0.0f, 0.0f, 20.0f, 20.0f);
    bypassButton.setShape (circle, false, true, false);
    juce::Path square;
    square.addRectangle (0.0f, 0.0f, 20.0f, 20.0f);
    settingsButton.setShape (square, false, true, false);

    settingsButton.addListener (this);
    bypassButton.addListener (this);
    addAndMakeVisible (settingsButton);
    addAndMakeVisible (bypassButton);

    // A processor may have no bypass parameter; the pointer is then null, and the destructor has
    // nothing to unregister.
    if (node != nullptr)
        if ((bypassParameter = node->getProcessor()->getBypassParameter()) != nullptr)
            bypassParameter->addListener (this);

    recolourBypass();
    // A provisional size; update() sets the real one from the name and the pin counts.
    setSize (150, 60);
}

GraphEditorPanel::FilterComponent::~FilterComponent()
{
    // The node (and its processor) lives as long as this box holds it.
    if (bypassParameter != nullptr)
        bypassParameter->removeListener (this);
}

bool GraphEditorPanel::FilterComponent::isBypassed() const
{
    // Looked up by ID on each call, so a box whose node has already left the graph reads as not
    // bypassed.
    if (auto node = graph.getGraph().getNodeForId (nodeID))
        return node->isBypassed();
    return false;
}

void GraphEditorPanel::FilterComponent::recolourBypass()
{
    // One colour serves the normal, hovered and pressed states, so the circle shows just the
    // bypass state: grey when bypassed, green when active.
    bypassColour = isBypassed() ? grey : lightGreen;
    bypassButton.setColours (bypassColour, bypassColour, bypassColour);
    bypassButton.repaint();
}

void GraphEditorPanel::FilterComponent::paint (juce::Graphics& g)
{
    // The strips of pinSize above and below the body belong to the pins. The text also leaves 44
    // pixels on the right for the two buttons, the same 44 that update() adds to the width.
    const auto boxArea = getLocalBounds().reduced (4, pinSize);

    auto fill = getLookAndFeel().findColour (juce::TextEditor::backgroundColourId);
    if (isBypassed())
        fill = fill.brighter (0.4f);

    g.setColour (fill);
    g.fillRoundedRectangle (boxArea.toFloat(), 4.0f);

    g.setColour (juce::Colours::black);
    g.setFont (font);
    g.drawFittedText (getName(), boxArea.withTrimmedRight (44), juce::Justification::centred, 2);
}

void GraphEditorPanel::FilterComponent::positionPin (PinComponent& pin, int index, int total, int numBuses)
{
    // Pins are spread evenly, with half a step extra between buses. Two stereo buses put them at
    // 1, 2, 3.5 and 4.5 parts of 5.5 across the width. The jmax keeps a processor without buses,
    // such as one with MIDI alone, from shrinking the divisor.
    const auto fraction = ((float) pin.busIdx * 0.5f + (float) index + 1.0f)
                        / ((float) (juce::jmax (1, numBuses) - 1) * 0.5f + (float) total + 1.0f);
    const auto centreX = juce::roundToInt ((float) getWidth() * fraction);
    pin.setBounds (centreX - pinSize / 2, pin.isInput ? 0 : getHeight() - pinSize, pinSize, pinSize);
}

void GraphEditorPanel::FilterComponent::resized()
{
    if (auto node = graph.getGraph().getNodeForId (nodeID))
    {
        auto* processor = node->getProcessor();
        for (auto* pin : pins)
        {
            const auto total = pin->isInput ? numIns : numOuts;
            // A MIDI pin's channel index is a special constant far beyond the audio channels and
            // useless as a position. It takes the last slot instead, which numIns and numOuts
            // already count.
            const auto index = pin->isMidi() ? total - 1 : pin->pin.channelIndex;
            positionPin (*pin, index, total, processor->getBusCount (pin->isInput));
        }
    }

    settingsButton.setBounds (getWidth() - 48, 20, 20, 20);
    bypassButton.setBounds (settingsButton.getX() + 22, 20, 20, 20);
}

juce::Point<float> GraphEditorPanel::FilterComponent::getPinPos (int channel, bool isInput) const
{
    // The result is the pin's centre in panel coordinates, as the cables need it. A channel
    // without a pin gives the origin.
    for (auto* pin : pins)
        if (pin->pin.channelIndex == channel && pin->isInput == isInput)
            return getPosition().toFloat() + pin->getBounds().getCentre().toFloat();
    return {};
}

void GraphEditorPanel::FilterComponent::update()
{
    const auto node = graph.getGraph().getNodeForId (nodeID);
    if (node == nullptr)
        return;   // updateComponents removes the boxes of nodes that are gone

    auto* processor = node->getProcessor();
    // MIDI counts as one more pin on its side, so a stereo effect that accepts MIDI has three
    // inputs.
    numIns = processor->getTotalNumInputChannels() + (processor->acceptsMidi() ? 1 : 0);
    numOuts = processor->getTotalNumOutputChannels() + (processor->producesMidi() ? 1 : 0);

    const auto name = processor->getName();
    const auto textWidth = font.getStringWidth (name);

    // The width follows the pins or the name, whichever needs more. Three pins ask for 80, so the
    // minimum of 100 holds; a name 130 wide raises it to 146, and the buttons make it 190. A name
    // over 300 is capped there, and the box grows from 60 to 100 high for a second text line.
    int w = juce::jmax (100, (juce::jmax (numIns, numOuts) + 1) * 20);
    w = juce::jmax (w, 16 + juce::jmin (textWidth, 300));
    setSize (w + 44, textWidth > 300 ? 100 : 60);
    setName (name);

    const auto position = graph.getFilterPosition (nodeID);
    // Positions are stored as fractions of the panel and mean the box's centre: (0.5, 0.25) in an
    // 800 x 600 panel is the pixel (400, 150). Boxes therefore keep their relative places when the
    // panel is resized.
    setCentrePosition (juce::roundToInt (position.x * panel.getWidth()), juce::roundToInt (position.y * panel.getHeight()));

    // Pins are rebuilt when a count differs from the one they were made for. Doing so on every
    // update would delete a pin that is being dragged from.
    if (numIns != numInputs || numOuts != numOutputs)
    {
        numInputs = numIns;
        numOutputs = numOuts;
        pins.clear();

        for (int i = 0; i < processor->getTotalNumInputChannels(); ++i)
            addAndMakeVisible (pins.add (new PinComponent (panel, { nodeID, i }, true)));
        if (processor->acceptsMidi())
            addAndMakeVisible (pins.add (new PinComponent (panel, { nodeID, juce::AudioProcessorGraph::midiChannelIndex }, true)));
        for (int i = 0; i < processor->getTotalNumOutputChannels(); ++i)
            addAndMakeVisible (pins.add (new PinComponent (panel, { nodeID, i }, false)));
        if (processor->producesMidi())
            addAndMakeVisible (pins.add (new PinComponent (panel, { nodeID, juce::AudioProcessorGraph::midiChannelIndex }, false)));

        // The setSize above ran before these pins existed, and it does not call resized for an
        // unchanged size, so the new pins are placed here.
        resized();
    }

    recolourBypass();
    repaint();
}

void GraphEditorPanel::FilterComponent::buttonClicked (juce::Button* button)
{
    if (button == &settingsButton)
    {
        if (auto node = graph.getGraph().getNodeForId (nodeID))
            graph.showPluginWindow (node, PluginWindowType::normal);
    }
    else if (button == &bypassButton)
    {
        // Toggles the state the node holds now, not one remembered by the box, then refreshes the
        // button and the body at once.
        if (auto node = graph.getGraph().getNodeForId (nodeID))
            node->setBypassed (! node->isBypassed());
        recolourBypass();
        repaint();
    }
}

void GraphEditorPanel::FilterComponent::parameterValueChanged (int, float)
{
    // Parameter changes may come from the audio thread.
    juce::Component::SafePointer<FilterComponent> self (this);
    juce::MessageManager::callAsync ([self] { if (self != nullptr) self->repaint(); });
}

juce::PopupMenu GraphEditorPanel::FilterComponent::createNodeMenu()
{
    juce::PopupMenu m;
    m.addItem (1, utf8 ("删除"));
    m.addItem (2, utf8 ("断开所有连接"));
    return m;
}

void GraphEditorPanel::FilterComponent::performMenuItem (int item)
{
    // A dismissed menu gives 0 and matches neither item. The graph announces the change
    // asynchronously, so this box still exists when the method returns; updateComponents removes
    // it or its cables afterwards.
    if (item == 1)
        graph.getGraph().removeNode (nodeID);
    else if (item == 2)
        graph.getGraph().disconnectNode (nodeID);
}

void GraphEditorPanel::FilterComponent::showNodeMenu()
{
    menu = std::make_unique<juce::PopupMenu> (createNodeMenu());
    juce::Component::SafePointer<GraphEditorPanel> safePanel (&panel);
    // The menu can stay open while an effect is replaced or the node removed, so the callback
    // keeps the ID and looks the box up again instead of holding on to this one.
    const auto id = nodeID;
    menu->showMenuAsync ({}, [safePanel, id] (int result)
    {
        if (safePanel != nullptr)
            if (auto* box = safePanel->getComponentForFilter (id))
                box->performMenuItem (result);
    });
}

void GraphEditorPanel::FilterComponent::mouseDown (const juce::MouseEvent& e)
{
    // Kept in screen coordinates, because the box itself moves during the drag.
    originalPos = localPointToGlobal (juce::Point<int>());
    toFront (true);

    if (isRightClick (e))
        showNodeMenu();
    else if (e.source.isTouch())
        startTimer (750);
}

void GraphEditorPanel::FilterComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (isRightClick (e))
        return;

    // A touch that has travelled more than 5 pixels is a drag, so the pending long-press menu is
    // called off.
    if (e.getDistanceFromDragStart() > 5)
        stopTimer();

    // The whole offset since the press is added to the starting position, so rounding does not add
    // up over many drag events. The point is then taken into the panel's coordinates and moved to
    // the box's centre, which is what the graph stores.
    auto pos = originalPos + e.getOffsetFromDragStart();
    if (auto* parent = getParentComponent())
        pos = parent->getLocalPoint (nullptr, pos);
    pos += getLocalBounds().getCentre();

    graph.setFilterPosition (nodeID, { (double) pos.x / (double) juce::jmax (1, panel.getWidth()),
                                       (double) pos.y / (double) juce::jmax (1, panel.getHeight()) });
    // Called directly so that the box and its cables follow the mouse without waiting for a change
    // message.
    panel.updateComponents();
}

void GraphEditorPanel::FilterComponent::mouseUp (const juce::MouseEvent& e)
{
    stopTimer();
    // Marks the document as changed once the drag is over; a plain click leaves it as it was.
    if (e.mouseWasDraggedSinceMouseDown())
        graph.changed();
}

void GraphEditorPanel::FilterComponent::timerCallback()
{
    // A touch held 750 ms is a right click.
    stopTimer();
    showNodeMenu();
}

//==============================================================================
GraphEditorPanel::ConnectorComponent::ConnectorComponent (GraphEditorPanel& p)
    : panel (p), graph (p.graph)
{
    // Pressing a box brings it to the front; this keeps the cables above the boxes even so.
    // hitTest lets the mouse through to the pins at both ends.
    setAlwaysOnTop (true);
}

void GraphEditorPanel::ConnectorComponent::setInput (NodeAndChannel newSource)
{
    if (connection.source != newSource)
    {
        connection.source = newSource;
        update();
    }
}

void GraphEditorPanel::ConnectorComponent::setOutput (NodeAndChannel newDest)
{
    if (connection.destination != newDest)
    {
        connection.destination = newDest;
        update();
    }
}

void GraphEditorPanel::ConnectorComponent::dragStart (juce::Point<float> pos)
{
    lastInputPos = pos;
    resizeToFit();
}

void GraphEditorPanel::ConnectorComponent::dragEnd (juce::Point<float> pos)
{
    lastOutputPos = pos;
    resizeToFit();
}

void GraphEditorPanel::ConnectorComponent::update()
{
    juce::Point<float> p1, p2;
    getPoints (p1, p2);

    // Cables whose ends have not moved skip the path rebuild, which matters since updateComponents
    // calls this for all of them on each drag step.
    if (lastInputPos != p1 || lastOutputPos != p2)
        resizeToFit();
}

void GraphEditorPanel::ConnectorComponent::getPoints (juce::Point<float>& p1, juce::Point<float>& p2) const
{
    // An end attached to a box follows its pin. A loose end's node ID matches no box, so it keeps
    // the last position, which dragStart or dragEnd set from the mouse.
    p1 = lastInputPos;
    p2 = lastOutputPos;

    if (auto* src = panel.getComponentForFilter (connection.source.nodeID))
        p1 = src->getPinPos (connection.source.channelIndex, false);
    if (auto* dest = panel.getComponentForFilter (connection.destination.nodeID))
        p2 = dest->getPinPos (connection.destination.channelIndex, true);
}

void GraphEditorPanel::ConnectorComponent::resizeToFit()
{
    juce::Point<float> p1, p2;
    getPoints (p1, p2);

    // The margin of 4 is half the 8-pixel hit stroke, so even a perfectly vertical cable gets a
    // width that can be clicked.
    const auto newBounds = juce::Rectangle<float> (p1, p2).expanded (4.0f).getSmallestIntegerContainer();
    // setBounds does nothing for equal bounds, yet the ends may have swapped corners inside the
    // same rectangle, so the path is then rebuilt by a direct call.
    if (newBounds != getBounds())
        setBounds (newBounds);
    else
        resized();

    repaint();
}

void GraphEditorPanel::ConnectorComponent::resized()
{
    juce::Point<float> p1, p2;
    getPoints (p1, p2);

    // Stored in panel coordinates for update() to compare with; the path below uses coordinates
    // local to the cable.
    lastInputPos = p1;
    lastOutputPos = p2;

    p1 -= getPosition().toFloat();
    p2 -= getPosition().toFloat();

    linePath.clear();
    linePath.startNewSubPath (p1);
    // The control points sit straight below or above the ends, so the curve leaves and enters the
    // pins vertically. From (0, 0) to (100, 90) they are (0, 29.7) and (100, 59.4).
    linePath.cubicTo (p1.x, p1.y + (p2.y - p1.y) * 0.33f,
                      p2.x, p1.y + (p2.y - p1.y) * 0.66f,
                      p2.x, p2.y);

    // The wide hit area has to be made first, because the next stroke replaces the centre line in
    // linePath with its own outline.
    juce::PathStrokeType wideStroke (8.0f);
    wideStroke.createStrokedPath (hitPath, linePath);

    juce::PathStrokeType stroke (2.5f);
    stroke.createStrokedPath (linePath, linePath);

    // The arrow head, turned along the line at its middle.
    const auto arrowW = 5.0f;
    const auto arrowL = 4.0f;
    juce::Path arrow;
    arrow.addTriangle (-arrowL, arrowW, -arrowL, -arrowW, arrowL, 0.0f);
    // The triangle is drawn pointing right. For a cable going straight down atan2 gives 0, so it
    // turns by 90 degrees and points down; for one going right atan2 gives 90 degrees and it
    // stays. It thus points towards the destination.
    arrow.applyTransform (juce::AffineTransform()
                              .rotated (juce::MathConstants<float>::halfPi - (float) std::atan2 (p2.x - p1.x, p2.y - p1.y))
                              .translated ((p1 + p2) * 0.5f));
    linePath.addPath (arrow);
    // With even-odd filling, the overlap of the arrow and the line would show as a hole.
    linePath.setUsingNonZeroWinding (true);
}

juce::Colour GraphEditorPanel::ConnectorComponent::getLineColour() const
{
    // One MIDI end is enough, because a cable being dragged may have just one pin so far.
    return connection.source.isMIDI() || connection.destination.isMIDI() ? juce::Colour (0xffff0000) : grey;
}

void GraphEditorPanel::ConnectorComponent::paint (juce::Graphics& g)
{
    g.setColour (getLineColour());
    g.fillPath (linePath);
}

bool GraphEditorPanel::ConnectorComponent::hitTest (int x, int y)
{
    const auto pos = juce::Point<int> (x, y).toFloat();
    if (! hitPath.contains (pos))
        return false;

    // Clicks within 7 pixels of an end fall through to the pin below, so that a new cable can be
    // started from a pin already in use.
    juce::Point<float> p1, p2;
    getPoints (p1, p2);
    const auto global = pos + getPosition().toFloat();
    return global.getDistanceFrom (p1) > 7.0f && global.getDistanceFrom (p2) > 7.0f;
}

void GraphEditorPanel::ConnectorComponent::mouseDown (const juce::MouseEvent&)
{
    dragging = false;
}

void GraphEditorPanel::ConnectorComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging)
    {
        panel.dragConnector (e);
    }
    else if (e.mouseWasDraggedSinceMouseDown())
    {
        dragging = true;
        // The graph's change message comes later. By then beginConnectorDrag has moved this
        // component out of connectors, so updateComponents does not delete it in the middle of the
        // drag.
        graph.getGraph().removeConnection (connection);

        juce::Point<float> p1, p2;
        getPoints (p1, p2);
        const auto mouse = e.getEventRelativeTo (&panel).position;

        // The end nearer the mouse comes loose; the other stays on its pin.
        const NodeAndChannel none { {}, 0 };
        if (mouse.getDistanceFrom (p1) < mouse.getDistanceFrom (p2))
            panel.beginConnectorDrag (none, connection.destination, e);
        else
            panel.beginConnectorDrag (connection.source, none, e);
    }
}

void GraphEditorPanel::ConnectorComponent::mouseUp (const juce::MouseEvent& e)
{
    // Ending the drag deletes this cable, so none of its members may be touched after the call.
    if (dragging)
        panel.endDraggingConnector (e);
}

//==============================================================================
GraphEditorPanel::GraphEditorPanel (FilterGraph& g, juce::KnownPluginList& list,
                                    const juce::Array<juce::PluginDescription>& types)
    : graph (g), scannedList (list), internalTypes (types)
{
    graph.getGraph().addChangeListener (this);
    setOpaque (true);
}

GraphEditorPanel::~GraphEditorPanel()
{
    // The graph is still alive here; its owner deletes the panel first.
    graph.getGraph().removeChangeListener (this);
    draggingConnector = nullptr;
    nodes.clear();
    connectors.clear();
}

void GraphEditorPanel::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    g.setColour (juce::Colours::white.withAlpha (0.1f));
    g.drawRect (getLocalBounds(), 1);
}

void GraphEditorPanel::resized()
{
    updateComponents();
}

juce::PopupMenu GraphEditorPanel::createInternalTypesMenu() const
{
    juce::PopupMenu m;
    for (int i = 0; i < internalTypes.size(); ++i)
    {
        const auto& type = internalTypes.getReference (i);
        // Item numbers start at 1 because 0 stands for a dismissed menu; showPopupMenu takes the 1
        // off again. A type already in the graph is listed but disabled.
        m.addItem (i + 1, type.name + " (" + type.pluginFormatName + ")", graph.findFilterByName (type.name) == nullptr);
    }
    return m;
}

void GraphEditorPanel::addInternalType (int index, juce::Point<int> position)
{
    if (! juce::isPositiveAndBelow (index, internalTypes.size()))
        return;

    // Pixels become fractions of the panel, 200 of 800 giving 0.25. The jmax avoids a division by
    // zero while the panel has no size.
    graph.addPlugin (internalTypes.getReference (index),
                     { (double) position.x / (double) juce::jmax (1, getWidth()),
                       (double) position.y / (double) juce::jmax (1, getHeight()) });
}

void GraphEditorPanel::showPopupMenu (juce::Point<int> position)
{
    menu = std::make_unique<juce::PopupMenu> (createInternalTypesMenu());
    juce::Component::SafePointer<GraphEditorPanel> self (this);
    menu->showMenuAsync ({}, [self, position] (int result)
    {
        if (self != nullptr && result > 0)
            self->addInternalType (result - 1, position);
    });
}

void GraphEditorPanel::mouseDown (const juce::MouseEvent& e)
{
    if (isRightClick (e))
    {
        showPopupMenu (e.position.toInt());
    }
    else if (e.source.isTouch())
    {
        originalTouchPos = e.position.toInt();
        startTimer (750);
    }
}

void GraphEditorPanel::mouseUp (const juce::MouseEvent&)
{
    stopTimer();
}

void GraphEditorPanel::mouseDrag (const juce::MouseEvent& e)
{
    if (e.getDistanceFromDragStart() > 5)
        stopTimer();
}

void GraphEditorPanel::timerCallback()
{
    stopTimer();
    showPopupMenu (originalTouchPos);
}

void GraphEditorPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Serves the graph's changes as well as those of the engines' device managers, where
    // GraphDocumentComponent registers this panel; the source makes no difference.
    updateComponents();
}

void GraphEditorPanel::updateComponents()
{
    auto& g = graph.getGraph();

    // Runs backwards because remove shifts the later entries down. Comparing the node itself, and
    // not just its ID, also drops a box whose ID now belongs to another node, as can happen after
    // loading an effect.
    for (int i = nodes.size(); --i >= 0;)
        if (g.getNodeForId (nodes.getUnchecked (i)->nodeID) != nodes.getUnchecked (i)->node.get())
            nodes.remove (i);

    for (int i = connectors.size(); --i >= 0;)
        if (! g.isConnected (connectors.getUnchecked (i)->connection))
            connectors.remove (i);

    for (auto* fc : nodes)
        fc->update();

    // New boxes come before new cables, since a cable takes its end points from the boxes' pins.
    for (auto* node : g.getNodes())
    {
        if (getComponentForFilter (node->nodeID) == nullptr)
        {
            auto* comp = nodes.add (new FilterComponent (*this, node->nodeID));
            addAndMakeVisible (comp);
            comp->update();
        }
    }

    for (auto& c : g.getConnections())
    {
        if (getComponentForConnection (c) == nullptr)
        {
            auto* comp = connectors.add (new ConnectorComponent (*this));
            addAndMakeVisible (comp);
            comp->setInput (c.source);
            comp->setOutput (c.destination);
        }
    }

    // Last of all, because the boxes may have moved or rebuilt their pins above.
    for (auto* cc : connectors)
        cc->update();
}

GraphEditorPanel::FilterComponent* GraphEditorPanel::getComponentForFilter (NodeID id) const
{
    for (auto* fc : nodes)
        if (fc->nodeID == id)
            return fc;
    return nullptr;
}

GraphEditorPanel::ConnectorComponent* GraphEditorPanel::getComponentForConnection (const juce::AudioProcessorGraph::Connection& c) const
{
    for (auto* cc : connectors)
        if (cc->connection == c)
            return cc;
    return nullptr;
}

GraphEditorPanel::PinComponent* GraphEditorPanel::findPinAt (juce::Point<float> pos) const
{
    // Pin bounds are relative to their box, so they are shifted by the box's position before the
    // test against a panel point.
    for (auto* fc : nodes)
        for (auto* pin : fc->getPins())
            if (pin->getBounds().translated (fc->getX(), fc->getY()).toFloat().contains (pos))
                return pin;
    return nullptr;
}

juce::Point<float> GraphEditorPanel::getPinPos (NodeAndChannel pin, bool isInput) const
{
    if (auto* fc = getComponentForFilter (pin.nodeID))
        return fc->getPinPos (pin.channelIndex, isInput);
    return {};
}

void GraphEditorPanel::beginConnectorDrag (NodeAndChannel source, NodeAndChannel dest, const juce::MouseEvent& e)
{
    // A connector dragged off its pins becomes the dragging one.
    auto* c = dynamic_cast<ConnectorComponent*> (e.originalComponent);
    // Passing false releases the cable without deleting it, and draggingConnector takes over the
    // ownership. When the drag began on a pin the cast gives null, nothing is removed, and a new
    // cable is made below.
    connectors.removeObject (c, false);
    draggingConnector.reset (c);

    if (draggingConnector == nullptr)
        draggingConnector = std::make_unique<ConnectorComponent> (*this);

    draggingConnector->setInput (source);
    draggingConnector->setOutput (dest);

    addAndMakeVisible (draggingConnector.get());
    draggingConnector->toFront (false);

    // Puts the loose end under the mouse at once instead of leaving it at its old position until
    // the next move.
    dragConnector (e);
}

void GraphEditorPanel::dragConnector (const juce::MouseEvent& e)
{
    if (draggingConnector == nullptr)
        return;

    draggingConnector->setTooltip ({});
    auto pos = e.getEventRelativeTo (this).position;

    if (auto* pin = findPinAt (pos))
    {
        // A copy is completed and tested here; the cable's own connection keeps its loose end
        // until the release, so the user can still leave the pin again.
        auto connection = draggingConnector->connection;

        if (connection.source.nodeID == NodeID() && ! pin->isInput)
            connection.source = pin->pin;
        else if (connection.destination.nodeID == NodeID() && pin->isInput)
            connection.destination = pin->pin;

        // Snap to a pin the graph would accept.
        if (graph.getGraph().canConnect (connection))
            pos = getPinPos (pin->pin, pin->isInput);
    }

    // The end without a node is the one that follows the mouse.
    if (draggingConnector->connection.source.nodeID == NodeID())
        draggingConnector->dragStart (pos);
    else
        draggingConnector->dragEnd (pos);
}

void GraphEditorPanel::endDraggingConnector (const juce::MouseEvent& e)
{
    if (draggingConnector == nullptr)
        return;

    draggingConnector->setTooltip ({});
    const auto pos = e.getEventRelativeTo (this).position;
    auto connection = draggingConnector->connection;
    // The position and the connection were copied above because this deletes the cable. A
    // pulled-off cable has already left the graph, so letting it go over empty space is how a
    // connection is removed.
    draggingConnector = nullptr;

    if (auto* pin = findPinAt (pos))
    {
        if (connection.source.nodeID == NodeID())
        {
            if (pin->isInput)
                return;
            connection.source = pin->pin;
        }
        else
        {
            if (! pin->isInput)
                return;
            connection.destination = pin->pin;
        }

        // The graph refuses a connection it considers illegal, and then no cable appears. After a
        // success its change message makes updateComponents create the lasting one.
        graph.getGraph().addConnection (connection);
    }
}

//==============================================================================
bool GraphEditorPanel::dropPlugin (const juce::String& dragDescription, juce::Point<int> position)
{
    // A built-in is added as from the right-click menu, and not twice.
    if (const auto builtIn = PluginDragDescription::firstBuiltIn (dragDescription, internalTypes.size()))
    {
        if (graph.findFilterByName (internalTypes.getReference (*builtIn).name) != nullptr)
            return false;
        addInternalType (*builtIn, position);
        return true;
    }

    // The row number is checked against this list and then used on it, so a scan that changes the
    // known plug-ins meanwhile cannot shift the entry.
    const auto types = scannedList.getTypes();
    const auto row = PluginDragDescription::firstRow (dragDescription, types.size());
    if (! row.has_value())
        return false;

    auto description = types.getReference (*row);

    // A module of the program's own "vst" folder is named by its file there,
    // whatever the scan recorded; system plug-ins keep where they are
    // installed (effect files find them again by name, PluginFolders.h).
    const juce::File file (description.fileOrIdentifier);
    if (description.pluginFormatName == "VST" && file.getParentDirectory() == PluginFolders::programVstFolder())
    {
        // A file "Echo.dll" in that folder gets the name "Echo".
        description.name = description.descriptiveName = file.getFileNameWithoutExtension();
        description.fileOrIdentifier = PluginFolders::programVstFolder().getChildFile (file.getFileName()).getFullPathName();
    }

    graph.addPlugin (description, { (double) position.x / (double) juce::jmax (1, getWidth()),
                                    (double) position.y / (double) juce::jmax (1, getHeight()) });
    return true;
}

void GraphEditorPanel::itemDropped (const SourceDetails& details)
{
    dropPlugin (details.description.toString(), details.localPosition);
}

bool GraphEditorPanel::loadLibraryEffect (const juce::String& libraryName)
{
    const auto file = EffectLibrary::fileOfLibraryName (libraryName);
    // A name that gives no file, or a file that does not exist, leaves the current effect running.
    if (! file.has_value() || ! file->existsAsFile())
        return false;

    // The voice keeps going through the current effect while the new one's
    // plug-ins start in their host processes.
    auto readable = std::make_shared<bool> (true);   // an unreadable file is told at once
    juce::Component::SafePointer<GraphEditorPanel> self (this);
    // The callback can run before this call returns or long after the method has ended, so the
    // flag is shared and the panel is held by a safe pointer.
    graph.loadInBackground (*file, [self, readable] (juce::Result result)
    {
        *readable = result.wasOk();
        if (self == nullptr || result.failed())
            return;

        // One message for everything the effect needs that this machine lacks.
        if (! self->graph.getMissingPlugins().isEmpty())
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, utf8 ("提示"),
                                                    utf8 ("这个音效用到的插件在本机上找不到,已略过: ")
                                                        + self->graph.getMissingPlugins().joinIntoString (", "));
    });
    // True means that loading was accepted, not that the new effect is already running; a failure
    // reported later does not reach this result.
    return *readable;
}

void GraphEditorPanel::handleMessage (const juce::Message& message)
{
    if (const auto* m = MyMessage::from (message); m != nullptr && m->getType() == msgLoadEffect)
        loadLibraryEffect (m->getText());
}
