#pragma once
// The framework's UTF-16 string: an ICU string that adds no data of its own,
// so the two convert freely.
#include <unicode/unistr.h>

#include <utility>

namespace Processor {

class String : public icu::UnicodeString {
public:
    using icu::UnicodeString::UnicodeString;

    String() = default;
    String(const icu::UnicodeString& other) : icu::UnicodeString(other) {}
    String(icu::UnicodeString&& other) noexcept : icu::UnicodeString(std::move(other)) {}
};

static_assert(sizeof(String) == sizeof(icu::UnicodeString), "String adds no data");

}  // namespace Processor
