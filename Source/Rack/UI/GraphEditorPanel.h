#pragma once

#include "Rack/FilterGraph.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** The node editor of the running effect: one box per graph node with its
    pins, one curve per connection. It adds built-in processors from a
    right-click menu and plug-ins dropped from the plug-in list, connects pins
    by dragging, and loads effects from the library (message 3). The graph is
    the only state: boxes and curves are rebuilt from it after every change
    (updateComponents). Message thread. */
class GraphEditorPanel : public juce::Component,
                         public juce::ChangeListener,
                         public juce::DragAndDropContainer,
                         public juce::DragAndDropTarget,
                         public juce::MessageListener,
                         private juce::Timer
{
public:
    using NodeID = juce::AudioProcessorGraph::NodeID;
    using NodeAndChannel = juce::AudioProcessorGraph::NodeAndChannel;

    /** The graph, the scanned plug-in list (drops name its rows) and the
        internal types the right-click menu offers; all outlive the panel. */
    GraphEditorPanel (FilterGraph& graph, juce::KnownPluginList& scannedList,
                      const juce::Array<juce::PluginDescription>& internalTypes);
    ~GraphEditorPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void handleMessage (const juce::Message&) override;

    bool isInterestedInDragSource (const SourceDetails&) override { return true; }
    void itemDropped (const SourceDetails&) override;

    /** Brings boxes and curves in line with the graph. */
    void updateComponents();

    /** The right-click menu: the internal types, each enabled only while no
        node of that name is in the graph. Item i + 1 is type i. */
    juce::PopupMenu createInternalTypesMenu() const;
    /** Adds internal type i at a place in the panel. */
    void addInternalType (int index, juce::Point<int> position);

    /** Adds the plug-in of the scanned list's row named first in a drag
        description, at a place in the panel; false when it names no row. */
    bool dropPlugin (const juce::String& dragDescription, juce::Point<int> position);

    /** Loads "effect/<library name>.efx" when it exists; plug-ins it needs
        that this machine lacks are named in one message. */
    bool loadLibraryEffect (const juce::String& libraryName);

    //==============================================================================
    class PinComponent;
    class FilterComponent;
    class ConnectorComponent;

    FilterComponent* getComponentForFilter (NodeID) const;
    ConnectorComponent* getComponentForConnection (const juce::AudioProcessorGraph::Connection&) const;
    PinComponent* findPinAt (juce::Point<float>) const;
    /** The centre of a node's pin in panel coordinates. */
    juce::Point<float> getPinPos (NodeAndChannel, bool isInput) const;

    int getNumFilterComponents() const noexcept    { return nodes.size(); }
    int getNumConnectors() const noexcept          { return connectors.size(); }
    bool isDraggingConnector() const noexcept      { return draggingConnector != nullptr; }

    void beginConnectorDrag (NodeAndChannel source, NodeAndChannel dest, const juce::MouseEvent&);
    void dragConnector (const juce::MouseEvent&);
    void endDraggingConnector (const juce::MouseEvent&);

    FilterGraph& graph;

private:
    void timerCallback() override;
    void showPopupMenu (juce::Point<int> position);

    juce::OwnedArray<FilterComponent> nodes;
    juce::OwnedArray<ConnectorComponent> connectors;
    std::unique_ptr<ConnectorComponent> draggingConnector;
    std::unique_ptr<juce::PopupMenu> menu;
    juce::Point<int> originalTouchPos;

    juce::KnownPluginList& scannedList;
    const juce::Array<juce::PluginDescription>& internalTypes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphEditorPanel)
};

//==============================================================================
/** One pin of a node box: 16 × 16, inputs on the top edge, outputs on the bottom. */
class GraphEditorPanel::PinComponent : public juce::Component,
                                       public juce::SettableTooltipClient
{
public:
    PinComponent (GraphEditorPanel& panel, NodeAndChannel pin, bool isInput);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    bool isMidi() const noexcept { return pin.isMIDI(); }

    GraphEditorPanel& panel;
    FilterGraph& graph;
    NodeAndChannel pin;
    const bool isInput;
    int busIdx = 0;
};

