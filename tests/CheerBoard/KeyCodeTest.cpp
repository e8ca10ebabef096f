// Key codes, tile and capture labels, and the X keysym to virtual-key mapping.

#include "CheerBoard/KeyCode.h"
#include "Platform/KeysymMapping.h"

#include <gtest/gtest.h>

namespace
{
    const juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }
}

// The virtual key sits in the upper 16 bits and the modifiers in the low bits, where Ctrl adds 2
// and Shift adds 4. For 'A' (65) with both, 65 * 65536 + 6 = 4259846. These numbers are stored in
// hotkey.xml, so changing the layout would break saved files.
TEST (KeyCode, LayoutMatchesTheStoredNumbers)
{
    EXPECT_EQ (KeyCode::make ('A', false, true, true), 4259846);   // Ctrl+Shift+A, 0x410006
    EXPECT_EQ (KeyCode::make ('A', false, true, false), 4259842);
    // Number pad digits use virtual keys from 96 up, so digit 1 is 97 * 65536 = 6356992 with no
    // modifier bits.
    EXPECT_EQ (KeyCode::numberPad (1), 6356992);
    EXPECT_EQ (KeyCode::numberPad (3), 6488064);
    EXPECT_EQ (KeyCode::numberPad (9), 6881280);
    EXPECT_EQ (KeyCode::virtualKeyOf (4259846), 'A');
}

// Code 0 stands for no hotkey. Alt without Ctrl gives 0 whether or not Shift is held, while Alt
// together with Ctrl gives the ordinary code. F10 gives 0 even with Ctrl held, as in the call
// here; F1 with Shift is unaffected.
TEST (KeyCode, SystemKeyDownsNeverFire)
{
    EXPECT_EQ (KeyCode::forKeyDown ('A', true, false, false), 0);          // Alt+A
    EXPECT_EQ (KeyCode::forKeyDown ('A', true, false, true), 0);           // Alt+Shift+A
    EXPECT_EQ (KeyCode::forKeyDown (121, false, true, false), 0);          // F10
    EXPECT_EQ (KeyCode::forKeyDown ('A', true, true, false), KeyCode::make ('A', true, true, false));
    EXPECT_EQ (KeyCode::forKeyDown (99, false, false, false), 6488064);
    EXPECT_EQ (KeyCode::forKeyDown (112, false, false, true), KeyCode::make (112, false, false, true));
}

TEST (KeyCode, Labels)
{
    struct Case { int code; const char* tile; };
    // Tile labels carry a fixed prefix and name modifiers in the order Alt, Ctrl, Shift. Number
    // pad keys get their own prefix, so 96 cannot be mistaken for the 0 in the main row.
    for (auto& c : { Case { 0, "快捷键:无" },
                     Case { KeyCode::numberPad (1), "快捷键:小键盘1" },
                     Case { KeyCode::numberPad (9), "快捷键:小键盘9" },
                     Case { KeyCode::make (96, false, false, false), "快捷键:小键盘0" },
                     Case { KeyCode::make (107, false, true, false), "快捷键:Ctrl+小键盘+" },
                     // Keys whose numbers are letters or punctuation as characters: F8 is 'w', ← is '%'.
                     Case { KeyCode::make (119, false, false, false), "快捷键:F8" },
                     Case { KeyCode::make (112, false, true, true), "快捷键:Ctrl+Shift+F1" },
                     Case { KeyCode::make (123, false, false, false), "快捷键:F12" },
                     Case { KeyCode::make (32, false, true, false), "快捷键:Ctrl+空格" },
                     Case { KeyCode::make (37, false, false, false), "快捷键:←" },
                     Case { KeyCode::make (38, false, false, false), "快捷键:↑" },
                     Case { KeyCode::make (39, false, false, false), "快捷键:→" },
                     Case { KeyCode::make (40, false, false, false), "快捷键:↓" },
                     Case { KeyCode::make (45, false, false, false), "快捷键:Insert" },
                     Case { KeyCode::make (36, false, false, false), "快捷键:Home" },
                     Case { KeyCode::make (33, false, false, false), "快捷键:PageUp" },
                     Case { KeyCode::make (46, false, false, false), "快捷键:Delete" },
                     Case { 4259846, "快捷键:Ctrl+Shift+A" },
                     Case { KeyCode::make ('7', true, true, true), "快捷键:Alt+Ctrl+Shift+7" },
                     Case { KeyCode::make (186, false, true, false), "快捷键:Ctrl+;" },
                     Case { KeyCode::make (222, false, true, false), "快捷键:Ctrl+'" } })
        EXPECT_EQ (KeyCode::tileLabel (c.code), utf8 (c.tile)) << c.code;

    // Capture labels have no prefix and order the modifiers Ctrl, Shift, Alt, unlike tile labels.
    // The spelling "ALt" is part of the expected text. The flag arguments still run alt, ctrl,
    // shift.
    EXPECT_EQ (KeyCode::captureLabel (96, false, false, false), utf8 ("小键盘0"));
    EXPECT_EQ (KeyCode::captureLabel (99, false, true, false), utf8 ("Ctrl+小键盘3"));
    EXPECT_EQ (KeyCode::captureLabel ('A', true, true, true), "Ctrl+Shift+ALt+A");
    EXPECT_EQ (KeyCode::captureLabel (119, false, false, false), "F8");
    EXPECT_EQ (KeyCode::captureLabel (32, false, false, true), utf8 ("Shift+空格"));
}

