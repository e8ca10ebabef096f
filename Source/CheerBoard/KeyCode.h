#pragma once

#include <juce_core/juce_core.h>

/** Key codes name a key combination in one 32-bit integer: the key as a
    Windows virtual-key number in bits 16 to 31 (the numbering hotkey.xml
    stores), Alt in bit 0, Ctrl in bit 1, Shift in bit 2. 0 is "no hotkey".
    Pure functions; any thread. */
namespace KeyCode
{
    constexpr int altBit = 1, ctrlBit = 2, shiftBit = 4;

    // The virtual-key numbers the board names itself.
    constexpr int vkNumberPad0 = 96, vkNumberPad9 = 105, vkF1 = 112, vkF10 = 121;

    constexpr int make (int virtualKey, bool alt, bool ctrl, bool shift) noexcept
    {
        return (int) ((juce::uint32) virtualKey << 16) + (alt ? altBit : 0) + (ctrl ? ctrlBit : 0) + (shift ? shiftBit : 0);
    }

    constexpr int virtualKeyOf (int code) noexcept   { return (int) ((juce::uint32) code >> 16); }

    /** Number-pad 1 to 9 without modifiers: 6356992 to 6881280. */
    constexpr int numberPad (int digit) noexcept     { return make (vkNumberPad0 + digit, false, false, false); }

    /** Whether Windows would report this key-down as a system key (Alt held
        without Ctrl, or F10): such key-downs never fire a hotkey. */
    bool isSystemKeyDown (int virtualKey, bool alt, bool ctrl) noexcept;

    /** The code a global key-down fires with, or 0 for a system key-down. */
    int forKeyDown (int virtualKey, bool alt, bool ctrl, bool shift) noexcept;

    /** A key's name as the user reads it on the keyboard: letters and digits
        as themselves, "F1" to "F24", "空格", the arrows "←↑→↓", "Insert",
        "Home", "PageUp", ..., the number pad as "小键盘0" to "小键盘9" and
        "小键盘+" etc., punctuation as its character (US layout). */
    juce::String keyName (int virtualKey);

    /** The label under a sound tile: "快捷键:无", or "快捷键:" + "Alt+" "Ctrl+"
        "Shift+" + the key's name. */
    juce::String tileLabel (int code);

    /** The capture dialog's text for a pressed key: "Ctrl+" "Shift+" "ALt+",
        then the key's name. */
    juce::String captureLabel (int virtualKey, bool alt, bool ctrl, bool shift);

    /** The printable character of a punctuation key's virtual-key number on a
        US layout (VK_OEM_1 186 is ';', ...), or 0 for any other key. */
    juce::juce_wchar punctuationCharacter (int virtualKey) noexcept;

    /** The virtual-key number of a typed character: letters of either case,
        digits, blank, and punctuation with or without Shift on a US layout
        ('!' is the key 1, ':' the key of ';'). 0 when the character has none. */
    int virtualKeyForCharacter (juce::juce_wchar c) noexcept;
}
