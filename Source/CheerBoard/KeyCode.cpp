/*
 * Translates between virtual-key numbers, packed key codes, typed characters and the texts shown
 * to the user. Physical keys enter through forKeyDown, which filters system key-downs and packs
 * the rest with make; tileLabel unpacks such a code again, while captureLabel works on the raw key
 * and modifier state. Both labels take the key's text from keyName, which falls back on the
 * constant tables here. Nothing keeps state between calls.
 */
#include "CheerBoard/KeyCode.h"
#include "App/Translation.h"

namespace
{
    // The US layout's punctuation keys: virtual-key number, unshifted and shifted character.
    struct PunctuationKey { int virtualKey; char plain, shifted; };

    // Read in both directions: punctuationCharacter returns the plain character for a number,
    // virtualKeyForCharacter accepts either character and returns the number.
    constexpr PunctuationKey punctuationKeys[] = {
        { 186, ';', ':' }, { 187, '=', '+' }, { 188, ',', '<' }, { 189, '-', '_' },
        { 190, '.', '>' }, { 191, '/', '?' }, { 192, '`', '~' }, { 219, '[', '{' },
        { 220, '\\', '|' }, { 221, ']', '}' }, { 222, '\'', '"' },
    };

    // Shift + digit on a US layout.
    constexpr char shiftedDigits[] = ")!@#$%^&*(";

    // Keys whose virtual-key number is no printable character, by their usual names.
    struct NamedKey { int virtualKey; const char* name; };

    // Left and right modifiers have separate numbers but share a name, so 160 and 161 both read
    // "Shift".
    constexpr NamedKey namedKeys[] = {
        { 8, "Backspace" }, { 9, "Tab" }, { 12, "Clear" }, { 13, "Enter" }, { 19, "Pause" }, { 20, "CapsLock" },
        { 27, "Esc" }, { 32, "空格" }, { 33, "PageUp" }, { 34, "PageDown" }, { 35, "End" }, { 36, "Home" },
        { 37, "←" }, { 38, "↑" }, { 39, "→" }, { 40, "↓" }, { 44, "PrintScreen" }, { 45, "Insert" }, { 46, "Delete" },
        { 91, "Win" }, { 92, "Win" }, { 93, "Menu" }, { 144, "NumLock" }, { 145, "ScrollLock" },
        { 160, "Shift" }, { 161, "Shift" }, { 162, "Ctrl" }, { 163, "Ctrl" }, { 164, "Alt" }, { 165, "Alt" },
    };

    // The number pad's operator keys, 106 to 111.
    constexpr const char* numberPadOperators[] = { "*", "+", "Enter", "-", ".", "/" };
}

namespace KeyCode
{
    // The tested ranges do not overlap, so a number has one possible name. The argument is a
    // virtual-key number, not a character: 97 gives "小键盘1", although 97 is also the character 'a'.
    juce::String keyName (int virtualKey)
    {
        if (virtualKey >= vkNumberPad0 && virtualKey <= vkNumberPad9)
            return tr8 ("小键盘") + juce::String (virtualKey - vkNumberPad0);
        // The offset from 106 is the table index, so 107 takes entry 1, "+". Range and table
        // length must change together.
        if (virtualKey >= 106 && virtualKey <= 111)
            return tr8 ("小键盘") + numberPadOperators[virtualKey - 106];
        if (virtualKey >= vkF1 && virtualKey < vkF1 + 24)
            return "F" + juce::String (virtualKey - vkF1 + 1);
        if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9'))
            return juce::String::charToString ((juce::juce_wchar) virtualKey);
        if (auto c = punctuationCharacter (virtualKey))
            return juce::String::charToString (c);
        for (auto& k : namedKeys)
            if (k.virtualKey == virtualKey)
                return tr8 (k.name);
        return "#" + juce::String (virtualKey);   // a key without a name: its number, never a stray character
    }
}

namespace KeyCode
{
    // Ctrl held along with Alt lifts the Alt rule, but F10 counts as a system key whatever the
    // modifiers.
    bool isSystemKeyDown (int virtualKey, bool alt, bool ctrl) noexcept
    {
        return (alt && ! ctrl) || virtualKey == vkF10;
    }

    // Key number 0 has to be refused here: with Shift held, make would turn it into 4, a code that
    // is not "no hotkey" yet names no key. Ctrl+Shift+A gives 65 * 65536 + 2 + 4 = 4259846.
    int forKeyDown (int virtualKey, bool alt, bool ctrl, bool shift) noexcept
    {
        if (virtualKey <= 0 || isSystemKeyDown (virtualKey, alt, ctrl))
            return 0;
        return make (virtualKey, alt, ctrl, shift);
    }

    juce::String tileLabel (int code)
    {
        const auto prefix = tr8 ("快捷键:");
        // Without this early return, code 0 would be labelled with the fallback name "#0".
        if (code == 0)
            return prefix + tr8 ("无");

        auto text = prefix;
        if ((code & altBit) != 0)   text << "Alt+";
        if ((code & ctrlBit) != 0)  text << "Ctrl+";
        if ((code & shiftBit) != 0) text << "Shift+";

        return text + keyName (virtualKeyOf (code));
    }

    // Takes the raw state instead of a code, so it can also describe combinations that forKeyDown
    // turns into 0, such as Alt with F4.
    juce::String captureLabel (int virtualKey, bool alt, bool ctrl, bool shift)
    {
        juce::String text;
        if (ctrl)  text << "Ctrl+";
        if (shift) text << "Shift+";
        if (alt)   text << "ALt+";
        return text + keyName (virtualKey);
    }

    juce::juce_wchar punctuationCharacter (int virtualKey) noexcept
    {
        for (auto& k : punctuationKeys)
            if (k.virtualKey == virtualKey)
                return (juce::juce_wchar) k.plain;
        return 0;
    }

    int virtualKeyForCharacter (juce::juce_wchar c) noexcept
    {
        // Small letters must be folded to capitals, because virtual-key numbers 97 to 105 belong
        // to the number pad.
        if (c >= 'a' && c <= 'z') return (int) (c - 'a' + 'A');
        if (c >= 'A' && c <= 'Z') return (int) c;
        if (c >= '0' && c <= '9') return (int) c;
        if (c == ' ') return 32;

        // The position in the string is the digit: '&' stands at index 7 and yields '7', which is
        // 55. The bound of 10 keeps the terminating zero out of the comparison.
        for (int digit = 0; digit < 10; ++digit)
            if (c == (juce::juce_wchar) shiftedDigits[digit])
                return '0' + digit;

        for (auto& k : punctuationKeys)
            if (c == (juce::juce_wchar) k.plain || c == (juce::juce_wchar) k.shifted)
                return k.virtualKey;

        return 0;
    }
}
