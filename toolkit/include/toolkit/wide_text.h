#pragma once
// UTF-16 text and the C library's 4-byte wide characters: unit by unit
// widening (no surrogate pairing) and narrowing (low 16 bits kept), and the
// wide formatted input and output built on them.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "toolkit/wstring.h"

// With the terminator; answers the destination.
wchar_t* fxwidentext(wchar_t* destination, const char16_t* text);
// At most n units, stopping before a NUL; no terminator.
wchar_t* fxwidentextn(wchar_t* destination, const char16_t* text, int32_t n);
char16_t* fxnarrowtext(char16_t* destination, const wchar_t* text);
char16_t* fxnarrowtextn(char16_t* destination, const wchar_t* text, int32_t n);

// vswscanf over the widened input; the items assigned, or -1 at the end of
// input or when no memory is left for the widened copy.
int fxwsscanf(const char16_t* input, const wchar_t* format, ...);
// The same with a UTF-16 format, widened unit by unit.
int fxwsscanf16(const char16_t* input, const char16_t* format, ...);
// Formats into at most n units with the terminator: the characters written,
// or -1 (and an empty destination) when the output did not fit.
int fxvswprintf16(char16_t* destination, int32_t n, const char16_t* format, va_list args);
int fxswprintf16(char16_t* destination, int32_t n, const char16_t* format, ...);
int fxvfwprintf16(FILE* stream, const char16_t* format, va_list args);
// wcsftime into at most n units, unterminated: the count, 0 when it did not fit.
int32_t fxwcsftime16(char16_t* destination, int32_t n, const FXWString& format, const std::tm* time);
