#pragma once

#include "Rack/UI/DenoiseEditor.h"

/** The editor of "Zuvtone降噪B": drives de-noise instance B. */
class DenoiseEditorB final : public DenoiseEditor
{
public:
    explicit DenoiseEditorB (juce::AudioProcessor& owner);
};
