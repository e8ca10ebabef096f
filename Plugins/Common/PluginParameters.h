// Helpers shared by Zuvtone's own plug-ins.
// Copyright (C) 2026 the Zuvtone developers. GPL-3.0-or-later.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <vector>

namespace ZuvPlugin
{
    /** A parameter of one of our plug-ins: its index is its position in the
        list, its value runs 0..1 (what VST 2 hosts see). */
    struct ParameterInfo
    {
        const char* name;
        float defaultValue;
    };

    /** Adds one AudioParameterFloat per entry, in order; returns them. */
    inline std::vector<juce::AudioParameterFloat*> addParameters (juce::AudioProcessor& processor,
                                                                 std::initializer_list<ParameterInfo> parameters)
    {
        std::vector<juce::AudioParameterFloat*> added;
        int index = 0;
        for (const auto& info : parameters)
        {
            auto parameter = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "p" + juce::String (index++), 1 },
                                                                         juce::String::fromUTF8 (info.name),
                                                                         0.0f, 1.0f, info.defaultValue);
            added.push_back (parameter.get());
            processor.addParameter (parameter.release());
        }
        return added;
    }

    /** State: a four-character tag, the number of values, the values as
        the host sees them (0..1). */
    inline void writeState (juce::MemoryBlock& destination, juce::int32 tag,
                            const std::vector<juce::AudioParameterFloat*>& parameters)
    {
        juce::MemoryOutputStream out (destination, false);
        out.writeInt (tag);
        out.writeInt ((int) parameters.size());
        for (auto* p : parameters)
            out.writeFloat (static_cast<juce::AudioProcessorParameter*> (p)->getValue());
    }

    /** Restores what writeState wrote. Anything else (another plug-in's state,
        a cut-off block) changes nothing and returns false; a state with fewer
        values (an older version) restores those it has. */
    inline bool readState (const void* data, int size, juce::int32 tag,
                           const std::vector<juce::AudioParameterFloat*>& parameters)
    {
        if (data == nullptr || size < 8)
            return false;

        juce::MemoryInputStream in (data, (size_t) size, false);
        const auto storedTag = in.readInt();
        const auto count = in.readInt();
        if (storedTag != tag || count < 0 || count > (int) parameters.size() || size != 8 + 4 * count)
            return false;

        for (int i = 0; i < count; ++i)
        {
            auto* parameter = parameters[(size_t) i];
            const auto value = in.readFloat();
            parameter->setValueNotifyingHost (std::isfinite (value) ? juce::jlimit (0.0f, 1.0f, value)
                                                                    : static_cast<juce::AudioProcessorParameter*> (parameter)->getDefaultValue());
        }
        return true;
    }
}
