// FAT dates and times as the editor's calendar and formats show them.
#include <cstdint>

#include <unicode/calendar.h>
#include <unicode/datefmt.h>

#include "diskeditor/form_field.h"
#include "diskeditor/globals.h"
#include "toolkit/app.h"
#include "toolkit/font.h"

namespace {

constexpr std::int32_t kDateFieldColumns = 10;
// Year 0 of the packed date word; the word stores years as a distance from here.
constexpr std::int32_t kFirstFatYear = 1980;
// Latest year accepted from typed text. The seven year bits themselves reach 1980 + 127 = 2107.
constexpr std::int32_t kLastFatYear = 2099;

// The instant of that date and time, or false when the calendar refuses it.
bool DateFieldSet(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour, std::int32_t minute,
                  std::int32_t second, UDate& out) {
    // Without a calendar the call fails and out is left alone.
    if (!de_calendar)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    // Clears fields left over from the previous use of this shared calendar, such as milliseconds,
    // which set does not touch. The month counts from 0, as ICU expects.
    de_calendar->clear();
    de_calendar->set(year, month, day, hour, minute, second);
    out = de_calendar->getTime(status);
    return U_SUCCESS(status);
}

// Gives an empty string when the format does not exist.
FXWString DateFieldFormat(icu::DateFormat* format, UDate instant) {
    icu::UnicodeString text;
    if (format)
        format->format(instant, text);
    return FXWString(text);
}

// The calendar is required here although parsing does not use it: both parse_word methods take the
// instant apart through de_calendar after a true result, without testing it again. Format and
// calendar must share a time zone, or the fields read back would be shifted.
bool DateFieldParse(icu::DateFormat* format, const FXWString& text, UDate& out) {
    if (!format || !de_calendar)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    out = format->parse(text, status);
    return U_SUCCESS(status);
}

}  // namespace

// Measured once and then kept for the life of the program, whatever application is passed later.
std::int32_t de_digit_width(FXApp* app) {
    static std::int32_t width = 0;
    if (width > 0)
        return width;
    FXFont* font = app ? app->getNormalFont() : nullptr;
    const std::int32_t w = font ? font->getTextWidth(u"0", 1) : 0;
    if (w <= 0)
        return 8;  // font not created yet: measure again later
    width = w;
    return width;
}

fx_date::fx_date(de_control* view, std::int32_t offset, FXWindow* parent, std::uint32_t options)
    : fx_word_field(view, offset, parent, options, kDateFieldColumns) {
    de_init_globals();
    // Its own change notices set the changed flag: the store acts only then.
    setTarget(this);
    // Must be the id in the SEL_CHANGED row of the number fields' map, or onFieldChanged would not
    // be reached.
    setSelector(ID_FIELD);
    // The columns are meant as a width here; a formatted date may need more than ten characters.
    setTextStyle(getTextStyle() & ~TEXTFIELD_LIMITED);
    // With a digit width of 8 this is 10 * 8 + 4 = 84 pixels.
    setWidth(kDateFieldColumns * de_digit_width(parent ? parent->getApp() : nullptr) + 4);
}

// Unpacks the year from bits 9 to 15, the month from bits 5 to 8 and the day from bits 0 to 4. For
// 0x586F that is 44, 3 and 15, shown as 15 March 2024. A date the calendar refuses is shown as 1
// January 1980.
FXWString fx_date::format_value(std::uint64_t value) const {
    const std::int32_t year = static_cast<std::int32_t>(value >> 9) + kFirstFatYear;
    const std::int32_t month = static_cast<std::int32_t>((value >> 5) & 15) - 1;
    const std::int32_t day = static_cast<std::int32_t>(value & 31);
    UDate instant = 0;
    if (!DateFieldSet(year, month, day, 0, 0, 0, instant))
        DateFieldSet(kFirstFatYear, 0, 1, 0, 0, 0, instant);
    return DateFieldFormat(de_date_format, instant);
}

bool fx_date::parse_word(const FXWString& text, std::uint16_t& word) const {
    UDate instant = 0;
    if (!DateFieldParse(de_date_format, text, instant))
        return false;
    UErrorCode status = U_ZERO_ERROR;
    de_calendar->clear();
    de_calendar->setTime(instant, status);
    const std::int32_t year = de_calendar->get(UCAL_YEAR, status);
    const std::int32_t month = de_calendar->get(UCAL_MONTH, status);
    const std::int32_t day = de_calendar->get(UCAL_DATE, status);
    // One status serves all the calendar calls above, so a single test catches a failure in any of
    // them.
    if (U_FAILURE(status) || year > kLastFatYear)
        return false;
    // An earlier year would make the distance negative and spoil the word. It is raised to 1980
    // while month and day stay: 12 June 1975 is packed as 12 June 1980.
    const std::int32_t kept = year < kFirstFatYear ? kFirstFatYear : year;
    word = static_cast<std::uint16_t>(((kept - kFirstFatYear) << 9) | ((month + 1) << 5) | day);
    return true;
}

// The changed test keeps a word that cannot be shown as a date: the field displays a substitute
// for it, and merely leaving the field must not write that substitute back.
void fx_date::store_text() {
    std::uint16_t word = 0;
    if (changed && readable() && parse_word(getText(), word))
        write_value(word);
    show_value();
}

// Unpacks the hour from bits 11 to 15, the minute from bits 5 to 10 and the seconds, in steps of
// two, from bits 0 to 4. For 0x6DAF that is 13, 45 and 15 * 2, so 13:45:30. The date put into the
// calendar is just a carrier.
FXWString fx_time::format_value(std::uint64_t value) const {
    const std::int32_t hour = static_cast<std::int32_t>(value >> 11);
    const std::int32_t minute = static_cast<std::int32_t>((value >> 5) & 63);
    const std::int32_t second = static_cast<std::int32_t>(value & 31) * 2;
    UDate instant = 0;
    if (!DateFieldSet(kFirstFatYear, 0, 1, hour, minute, second, instant))
        DateFieldSet(kFirstFatYear, 0, 1, 0, 0, 0, instant);
    return DateFieldFormat(de_time_format, instant);
}

bool fx_time::parse_word(const FXWString& text, std::uint16_t& word) const {
    UDate instant = 0;
    if (!DateFieldParse(de_time_format, text, instant)) {
        // The medium time puts a narrow no-break space before AM and PM;
        // a typed ordinary space means the same.
        FXWString narrow(text);
        // Works on a copy and replaces each space in it, so this is tried after the text as typed
        // has failed.
        narrow.findAndReplace(icu::UnicodeString(u' '), icu::UnicodeString(u'\u202F'));
        if (!DateFieldParse(de_time_format, narrow, instant))
            return false;
    }
    UErrorCode status = U_ZERO_ERROR;
    de_calendar->clear();
    de_calendar->setTime(instant, status);
    const std::int32_t hour = de_calendar->get(UCAL_HOUR_OF_DAY, status);
    const std::int32_t minute = de_calendar->get(UCAL_MINUTE, status);
    const std::int32_t second = de_calendar->get(UCAL_SECOND, status);
    if (U_FAILURE(status))
        return false;
    // Odd seconds are rounded down by the shift: 31 is stored as 15 and shows as 30 afterwards.
    word = static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second >> 1));
    return true;
}
