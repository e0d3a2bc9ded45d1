#include "runtime/message_format.h"

#include <unicode/locid.h>
#include <unicode/msgfmt.h>

#include <algorithm>
#include <vector>

namespace Processor {

// ICU's message formatter takes any number of numbered arguments and
// formats the texts of choices with the same arguments, so the pattern is
// handed over whole: splitting it and re-reading formatted parts as
// patterns would let an argument text that holds braces or apostrophes
// change the message.
void format_message(const icu::UnicodeString& pattern, const icu::Formattable* args, std::int32_t count,
                    icu::UnicodeString& result, UErrorCode& error)
{
    if (U_FAILURE(error))
        return;
    UParseError where;
    icu::MessageFormat format(pattern, icu::Locale::getDefault(), where, error);
    if (U_FAILURE(error))
        return;
    icu::UnicodeString text;
    icu::FieldPosition ignore(icu::FieldPosition::DONT_CARE);
    format.format(count > 0 ? args : nullptr, std::max(count, 0), text, ignore, error);
    if (U_SUCCESS(error))
        result += text;
}

namespace {

icu::UnicodeString format_values(const icu::UnicodeString& pattern, const FormatValue* values, std::int32_t count)
{
    std::vector<icu::Formattable> args;
    if (values) {
        for (std::int32_t i = 0; i < count; ++i)
            args.push_back(to_formattable(values[i]));
    }
    icu::UnicodeString text;
    UErrorCode error = U_ZERO_ERROR;
    format_message(pattern, args.data(), static_cast<std::int32_t>(args.size()), text, error);
    return text;
}

}  // namespace

std::int32_t MessageFormatICU::FormatToBuffer(char16_t* buffer, std::int32_t capacity, const char16_t* pattern,
                                              std::int32_t pattern_length, const FormatValue* values,
                                              std::int32_t count)
{
    icu::UnicodeString text =
        format_values(icu::UnicodeString(pattern, pattern ? pattern_length : 0), values, count);
    if (buffer && capacity > 0)
        std::copy_n(text.getBuffer(), std::min(capacity, text.length()), buffer);
    return text.length();
}

std::int32_t MessageFormatICU::Format(String& out, const icu::UnicodeString& pattern, const FormatValue* values,
                                      std::int32_t count)
{
    out += format_values(pattern, values, count);
    return out.length();
}

std::unique_ptr<MessageFormat> CreateMessageFormat() { return std::make_unique<MessageFormatICU>(); }

}  // namespace Processor
