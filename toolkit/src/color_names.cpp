/*
 * Translates between colors and their text forms. fxcolorbyname strips white space, then either
 * reads a "#" form digit by digit or searches the name table without regard to case. fxcolorname
 * goes the other way, preferring a table name for opaque colors and for 0, and writing hexadecimal
 * digits otherwise. Colors are packed with red in the lowest byte and alpha in the highest, and 0
 * doubles as the answer for text that names no color.
 */
#include <unicode/locid.h>
#include <unicode/uchar.h>

#include <cwchar>

#include "toolkit/color_names.h"

namespace {

// Room for 103 units of a name without its white space.
constexpr int32_t kNameCapacity = 103;

// Lower-cased in the root locale, so that a Turkish default locale still
// finds "LightBlue" spelled in capitals.
FXWString folded(const char16_t* text, int32_t length) {
    FXWString copy(text, length);
    copy.toLower(icu::Locale::getRoot());
    return copy;
}

// `name` must be folded already; only the table entry is folded here.
int compare_no_case(const FXWString& name, const char16_t* entry) {
    FXWString other = folded(entry, -1);
    return FXWString::compare(name, other);
}

int hex_digit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// The "#" form's channels, each of `width` digits: a channel takes its
// leading hexadecimal digits; once one stops early, the rest stay 0.
void scan_channels(const char16_t* digits, int32_t width, int32_t count, uint32_t* channels) {
    // With width 2, "#1x3456" gives the channels 1, 0, 0: the first keeps its one digit as it is.
    bool stopped = false;
    for (int32_t c = 0; c < count; ++c, digits += width) {
        channels[c] = 0;
        if (stopped) continue;
        for (int32_t i = 0; i < width; ++i) {
            int digit = hex_digit(digits[i]);
            if (digit < 0) {
                stopped = true;
                break;
            }
            channels[c] = channels[c] * 16 + static_cast<uint32_t>(digit);
        }
    }
}

FXColor rgba(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
    return (red & 0xFF) | (green & 0xFF) << 8 | (blue & 0xFF) << 16 | (alpha & 0xFF) << 24;
}

FXColor color_of_hex_form(const char16_t* form, int32_t length) {
    uint32_t ch[4] = {0, 0, 0, 0};
    const char16_t* digits = form + 1;
    // The length counts the "#", so 4 means one digit for each of three channels. Each width is
    // scaled to 0..255: F * 17, FFF / 16 and FFFF / 257 all give 255. Forms without alpha digits
    // are opaque.
    switch (length) {
        case 4:
            scan_channels(digits, 1, 3, ch);
            return rgba(ch[0] * 17, ch[1] * 17, ch[2] * 17, 255);
        case 5:
            scan_channels(digits, 1, 4, ch);
            return rgba(ch[0] * 17, ch[1] * 17, ch[2] * 17, ch[3] * 17);
        case 7:
            scan_channels(digits, 2, 3, ch);
            return rgba(ch[0], ch[1], ch[2], 255);
        case 9:
            scan_channels(digits, 2, 4, ch);
            return rgba(ch[0], ch[1], ch[2], ch[3]);
        case 10:
            scan_channels(digits, 3, 3, ch);
            return rgba(ch[0] / 16, ch[1] / 16, ch[2] / 16, 255);
        case 13:
            scan_channels(digits, 4, 3, ch);
            return rgba(ch[0] / 257, ch[1] / 257, ch[2] / 257, 255);
        case 17:
            scan_channels(digits, 4, 4, ch);
            return rgba(ch[0] / 257, ch[1] / 257, ch[2] / 257, ch[3] / 257);
        default:
            return 0;
    }
}

}  // namespace

FXColor fxcolorbyname(const FXWString& name) {
    char16_t copy[kNameCapacity + 1];
    int32_t length = 0;
    for (int32_t i = 0; i < name.length(); ++i) {
        char16_t c = name.charAt(i);
        if (u_isUWhiteSpace(c)) continue;
        if (length == kNameCapacity) return 0;  // longer than any name or form
        copy[length++] = c;
    }
    copy[length] = 0;
    if (length > 0 && copy[0] == u'#') return color_of_hex_form(copy, length);

    const FXNamedColor* table = fxcolortable();
    const FXWString key = folded(copy, length);
    // The search relies on the table being sorted by folded name in the order of
    // FXWString::compare; an entry out of place can be missed.
    int32_t low = 0, high = kColorTableSize - 1;
    while (low <= high) {
        int32_t middle = (low + high) / 2;
        int order = compare_no_case(key, table[middle].name);
        if (order == 0) return table[middle].color;
        if (order < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return 0;
}

FXWString fxcolorname(FXColor color) {
    const uint32_t red = color & 0xFF, green = color >> 8 & 0xFF, blue = color >> 16 & 0xFF, alpha = color >> 24;
    FXWString result;
    // Translucent colors skip the table because their alpha must be written out: 0x80FF0000
    // becomes #0000ff80. 0 is let through so that it can match a table entry.
    if (color != 0 && alpha < 255) {
        result.format(L"#%02x%02x%02x%02x", red, green, blue, alpha);
        return result;
    }
    const FXNamedColor* table = fxcolortable();
    // When several names share a color, the first in the table wins.
    for (int32_t i = 0; i < kColorTableSize; ++i)
        if (table[i].color == color) return FXWString(table[i].name);
    result.format(L"#%02x%02x%02x", red, green, blue);
    return result;
}
