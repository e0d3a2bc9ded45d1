/*
 * Copies UTF-16 text into a fresh fxmalloc block; null text gives an empty copy, failure null.
 */
#include "toolkit/memory.h"

#include <unicode/ustring.h>

char16_t* fxdupwtext(const char16_t* text) {
    size_t length = text ? static_cast<size_t>(u_strlen(text)) : 0;
    char16_t* copy = nullptr;
    if (!fxmalloc(&copy, 2 * (length + 1))) return nullptr;
    if (length) std::memcpy(copy, text, 2 * length);
    copy[length] = u'\0';
    return copy;
}
