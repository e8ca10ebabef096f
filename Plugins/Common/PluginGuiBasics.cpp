// JUCE's juce_gui_basics for the plug-ins we build, without child processes.
//
// On X11, JUCE finds the display scale and the theme by running dconf and
// gsettings on the plug-in's own message thread, as soon as the plug-in is
// loaded. gsettings may start a D-Bus helper that keeps the pipe open after
// gsettings itself ends, and JUCE then waits on that pipe for ever: the
// plug-in's thread never returns, and the host, destroying the plug-in at
// quit, waits for that thread's message-manager lock for ever too. A plug-in
// has no business starting programs in its host's process anyway, so in the
// plug-ins' copy of the module every ChildProcess is one that never starts:
// JUCE then takes the scale from the X settings or the screen's DPI, and
// falls back to its own file dialogs.
//
// The module's headers are included first, with the flags its .cpp sets, so
// that every class keeps its one declaration; only the module's own code
// below sees the stand-in.

#define NS_FORMAT_FUNCTION(F,A) // To avoid spurious warnings from GCC

#define JUCE_CORE_INCLUDE_OBJC_HELPERS 1
#define JUCE_CORE_INCLUDE_COM_SMART_PTR 1
#define JUCE_CORE_INCLUDE_JNI_HELPERS 1
#define JUCE_CORE_INCLUDE_NATIVE_HEADERS 1
#define JUCE_EVENTS_INCLUDE_WIN32_MESSAGE_WINDOW 1
#define JUCE_GRAPHICS_INCLUDE_COREGRAPHICS_HELPERS 1

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

namespace juce
{
    /** A ChildProcess that never starts a program. */
    class PluginNoChildProcess
    {
    public:
        enum StreamFlags { wantStdOut = ChildProcess::wantStdOut, wantStdErr = ChildProcess::wantStdErr };

        bool start (const String&, int = wantStdOut | wantStdErr)      { return false; }
        bool start (const StringArray&, int = wantStdOut | wantStdErr) { return false; }
        bool isRunning() const                                         { return false; }
        bool waitForProcessToFinish (int) const                        { return true; }
        String readAllProcessOutput()                                  { return {}; }
        uint32 getExitCode() const                                     { return 1; }
        bool kill()                                                    { return true; }
    };
}

#define ChildProcess PluginNoChildProcess
#include <juce_gui_basics/juce_gui_basics.cpp>
#undef ChildProcess
