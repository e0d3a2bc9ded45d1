#pragma once
// The message catalogue: 1795 UTF-16 texts indexed by message number, from
// "vorlex.msg" found through the resource opener. It is loaded on first
// use; a catalogue that cannot be opened or read, or that is malformed,
// stops the program.
//
// Code names a message only by a literal number, through message_text,
// format_message_text or message_number: the build checks every such use
// against data/messages.txt (a text must exist, and take no more arguments
// than the code passes). It also follows literal numbers that reach
// message_text through a helper of their file, a field of a table's rows
// or an array (tools/msgcat.py says how it finds them).
#include <unicode/fmtable.h>
#include <unicode/unistr.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

class i_file;

namespace Processor {

constexpr int message_count = 1795;

// The text of message `number`, read as it is (the pattern must take no
// arguments). Valid for the rest of the run, even past a later load. A
// number outside 0..1794 gives an empty text.
const char16_t* message_text(int number);

// Marks a message number that code keeps in a table and reads later, so
// that the build checks it; with `arguments`, the count of arguments the
// code will format it with. To format such a text with a call of your own,
// write message_text(message_number(N, K)).
constexpr int message_number(int number) { return number; }
constexpr int message_number(int number, int arguments) { return (void)arguments, number; }

// Message `number` formatted with `count` arguments ({0} to {count - 1}).
icu::UnicodeString format_catalogue_message(int number, const icu::Formattable* args, std::int32_t count);

// How many catalogues are held: the one in use, and each one a load
// replaced after message_text handed out a text of it.
std::size_t catalogues_in_memory();

// One argument of format_message_text: integers of any width and
// signedness, floating-point values, UTF-16 texts and Formattables.
inline icu::Formattable message_argument(const icu::Formattable& value) { return value; }
inline icu::Formattable message_argument(const icu::UnicodeString& value) { return icu::Formattable(value); }
inline icu::Formattable message_argument(const char16_t* value) { return icu::Formattable(icu::UnicodeString(value)); }
template <class T>
    requires std::is_arithmetic_v<T>
icu::Formattable message_argument(T value)
{
    if constexpr (std::is_floating_point_v<T>) {
        return icu::Formattable(static_cast<double>(value));
    } else if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(std::int64_t)) {
        if (value > static_cast<T>(INT64_MAX)) {
            std::string digits = std::to_string(value);
            return icu::Formattable(icu::UnicodeString(digits.c_str(), -1, US_INV));
        }
        return icu::Formattable(static_cast<std::int64_t>(value));
    } else {
        return icu::Formattable(static_cast<std::int64_t>(value));
    }
}

// Message `number` formatted with the arguments that follow it.
template <class... Args>
icu::UnicodeString format_message_text(int number, const Args&... args)
{
    if constexpr (sizeof...(Args) == 0) {
        return format_catalogue_message(number, nullptr, 0);
    } else {
        const icu::Formattable values[] = {message_argument(args)...};
        return format_catalogue_message(number, values, static_cast<std::int32_t>(sizeof...(Args)));
    }
}

}  // namespace Processor

// Reads a catalogue from `stream` and makes it the message table; true on
// success. The one it replaces is freed unless message_text handed out a
// text of it. A wrong count, a short or damaged file (an offset outside the
// text block, an odd offset, a text block whose last unit is not 0) fails
// and leaves the table as it was. A short read sets the stream's error to
// "end of data" when it has none.
bool load_message_catalogue(i_file* stream);

// Opens "vorlex.msg" through the resource opener and loads it; ends the
// program with abort when that fails. message_text calls it once.
void open_message_catalogue();
