/*
 * Keeps one shared set of ICU number formats for the default locale and offers helpers that format
 * numbers and scale sizes by powers of 1024. The set is built by init_format_globals or on first
 * use, under one lock, and dropped by free_format_globals. The getters return pointers into the
 * set, so these must not be kept across a later init or free.
 */
#include "runtime/format_globals.h"

#include <unicode/locid.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <memory>
#include <mutex>

#include "runtime/converter.h"
#include "runtime/message_catalogue.h"

namespace Processor {

namespace {

struct Formats {
    std::unique_ptr<icu::NumberFormat> number;
    std::unique_ptr<icu::NumberFormat> percent;
    std::array<std::unique_ptr<icu::NumberFormat>, 4> fraction;
    bool made = false;
};

std::mutex& formats_lock()
{
    static std::mutex lock;
    return lock;
}

Formats& formats()
{
    static Formats f;
    return f;
}

void free_locked(Formats& f)
{
    f.number.reset();
    f.percent.reset();
    for (auto& format : f.fraction)
        format.reset();
    f.made = false;
}

// The caller holds formats_lock. That mutex is not recursive, so the old set is dropped with
// free_locked and not with free_format_globals, which would lock again.
bool make_locked(Formats& f)
{
    free_locked(f);
    const icu::Locale& locale = icu::Locale::getDefault();
    bool all = true;
    UErrorCode status = U_ZERO_ERROR;
    f.number.reset(icu::NumberFormat::createInstance(locale, status));
    if (U_FAILURE(status))
        f.number.reset();
    all = all && f.number;
    // ICU calls do nothing when handed a failed status, so it is cleared before each one to keep
    // one failure from spreading to the next format.
    status = U_ZERO_ERROR;
    f.percent.reset(icu::NumberFormat::createPercentInstance(locale, status));
    if (U_FAILURE(status))
        f.percent.reset();
    all = all && f.percent;
    for (int digits = 0; digits < 4; ++digits) {
        status = U_ZERO_ERROR;
        auto& format = f.fraction[static_cast<std::size_t>(digits)];
        format.reset(icu::NumberFormat::createInstance(locale, status));
        if (U_FAILURE(status))
            format.reset();
        if (format)
            format->setMaximumFractionDigits(digits);
        all = all && format;
    }
    // Set even when a format is missing, so first-use callers do not retry each time. The missing
    // format stays null, and format_double then returns an empty String.
    f.made = true;
    return all;
}

// The formats, made on first use when the application has not made them.
Formats& made_formats()
{
    Formats& f = formats();
    std::lock_guard<std::mutex> hold(formats_lock());
    if (!f.made)
        make_locked(f);
    return f;
}

void set_code_page(int kind, const char16_t* name)
{
    // A null name leaves the shared name for this kind as it was, as does one that cannot be
    // narrowed into the buffer.
    if (!name)
        return;
    char narrow[64];
    if (narrow_code_page_name(name, narrow, sizeof narrow))
        set_shared_code_page_name(kind, narrow);
}

}  // namespace

bool init_format_globals(const char16_t* kind2_code_page, const char16_t* kind3_code_page)
{
    // Frees the old formats and closes the shared converters before the new code page names are
    // set.
    free_format_globals();
    std::setlocale(LC_ALL, "");
    set_code_page(2, kind2_code_page);
    set_code_page(3, kind3_code_page);
    std::lock_guard<std::mutex> hold(formats_lock());
    return make_locked(formats());
}

void free_format_globals()
{
    {
        std::lock_guard<std::mutex> hold(formats_lock());
        free_locked(formats());
    }
    close_shared_converters();
}

const icu::NumberFormat* shared_number_format() { return made_formats().number.get(); }
const icu::NumberFormat* shared_percent_format() { return made_formats().percent.get(); }

const icu::NumberFormat* fraction_number_format(int digits)
{
    // Digits outside 0 to 3 are clamped, so 7 uses the three-digit format and -1 the one without a
    // fraction.
    return made_formats().fraction[static_cast<std::size_t>(std::clamp(digits, 0, 3))].get();
}

// Gives 1024 to the power k, with k clamped to the known units: k = 2 gives 1048576.
double size_unit(int k)
{
    double unit = 1.0;
    for (int i = std::clamp(k, 0, size_unit_count - 1); i > 0; --i)
        unit *= 1024.0;
    return unit;
}

// For k = 1 this is 999 * 1024 = 1022976 bytes.
double size_unit_limit(int k) { return 999.0 * size_unit(k); }

String size_unit_text(int k)
{
    // Bytes, then 1024^1 to 1024^4.
    static constexpr int texts[size_unit_count] = {message_number(362), message_number(364), message_number(365),
                                                   message_number(363), message_number(366)};
    return String(message_text(texts[std::clamp(k, 0, size_unit_count - 1)]));
}

char16_t size_unit_symbol(int k, bool upper)
{
    static constexpr char16_t symbols[] = u"BKMGT";
    char16_t c = symbols[std::clamp(k, 0, size_unit_count - 1)];
    // Adding 32 turns an ASCII capital into its small letter: K (75) becomes k (107).
    return upper ? c : static_cast<char16_t>(c + 32);
}

// Kinds other than 0, 2 and 3 give null without reaching shared_converter.
UConverter* format_converter(int kind) { return kind == 0 || kind == 2 || kind == 3 ? shared_converter(kind) : nullptr; }

String format_double(double value, const icu::NumberFormat* format)
{
    String text;
    if (format)
        format->format(value, text);
    return text;
}

String format_number(double value) { return format_double(value, shared_number_format()); }
String format_percent(double value) { return format_double(value, shared_percent_format()); }

}  // namespace Processor
