/*
 * Attaches the effect graph to a JUCE player for exactly as long as the player exists.
 */
#include "Rack/FilterGraphPlayer.h"
#include "Rack/FilterGraph.h"

FilterGraphPlayer::FilterGraphPlayer (FilterGraph& graph, bool doublePrecisionProcessing)
    : AudioProcessorPlayer (doublePrecisionProcessing)
{
    setProcessor (&graph.getGraph());
}

FilterGraphPlayer::~FilterGraphPlayer()
{
    // Detaching lets the base class release the graph's resources, so the graph must still exist
    // here.
    setProcessor (nullptr);
}

bool FilterGraphPlayer::readDoublePrecisionSetting (juce::PropertiesFile* userSettings)
{
    return userSettings != nullptr && userSettings->getBoolValue ("doublePrecisionProcessing", false);
}
