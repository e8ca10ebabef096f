/*
 * Builds the editor that matches the window type, shows it, and mirrors the window's open flag and
 * position into the node's properties. The window holds a counted reference to the node, which
 * keeps the processor alive until the editor is gone. Closing goes through the owning list, which
 * deletes the window.
 */
#include "Rack/UI/PluginWindow.h"
#include "Rack/UI/ProgramAudioProcessorEditor.h"

namespace
{
    juce::AudioProcessorEditor* createEditorFor (juce::AudioProcessor& processor, PluginWindowType type, juce::AudioProcessorGraph* graph)
    {
        switch (type)
        {
            case PluginWindowType::normal:
                // This hands back the processor's active editor if it has one, and null if it
                // offers none; the generic parameter view then stands in.
                if (auto* own = processor.createEditorIfNeeded())
                    return own;
                return new juce::GenericAudioProcessorEditor (processor);
            case PluginWindowType::generic:   return new juce::GenericAudioProcessorEditor (processor);
            case PluginWindowType::programs:  return new ProgramAudioProcessorEditor (processor);
            case PluginWindowType::audioIO:   return new FilterIOConfigurationWindow (processor, graph);
            case PluginWindowType::numTypes:
            default:                          return nullptr;
        }
    }

    juce::Colour windowBackground()
    {
        return juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    }
}

PluginWindow::PluginWindow (juce::AudioProcessorGraph::Node* n, Type t, juce::OwnedArray<PluginWindow>& activeWindows,
                            juce::AudioProcessorGraph* graph)
    : DocumentWindow (n->getProcessor()->getName(), windowBackground(),
                      DocumentWindow::minimiseButton | DocumentWindow::closeButton),
      node (n), type (t), activeWindowList (activeWindows)
{
    // A provisional size for centring: the content resizes the window to the editor below. Without
    // an editor, 400 x 300 stays.
    setSize (400, 300);
    if (auto* first = juce::TopLevelWindow::getTopLevelWindow (0); first != nullptr && first != this)
        centreAroundComponent (first, getWidth(), getHeight());
    else
        centreWithSize (getWidth(), getHeight());

    editor = createEditorFor (*node->getProcessor(), type, graph);
    if (editor != nullptr)
        setContentOwned (editor, true);

    setUsingNativeTitleBar (false);
    setVisible (true);
    // Only the close button clears this flag. A window deleted in another way leaves it set, so
    // the node still counts as open.
    node->properties.set (getOpenProp (type), true);
}

PluginWindow::~PluginWindow()
{
    // An editor made for another processor (the voice changer shows its
    // outside plug-in's own editor) only tells that processor it is going:
    // the node's processor must forget it as well.
    auto* processor = node->getProcessor();
    // Has to run before the content is cleared, because it still reads the editor.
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
    // The flag goes first: removeObject() deletes this window, and no member may be touched
    // afterwards.
    node->properties.set (getOpenProp (type), false);
    activeWindowList.removeObject (this);
}
