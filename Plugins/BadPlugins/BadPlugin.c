/* Test plug-ins that misbehave while they are loaded, the way a broken
   third-party VST 2 module can: ZuvCrashPlugin crashes in its entry point,
   ZuvHangPlugin never returns from it. The program must survive scanning
   them. Plain C: they need nothing of JUCE. */

#include <signal.h>
#include <unistd.h>

__attribute__ ((visibility ("default"))) void* VSTPluginMain (void* hostCallback)
{
    (void) hostCallback;
#ifdef ZUV_BAD_PLUGIN_HANGS
    for (;;)
        pause();
#else
    raise (SIGSEGV);
#endif
    return 0;
}
