#pragma once

#include "Platform/PlayerProcess.h"

#include <atomic>
#include <mutex>

/** Plays cheer-sound clips by starting a player program once per clip:
    Debian's mpg123 with "-f <gain>" and the clip's full path, the program
    looked for in the program folder first, then on PATH. One player at a
    time: a new clip terminates the previous player.

    playClip() is called on the message thread (tile clicks) and on the hotkey
    thread (global keys); the terminate-and-start step runs under one lock.
    The volume is written on the message thread and read on either. */
class ClipPlayer
{
public:
    ClipPlayer() = default;
    ~ClipPlayer();

    static constexpr const char* playerProgramName = "mpg123";

    /** Plays the clip path ("Applause\Big.mp3", relative to the sound root).
        A path that leads outside the sound root plays nothing. Failure to
        start the player is not reported; the next clip tries again. */
    void playClip (const juce::String& clipPath);

    /** Volume 0..1000 for the clips started from now on. */
    void setClipVolume (int volume) noexcept;
    int getClipVolume() const noexcept { return volume.load(); }

    /** Terminates the running player, if any. */
    void stop();

    /** The clip path the player is playing now, or empty when none plays
        (it ended or was stopped). Any thread. */
    juce::String getPlayingClip();

    /** The process id of the last player started, or -1. */
    int getPlayerPid();

    /** volume × 32768 / 1000, truncated: 0, 327 for 10, 32768 for 1000. */
    static int gainFor (int volume) noexcept;

    /** The player's arguments: "-f", the gain, the full path, each one whole. */
    static juce::StringArray argumentsFor (const juce::File& clip, int volume);

    /** The same with a clip's loudness gain in dB on top of the volume
        (ClipLoudness; "ClipLoudnessMatch" switches it). */
    static int gainFor (int volume, float loudnessGainDb) noexcept;
    static juce::StringArray argumentsFor (const juce::File& clip, int volume, float loudnessGainDb);

    /** The command line as a user would type it: mpg123 -f <gain> "<path>". */
    static juce::String commandLineFor (const juce::File& clip, int volume);

    /** The player program: program folder first, then the folders of PATH.
        An invalid File when there is none. */
    static juce::File findPlayerProgram();

private:
    std::atomic<int> volume { 1000 };
    std::mutex playerLock;
    PlayerProcess player;
    juce::String playerClip;   // the clip the player was started with; under playerLock

    static_assert (std::atomic<int>::is_always_lock_free);
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipPlayer)
};
