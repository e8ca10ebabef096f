// VST 2.4 compatibility header: the extended ABI (events, time information,
// pins, speaker arrangements and the later opcodes), written for Zuvtone from
// the publicly documented binary interface. It declares only what JUCE's
// VST 2 host and plug-in wrapper use.
//
// Copyright (C) 2026 the Zuvtone developers. GPL-3.0-or-later.
//
// JUCE includes this file inside its own namespace, so it must not include
// any other header apart from aeffect.h.

#ifndef ZUV_VST2_COMPAT_AEFFECTX_H
#define ZUV_VST2_COMPAT_AEFFECTX_H

#include "aeffect.h"

// Defines the records and numeric codes that a VST 2 host and plug-in exchange beyond the basic
// effect record. An opcode passed to the dispatcher or the host callback decides how the index,
// value and pointer arguments are read, and many of the structs here travel through that untyped
// pointer. Member order, member widths and enum values are therefore the binary interface itself:
// changing one breaks plug-ins that are already built, without a compile error. The opcode lists
// continue the numbering begun in aeffect.h.
enum VstStringConstantsX
{
    kVstMaxNameLen       = 64,
    kVstMaxLabelLen      = 64,
    kVstMaxShortLabelLen = 8,
    kVstMaxCategLabelLen = 24,
    kVstMaxFileNameLen   = 100
};

//==============================================================================
// Events

enum VstEventTypes
{
    // The type decides the cast: 1 means the event pointer refers to a VstMidiEvent, 6 to a
    // VstMidiSysexEvent.
    kVstMidiType = 1,
    kVstSysExType = 6
};

// The common view of an event. Its first four members are laid out alike in the MIDI and sysex
// records, so a receiver can read type and deltaFrames before it knows which record it holds.
struct VstEvent
{
    VstInt32 type;
    VstInt32 byteSize;      // size of the event after this member
    VstInt32 deltaFrames;   // offset into the current block
    VstInt32 flags;
    char data[16];
};

// The list handed over with effProcessEvents / audioMasterProcessEvents. The
// array really holds numEvents pointers; two are declared.
struct VstEvents
{
    VstInt32 numEvents;
    VstIntPtr reserved;
    // A longer list needs a larger allocation. On 64-bit platforms the array starts at byte 16, so
    // ten events take 16 + 10 * 8 = 96 bytes, while sizeof gives 32.
    VstEvent* events[2];
};

