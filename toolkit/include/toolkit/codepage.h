#pragma once
// Conversions between UTF-16 and 8-bit code pages through a small cache of
// ICU converters, and the wide copy that "%ls" conversions take. The cache
// is used from the GUI thread only.
#include <unicode/ucnv.h>

#include <cstdint>
#include <memory>

#include "toolkit/wstring.h"

// The converter of that code page, opened when the name differs from the
// last one asked for; the default code page's converter for no name. None
// when ICU cannot open it.
UConverter* fxgetconverter(const char* codepage);

// The text in the code page (none: the default), terminated, as a new
// buffer; answers the bytes produced with the terminator. A null text
// gives no buffer and 0; a failed conversion a buffer holding an empty
// text and 0.
int32_t fxutf16tocodepage(std::unique_ptr<char[]>& out, const char16_t* text, const char* codepage);
// The reverse: answers the UTF-16 units produced with the terminator.
int32_t fxcodepagetoutf16(std::unique_ptr<char16_t[]>& out, const char* text, const char* codepage);

// One-shot conversions into the caller's buffer: the length written
// (terminated when there is room), or -1 when the converter is missing,
// the conversion failed or the result does not fit.
int32_t fxconvertfromutf16(char* destination, int32_t capacity, const char16_t* source, int32_t length,
                           const char* codepage);
int32_t fxconverttoutf16(char16_t* destination, int32_t capacity, const char* source, int32_t length,
                         const char* codepage);

// Each unit widened to a 4-byte character, terminated. Never null: an
// empty string gives just the terminator, so "%ls" prints nothing.
std::unique_ptr<wchar_t[]> fxwidecopy(const FXWString& string);
