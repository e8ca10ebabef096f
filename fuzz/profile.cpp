// The INI profile reader (set.ini): any file, read and then written to.
#include "FuzzSupport.h"
#include "App/ProfileFile.h"
#include "App/Utf8Text.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto path = FuzzSupport::writeScratch ("set.ini", data, size).getFullPathName();
    const auto text = Utf8Text::fromBytes (data, juce::jmin (size, (size_t) 64));

    ProfileFile::parseProfileInt (text);
    ProfileFile::readInt ("Setting", "MusicVol", 70, path);
    ProfileFile::readString ("Setting", "Skin", "default", 260, path);
    ProfileFile::readString ("", "", "x", 1, path);

    // A written key reads back, whatever else the file holds.
    if (ProfileFile::writeString ("Setting", "MusicVol", "42", path))
        FUZZ_CHECK (ProfileFile::readInt ("Setting", "MusicVol", 70, path) == 42);
    return 0;
}