// Exactly as large as VstEvent, 32 bytes: the members from noteLength on occupy its data array.
struct VstMidiEvent
{
    VstInt32 type;
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags;
    VstInt32 noteLength;
    VstInt32 noteOffset;
    // Holds a short MIDI message, status byte first; a note-on for middle C is 0x90, 60, velocity.
    // Plain char may be signed, so mask with 0xff before comparing a status byte.
    char midiData[4];
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

enum VstMidiEventFlags
{
    kVstMidiEventIsRealtime = 1 << 0
};

// The payload lies outside the record: sysexDump points to dumpBytes bytes, so copying the struct
// alone copies only the pointer.
struct VstMidiSysexEvent
{
    VstInt32 type;
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags;
    VstInt32 dumpBytes;
    VstIntPtr resvd1;
    char* sysexDump;
    VstIntPtr resvd2;
};

//==============================================================================
// Time information (audioMasterGetTime); 88 bytes.

struct VstTimeInfo
{
    // samplePos and sampleRate have no validity bit in VstTimeInfoFlags; check the matching bit
    // before using the optional fields that follow.
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    // Counted in quarter notes: at 120 BPM and 48000 Hz, sample 48000 lies at 2.0.
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    VstInt32 timeSigNumerator;
    VstInt32 timeSigDenominator;
    VstInt32 smpteOffset;
    VstInt32 smpteFrameRate;
    // MIDI clock runs at 24 ticks per quarter note, so at 120 BPM and 48000 Hz the ticks are 1000
    // samples apart.
    VstInt32 samplesToNextClock;
    VstInt32 flags;
};

// Used in both directions: the plug-in passes the bits it wants as the value of
// audioMasterGetTime, and the flags member says which fields were filled. Position and tempo
// together are 512 + 1024 = 1536.
enum VstTimeInfoFlags
{
    kVstTransportChanged     = 1,
    kVstTransportPlaying     = 1 << 1,
    kVstTransportCycleActive = 1 << 2,
    kVstTransportRecording   = 1 << 3,
    kVstAutomationWriting    = 1 << 6,
    kVstAutomationReading    = 1 << 7,
    kVstNanosValid           = 1 << 8,
    kVstPpqPosValid          = 1 << 9,
    kVstTempoValid           = 1 << 10,
    kVstBarsValid            = 1 << 11,
    kVstCyclePosValid        = 1 << 12,
    kVstTimeSigValid         = 1 << 13,
    kVstSmpteValid           = 1 << 14,
    kVstClockValid           = 1 << 15
};

// The values jump from 7 to 10, so they cannot index a dense table.
enum VstSmpteFrameRate
{
    kVstSmpte24fps    = 0,
    kVstSmpte25fps    = 1,
    kVstSmpte2997fps  = 2,
    kVstSmpte30fps    = 3,
    kVstSmpte2997dfps = 4,
    kVstSmpte30dfps   = 5,
    kVstSmpteFilm16mm = 6,
    kVstSmpteFilm35mm = 7,
    kVstSmpte239fps   = 10,
    kVstSmpte249fps   = 11,
    kVstSmpte599fps   = 12,
    kVstSmpte60fps    = 13
};

//==============================================================================
// Opcodes, second part

enum AEffectXOpcodes
{
    // effSetChunk is 24. Continuing from effNumOpcodes, itself 25, would shift the whole list by
    // one. Each later entry is its predecessor plus one, so an insertion or removal renumbers
    // everything after it; the trailing numbers serve as checkpoints.
    effProcessEvents = effSetChunk + 1,   // 25
    effCanBeAutomated,
    effString2Parameter,
    effGetNumProgramCategories,
    effGetProgramNameIndexed,
    effCopyProgram,
    effConnectInput,
    effConnectOutput,
    effGetInputProperties,
    effGetOutputProperties,
    effGetPlugCategory,                   // 35
    effGetCurrentPosition,
    effGetDestinationBuffer,
    effOfflineNotify,
    effOfflinePrepare,
    effOfflineRun,
    effProcessVarIo,
    effSetSpeakerArrangement,
    effSetBlockSizeAndSampleRate,
    effSetBypass,
    effGetEffectName,                     // 45
    effGetErrorText,
    effGetVendorString,
    effGetProductString,
    effGetVendorVersion,
    effVendorSpecific,
    // The pointer argument is a capability string; the answer is 1 for yes, -1 for no and 0 for
    // not known.
    effCanDo,
    effGetTailSize,
    effIdle,
    effGetIcon,
    effSetViewPosition,                   // 55
    effGetParameterProperties,
    effKeysRequired,
    effGetVstVersion,
    effEditKeyDown,
    effEditKeyUp,
    effSetEditKnobMode,
    effGetMidiProgramName,
    effGetCurrentMidiProgram,
    effGetMidiProgramCategory,
    effHasMidiProgramsChanged,            // 65
    effGetMidiKeyName,
    effBeginSetProgram,
    effEndSetProgram,
    effGetSpeakerArrangement,
    // Called repeatedly on a shell plug-in: each call returns the next contained plug-in's ID and
    // writes its name to the pointer argument, until 0 ends the list.
    effShellGetNextPlugin,                // 70
    effStartProcess,
    effStopProcess,
    effSetTotalSampleToProcess,
    effSetPanLaw,
    effBeginLoadBank,
    effBeginLoadProgram,
    // The value argument is a VstProcessPrecision.
    effSetProcessPrecision,               // 77
    effGetNumMidiInputChannels,
    effGetNumMidiOutputChannels
};

enum AudioMasterOpcodesX
{
    // audioMasterPinConnected is 4, so adding two leaves 5 unassigned.
    audioMasterWantMidi = audioMasterPinConnected + 2,   // 6
    // The result is itself a VstTimeInfo pointer carried in a VstIntPtr, and 0 when the host has
    // no time information.
    audioMasterGetTime,
    audioMasterProcessEvents,
    audioMasterSetTime,
    audioMasterTempoAt,                                  // 10
    audioMasterGetNumAutomatableParameters,
    audioMasterGetParameterQuantization,
    audioMasterIOChanged,
    audioMasterNeedIdle,
    // The width travels in index and the height in value.
    audioMasterSizeWindow,                               // 15
    audioMasterGetSampleRate,
    audioMasterGetBlockSize,
    audioMasterGetInputLatency,
    audioMasterGetOutputLatency,
    audioMasterGetPreviousPlug,                          // 20
    audioMasterGetNextPlug,
    audioMasterWillReplaceOrAccumulate,
    audioMasterGetCurrentProcessLevel,
    audioMasterGetAutomationState,
    audioMasterOfflineStart,                             // 25
    audioMasterOfflineRead,
    audioMasterOfflineWrite,
    audioMasterOfflineGetCurrentPass,
    audioMasterOfflineGetCurrentMetaPass,
    audioMasterSetOutputSampleRate,                      // 30
    audioMasterGetOutputSpeakerArrangement,
    audioMasterGetVendorString,
    audioMasterGetProductString,
    audioMasterGetVendorVersion,
    audioMasterVendorSpecific,                           // 35
    audioMasterSetIcon,
    audioMasterCanDo,
    audioMasterGetLanguage,
    audioMasterOpenWindow,
    audioMasterCloseWindow,                              // 40
    audioMasterGetDirectory,
    audioMasterUpdateDisplay,
    // Begin and end bracket the audioMasterAutomate calls of one user gesture on the parameter
    // given by index.
    audioMasterBeginEdit,
    audioMasterEndEdit,
    audioMasterOpenFileSelector,                         // 45
    audioMasterCloseFileSelector,
    audioMasterEditFile,
    audioMasterGetChunkFile,
    audioMasterGetInputSpeakerArrangement
};

//==============================================================================
// Plug-in categories (effGetPlugCategory)

enum VstPlugCategory
{
    kPlugCategUnknown = 0,
    kPlugCategEffect,
    kPlugCategSynth,
    kPlugCategAnalysis,
    kPlugCategMastering,
    kPlugCategSpacializer,
    kPlugCategRoomFx,
    kPlugSurroundFx,
    kPlugCategRestoration,
    kPlugCategOfflineProcess,
    kPlugCategShell,
    kPlugCategGenerator,
    // The number of categories, 12, not a category itself.
    kPlugCategMaxCount
};

// 64-bit processing goes through processDoubleReplacing, which a plug-in announces with
// effFlagsCanDoubleReplacing.
enum VstProcessPrecision
{
    kVstProcessPrecision32 = 0,
    kVstProcessPrecision64
};

//==============================================================================
// Editor rectangle (effEditGetRect)

struct ERect
{
    // Edges rather than sizes: the width is right - left and the height bottom - top. The plug-in
    // hands out a pointer to its own rectangle, so effEditGetRect receives an ERect**.
    VstInt16 top;
    VstInt16 left;
    VstInt16 bottom;
    VstInt16 right;
};

//==============================================================================
// Pins (effGetInputProperties / effGetOutputProperties); 128 bytes.

struct VstPinProperties
{
    char label[kVstMaxLabelLen];
    VstInt32 flags;
    // Meaningful only when kVstPinUseSpeaker is set in flags.
    VstInt32 arrangementType;
    char shortLabel[kVstMaxShortLabelLen];
    char future[48];
};

enum VstPinPropertiesFlags
{
    kVstPinIsActive   = 1 << 0,
    kVstPinIsStereo   = 1 << 1,
    kVstPinUseSpeaker = 1 << 2
};

//==============================================================================
// Speaker arrangements

// One speaker; 112 bytes.
struct VstSpeakerProperties
{
    float azimuth;
    float elevation;
    float radius;
    float reserved;
    char name[kVstMaxNameLen];
    VstInt32 type;
    char future[28];
};

// An arrangement; declared with eight speakers (904 bytes). Arrangements of
// more channels are allocated larger and indexed past the eighth entry.
struct VstSpeakerArrangement
{
    VstInt32 type;
    VstInt32 numChannels;
    // Ten channels need 8 + 10 * 112 = 1128 bytes.
    VstSpeakerProperties speakers[8];
};

enum VstSpeakerType
{
    kSpeakerUndefined = 0x7fffffff,
    // Restarts at 0 explicitly, because the entry before it is already the largest 32-bit signed
    // value.
    kSpeakerM = 0,
    kSpeakerL,
    kSpeakerR,
    kSpeakerC,
    kSpeakerLfe,
    kSpeakerLs,
    kSpeakerRs,
    kSpeakerLc,
    kSpeakerRc,
    kSpeakerS,
    // An alias with the value 9; counting goes on from it, so kSpeakerSl is 10.
    kSpeakerCs = kSpeakerS,
    kSpeakerSl,
    kSpeakerSr,
    kSpeakerTm,
    kSpeakerTfl,
    kSpeakerTfc,
    kSpeakerTfr,
    kSpeakerTrl,
    kSpeakerTrc,
    kSpeakerTrr,
    kSpeakerLfe2
};

// The two negative values stand for no predefined layout, so test for them before using a type as
// a table index.
enum VstSpeakerArrangementType
{
    kSpeakerArrUserDefined = -2,
    kSpeakerArrEmpty = -1,
    kSpeakerArrMono = 0,
    kSpeakerArrStereo,
    kSpeakerArrStereoSurround,
    kSpeakerArrStereoCenter,
    kSpeakerArrStereoSide,
    kSpeakerArrStereoCLfe,
    kSpeakerArr30Cine,
    kSpeakerArr30Music,
    kSpeakerArr31Cine,
    kSpeakerArr31Music,
    kSpeakerArr40Cine,                    // 10
    kSpeakerArr40Music,
    kSpeakerArr41Cine,
    kSpeakerArr41Music,
    kSpeakerArr50,
    kSpeakerArr51,
    kSpeakerArr60Cine,
    kSpeakerArr60Music,
    kSpeakerArr61Cine,
    kSpeakerArr61Music,
    kSpeakerArr70Cine,                    // 20
    kSpeakerArr70Music,
    kSpeakerArr71Cine,
    kSpeakerArr71Music,
    kSpeakerArr80Cine,
    kSpeakerArr80Music,
    kSpeakerArr81Cine,
    kSpeakerArr81Music,
    kSpeakerArr102,
    // Counts the layouts from kSpeakerArrMono up, 29 in all; the negative values are not included.
    kNumSpeakerArr
};

#endif
