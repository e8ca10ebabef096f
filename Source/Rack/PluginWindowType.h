#pragma once

#include <juce_core/juce_core.h>

/** The kinds of editor window a graph node can have. Their names are part of
    the node properties and of effect files ("uiopen_Normal", ...). */
enum class PluginWindowType
{
    normal = 0,     // the plug-in's own editor
    generic,        // generic parameter editor
    programs,       // program list
    audioIO,        // bus configuration
    numTypes
};

/** "Normal", "Generic", "Programs", "IO"; empty for any other number. */
inline juce::String getPluginWindowTypeName (PluginWindowType type)
{
    switch (type)
    {
        case PluginWindowType::normal:     return "Normal";
        case PluginWindowType::generic:    return "Generic";
        case PluginWindowType::programs:   return "Programs";
        case PluginWindowType::audioIO:    return "IO";
        case PluginWindowType::numTypes:
        default:                           break;
    }
    return {};
}

/** The node properties of a window type. */
inline juce::String getLastXProp (PluginWindowType type)   { return "uiLastX_" + getPluginWindowTypeName (type); }
inline juce::String getLastYProp (PluginWindowType type)   { return "uiLastY_" + getPluginWindowTypeName (type); }
inline juce::String getOpenProp (PluginWindowType type)    { return "uiopen_" + getPluginWindowTypeName (type); }
