/*
 * Binds the shared slider editor to whatever denoiserB() returns at each use.
 */
#include "Rack/UI/DenoiseEditorB.h"
#include "Rack/OutsideProcessors.h"

DenoiseEditorB::DenoiseEditorB (juce::AudioProcessor& owner)
    : DenoiseEditor (owner, [] { return OutsideProcessors::denoiserB(); })
{
}
