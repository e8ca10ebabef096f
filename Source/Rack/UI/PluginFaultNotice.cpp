/*
 * Reacts to hosted plug-ins that crash or stop responding by asking the user whether to restart
 * the plug-in, leave it out or, after repeated faults, blacklist it. The handler stays registered
 * for the life of the notice and opens an asynchronous dialog, so the answer acts on the node
 * after show has returned.
 */
#include "Rack/UI/PluginFaultNotice.h"
#include "App/Translation.h"
#include "Rack/Hosting/HostedPluginInstance.h"
#include "Rack/Hosting/PluginFaultLog.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    juce::String utf8 (const char* text) { return tr8 (text); }
}

PluginFaultNotice::PluginFaultNotice (std::function<void (const juce::PluginDescription&)> b)
    : blacklist (std::move (b))
{
    HostedPluginInstance::setFaultHandler ([this] (HostedPluginInstance& node, bool crashed, int count)
    {
        show (node, crashed, count);
    });
}

PluginFaultNotice::~PluginFaultNotice()
{
    // The handler holds a plain pointer to this object, so it must go before the object does.
    HostedPluginInstance::setFaultHandler ({});
}

juce::String PluginFaultNotice::describe (const juce::String& name, bool crashed, int count)
{
    auto text = utf8 ("插件“") + name + (crashed ? utf8 ("”崩溃了。") : utf8 ("”停止响应了。"))
              + utf8 ("声音照常输出，只是不再经过这个插件。");
    // The same limit adds the blacklist button in show, so the advice and the buttons agree.
    if (count >= PluginFaultLog::repeatOffender)
        text << utf8 ("\n这个插件已经出错 ") << count << utf8 (" 次，建议把它加入黑名单。");
    return text;
}

void PluginFaultNotice::show (HostedPluginInstance& node, bool crashed, int count)
{
    const bool offerBlacklist = count >= PluginFaultLog::repeatOffender;
    auto options = juce::MessageBoxOptions()
                       .withIconType (juce::MessageBoxIconType::WarningIcon)
                       .withTitle (utf8 ("提示"))
                       .withMessage (describe (node.getName(), crashed, count))
                       .withButton (utf8 ("重新启动"));
    if (offerBlacklist)
        options = options.withButton (utf8 ("加入黑名单"));
    options = options.withButton (utf8 ("不再使用"));

    // The node may be deleted while the dialog is open; any answer is then dropped, even a
    // blacklisting.
    juce::WeakReference<HostedPluginInstance> target (&node);
    const auto description = node.getDescription();
    auto onChoice = blacklist;
    juce::AlertWindow::showAsync (options, [target, description, onChoice, offerBlacklist] (int result)
    {
        // JUCE numbers the buttons 1, 2, ... and the last (also Escape) 0.
        if (target == nullptr)
            return;
        if (result == 1)
        {
            target->restart();
            return;
        }
        // Reached for 0 and 2. With three buttons 2 means blacklist, which also leaves the plug-in
        // out; with two buttons the answers are just 1 and 0.
        target->leaveOut();
        if (offerBlacklist && result == 2 && onChoice)
            onChoice (description);
    });
}
