#pragma once

#include <juce_core/juce_core.h>

class EngineDeviceManager;

/** The loudness keys of section "set" in set.ini, read and written at once
    like every key there:
    - "TruePeakLimiter": 1 the broadcast's limiter on (default), 0 off;
    - "TruePeakCeiling": the limiter's ceiling in tenths of a dBTP, -120..0 (default -10: -1.0 dBTP);
    - "LoudnessTarget": 0 off (default), -14, -16 or -23 LUFS; anything else reads 0;
    - "ClipLoudnessMatch": 1 cheer clips play at one loudness (default), 0 as recorded.
    Any thread. */
namespace LoudnessSettings
{
    bool getLimiterOn();       void setLimiterOn (bool);
    int  getCeilingTenths();   void setCeilingTenths (int);
    int  getTarget();          void setTarget (int lufs);
    bool getClipMatch();       void setClipMatch (bool);

    /** Gives the engine the stored limiter, ceiling and target. */
    void applyTo (EngineDeviceManager&);

    /** The texts of the target choices, in the order of LoudnessTarget::choices. */
    juce::String targetText (int lufs);
}
