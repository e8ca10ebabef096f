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

    /** The program's own window: the active one unless that is an editor,
        else the first shown window that is no editor. */
    juce::Component* programWindow()
    {
        const auto isProgramWindow = [] (juce::TopLevelWindow* w)
        {
            return w != nullptr && dynamic_cast<PluginWindow*> (w) == nullptr && w->isOnDesktop() && w->isShowing();
        };

        if (auto* active = juce::TopLevelWindow::getActiveTopLevelWindow(); isProgramWindow (active))
            return active;

        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* w = juce::TopLevelWindow::getTopLevelWindow (i); isProgramWindow (w))
                return w;

        return nullptr;
    }
}

juce::Rectangle<int> PluginWindow::placeNear (juce::Rectangle<int> window, juce::Rectangle<int> program,
                                              juce::Rectangle<int> area)
{
    auto placed = program.isEmpty() ? window.withCentre (area.getCentre()) : window.withCentre (program.getCentre());
    placed = placed.withSize (juce::jmin (placed.getWidth(), area.getWidth()), juce::jmin (placed.getHeight(), area.getHeight()));
    return placed.constrainedWithin (area);
}

PluginWindow::PluginWindow (juce::AudioProcessorGraph::Node* n, Type t, juce::OwnedArray<PluginWindow>& activeWindows,
                            juce::AudioProcessorGraph* graph)
    : DocumentWindow (n->getProcessor()->getName(), windowBackground(),
                      DocumentWindow::minimiseButton | DocumentWindow::closeButton),
      node (n), type (t), activeWindowList (activeWindows)
{
    setSize (400, 300);
    setUsingNativeTitleBar (false);
    // Shown before the editor is made: windows a plug-in opens while it makes
    // its editor (LSP's notices) then open above this one, not behind it.
    keepOnScreen (true);
    setVisible (true);

    editor = createEditorFor (*node->getProcessor(), type, graph);
    if (editor != nullptr)
        setContentOwned (editor, true);

    // Placed again with its content's size: wide editors (900 px and more)
    // would otherwise run off the screen with their close button.
    keepOnScreen (true);
    node->properties.set (getOpenProp (type), true);
}

void PluginWindow::keepOnScreen (bool centreOverProgram)
{
    const auto* program = programWindow();
    const auto programBounds = program != nullptr ? program->getScreenBounds() : juce::Rectangle<int>();
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = displays.getDisplayForRect (program != nullptr ? programBounds : getBounds());
    if (display == nullptr)
        return;

    // Later, only a size change moves it, and only as far as needed.
    const auto wanted = centreOverProgram ? placeNear (getBounds(), programBounds, display->userArea)
                                          : getBounds().constrainedWithin (display->userArea);
    if (wanted != getBounds())
        setBounds (wanted);
}

void PluginWindow::resized()
{
    DocumentWindow::resized();
    if (editor != nullptr)
        keepOnScreen (false);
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
