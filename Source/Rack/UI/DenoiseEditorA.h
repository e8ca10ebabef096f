#pragma once

#include "Rack/UI/DenoiseEditor.h"

/** The editor of "Zuvtone降噪A": drives de-noise instance A. */
class DenoiseEditorA final : public DenoiseEditor
{
public:
    explicit DenoiseEditorA (juce::AudioProcessor& owner);
};
