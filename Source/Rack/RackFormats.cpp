/*
 * Registers the rack's plug-in formats with a manager, which takes ownership of each. VST, VST3
 * and LV2 depend on their build flags; the internal format is added in every build and without the
 * isolating wrapper.
 */
#include "Rack/RackFormats.h"
#include "Rack/InternalPluginFormat.h"
#include "Rack/Hosting/IsolatingPluginFormat.h"

void addRackFormats (juce::AudioPluginFormatManager& formatManager)
{
    // The formats JUCE's defaults give on Linux, each behind the isolating format.
   #if JUCE_PLUGINHOST_VST
    formatManager.addFormat (new IsolatingPluginFormat (std::make_unique<juce::VSTPluginFormat>()));
   #endif
   #if JUCE_PLUGINHOST_VST3
    formatManager.addFormat (new IsolatingPluginFormat (std::make_unique<juce::VST3PluginFormat>()));
   #endif
   #if JUCE_PLUGINHOST_LV2
    formatManager.addFormat (new IsolatingPluginFormat (std::make_unique<juce::LV2PluginFormat>()));
   #endif
    formatManager.addFormat (new InternalPluginFormat());
}
