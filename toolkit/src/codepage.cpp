/*
 * Converts text between UTF-16 and code pages through ICU converters. The four code page functions
 * get their converter from fxgetconverter, which keeps up to two open in a process-wide cache: the
 * default one, asked for with a null name, and the one last named. Two of them allocate their
 * result and count its terminator; the other two write into the caller's buffer, leave the
 * terminator out of the count and return -1 on failure.
 */
#include "toolkit/codepage.h"

#include <unicode/ustring.h>

#include <cstring>

namespace {

constexpr size_t kCodePageNameSize = 256;

struct ConverterCache {
    // The starting value stands for no open converter; `named` stays null until a different name
    // is asked for.
    char name[kCodePageNameSize] = "dummy";
    UConverter* named = nullptr;
    UConverter* standard = nullptr;  // the default code page's
    bool standard_tried = false;

    ~ConverterCache() {
        if (named) ucnv_close(named);
        if (standard) ucnv_close(standard);
    }
};

ConverterCache& converter_cache() {
    static ConverterCache cache;
    return cache;
}

UConverter* open_converter(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(name, &status);
    if (U_FAILURE(status)) {
        if (converter) ucnv_close(converter);
        return nullptr;
    }
    return converter;
}

// Converts with `convert` into a buffer of `guess` elements plus a
// terminator, growing it once to what ICU asks for. The count produced, or
// -1 with an empty text in the buffer.
template <class Out, class Convert>
int32_t convert_whole(std::unique_ptr<Out[]>& out, int32_t guess, Convert convert) {
    int32_t capacity = guess;
    for (int attempt = 0; attempt < 2; ++attempt) {
        out.reset(new Out[static_cast<size_t>(capacity) + 1]());
        UErrorCode status = U_ZERO_ERROR;
        int32_t produced = convert(out.get(), capacity, &status);
        // ICU reports the full length it needs along with the overflow, so the second attempt is
        // sized from it.
        if (status == U_BUFFER_OVERFLOW_ERROR && produced > capacity) {
            capacity = produced;
            continue;
        }
        if (U_FAILURE(status) || produced < 0 || produced > capacity) break;
        // The extra element holds the terminator when the text fills the whole capacity, where ICU
        // writes none.
        out[produced] = 0;
        return produced;
    }
    out.reset(new Out[1]());
    return -1;
}

}  // namespace

// The cache owns the converter, so callers must not close it. Asking for another name closes the
// previous named one and leaves pointers to it stale. A name of up to 255 characters that fails to
// open is remembered too, and gives null without a new attempt while it stays the last one named.
UConverter* fxgetconverter(const char* codepage) {
    ConverterCache& cache = converter_cache();
    if (!codepage) {
        if (!cache.standard_tried) {
            cache.standard = open_converter(nullptr);
            // Set even on failure, so opening the default is attempted only once.
            cache.standard_tried = true;
        }
        return cache.standard;
    }
    if (std::strncmp(codepage, cache.name, kCodePageNameSize) != 0) {
        if (cache.named) ucnv_close(cache.named);
        cache.named = open_converter(codepage);
        std::strncpy(cache.name, codepage, kCodePageNameSize - 1);
        cache.name[kCodePageNameSize - 1] = '\0';
    }
    return cache.named;
}

// The count includes the terminator: "abc" in a single-byte code page gives 4. A result of 0 means
// null text or a failure; null text leaves `out` null, while a failure leaves an empty string in
// it.
int32_t fxutf16tocodepage(std::unique_ptr<char[]>& out, const char16_t* text, const char* codepage) {
    out.reset();
    if (!text) return 0;
    UConverter* converter = fxgetconverter(codepage);
    if (!converter) {
        out.reset(new char[1]());
        return 0;
    }
    int32_t length = u_strlen(text);
    int32_t guess = UCNV_GET_MAX_BYTES_FOR_STRING(length, ucnv_getMaxCharSize(converter));
    int32_t produced = convert_whole(out, guess, [&](char* buffer, int32_t capacity, UErrorCode* status) {
        return ucnv_fromUChars(converter, buffer, capacity, text, length, status);
    });
    return produced < 0 ? 0 : produced + 1;
}

int32_t fxcodepagetoutf16(std::unique_ptr<char16_t[]>& out, const char* text, const char* codepage) {
    out.reset();
    if (!text) return 0;
    UConverter* converter = fxgetconverter(codepage);
    if (!converter) {
        out.reset(new char16_t[1]());
        return 0;
    }
    // One unit per byte is only a first guess; convert_whole grows the buffer if ICU needs more.
    int32_t length = static_cast<int32_t>(std::strlen(text));
    int32_t produced = convert_whole(out, length, [&](char16_t* buffer, int32_t capacity, UErrorCode* status) {
        return ucnv_toUChars(converter, buffer, capacity, text, length, status);
    });
    return produced < 0 ? 0 : produced + 1;
}

// The result excludes the terminator, and text that fills the buffer exactly has none. Overflow
// counts as failure: -1, with the destination made empty if it has room.
int32_t fxconvertfromutf16(char* destination, int32_t capacity, const char16_t* source, int32_t length,
                           const char* codepage) {
    UConverter* converter = fxgetconverter(codepage);
    if (!converter || !destination || capacity < 0 || (!source && length != 0)) return -1;
    UErrorCode status = U_ZERO_ERROR;
    int32_t produced = ucnv_fromUChars(converter, destination, capacity, source, length, &status);
    if (U_FAILURE(status) || produced > capacity) {
        if (capacity > 0) destination[0] = '\0';
        return -1;
    }
    return produced;
}

int32_t fxconverttoutf16(char16_t* destination, int32_t capacity, const char* source, int32_t length,
                         const char* codepage) {
    UConverter* converter = fxgetconverter(codepage);
    if (!converter || !destination || capacity < 0 || (!source && length != 0)) return -1;
    UErrorCode status = U_ZERO_ERROR;
    int32_t produced = ucnv_toUChars(converter, destination, capacity, source, length, &status);
    if (U_FAILURE(status) || produced > capacity) {
        if (capacity > 0) destination[0] = u'\0';
        return -1;
    }
    return produced;
}

// Copies unit by unit, so a surrogate pair stays two elements even where wchar_t is 32 bits wide.
std::unique_ptr<wchar_t[]> fxwidecopy(const FXWString& string) {
    int32_t length = string.length();
    std::unique_ptr<wchar_t[]> wide(new wchar_t[static_cast<size_t>(length) + 1]);
    for (int32_t i = 0; i < length; ++i) wide[i] = static_cast<wchar_t>(string.charAt(i));
    wide[length] = L'\0';
    return wide;
}
