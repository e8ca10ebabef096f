#pragma once

#include <juce_core/juce_core.h>

/** The host process's side of an isolated plug-in ("zuvtool plugin-host"):
    loads the one plug-in described, serves its audio through the shared
    block on a real-time thread of its own, and answers the engine's requests
    (prepare, state, editor) in lines on its standard input and output.

    Plug-ins that print to standard output would break the conversation, so
    the channel moves to descriptors of its own and the plug-in's output goes
    to standard error. The process ends when the engine's side closes the
    channel, or at once when it cannot serve (returns the exit code). */
namespace PluginHostServer
{
    /** sharedBlockName: the block the engine made; description: the plug-in's
        PluginDescription as XML, base64-encoded. */
    int run (const juce::String& sharedBlockName, const juce::String& description);
}

/** The lines engine and host exchange, one word and its arguments. Binary
    payloads and names are base64 so a line never holds a space or newline
    of theirs. */
namespace PluginHostProtocol
{
    juce::String encode (const juce::String& text);
    juce::String encode (const juce::MemoryBlock& data);
    juce::String decodeText (const juce::String& base64);
    juce::MemoryBlock decodeData (const juce::String& base64);
}
