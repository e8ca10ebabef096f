// restore-devices.xml: any file, and a snapshot read from it written and read again.
#include "FuzzSupport.h"
#include "SystemDevices/RestoreDevicesFile.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    RestoreDevicesFile snapshot;
    const auto result = RestoreDevicesFile::read (FuzzSupport::writeScratch ("restore-devices.xml", data, size), snapshot);
    // Most random input ends here: only a snapshot read as restored has to survive the round trip.
    if (result != RestoreDevicesFile::restored)
        return 0;

    const auto copy = FuzzSupport::scratchFolder().getChildFile ("copy.xml");
    FUZZ_CHECK (snapshot.write (copy));
    RestoreDevicesFile again;
    FUZZ_CHECK (RestoreDevicesFile::read (copy, again) == RestoreDevicesFile::restored);
    // Comparing the text forms covers everything that toText() writes, without naming the fields.
    FUZZ_CHECK (again.toText() == snapshot.toText());
    return 0;
}
