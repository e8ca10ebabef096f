/*
 * Passes on the application's settings pointer, so callers must handle null.
 */
#include "Rack/RackUserSettings.h"
#include "App/AssistantApplication.h"

juce::PropertiesFile* rackUserSettings()
{
    return AssistantApplication::getUserSettingsIfAny();
}