TEST (KeyCode, TypedCharactersFindTheirKeys)
{
    struct Case { juce::juce_wchar c; int key; };
    // A shifted character finds the key that types it on a US layout: '!' gives '1', and ';' and
    // ':' both give 186. Letters of either case give the capital. A character with no key of its
    // own, such as 0x4e2d, gives 0.
    for (auto& c : { Case { 'a', 'A' }, Case { 'Z', 'Z' }, Case { '5', '5' }, Case { '!', '1' }, Case { ')', '0' },
                     Case { ';', 186 }, Case { ':', 186 }, Case { '+', 187 }, Case { '?', 191 }, Case { '~', 192 },
                     Case { '|', 220 }, Case { '"', 222 }, Case { 0x4e2d, 0 } })
        EXPECT_EQ (KeyCode::virtualKeyForCharacter (c.c), c.key) << (int) c.c;
}

TEST (KeysymMapping, CoversLettersDigitsNumberPadFunctionAndPunctuationKeys)
{
    // Keysym values from X11/keysymdef.h.
    struct Case { unsigned long keysym; int key; };
    // The number pad has two sets of keysyms. With NumLock on, KP_3 (0xffb3) becomes 96 + 3 = 99;
    // with it off, KP_End becomes 35, the ordinary End key. Both Enter keys share 13. Function
    // keys run in step, so 0xffc7, nine after F1, gives 112 + 9 = 121. The left modifiers map to
    // their side-specific codes 162, 164 and 160.
    for (auto& c : { Case { 0x61, 'A' }, Case { 0x41, 'A' }, Case { 0x7a, 'Z' }, Case { 0x30, '0' }, Case { 0x39, '9' },
                     Case { 0xffb0, 96 }, Case { 0xffb3, 99 }, Case { 0xffb9, 105 },         // KP_0, KP_3, KP_9
                     Case { 0xff9c, 35 }, Case { 0xff9b, 34 }, Case { 0xff9e, 45 },          // KP_End, KP_Next, KP_Insert
                     Case { 0xffaa, 106 }, Case { 0xffab, 107 }, Case { 0xffad, 109 }, Case { 0xffaf, 111 }, Case { 0xff8d, 13 },
                     Case { 0xffbe, 112 }, Case { 0xffc7, 121 }, Case { 0xffc9, 123 },       // F1, F10, F12
                     Case { 0xff50, 36 }, Case { 0xff51, 37 }, Case { 0xff0d, 13 }, Case { 0x20, 32 }, Case { 0xff1b, 27 },
                     Case { 0x3b, 186 }, Case { 0x3d, 187 }, Case { 0x2c, 188 }, Case { 0x2d, 189 }, Case { 0x2e, 190 },
                     Case { 0x2f, 191 }, Case { 0x60, 192 }, Case { 0x5b, 219 }, Case { 0x5c, 220 }, Case { 0x5d, 221 },
                     Case { 0x27, 222 },
                     Case { 0xffe3, 162 }, Case { 0xffe9, 164 }, Case { 0xffe1, 160 },       // Control_L, Alt_L, Shift_L
                     Case { 0x4e2d, 0 } })
        EXPECT_EQ (KeysymMapping::virtualKeyForKeysym (c.keysym), c.key) << std::hex << c.keysym;

    EXPECT_TRUE (KeysymMapping::isNumberPadDigitKeysym (0xffb5));
    // KP_Begin is what the 5 key sends with NumLock off, so it does not count as a digit although
    // 0xffb5 from the same key does.
    EXPECT_FALSE (KeysymMapping::isNumberPadDigitKeysym (0xff9d));   // KP_Begin
    EXPECT_TRUE (KeysymMapping::isModifierKey (162));
    EXPECT_FALSE (KeysymMapping::isModifierKey ('A'));
}
