/*
 * Gives JUCE one input and one output name to list and turns a choice of them into a
 * DefaultPulseDevice. Both are matched as text, so the list, the index lookup and createDevice all
 * build them from the same two constants.
 */
#include "RecordStudio/DefaultPulseDeviceType.h"
#include "RecordStudio/DefaultPulseDevice.h"

DefaultPulseDeviceType::DefaultPulseDeviceType() : juce::AudioIODeviceType (typeName)
{
}

juce::StringArray DefaultPulseDeviceType::getDeviceNames (bool wantInputNames) const
{
    return { juce::String::fromUTF8 (wantInputNames ? inputName : outputName) };
}

int DefaultPulseDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    if (device == nullptr)
        return -1;

    // A duplex device carries both names, "output + input".
    const auto wanted = juce::String::fromUTF8 (asInput ? inputName : outputName);
    return device->getName().contains (wanted) ? 0 : -1;
}

juce::AudioIODevice* DefaultPulseDeviceType::createDevice (const juce::String& outputDeviceName,
                                                           const juce::String& inputDeviceName)
{
    const auto input = juce::String::fromUTF8 (inputName);
    const auto output = juce::String::fromUTF8 (outputName);
    const bool withInput = inputDeviceName == input;
    const bool withOutput = outputDeviceName == output;

    // An empty name leaves that direction out; an unknown name, or two empty ones, gives nullptr.
    // With only the output name given, the result is a playback-only device under that name.
    if ((inputDeviceName.isNotEmpty() && ! withInput) || (outputDeviceName.isNotEmpty() && ! withOutput)
        || ! (withInput || withOutput))
        return nullptr;

    const auto name = withInput && withOutput ? output + " + " + input : (withInput ? input : output);
    return new DefaultPulseDevice (name, typeName, withInput, withOutput);
}
