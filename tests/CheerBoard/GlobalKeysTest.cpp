// Global keys under Xvfb: keys typed with xdotool into another program's
// window (xev, which prints what it receives) are seen by the key monitor,
// and still reach that window.

#include "Platform/GlobalKeyMonitor.h"
#include "BoardTestSupport.h"

#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace
{
    using BoardTest::KeySink;
    using BoardTest::waitFor;

    juce::String describe (const GlobalKeyMonitor::KeyDown& k)
    {
        return juce::String (k.ctrl ? "C" : "") + (k.alt ? "A" : "") + (k.shift ? "S" : "") + juce::String (k.virtualKey);
    }
}

TEST (GlobalKeyMonitor, SeesKeysTypedIntoAnotherProgramWhichStillGetsThem)
{
    ASSERT_TRUE (GlobalKeyMonitor::isAvailable()) << "the display lacks RECORD";
    TempProgramFolder home;
    KeySink sink (home.file ("xev.log"));
    ASSERT_TRUE (sink.hasFocus());

    std::mutex lock;
    juce::StringArray seen;
    GlobalKeyMonitor monitor;
    monitor.arm();
    std::thread thread ([&] {
        monitor.run ([&] (const GlobalKeyMonitor::KeyDown& k) {
            const std::lock_guard<std::mutex> l (lock);
            seen.add (describe (k));
        });
    });
    auto contains = [&] (const char* item) {
        return waitFor ([&] { const std::lock_guard<std::mutex> l (lock); return seen.contains (item); });
    };

    // RECORD needs a moment after the context is enabled; a marker key tells us it is on.
    ASSERT_TRUE (waitFor ([&] {
        runCommand ({ "xdotool", "key", "F9" });
        const std::lock_guard<std::mutex> l (lock);
        return seen.contains ("120");
    }, 10000));

    runCommand ({ "xdotool", "key", "ctrl+shift+a" });
    EXPECT_TRUE (contains ("CS65")) << seen.joinIntoString (" ");
    runCommand ({ "xdotool", "key", "alt+b" });
    EXPECT_TRUE (contains ("A66")) << seen.joinIntoString (" ");
    runCommand ({ "xdotool", "key", "ctrl+semicolon" });
    EXPECT_TRUE (contains ("C186")) << seen.joinIntoString (" ");

    // The number pad by the NumLock rule. Xvfb starts with NumLock off: KP_End is the
    // navigation key End; for KP_3 xdotool holds NumLock itself, and the digit arrives.
    runCommand ({ "xdotool", "key", "KP_End" });
    EXPECT_TRUE (contains ("35")) << seen.joinIntoString (" ");
    runCommand ({ "xdotool", "key", "KP_3" });
    EXPECT_TRUE (contains ("99")) << seen.joinIntoString (" ");

    monitor.stop();
    thread.join();

    // The focused program received every key: nothing was swallowed.
    EXPECT_TRUE (waitFor ([&] { return sink.received().contains ("(keysym 0x3b, semicolon)"); }));
    const auto log = sink.received();
    for (auto* keysym : { "(keysym 0x41, A)", "(keysym 0xffb3, KP_3)", "(keysym 0xff9c, KP_End)" })
        EXPECT_TRUE (log.contains (keysym)) << keysym;
}

TEST (GlobalKeyMonitor, StopBeforeRunEndsAtOnce)
{
    GlobalKeyMonitor monitor;
    monitor.arm();
    monitor.stop();
    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_TRUE (monitor.run ([] (const GlobalKeyMonitor::KeyDown&) {}));
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 3000u);
}
