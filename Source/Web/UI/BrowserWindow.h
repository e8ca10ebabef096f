#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

/** One browser window: a child component of its owner's window with the
    browser helper's view plugged in (XEmbed). It starts hidden; its owner
    finds it by name (findBrowserWindow), places it and shows it. It closes
    its view when it is deleted, and it is deleted with the component it was
    created in. When the helper is started again after a crash, it plugs in a
    new view of the same address.

    JUCE maps an XEmbedComponent's native window whenever the component sits in
    a window, visible or not; so the embedding component is a child only while
    this window is visible, and a hidden browser window leaves nothing on the
    screen. Message thread only. */
class BrowserWindow : public juce::Component,
                      private juce::ComponentListener
{
public:
    BrowserWindow (juce::Component& parent, const juce::String& windowName, const juce::String& url);
    ~BrowserWindow() override;

    void resized() override;
    void visibilityChanged() override;

    /** The helper's view id, -1 while there is none. */
    int getViewId() const noexcept { return viewId; }

    /** True once the helper has created the view. */
    bool hasView() const;

    /** Opens the view again (after a helper restart). */
    void reopen();

    const juce::String& getUrl() const noexcept { return url; }

    /** The native window the helper's view is plugged into (0 before the first view). */
    juce::uint64 getSocketWindowId();

private:
    void componentBeingDeleted (juce::Component&) override;
    /** Puts the embedding component in while visible, takes it out while hidden. */
    void placeEmbed();

    juce::Component* parent;
    juce::String url;
    std::unique_ptr<juce::XEmbedComponent> embed;
    int viewId = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserWindow)
};

/** Creates a browser window named `windowName` inside `parent` at `area`
    (parent coordinates), showing `url`, hidden. Any thread: the window is made
    on the message thread; find it afterwards with findBrowserWindow. Does
    nothing when there is no browser host, or when `parent` is gone by then.
    Another thread passes a SafePointer made on the message thread. */
void createBrowserWindow (juce::Component::SafePointer<juce::Component> parent, juce::Rectangle<int> area,
                          const juce::String& windowName, const juce::String& url);

/** The browser window of that name inside `parent` whose view exists, or
    nullptr (also while the helper is still creating it). Message thread. */
BrowserWindow* findBrowserWindow (juce::Component* parent, const juce::String& windowName);

/** Any browser window of that name whose view exists, wherever it lives. */
BrowserWindow* findBrowserWindow (const juce::String& windowName);

/** Opens every window's view again; the host calls it after restarting the helper. */
void reopenBrowserWindows();
