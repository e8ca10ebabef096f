// The project's VST 2.4 compatibility headers must match the binary interface
// that plug-ins were compiled against: the record sizes and the opcode numbers
// that JUCE relies on.

#include <gtest/gtest.h>
#include <cstddef>

namespace Vst2
{
#include <pluginterfaces/vst2.x/aeffect.h>
#include <pluginterfaces/vst2.x/aeffectx.h>
}

TEST (VstHeaders, RecordSizesMatchTheAbi)
{
    // Most of these records hold pointers, so their sizes change with the pointer width. A 32-bit
    // build stops here at compile time instead of failing the checks one by one.
    static_assert (sizeof (void*) == 8, "the sizes below are those of 64-bit platforms");

    EXPECT_EQ (sizeof (Vst2::AEffect), 192u);
    EXPECT_EQ (sizeof (Vst2::VstTimeInfo), 88u);
    EXPECT_EQ (sizeof (Vst2::VstPinProperties), 128u);
    // Two 4-byte integers followed by eight speaker records of 112 bytes: 8 + 8 * 112 = 904.
    EXPECT_EQ (sizeof (Vst2::VstSpeakerArrangement), 904u);
    EXPECT_EQ (sizeof (Vst2::VstSpeakerProperties), 112u);
    EXPECT_EQ (sizeof (Vst2::ERect), 8u);

    // The magic number and its padding take 8 bytes, four function pointers 32 and four integers
    // 16, which puts the flags at 56.
    EXPECT_EQ (offsetof (Vst2::AEffect, flags), 56u);
    EXPECT_EQ (offsetof (Vst2::AEffect, uniqueID), 112u);
    EXPECT_EQ (offsetof (Vst2::AEffect, processReplacing), 120u);
    EXPECT_EQ (offsetof (Vst2::AEffect, processDoubleReplacing), 128u);
    // The 4-byte count is padded to 8 so that the reserved pointer is aligned. That pointer takes
    // 8 more, so the event array starts at 16.
    EXPECT_EQ (offsetof (Vst2::VstEvents, events), 16u);
}

TEST (VstHeaders, OpcodeNumbers)
{
    // The constants come from several enums and macros, and storing them as int lets one table
    // hold them all.
    const std::pair<int, int> cases[] = {
        { Vst2::effEditIdle, 19 },           { Vst2::effSetChunk, 24 },
        { Vst2::effProcessEvents, 25 },      { Vst2::effGetPlugCategory, 35 },
        { Vst2::effSetSpeakerArrangement, 42 }, { Vst2::effCanDo, 51 },
        { Vst2::effGetVstVersion, 58 },      { Vst2::effGetSpeakerArrangement, 69 },
        { Vst2::effShellGetNextPlugin, 70 }, { Vst2::effSetProcessPrecision, 77 },
        { Vst2::effGetNumMidiOutputChannels, 79 },
        { Vst2::audioMasterWantMidi, 6 },    { Vst2::audioMasterGetTime, 7 },
        { Vst2::audioMasterIOChanged, 13 },  { Vst2::audioMasterSizeWindow, 15 },
        { Vst2::audioMasterGetCurrentProcessLevel, 23 }, { Vst2::audioMasterCanDo, 37 },
        { Vst2::audioMasterUpdateDisplay, 42 }, { Vst2::audioMasterEndEdit, 44 },
        { Vst2::kSpeakerArr51, 15 },         { Vst2::kSpeakerArr102, 28 },
        { Vst2::kPlugCategShell, 10 },       { Vst2::kVstSmpte60fps, 13 },
        { Vst2::kVstClockValid, 1 << 15 },   { Vst2::effFlagsCanDoubleReplacing, 1 << 12 },
        { kEffectMagic, 0x56737450 },        { kVstVersion, 2400 },
    };

    // EXPECT rather than ASSERT, so one wrong number does not hide the others.
    for (auto [value, expected] : cases)
        EXPECT_EQ (value, expected);
}
