#pragma once

/** X keysyms to Windows virtual-key numbers, the numbering the board's key
    codes keep. Covers letters, digits, the number pad, function keys,
    navigation and editing keys, modifiers and the US layout's punctuation
    keys. Pure; any thread. */
namespace KeysymMapping
{
    /** The virtual-key number of a keysym, or 0 when it has none. Letters of
        either case give "A" to "Z"; KP_0 to KP_9 give 96 to 105, the keypad's
        navigation keysyms (KP_End, ...) the navigation keys. */
    int virtualKeyForKeysym (unsigned long keysym) noexcept;

    /** Whether a keysym is a number-pad digit or decimal key (the keysyms
        NumLock selects). */
    bool isNumberPadDigitKeysym (unsigned long keysym) noexcept;

    /** Whether the virtual key is a modifier (Shift, Ctrl, Alt, their left and
        right variants, the Windows keys). */
    bool isModifierKey (int virtualKey) noexcept;

    /** The keysym name (XKB's spelling, as desktop shortcut settings use it)
        of the key a virtual-key number stands for: "a" for 65, "KP_1" for 97,
        "F5", "Return", "semicolon". Empty for a number with no key. */
    const char* keysymNameForVirtualKey (int virtualKey) noexcept;
}
