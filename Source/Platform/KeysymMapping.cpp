#include "Platform/KeysymMapping.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace
{
    struct KeysymToKey { unsigned long keysym; int virtualKey; };

    // Keys outside the letter, digit and function-key ranges.
    constexpr KeysymToKey table[] = {
        { XK_BackSpace, 8 }, { XK_Tab, 9 }, { XK_ISO_Left_Tab, 9 }, { XK_Clear, 12 }, { XK_Return, 13 },
        { XK_Pause, 19 }, { XK_Caps_Lock, 20 }, { XK_Escape, 27 }, { XK_space, 32 },
        { XK_Prior, 33 }, { XK_Next, 34 }, { XK_End, 35 }, { XK_Home, 36 },
        { XK_Left, 37 }, { XK_Up, 38 }, { XK_Right, 39 }, { XK_Down, 40 },
        { XK_Select, 41 }, { XK_Print, 44 }, { XK_Execute, 43 }, { XK_Insert, 45 }, { XK_Delete, 46 }, { XK_Help, 47 },
        { XK_Super_L, 91 }, { XK_Super_R, 92 }, { XK_Menu, 93 },
        { XK_Num_Lock, 144 }, { XK_Scroll_Lock, 145 },
        { XK_Shift_L, 160 }, { XK_Shift_R, 161 }, { XK_Control_L, 162 }, { XK_Control_R, 163 },
        { XK_Alt_L, 164 }, { XK_Alt_R, 165 }, { XK_Meta_L, 164 }, { XK_Meta_R, 165 }, { XK_ISO_Level3_Shift, 165 },

        // Number pad: operators, Enter, and the navigation keys it gives without NumLock.
        { XK_KP_Multiply, 106 }, { XK_KP_Add, 107 }, { XK_KP_Separator, 108 }, { XK_KP_Subtract, 109 },
        { XK_KP_Decimal, 110 }, { XK_KP_Divide, 111 }, { XK_KP_Enter, 13 }, { XK_KP_Space, 32 }, { XK_KP_Tab, 9 },
        { XK_KP_Home, 36 }, { XK_KP_Left, 37 }, { XK_KP_Up, 38 }, { XK_KP_Right, 39 }, { XK_KP_Down, 40 },
        { XK_KP_Prior, 33 }, { XK_KP_Next, 34 }, { XK_KP_End, 35 }, { XK_KP_Begin, 12 },
        { XK_KP_Insert, 45 }, { XK_KP_Delete, 46 },

        // Punctuation keys, both levels, by their US-layout places (VK_OEM_*).
        { XK_semicolon, 186 }, { XK_colon, 186 }, { XK_equal, 187 }, { XK_plus, 187 },
        { XK_comma, 188 }, { XK_minus, 189 }, { XK_underscore, 189 },
        { XK_period, 190 }, { XK_greater, 190 }, { XK_slash, 191 }, { XK_question, 191 },
        { XK_grave, 192 }, { XK_asciitilde, 192 }, { XK_dead_grave, 192 },
        { XK_bracketleft, 219 }, { XK_braceleft, 219 }, { XK_backslash, 220 }, { XK_bar, 220 },
        { XK_bracketright, 221 }, { XK_braceright, 221 }, { XK_apostrophe, 222 }, { XK_quotedbl, 222 },
        { XK_less, 226 },   // the extra key left of Z on ISO keyboards (VK_OEM_102)
    };
}

namespace KeysymMapping
{
    int virtualKeyForKeysym (unsigned long keysym) noexcept
    {
        if (keysym >= XK_a && keysym <= XK_z) return (int) (keysym - XK_a) + 'A';
        if (keysym >= XK_A && keysym <= XK_Z) return (int) (keysym - XK_A) + 'A';
        if (keysym >= XK_0 && keysym <= XK_9) return (int) (keysym - XK_0) + '0';
        if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return (int) (keysym - XK_KP_0) + 96;
        if (keysym >= XK_F1 && keysym <= XK_F24) return (int) (keysym - XK_F1) + 112;

        for (auto& entry : table)
            if (entry.keysym == keysym)
                return entry.virtualKey;

        return 0;
    }

    bool isNumberPadDigitKeysym (unsigned long keysym) noexcept
    {
        return (keysym >= XK_KP_0 && keysym <= XK_KP_9) || keysym == XK_KP_Decimal || keysym == XK_KP_Separator;
    }

    bool isModifierKey (int virtualKey) noexcept
    {
        return (virtualKey >= 16 && virtualKey <= 18) || (virtualKey >= 160 && virtualKey <= 165)
            || virtualKey == 91 || virtualKey == 92;
    }
}

namespace KeysymMapping
{
    const char* keysymNameForVirtualKey (int virtualKey) noexcept
    {
        unsigned long keysym = 0;
        if (virtualKey >= 'A' && virtualKey <= 'Z')      keysym = XK_a + (unsigned long) (virtualKey - 'A');
        else if (virtualKey >= '0' && virtualKey <= '9') keysym = XK_0 + (unsigned long) (virtualKey - '0');
        else if (virtualKey >= 96 && virtualKey <= 105)  keysym = XK_KP_0 + (unsigned long) (virtualKey - 96);
        else if (virtualKey >= 112 && virtualKey <= 135) keysym = XK_F1 + (unsigned long) (virtualKey - 112);
        else
            for (auto& entry : table)   // the first keysym of a key is its plain one
                if (entry.virtualKey == virtualKey)
                {
                    keysym = entry.keysym;
                    break;
                }

        if (keysym == 0)
            return "";
        const char* name = XKeysymToString (keysym);   // a static table; no display needed
        return name != nullptr ? name : "";
    }
}
