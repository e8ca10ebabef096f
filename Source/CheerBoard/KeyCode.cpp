#include "CheerBoard/KeyCode.h"

namespace
{
    // The US layout's punctuation keys: virtual-key number, unshifted and shifted character.
    struct PunctuationKey { int virtualKey; char plain, shifted; };

    constexpr PunctuationKey punctuationKeys[] = {
        { 186, ';', ':' }, { 187, '=', '+' }, { 188, ',', '<' }, { 189, '-', '_' },
        { 190, '.', '>' }, { 191, '/', '?' }, { 192, '`', '~' }, { 219, '[', '{' },
        { 220, '\\', '|' }, { 221, ']', '}' }, { 222, '\'', '"' },
    };

    // Shift + digit on a US layout.
    constexpr char shiftedDigits[] = ")!@#$%^&*(";

    juce::String keyName (int virtualKey)
    {
        if (auto c = KeyCode::punctuationCharacter (virtualKey))
            return juce::String::charToString (c);
        return juce::String::charToString ((juce::juce_wchar) virtualKey);
    }
}

namespace KeyCode
{
    bool isSystemKeyDown (int virtualKey, bool alt, bool ctrl) noexcept
    {
        return (alt && ! ctrl) || virtualKey == vkF10;
    }

    int forKeyDown (int virtualKey, bool alt, bool ctrl, bool shift) noexcept
    {
        if (virtualKey <= 0 || isSystemKeyDown (virtualKey, alt, ctrl))
            return 0;
        return make (virtualKey, alt, ctrl, shift);
    }

    juce::String tileLabel (int code)
    {
        const auto prefix = juce::String::fromUTF8 ("快捷键:");
        if (code == 0)
            return prefix + juce::String::fromUTF8 ("无");

        auto text = prefix;
        if ((code & altBit) != 0)   text << "Alt+";
        if ((code & ctrlBit) != 0)  text << "Ctrl+";
        if ((code & shiftBit) != 0) text << "Shift+";

        const auto key = virtualKeyOf (code);
        if (key > vkNumberPad0 && key <= vkNumberPad9)
            return text + juce::String::fromUTF8 ("小键盘") + juce::String (key - vkNumberPad0);
        return text + keyName (key);
    }

    juce::String captureLabel (int virtualKey, bool alt, bool ctrl, bool shift)
    {
        juce::String text;
        if (ctrl)  text << "Ctrl+";
        if (shift) text << "Shift+";
        if (alt)   text << "ALt+";

        if (virtualKey >= vkNumberPad0 && virtualKey <= vkNumberPad9)
            return text + juce::String::fromUTF8 ("小键盘") + juce::String (virtualKey - vkNumberPad0);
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
        if (c >= 'a' && c <= 'z') return (int) (c - 'a' + 'A');
        if (c >= 'A' && c <= 'Z') return (int) c;
        if (c >= '0' && c <= '9') return (int) c;
        if (c == ' ') return 32;

        for (int digit = 0; digit < 10; ++digit)
            if (c == (juce::juce_wchar) shiftedDigits[digit])
                return '0' + digit;

        for (auto& k : punctuationKeys)
            if (c == (juce::juce_wchar) k.plain || c == (juce::juce_wchar) k.shifted)
                return k.virtualKey;

        return 0;
    }
}
