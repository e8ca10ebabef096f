#include "Rack/RackUserSettings.h"
#include "App/AssistantApplication.h"

juce::PropertiesFile* rackUserSettings()
{
    if (dynamic_cast<AssistantApplication*> (juce::JUCEApplicationBase::getInstance()) != nullptr)
        return AssistantApplication::getAppProperties().getUserSettings();
    return nullptr;
}
