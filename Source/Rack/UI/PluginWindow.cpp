#include "Rack/UI/PluginWindow.h"

namespace
{
    juce::AudioProcessorEditor* createEditorFor (juce::AudioProcessor& processor, PluginWindowType type)
    {
        if (type == PluginWindowType::normal)
            if (auto* own = processor.createEditorIfNeeded())
                return own;

        // Program lists and bus configuration come with the graph editor; until
        // then those windows show the generic parameter editor too.
        if (type == PluginWindowType::numTypes)
            return nullptr;

        return new juce::GenericAudioProcessorEditor (processor);
    }

    juce::Colour windowBackground()
    {
        return juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    }
}

PluginWindow::PluginWindow (juce::AudioProcessorGraph::Node* n, Type t, juce::OwnedArray<PluginWindow>& activeWindows)
    : DocumentWindow (n->getProcessor()->getName(), windowBackground(),
                      DocumentWindow::minimiseButton | DocumentWindow::closeButton),
      node (n), type (t), activeWindowList (activeWindows)
{
    setSize (400, 300);
    if (auto* first = juce::TopLevelWindow::getTopLevelWindow (0); first != nullptr && first != this)
        centreAroundComponent (first, getWidth(), getHeight());
    else
        centreWithSize (getWidth(), getHeight());

    editor = createEditorFor (*node->getProcessor(), type);
    if (editor != nullptr)
        setContentOwned (editor, true);

    setUsingNativeTitleBar (false);
    setVisible (true);
    node->properties.set (getOpenProp (type), true);
}

PluginWindow::~PluginWindow()
{
    // An editor made for another processor (the voice changer shows its
    // outside plug-in's own editor) only tells that processor it is going:
    // the node's processor must forget it as well.
    auto* processor = node->getProcessor();
    if (editor != nullptr && &editor->processor != processor && processor->getActiveEditor() == editor)
        processor->editorBeingDeleted (editor);

    clearContentComponent();
}

void PluginWindow::moved()
{
    node->properties.set (getLastXProp (type), getX());
    node->properties.set (getLastYProp (type), getY());
}

void PluginWindow::closeButtonPressed()
{
    node->properties.set (getOpenProp (type), false);
    activeWindowList.removeObject (this);
}
