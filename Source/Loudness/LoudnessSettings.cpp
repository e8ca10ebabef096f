/*
 * Reads and writes the loudness choices through AppSettings and hands them to the broadcast's
 * loudness stage. Values are checked on the way in and on the way out, so a stored number outside
 * the allowed ones does not get past the getters. applyTo goes through those getters and passes on
 * the limiter switch, ceiling and target; the clip setting is not part of it.
 */
#include "Loudness/LoudnessSettings.h"
#include "Loudness/LoudnessTarget.h"
#include "App/AppSettings.h"
#include "Routing/MixerTexts.h"
#include "Engine/EngineDeviceManager.h"

#include <algorithm>

namespace
{
    constexpr const char* limiterKey = "TruePeakLimiter";
    constexpr const char* ceilingKey = "TruePeakCeiling";
    constexpr const char* targetKey = "LoudnessTarget";
    constexpr const char* clipMatchKey = "ClipLoudnessMatch";
}

bool LoudnessSettings::getLimiterOn()          { return AppSettings::readInt (limiterKey, 1) != 0; }
void LoudnessSettings::setLimiterOn (bool on)  { AppSettings::write (limiterKey, on ? "1" : "0"); }
bool LoudnessSettings::getClipMatch()          { return AppSettings::readInt (clipMatchKey, 1) != 0; }
void LoudnessSettings::setClipMatch (bool on)  { AppSettings::write (clipMatchKey, on ? "1" : "0"); }

int LoudnessSettings::getCeilingTenths()
{
    const auto v = AppSettings::readInt (ceilingKey, -10);
    // A stored value out of range gives the default, not the nearest limit: -130 reads as -10,
    // whereas setCeilingTenths (-130) stores -120.
    return v >= -120 && v <= 0 ? v : -10;
}

void LoudnessSettings::setCeilingTenths (int tenths)
{
    AppSettings::write (ceilingKey, juce::String (std::clamp (tenths, -120, 0)));
}

int LoudnessSettings::getTarget()
{
    const auto v = AppSettings::readInt (targetKey, 0);
    const auto& c = LoudnessTarget::choices;
    return std::find (c.begin(), c.end(), v) != c.end() ? v : 0;
}

void LoudnessSettings::setTarget (int lufs)
{
    const auto& c = LoudnessTarget::choices;
    AppSettings::write (targetKey, juce::String (std::find (c.begin(), c.end(), lufs) != c.end() ? lufs : 0));
}

void LoudnessSettings::applyTo (EngineDeviceManager& m)
{
    auto& stage = m.getBroadcastLoudness();
    stage.setLimiterEnabled (getLimiterOn());
    // Tenths to dB: -10 becomes -1.0.
    stage.setCeilingDb ((float) getCeilingTenths() / 10.0f);
    stage.setLoudnessTarget (getTarget());
}

juce::String LoudnessSettings::targetText (int lufs)
{
    // A new entry in LoudnessTarget::choices needs a case here too, or it shows the text for off.
    switch (lufs)
    {
        case -14: return MixerTexts::targetPlatform();
        case -16: return "-16 LUFS";
        case -23: return "-23 LUFS EBU R128";
        default:  return MixerTexts::targetOff();
    }
}
