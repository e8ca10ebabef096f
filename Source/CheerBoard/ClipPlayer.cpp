/*
 * Starts an external player for each clip and keeps at most one running. playClip resolves the
 * path, finds the program and works out the gain first, then takes the lock to swap the old player
 * for the new one. The queries and stop() take the same lock, while the volume is atomic and needs
 * none.
 */
#include "CheerBoard/ClipPlayer.h"
#include "Loudness/ClipLoudness.h"
#include "Loudness/LoudnessSettings.h"
#include "CheerBoard/SoundLibrary.h"
#include "App/ProgramFolder.h"

#include <unistd.h>

namespace
{
    bool isExecutableFile (const juce::File& f)
    {
        return f.existsAsFile() && ::access (f.getFullPathName().toRawUTF8(), X_OK) == 0;
    }
}

ClipPlayer::~ClipPlayer()
{
    stop();
}

int ClipPlayer::gainFor (int v) noexcept
{
    return v * 32768 / 1000;
}

juce::StringArray ClipPlayer::argumentsFor (const juce::File& clip, int v)
{
    return { "-f", juce::String (gainFor (v)), clip.getFullPathName() };
}

int ClipPlayer::gainFor (int v, float loudnessGainDb) noexcept
{
    // Scales the volume's gain by the dB value as an amplitude ratio, then rounds. Volume 500
    // gives 16384; at -6 dB that is multiplied by about 0.501 and becomes 8211.
    return juce::roundToInt ((double) gainFor (v) * std::pow (10.0, (double) loudnessGainDb / 20.0));
}

juce::StringArray ClipPlayer::argumentsFor (const juce::File& clip, int v, float loudnessGainDb)
{
    return { "-f", juce::String (gainFor (v, loudnessGainDb)), clip.getFullPathName() };
}

juce::String ClipPlayer::commandLineFor (const juce::File& clip, int v)
{
    // Uses the volume's gain alone, so the figure can differ from the one playClip passes when a
    // loudness gain applies.
    return juce::String (playerProgramName) + " -f " + juce::String (gainFor (v)) + " \"" + clip.getFullPathName() + "\"";
}

juce::File ClipPlayer::findPlayerProgram()
{
    const auto local = juce::File (getProgramFolder()).getChildFile (playerProgramName);
    if (isExecutableFile (local))
        return local;

    juce::StringArray path;
    // The fallback folders are used only when PATH is not set at all; entries are tried in their
    // order and the first executable match wins.
    path.addTokens (juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin"), ":", {});
    for (auto& folder : path)
    {
        if (! juce::File::isAbsolutePath (folder))
            continue;   // a relative PATH entry would depend on the working folder
        const auto candidate = juce::File (folder).getChildFile (playerProgramName);
        if (isExecutableFile (candidate))
            return candidate;
    }
    return {};
}

void ClipPlayer::setClipVolume (int v) noexcept
{
    // The gain functions do not limit their input, so the range is enforced here.
    volume = juce::jlimit (0, 1000, v);
}

void ClipPlayer::playClip (const juce::String& clipPath)
{
    const auto clip = SoundLibrary::clipFile (clipPath);
    if (clip == juce::File())
        return;

    // Searched on every call and before the lock is taken, so file lookups do not hold up threads
    // waiting for the player.
    const auto program = findPlayerProgram();

    // At one loudness with every other clip, when measured; a clip not yet
    // measured plays as recorded and is measured for the next time.
    float loudnessGain = 0.0f;
    if (LoudnessSettings::getClipMatch())
    {
        if (const auto stored = ClipLoudness::storedGainDb (clip))
            loudnessGain = *stored;
        else
            ClipLoudness::measureLater ({ clip });
    }
    const auto arguments = argumentsFor (clip, volume.load(), loudnessGain);

    const std::lock_guard<std::mutex> lock (playerLock);
    // Runs even when no program was found: the previous clip then stops and nothing replaces it.
    player.terminate();
    playerClip = clipPath;
    if (program != juce::File())
        player.start (program, arguments);
}

juce::String ClipPlayer::getPlayingClip()
{
    const std::lock_guard<std::mutex> lock (playerLock);
    // The running state and the clip name are read under one lock, so the name belongs to the
    // player that was checked.
    return player.isRunning() ? playerClip : juce::String();
}

void ClipPlayer::stop()
{
    const std::lock_guard<std::mutex> lock (playerLock);
    player.terminate();
}

int ClipPlayer::getPlayerPid()
{
    const std::lock_guard<std::mutex> lock (playerLock);
    return player.getPid();
}
