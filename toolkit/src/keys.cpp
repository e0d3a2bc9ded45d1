/*
 * Turns accelerator text and '&' marks in labels into hot keys, and keysyms into characters. A hot
 * key packs modifier bits into the upper 16 bits and a keysym into the lower 16, with 0 for no
 * key. Both label functions treat a doubled '&' as a literal one and stop at a tab.
 */
#include "toolkit/keys.h"

#include <unicode/uchar.h>

#include "graphics/keyboard.h"

namespace {

bool accel_end(char16_t unit) { return unit == u'\0' || unit == u'\t' || unit == u'\n'; }

bool accel_separator(char16_t unit) { return unit == u' ' || unit == u'+' || unit == u'-'; }

char16_t lower_unit(char16_t unit) { return static_cast<char16_t>(u_tolower(unit)); }

// The word (lower case) at p, followed by a separator: its length, else 0.
int modifier_word_at(const char16_t* p, const char16_t* word) {
    int i = 0;
    for (; word[i]; ++i)
        if (accel_end(p[i]) || lower_unit(p[i]) != word[i]) return 0;
    // Without a separator after it the word is no modifier, so "altx" gives 0.
    return accel_separator(p[i]) ? i : 0;
}

bool is_digit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

}  // namespace

// Strips leading modifier words in any order, then reads one key name. "Ctrl+Shift+S" consumes 5
// and then 6 units, and the remaining letter becomes 'S' because Shift is set.
FXHotKey fxparseaccel(const FXWString& text) {
    FXWString copy(text);
    const char16_t* p = copy.getTerminatedBuffer();
    if (!p) return 0;
    uint32_t modifiers = 0;
    struct Word {
        const char16_t* text;
        uint32_t modifier;
    };
    static constexpr Word kWords[] = {
        {u"ctl", FX_KEY_CONTROL}, {u"ctrl", FX_KEY_CONTROL}, {u"alt", FX_KEY_ALT}, {u"shift", FX_KEY_SHIFT}};
    for (;;) {
        // Only modifiers and separators were found, so there is no key.
        if (accel_end(*p)) return 0;
        if (accel_separator(*p)) {
            ++p;
            continue;
        }
        int matched = 0;
        for (const Word& word : kWords) {
            if ((matched = modifier_word_at(p, word.text)) != 0) {
                modifiers |= word.modifier;
                break;
            }
        }
        if (!matched) break;
        p += matched + 1;
    }
    uint32_t keysym = 0;
    if (lower_unit(p[0]) == u'f' && is_digit(p[1]) && accel_end(p[2])) {
        // The digit's character code is added directly: F1 gives 0xFF8D + 0x31 = 0xFFBE.
        keysym = 0xFF8D + p[1];
    } else if (lower_unit(p[0]) == u'f' && is_digit(p[1]) && is_digit(p[2]) && accel_end(p[3])) {
        // F12 gives 0xFDAD + 10 * 0x31 + 0x32 = 0xFFC9, in one sequence with F9 at 0xFFC6.
        keysym = (0xFDAD + 10 * p[1] + p[2]) & 0xFFFF;
    } else if (accel_end(p[1])) {
        keysym = (modifiers & FX_KEY_SHIFT) ? u_toupper(p[0]) : u_tolower(p[0]);
    } else if (lower_unit(p[0]) == u'b' && lower_unit(p[1]) == u'k') {
        keysym = FX_KEYSYM_BACKSPACE;
    }
    return (modifiers << 16) | (keysym & 0xFFFF);
}

FXHotKey fxparsehotkey(const FXWString& label) {
    int32_t length = label.length();
    for (int32_t i = 0; i < length; ++i) {
        char16_t unit = label.charAt(i);
        if (unit == u'\0' || unit == u'\t') break;
        if (unit != u'&') continue;
        char16_t next = i + 1 < length ? label.charAt(i + 1) : u'\0';
        if (next == u'&') {
            ++i;
            continue;
        }
        GrKeyboard* keyboard = GrCurrentKeyboard();
        if (!u_isalnum(next) || !keyboard) return 0;
        // The lower-case letter is looked up, so "&File" and "&file" give the same hot key.
        uint32_t keysym = static_cast<uint32_t>(keyboard->KeysymForChar(static_cast<uint32_t>(u_tolower(next))));
        return (FX_KEY_ALT << 16) | (keysym & 0xFFFF);
    }
    return 0;
}

// Gives the index of the '&' itself, counted in the raw label: "A && &B" gives 5. The loop ends
// one short of the length, so a trailing '&' marks nothing.
int32_t fxfindhotkey(const FXWString& label) {
    for (int32_t i = 0; i + 1 < label.length(); ++i) {
        char16_t unit = label.charAt(i);
        if (unit == u'\t') return -1;
        if (unit != u'&') continue;
        if (label.charAt(i + 1) == u'&') {
            ++i;
            continue;
        }
        return i;
    }
    return -1;
}

uint32_t fxkeysymtochar(uint32_t keysym, uint32_t state) {
    // Control with a to z gives the control codes 1 to 26: c, 0x63, becomes 3.
    if ((state & FX_KEY_CONTROL) && keysym >= 0x61 && keysym <= 0x7A) return keysym - 0x60;
    if (state & 0x2000) {
        switch (keysym) {
            case '7': return '{';
            case '8': return '[';
            case '9': return ']';
            case '0': return '}';
            case 'q': return '@';
            case 0xDF: return '\\';
            default: break;
        }
    }
    if (keysym >= 0xFF08 && keysym <= 0xFF0D) return keysym & 0xFF;
    // 0x7FB5 becomes 0x35, the character '5'.
    if (keysym >= 0x7FB0 && keysym <= 0x7FB9) return keysym - 0x7F80;
    switch (keysym) {
        case 0xFF1B: return 27;
        case 0x7F80: return ' ';
        case 0x7F89: return 9;
        case 0x7F8D: return 13;
        case 0x7FAB: return '+';
        case 0x7FAD: return '-';
        case 0x7FAA: return '*';
        case 0x7FAF: return '/';
        case 0x7FBD: return '=';
        case 0x7FAE: return '.';
        default: break;
    }
    if (keysym <= 0x1F) return 0;
    if ((keysym & 0xFF00) == 0) return keysym & 0xFFFF;
    return 0;
}
