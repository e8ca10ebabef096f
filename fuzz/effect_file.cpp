// The effect file decoder: enciphered bytes (as a file holds them) and plain
// XML documents (enciphered here first).
#include "FuzzSupport.h"
#include "App/CipherKeys.h"
#include "Rack/EffectFileFormat.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto bytes = FuzzSupport::fileBytes (data, size, CipherKeys::effectKey());
    if (auto root = EffectFileFormat::decode (bytes))
    {
        FUZZ_CHECK (EffectFileFormat::isEffectRoot (root.get()));
        // What the rack would save again reads back as an effect.
        FUZZ_CHECK (EffectFileFormat::decode (EffectFileFormat::encode (*root)) != nullptr);
    }
    return 0;
}
