#pragma once
// Converters between bytes in some encoding and UTF-16, chosen by kind, and
// the shared code-page converters that several of them use.
//
// Counts are in bytes on the byte side and in UTF-16 units on the other.
// ToUnicode and FromUnicode never write past the capacity they are given.
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Processor {

class Converter {
public:
    virtual ~Converter() = default;

    // Bytes to reserve for that many UTF-16 units.
    virtual std::int32_t BytesForUnits(std::int32_t units) = 0;
    virtual std::int32_t BytesForString(const icu::UnicodeString& text);
    // Units written into out; 0 on a failure.
    virtual std::int32_t ToUnicode(char16_t* out, std::int32_t capacity, const char* bytes,
                                   std::int32_t count) = 0;
    // Replaces the string's content; returns its length afterwards.
    virtual std::int32_t ToString(icu::UnicodeString& text, const char* bytes, std::int32_t count) = 0;
    // Bytes written into out; 0 on a failure.
    virtual std::int32_t FromUnicode(char* out, std::int32_t capacity, const char16_t* units,
                                     std::int32_t count) = 0;
    // Bytes of the converted text (see each converter for texts that do not fit).
    virtual std::int32_t FromString(char* out, std::int32_t capacity, const icu::UnicodeString& text) = 0;
};

// A named code page through ICU. With no converter (the name failed to
// open) ToUnicode and FromUnicode give 0, while ToString and FromString use
// the process default code page. FromString returns the full converted
// length even when only a part fitted.
class ConverterICU : public Converter {
public:
    // A null name opens the default code page.
    explicit ConverterICU(const char* code_page);
    ~ConverterICU() override;
    ConverterICU(const ConverterICU&) = delete;
    ConverterICU& operator=(const ConverterICU&) = delete;

    std::int32_t BytesForUnits(std::int32_t units) override;
    std::int32_t ToUnicode(char16_t* out, std::int32_t capacity, const char* bytes, std::int32_t count) override;
    std::int32_t ToString(icu::UnicodeString& text, const char* bytes, std::int32_t count) override;
    std::int32_t FromUnicode(char* out, std::int32_t capacity, const char16_t* units, std::int32_t count) override;
    std::int32_t FromString(char* out, std::int32_t capacity, const icu::UnicodeString& text) override;

    bool is_open() const { return handle_ != nullptr; }

protected:
    // Takes a converter it does not own (ConverterStd).
    ConverterICU(UConverter* handle, bool owned, int shared_kind);

private:
    // Runs f with the handle, under the shared converter's lock when it is one.
    template <class F>
    auto with_handle(F f);

    UConverter* handle_ = nullptr;
    bool owned_ = true;
    int shared_kind_ = -1;
};

// One of the shared code-page converters (kind 2 or 3); never closes it.
// Uses of a shared converter are serialised, so objects of the same kind
// may live on different threads.
class ConverterStd : public ConverterICU {
public:
    explicit ConverterStd(int kind);
};

// The program's own UTF-8 coder. Decoding: bytes below 0xC0 or above 0xF4
// give the unit of the same value; a sequence cut off by the end of the
// input gives its bytes one unit each. Encoding: each unit on its own
// (surrogates too), in one to three bytes; a unit whose bytes do not all
// fit is not written, and nothing after it.
class ConverterUTF8 : public Converter {
public:
    std::int32_t BytesForUnits(std::int32_t units) override;
    std::int32_t ToUnicode(char16_t* out, std::int32_t capacity, const char* bytes, std::int32_t count) override;
    std::int32_t ToString(icu::UnicodeString& text, const char* bytes, std::int32_t count) override;
    std::int32_t FromUnicode(char* out, std::int32_t capacity, const char16_t* units, std::int32_t count) override;
    std::int32_t FromString(char* out, std::int32_t capacity, const icu::UnicodeString& text) override;
};

// Byte value = code unit; encoding keeps the low byte.
class ConverterFast : public Converter {
public:
    std::int32_t BytesForUnits(std::int32_t units) override;
    std::int32_t ToUnicode(char16_t* out, std::int32_t capacity, const char* bytes, std::int32_t count) override;
    std::int32_t ToString(icu::UnicodeString& text, const char* bytes, std::int32_t count) override;
    std::int32_t FromUnicode(char* out, std::int32_t capacity, const char16_t* units, std::int32_t count) override;
    std::int32_t FromString(char* out, std::int32_t capacity, const icu::UnicodeString& text) override;
};

// Reversible text scrambler: a header unit, then one unit per UTF-16 unit,
// each mixed with a fixed key word and written as three characters of a
// 64-character alphabet. Decoding yields nothing when the header does not
// match or a character is not of the alphabet.
class ConverterEncode : public Converter {
public:
    explicit ConverterEncode(std::uint16_t header);

    std::int32_t BytesForUnits(std::int32_t units) override;
    std::int32_t ToUnicode(char16_t* out, std::int32_t capacity, const char* bytes, std::int32_t count) override;
    std::int32_t ToString(icu::UnicodeString& text, const char* bytes, std::int32_t count) override;
    std::int32_t FromUnicode(char* out, std::int32_t capacity, const char16_t* units, std::int32_t count) override;
    std::int32_t FromString(char* out, std::int32_t capacity, const icu::UnicodeString& text) override;

private:
    std::uint8_t reverse_[256];
    std::uint16_t header_;
};

// 0 the default code page through ICU, 1 UTF-8, 2 and 3 the shared
// converters of those kinds, 4 the scrambler; none for other kinds.
std::unique_ptr<Converter> CreateConverter(int kind);
std::unique_ptr<Converter> CreateConverterICU(const char* code_page);
std::unique_ptr<Converter> CreateFastConverter();

// Shared code-page converters: kind 0 is the process default code page,
// kinds 2 and 3 the code pages named by catalogue messages 326 and 328
// unless a name was set before. Each is opened on first use; a name that
// fails to open is tried again on the next use. Null for other kinds.
UConverter* shared_converter(int kind);
// Sets the 8-bit name of kind 2 or 3 unless one is set already; false when
// the name does not fit its field or is not plain ASCII.
bool set_shared_code_page_name(int kind, const char* name);
// The name in use for kind 2 or 3 (empty until set or first used).
const char* shared_code_page_name(int kind);
// Closes the three shared converters; they reopen on next use.
void close_shared_converters();

// Narrows a UTF-16 code-page name (as the catalogue holds them) to 8-bit
// ASCII in out, always terminated. False, with out empty, when the name
// holds a unit above 0x7E or a control character, or needs more than
// capacity - 1 bytes.
bool narrow_code_page_name(const char16_t* name, char* out, std::size_t capacity);

}  // namespace Processor
