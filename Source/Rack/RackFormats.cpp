/*
 * Registers JUCE's default formats, then the internal one, which the manager owns.
 */
#include "Rack/RackFormats.h"
#include "Rack/InternalPluginFormat.h"

void addRackFormats (juce::AudioPluginFormatManager& formatManager)
{
    formatManager.addDefaultFormats();
    formatManager.addFormat (new InternalPluginFormat());
}
