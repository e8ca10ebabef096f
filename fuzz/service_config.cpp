// The service configuration: enciphered bytes and plain documents.
#include "FuzzSupport.h"
#include "App/CipherKeys.h"
#include "App/ServiceConfig.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto bytes = FuzzSupport::fileBytes (data, size, CipherKeys::serviceConfigKey());
    // The configuration is shared by the whole process, so it is cleared before and after: one
    // input must not affect the next.
    ServiceConfig::reset();
    ServiceConfig::loadFrom (FuzzSupport::writeScratch ("service.dat", bytes.getData(), bytes.getSize()));
    ServiceConfig::reset();
    return 0;
}
