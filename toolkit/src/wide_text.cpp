/*
 * Lets 16-bit text use the C library's wide formatting and scanning. Text is copied unit by unit
 * into wchar_t buffers, the library function runs on those, and results are narrowed back. Only
 * formats, scanned input and produced text are converted; the variable arguments pass through
 * untouched, so a %ls in a format still means wchar_t text.
 */
#include "toolkit/wide_text.h"

#include <cwchar>
#include <memory>
#include <new>

namespace {

// Null counts as length 0, so widened turns a null pointer into an empty string and returns null
// only when memory runs out.
int32_t text_length(const char16_t* text) {
    int32_t length = 0;
    if (text)
        while (text[length]) ++length;
    return length;
}

// The text widened with its terminator; null when no memory is left.
std::unique_ptr<wchar_t[]> widened(const char16_t* text) {
    int32_t length = text_length(text);
    std::unique_ptr<wchar_t[]> wide(new (std::nothrow) wchar_t[static_cast<size_t>(length) + 1]);
    if (!wide) return nullptr;
    // Units are not combined: a surrogate pair becomes two wchar_t values, and narrowing gives the
    // same pair back.
    for (int32_t i = 0; i < length; ++i) wide[i] = static_cast<wchar_t>(text[i]);
    wide[length] = L'\0';
    return wide;
}

int scan_widened(const char16_t* input, const wchar_t* format, va_list args) {
    std::unique_ptr<wchar_t[]> wide = widened(input);
    if (!wide || !format) return -1;
    return std::vswscanf(wide.get(), format, args);
}

}  // namespace

// The destination needs room for the text and its terminator; null text gives an empty string.
wchar_t* fxwidentext(wchar_t* destination, const char16_t* text) {
    int32_t i = 0;
    for (; text && text[i]; ++i) destination[i] = static_cast<wchar_t>(text[i]);
    destination[i] = L'\0';
    return destination;
}

// Writes at most n units and no terminator, so the caller has to end the text itself or go by a
// count.
wchar_t* fxwidentextn(wchar_t* destination, const char16_t* text, int32_t n) {
    for (int32_t i = 0; text && i < n && text[i]; ++i) destination[i] = static_cast<wchar_t>(text[i]);
    return destination;
}

char16_t* fxnarrowtext(char16_t* destination, const wchar_t* text) {
    int32_t i = 0;
    for (; text && text[i]; ++i) destination[i] = static_cast<char16_t>(text[i] & 0xFFFF);
    destination[i] = u'\0';
    return destination;
}

char16_t* fxnarrowtextn(char16_t* destination, const wchar_t* text, int32_t n) {
    for (int32_t i = 0; text && i < n && text[i]; ++i) destination[i] = static_cast<char16_t>(text[i] & 0xFFFF);
    return destination;
}

int fxwsscanf(const char16_t* input, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    int result = scan_widened(input, format, args);
    va_end(args);
    return result;
}

int fxwsscanf16(const char16_t* input, const char16_t* format, ...) {
    std::unique_ptr<wchar_t[]> wide_format = widened(format);
    if (!wide_format) return -1;
    va_list args;
    va_start(args, format);
    int result = scan_widened(input, wide_format.get(), args);
    va_end(args);
    return result;
}

int fxvswprintf16(char16_t* destination, int32_t n, const char16_t* format, va_list args) {
    if (!destination || n <= 0) return -1;
    // Ends the text first, so the later failures leave an empty string behind.
    destination[0] = u'\0';
    std::unique_ptr<wchar_t[]> wide_format = widened(format);
    std::unique_ptr<wchar_t[]> out(new (std::nothrow) wchar_t[static_cast<size_t>(n)]);
    if (!wide_format || !out) return -1;
    int written = std::vswprintf(out.get(), static_cast<size_t>(n), wide_format.get(), args);
    // vswprintf gives a negative result when the text and terminator do not fit in n. Past this
    // test written is at most n - 1, which keeps the terminator below inside the destination.
    if (written < 0) return -1;
    fxnarrowtextn(destination, out.get(), written);
    destination[written] = u'\0';
    return written;
}

int fxswprintf16(char16_t* destination, int32_t n, const char16_t* format, ...) {
    va_list args;
    // va_end has to follow in the same function, so the result is held until after it.
    va_start(args, format);
    int result = fxvswprintf16(destination, n, format, args);
    va_end(args);
    return result;
}

int fxvfwprintf16(FILE* stream, const char16_t* format, va_list args) {
    std::unique_ptr<wchar_t[]> wide_format = widened(format);
    if (!wide_format || !stream) return -1;
    return std::vfwprintf(stream, wide_format.get(), args);
}

int32_t fxwcsftime16(char16_t* destination, int32_t n, const FXWString& format, const std::tm* time) {
    if (!destination || n <= 0 || !time) return 0;
    std::unique_ptr<wchar_t[]> out(new (std::nothrow) wchar_t[static_cast<size_t>(n)]);
    std::unique_ptr<wchar_t[]> wide_format(new (std::nothrow) wchar_t[static_cast<size_t>(format.length()) + 1]);
    if (!out || !wide_format) return 0;
    for (int32_t i = 0; i < format.length(); ++i) wide_format[i] = static_cast<wchar_t>(format.charAt(i));
    wide_format[format.length()] = L'\0';
    // wcsftime gives 0 when the text does not fit in n with its terminator, and also when the
    // format yields no text, so 0 does not prove a failure.
    size_t written = std::wcsftime(out.get(), static_cast<size_t>(n), wide_format.get(), time);
    fxnarrowtextn(destination, out.get(), static_cast<int32_t>(written));
    return static_cast<int32_t>(written);
}
