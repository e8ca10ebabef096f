// sound_cache.data (the remembered sign-in): enciphered bytes and plain documents.
#include "FuzzSupport.h"
#include "App/CipherKeys.h"
#include "App/SoundCache.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzSupport::scratchFolder();   // the program folder
    const auto bytes = FuzzSupport::fileBytes (data, size, CipherKeys::soundCacheKey());
    SoundCache::getFile().replaceWithData (bytes.getData(), bytes.getSize());
    if (const auto name = SoundCache::readName())
    {
        // A name that was read is remembered again as it was.
        FUZZ_CHECK (SoundCache::write (1, *name, {}, true));
        FUZZ_CHECK (SoundCache::readName() == name);
    }
    return 0;
}
