#pragma once
// Key texts: accelerators ("Ctrl+S"), hot keys of labels ("&File") and the
// character a key symbol produces.
#include <cstdint>

#include "toolkit/types.h"
#include "toolkit/wstring.h"

// Modifier bits of a key code's high 16 bits.
enum : uint32_t {
    FX_KEY_SHIFT = 0x1,
    FX_KEY_CONTROL = 0x4,
    FX_KEY_ALT = 0x8,
};

// Key symbols, as the keyboard file gives them. The keypad's keys have
// values of their own (0x7F80 and up), apart from the main keys'.
enum : uint32_t {
    FX_KEYSYM_SPACE = 0x20,
    FX_KEYSYM_BACKSPACE = 0xFF08,
    FX_KEYSYM_TAB = 0xFF09,
    FX_KEYSYM_RETURN = 0xFF0D,
    FX_KEYSYM_ESCAPE = 0xFF1B,
    FX_KEYSYM_DELETE = 0xFF1C,
    FX_KEYSYM_HOME = 0xFF50,
    FX_KEYSYM_LEFT = 0xFF51,
    FX_KEYSYM_UP = 0xFF52,
    FX_KEYSYM_RIGHT = 0xFF53,
    FX_KEYSYM_DOWN = 0xFF54,
    FX_KEYSYM_PAGE_UP = 0xFF55,
    FX_KEYSYM_PAGE_DOWN = 0xFF56,
    FX_KEYSYM_END = 0xFF57,
    FX_KEYSYM_INSERT = 0xFF63,
    FX_KEYSYM_MENU = 0xFF67,
    FX_KEYSYM_CANCEL = 0xFF69,
    FX_KEYSYM_LEFT_TAB = 0xFE20,
    FX_KEYSYM_KP_SPACE = 0x7F80,
    FX_KEYSYM_KP_TAB = 0x7F89,
    FX_KEYSYM_KP_ENTER = 0x7F8D,
    FX_KEYSYM_KP_HOME = 0x7F95,
    FX_KEYSYM_KP_LEFT = 0x7F96,
    FX_KEYSYM_KP_UP = 0x7F97,
    FX_KEYSYM_KP_RIGHT = 0x7F98,
    FX_KEYSYM_KP_DOWN = 0x7F99,
    FX_KEYSYM_KP_PAGE_UP = 0x7F9A,
    FX_KEYSYM_KP_PAGE_DOWN = 0x7F9B,
    FX_KEYSYM_KP_END = 0x7F9C,
    FX_KEYSYM_KP_INSERT = 0x7F9E,
    FX_KEYSYM_KP_DELETE = 0x7F9F,
    FX_KEYSYM_KP_MULTIPLY = 0x7FAA,
    FX_KEYSYM_KP_ADD = 0x7FAB,
    FX_KEYSYM_KP_SUBTRACT = 0x7FAD,
    FX_KEYSYM_F1 = 0xFFBE,
    FX_KEYSYM_F5 = 0xFFC2,
    FX_KEYSYM_F10 = 0xFFC7,
    FX_KEYSYM_SHIFT_L = 0xFFE1,
    FX_KEYSYM_SHIFT_R = 0xFFE2,
    FX_KEYSYM_CONTROL_L = 0xFFE3,
    FX_KEYSYM_CONTROL_R = 0xFFE4,
    FX_KEYSYM_ALT_L = 0xFFE9,
    FX_KEYSYM_ALT_R = 0xFFEA,
};

// The key code of an accelerator text: modifier words ("Ctrl", "Ctl",
// "Alt", "Shift", each followed by ' ', '+' or '-'), then F1..F99, "BkSp"
// or one character. 0 for an empty text, one that starts with a tab or
// line feed, or one without a key.
FXHotKey fxparseaccel(const FXWString& text);
// Alt with the keyboard's symbol of the first '&'-marked letter or digit
// before a tab; 0 when there is none, it is no letter or digit, or there is
// no keyboard. "&&" is a literal ampersand.
FXHotKey fxparsehotkey(const FXWString& label);
// Where the first marking '&' stands, or -1.
int32_t fxfindhotkey(const FXWString& label);
// The character the key symbol produces with that modifier state, 0 when none.
uint32_t fxkeysymtochar(uint32_t keysym, uint32_t state);