//==============================================================================
/** The box of one node: its name, pins, a settings button (opens the
    plug-in's window) and a round bypass button. Dragging moves the node. */
class GraphEditorPanel::FilterComponent : public juce::Component,
                                          private juce::Timer,
                                          public juce::Button::Listener,
                                          private juce::AudioProcessorParameter::Listener
{
public:
    FilterComponent (GraphEditorPanel& panel, NodeID nodeID);
    ~FilterComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void buttonClicked (juce::Button*) override;

    /** Size, place and pins from the node; see the class comment. */
    void update();

    /** Node menu items: 1 deletes the node, 2 removes all its connections. */
    void performMenuItem (int item);
    static juce::PopupMenu createNodeMenu();

    bool isBypassed() const;
    /** The bypass button's current colour. */
    juce::Colour getBypassColour() const noexcept { return bypassColour; }

    juce::Button& getSettingsButton() noexcept { return settingsButton; }
    juce::Button& getBypassButton() noexcept   { return bypassButton; }
    juce::Point<float> getPinPos (int channel, bool isInput) const;
    const juce::OwnedArray<PinComponent>& getPins() const noexcept { return pins; }

    GraphEditorPanel& panel;
    FilterGraph& graph;
    const NodeID nodeID;
    /** The node shown. Effects keep their node IDs, so after a load the same
        ID can name another node: the box then goes and a new one comes. */
    const juce::AudioProcessorGraph::Node::Ptr node;

    static constexpr int pinSize = 16;

private:
    /** A 20 × 20 outline square with two slider lines and knobs, in grey. */
    class SettingsButton : public juce::ShapeButton
    {
    public:
        SettingsButton() : juce::ShapeButton ("settings", juce::Colour (0xff808080), juce::Colour (0xff808080), juce::Colour (0xff808080)) {}
        void paintButton (juce::Graphics&, bool, bool) override;
    };

    void timerCallback() override;
    void parameterValueChanged (int, float) override;
    void parameterGestureChanged (int, bool) override {}
    void showNodeMenu();
    void positionPin (PinComponent&, int index, int total, int numBuses);
    void recolourBypass();

    juce::OwnedArray<PinComponent> pins;
    int numInputs = 0, numOutputs = 0;
    juce::Point<int> originalPos;
    juce::Font font { 13.0f, juce::Font::bold };
    int numIns = 0, numOuts = 0;
    juce::DropShadowEffect shadow;
    std::unique_ptr<juce::PopupMenu> menu;
    SettingsButton settingsButton;
    juce::ShapeButton bypassButton { "bypass", juce::Colour (0xff90ee90), juce::Colour (0xff90ee90), juce::Colour (0xff90ee90) };
    juce::Colour bypassColour { 0xff90ee90 };
    juce::AudioProcessorParameter* bypassParameter = nullptr;
};

//==============================================================================
/** One connection: a curve from an output pin down to an input pin with an
    arrow at its middle. Dragging it off takes the connection out of the
    graph and lets the user put it somewhere else. */
class GraphEditorPanel::ConnectorComponent : public juce::Component,
                                             public juce::SettableTooltipClient
{
public:
    explicit ConnectorComponent (GraphEditorPanel& panel);

    void setInput (NodeAndChannel);
    void setOutput (NodeAndChannel);
    void dragStart (juce::Point<float>);
    void dragEnd (juce::Point<float>);
    /** Follows the pins; repaints when an end moved. */
    void update();

    void paint (juce::Graphics&) override;
    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void resized() override;

    juce::Colour getLineColour() const;

    GraphEditorPanel& panel;
    FilterGraph& graph;
    juce::AudioProcessorGraph::Connection connection { { {}, 0 }, { {}, 0 } };

private:
    void resizeToFit();
    void getPoints (juce::Point<float>& p1, juce::Point<float>& p2) const;

    juce::Point<float> lastInputPos, lastOutputPos;
    juce::Path linePath, hitPath;
    bool dragging = false;
};
