/*
 * Ends the program when the audio engine hangs, putting the system's devices back first. watch
 * registers a callback with the manager's watchdog; it restores, lets tellUser inform the user,
 * then leaves through restoreSystemAndExit, which does not return.
 */
#include "SystemDevices/EngineRescue.h"
#include "SystemDevices/DeviceSwitcher.h"
#include "Engine/EngineDeviceManager.h"
#include "App/Translation.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <iostream>
#include <unistd.h>

namespace EngineRescue
{
    void restoreSystemAndExit (const juce::String& reason, int exitCode)
    {
        {
            // The inner scope destroys the switcher before _exit, which runs no destructors.
            DeviceSwitcher rescue;   // its own connection and lock
            rescue.restoreAfterCrash (true);
        }
        std::cerr << reason.toStdString() << std::endl;
        std::cout << std::flush;
        ::_exit (exitCode);   // the stuck thread can never be joined; static destructors would wait on it
    }

    juce::String stuckText()
    {
        return tr8 ("声音引擎卡住了（效果或插件在处理声音时不再返回），系统的音频设备已恢复，程序需要重新启动。");
    }

    void watch (EngineDeviceManager& manager, std::function<void()> tellUser)
    {
        manager.getWatchdog().setOnStuck ([tellUser]
        {
            if (! tellUser)
                restoreSystemAndExit (stuckText(), stuckExitCode);

            {
                // Restores ahead of the notice, so the devices are back while tellUser waits; the
                // later restore does nothing if this one removed the card.
                DeviceSwitcher rescue;
                rescue.restoreAfterCrash (true);
            }
            tellUser();
            restoreSystemAndExit (stuckText(), stuckExitCode);
        });
    }

    void showStuckNotice()
    {
        // Shared, because a wait can time out and the lambdas may still signal afterwards.
        auto shown = std::make_shared<juce::WaitableEvent>();
        auto closed = std::make_shared<juce::WaitableEvent>();
        juce::MessageManager::callAsync ([shown, closed]
        {
            shown->signal();
            juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                              .withIconType (juce::MessageBoxIconType::WarningIcon)
                                              .withTitle (tr8 ("提示"))
                                              .withMessage (stuckText())
                                              .withButton (tr8 ("确定")),
                                          [closed] (int) { closed->signal(); });
        });
        // Gives up after one second if the message thread does not react; otherwise the user has
        // two minutes. Called on the message thread, this would hold up its own alert.
        if (shown->wait (1000))
            closed->wait (120000);
    }
}
