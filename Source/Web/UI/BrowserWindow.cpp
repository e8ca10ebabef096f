#include "Web/UI/BrowserWindow.h"
#include "Web/BrowserHost.h"

namespace
{
    // Every live browser window; message thread only.
    juce::Array<BrowserWindow*>& allWindows()
    {
        static juce::Array<BrowserWindow*> windows;
        return windows;
    }
}

BrowserWindow::BrowserWindow (juce::Component& p, const juce::String& windowName, const juce::String& address)
    : parent (&p), url (address)
{
    setName (windowName);
    allWindows().add (this);
    parent->addComponentListener (this);
}

BrowserWindow::~BrowserWindow()
{
    allWindows().removeFirstMatchingValue (this);
    if (parent != nullptr)
        parent->removeComponentListener (this);
    if (auto* host = BrowserHost::getInstance(); host != nullptr && viewId > 0)
        host->closeView (viewId);
}

void BrowserWindow::reopen()
{
    auto* host = BrowserHost::getInstance();
    if (embed != nullptr && viewId > 0 && host != nullptr)
        host->closeView (viewId);

    // A fresh socket window: the old one may still hold a dead helper's plug.
    // Put in the window first, even while hidden: that places the embedding
    // window in the program's window and makes sure the X server has it
    // before the helper looks for it; a hidden window then takes it out again.
    embed = std::make_unique<juce::XEmbedComponent> (true, false);
    addAndMakeVisible (*embed);
    embed->setBounds (getLocalBounds());
    placeEmbed();

    viewId = -1;
    if (host != nullptr)
        viewId = host->openView (getName(), (juce::uint64) embed->getHostWindowID(), url,
                                 juce::jmax (1, getWidth()), juce::jmax (1, getHeight()));
}

bool BrowserWindow::hasView() const
{
    auto* host = BrowserHost::getInstance();
    return host != nullptr && viewId > 0 && host->isViewCreated (viewId);
}

void BrowserWindow::resized()
{
    if (embed != nullptr)
        embed->setBounds (getLocalBounds());
}

void BrowserWindow::visibilityChanged()
{
    placeEmbed();
}

void BrowserWindow::placeEmbed()
{
    if (embed == nullptr)
        return;

    // Out of the component tree, the embedding window is unmapped (and kept,
    // with the view plugged in, under the root window); back in, it is mapped.
    const bool inside = embed->getParentComponent() == this;
    if (isVisible() && ! inside)
        addAndMakeVisible (*embed);
    else if (! isVisible() && inside)
        removeChildComponent (embed.get());
}

juce::uint64 BrowserWindow::getSocketWindowId()
{
    return embed != nullptr ? (juce::uint64) embed->getHostWindowID() : 0;
}

void BrowserWindow::componentBeingDeleted (juce::Component& component)
{
    // The window ends with the component it was created in.
    component.removeComponentListener (this);
    parent = nullptr;
    delete this;
}

void createBrowserWindow (juce::Component::SafePointer<juce::Component> safeParent, juce::Rectangle<int> area,
                          const juce::String& windowName, const juce::String& url)
{
    if (BrowserHost::getInstance() == nullptr)
        return;

    auto create = [safeParent, area, windowName, url] {
        if (safeParent == nullptr || BrowserHost::getInstance() == nullptr)
            return;
        auto* window = new BrowserWindow (*safeParent, windowName, url);   // deleted with its parent
        window->setBounds (area);
        safeParent->addChildComponent (window);
        window->reopen();
    };

    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        create();
    else
        juce::MessageManager::callAsync (create);
}

BrowserWindow* findBrowserWindow (juce::Component* parent, const juce::String& windowName)
{
    for (auto* window : allWindows())
        if (window->getParentComponent() == parent && window->getName() == windowName && window->hasView())
            return window;
    return nullptr;
}

BrowserWindow* findBrowserWindow (const juce::String& windowName)
{
    for (auto* window : allWindows())
        if (window->getName() == windowName && window->hasView())
            return window;
    return nullptr;
}

void reopenBrowserWindows()
{
    for (auto* window : allWindows())
        window->reopen();
}
