/*
 * Binds the shared slider editor to whatever denoiserA() returns at each use.
 */
#include "Rack/UI/DenoiseEditorA.h"
#include "Rack/OutsideProcessors.h"

DenoiseEditorA::DenoiseEditorA (juce::AudioProcessor& owner)
    : DenoiseEditor (owner, [] { return OutsideProcessors::denoiserA(); })
{
}
