#include "Web/UI/StoreDlg.h"
#include "App/Translation.h"
#include "App/ServiceConfig.h"

juce::String StoreDlg::browserNameFor (Kind kind)
{
    return kind == Kind::sounds ? "assistant-downmp3-wnd-89757" : "assistant-downeffect-wnd-89757";
}

juce::String StoreDlg::addressFor (Kind kind)
{
    return serviceAddress() + (kind == Kind::sounds ? "/store/sounds" : "/store/effects");
}

StoreDlg::StoreDlg (Kind kind)
    : BrowserDialog (tr8 (kind == Kind::sounds ? "音效商店" : "效果商店"), 800, 600,
                     browserNameFor (kind), addressFor (kind), { 0, 0, 800, 600 }, 300)
{
}

void StoreDlg::show (Kind kind, juce::Component* around)
{
    StoreDlg dialog (kind);
    // A null `around` is passed on as null, which centreAroundComponent accepts. The dialog lives
    // on the stack, so show() returns after it has closed.
    dialog.centreAroundComponent (around != nullptr ? around->getTopLevelComponent() : nullptr,
                                  dialog.getWidth(), dialog.getHeight());
    dialog.runModalLoop();
}
