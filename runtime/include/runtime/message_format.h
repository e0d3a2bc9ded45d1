#pragma once
// Message patterns: ICU message patterns with any number of arguments
// ({0} up to {51} and beyond) and nested sub-formats such as choices whose
// texts hold further arguments.
#include <unicode/fmtable.h>
#include <unicode/unistr.h>
#include <unicode/utypes.h>

#include <cstdint>
#include <memory>

#include "runtime/number_format.h"
#include "runtime/string.h"

namespace Processor {

// Formats pattern with args[0..count) in the default locale and appends the
// text to result. Argument texts are never read as pattern syntax. A
// pattern ICU refuses leaves result as it was and the failure in error; an
// argument the pattern names but the caller did not pass stays "{N}".
void format_message(const icu::UnicodeString& pattern, const icu::Formattable* args, std::int32_t count,
                    icu::UnicodeString& result, UErrorCode& error);

class MessageFormat {
public:
    virtual ~MessageFormat() = default;
    // Writes the text into buffer up to its capacity, unterminated; returns
    // the text's full length in units.
    virtual std::int32_t FormatToBuffer(char16_t* buffer, std::int32_t capacity, const char16_t* pattern,
                                        std::int32_t pattern_length, const FormatValue* values,
                                        std::int32_t count) = 0;
    // Appends the text to out; returns out's length.
    virtual std::int32_t Format(String& out, const icu::UnicodeString& pattern, const FormatValue* values,
                                std::int32_t count) = 0;
};

// Values become ICU formattables as to_formattable makes them (unsigned
// 64-bit values as their decimal digits).
class MessageFormatICU : public MessageFormat {
public:
    std::int32_t FormatToBuffer(char16_t* buffer, std::int32_t capacity, const char16_t* pattern,
                                std::int32_t pattern_length, const FormatValue* values,
                                std::int32_t count) override;
    std::int32_t Format(String& out, const icu::UnicodeString& pattern, const FormatValue* values,
                        std::int32_t count) override;
};

std::unique_ptr<MessageFormat> CreateMessageFormat();

}  // namespace Processor
