#pragma once

#include "App/MessageCodes.h"
#include "App/MyMessage.h"

/** The settings page's relay upward: the settings panels' messages go on to
    the owner as new messages (25, 26, 40, 49, 50 with their value; 27, 28, 41,
    42 without); anything else stops here. */
inline void relaySettingMessage (juce::MessageListener* owner, const juce::Message& message)
{
    const auto* m = MyMessage::from (message);
    if (m == nullptr)
        return;

    switch (m->getType())
    {
        case msgHotkeySwitch: case msgCheerVolume: case msgEngineStartStopDone:
        case msgMicBoost: case msgMicChannelCopy:
            post (owner, m->getType(), m->getValue());
            break;

        case msgEngineOn: case msgEngineOff: case msgRestartEngine: case msgEngineRestartDone:
            post (owner, m->getType());
            break;

        default:
            break;
    }
}
