#pragma once

#include <cstddef>

/** The built-in default effect: an enciphered effect document compiled into
    the program (made at build time from data/effects/default-effect.xml by
    the effect writer, see zuv_efx_encoder; the definitions are generated).

    Its content: the microphone's left channel through "Zuvtone降噪A" and the
    right channel through "Zuvtone降噪B" to the output. A streamer's first need
    is a clean voice: the two de-noise wrappers give noise reduction as soon
    as the de-noise plug-in is in "comps", and let the voice pass unchanged
    when it is not. Built-in processors only, so it always loads; no reverb or
    voice change, which colour speech and are a matter of taste (the effect
    library has them); both channels are kept so the engine's channel-copy
    setting still decides between mono and stereo. */
namespace DefaultEffect
{
    const void* data();
    size_t size();
}
