/*
 * Keeps the state that the editor's windows share: code page converters, the calendar and date
 * formats, the fonts with their metrics, and the list of cached sectors. de_init_globals() must
 * run before de_converter() can hand out anything, and de_switcher_globals_init() needs a running
 * application before it can create fonts. Sector reads take what they can from the cache and the
 * rest from the disk. The conversion helpers work on single characters and report through
 * de_conversion_clean whether a byte really had a mapping.
 */
#include "diskeditor/globals.h"

#include <memory>
#include <string>
#include <vector>

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/msgfmt.h>
#include <unicode/ucnv_cb.h>

#include "appframe/quorvel_app.h"
#include "diskaccess/disk.h"
#include "diskeditor/dialog_kit.h"
#include "diskeditor/host.h"
#include "diskeditor/sector.h"
#include "runtime/message_catalogue.h"
#include "runtime/number_text.h"
#include "toolkit/font.h"

icu::Calendar* de_calendar = nullptr;
icu::DateFormat* de_date_format = nullptr;
icu::DateFormat* de_time_format = nullptr;
FXFont* de_font = nullptr;
FXFont* de_char_font = nullptr;
// The three metrics hold usable defaults until de_switcher_globals_init() measures the real fonts.
std::int32_t de_char_width = 8;
std::int32_t de_line_height = 16;
std::int32_t de_char_cell_width = 8;
// Cleared by MarkUnmappable and set again by de_byte_to_char before each conversion, so it tells
// about the latest conversion only.
bool de_conversion_clean = true;

namespace {

// Runs parallel to de_codepage_names(): a code page that ICU cannot open keeps a null entry, so
// the later indexes do not shift.
std::vector<UConverter*> open_converters;
std::unique_ptr<icu::Collator> folding_collator;
bool globals_made = false;

constexpr int kDiskOpRead = 2;
constexpr int kSecondFontValue = 9;

}  // namespace

// Keeps the low byte of each unit, so 0x0041 becomes 0x41; this suits plain ASCII entries such as
// names and numbers. A null text gives an empty string.
std::string de_catalogue_bytes(int number) {
    std::string out;
    for (const char16_t* c = Processor::message_text(number); c && *c; ++c)
        out.push_back(static_cast<char>(*c & 0xFF));
    return out;
}

const de_string_list& de_codepage_names() {
    static const de_string_list names(de_catalogue_bytes(Processor::message_number(192)));
    return names;
}

const WideStringList& de_codepage_titles() {
    static const WideStringList titles(std::u16string(Processor::message_text(877)));
    return titles;
}

// Null for an index out of range and also for a converter that failed to open. The table keeps
// ownership, and de_free_globals() closes what was handed out.
UConverter* de_converter(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= open_converters.size())
        return nullptr;
    return open_converters[static_cast<std::size_t>(index)];
}

std::int32_t de_converter_count() { return static_cast<std::int32_t>(open_converters.size()); }

void de_init_globals() {
    if (globals_made)
        return;
    globals_made = true;
    const de_string_list& names = de_codepage_names();
    open_converters.assign(static_cast<std::size_t>(names.count()), nullptr);
    for (std::int32_t i = 0; i < names.count(); ++i) {
        UErrorCode status = U_ZERO_ERROR;
        UConverter* converter = ucnv_open(names.item(i), &status);
        if (U_FAILURE(status)) {
            if (converter)
                ucnv_close(converter);
            converter = nullptr;
        }
        open_converters[static_cast<std::size_t>(i)] = converter;
    }
    UErrorCode status = U_ZERO_ERROR;
    de_calendar = icu::Calendar::createInstance(status);
    if (U_FAILURE(status)) {
        delete de_calendar;
        de_calendar = nullptr;
    } else {
        // Strict mode makes ICU reject impossible dates such as 31 February instead of rolling
        // them over into March.
        de_calendar->clear();
        de_calendar->setLenient(false);
    }
    de_date_format = icu::DateFormat::createDateInstance(icu::DateFormat::kShort);
    UErrorCode collator_status = U_ZERO_ERROR;
    // The root locale keeps comparisons independent of the user's language settings. On failure
    // the pointer is empty and de_folding_collator() answers null.
    folding_collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), collator_status));
    if (U_FAILURE(collator_status))
        folding_collator.reset();
    de_time_format = icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium);
}

// Resets the pointers and globals_made as well, so de_init_globals() can build everything again.
void de_free_globals() {
    for (UConverter* converter : open_converters)
        if (converter)
            ucnv_close(converter);
    open_converters.clear();
    folding_collator.reset();
    delete de_calendar;
    delete de_date_format;
    delete de_time_format;
    de_calendar = nullptr;
    de_date_format = de_time_format = nullptr;
    globals_made = false;
}

icu::Collator* de_folding_collator() { return folding_collator.get(); }

de_list& de_sector_cache() {
    static de_list cache(true);
    return cache;
}

de_list& de_controllers() {
    static de_list controllers(false);
    return controllers;
}

void de_switcher_globals_init() {
    FXQuorvelApp* app = de_host_app();
    if (!app || de_font)
        return;
    // The hex view needs the monospace face: the special-font hint asks for it.
    de_font = new FXFont(app, FXWString(u"Courier New"), 10, 400, 1, 0, 0, FONTHINT_SPECIAL);
    // The font is created before it is measured, because its real metrics are not known earlier.
    de_font->create();
    de_char_width = de_font->getTextWidth(FXWString(u"W"));
    de_line_height = de_font->getFontHeight();
    std::uint64_t second = 0;
    if (Processor::parse_number(second, de_catalogue_bytes(Processor::message_number(878)).c_str(), 10) &&
        second == kSecondFontValue) {
        de_char_font = new FXFont(app, FXWString(u"MS UI Gothic"), 12, 400, 1, 0, 0, FONTHINT_SPECIAL);
        de_char_font->create();
        de_char_cell_width = de_char_font->getTextWidth(FXWString(u"W"));
    } else {
        // Both pointers may share one font, which de_switcher_globals_free() has to respect.
        de_char_font = de_font;
        de_char_cell_width = de_char_width;
    }
}

void de_switcher_globals_free() {
    // Deleting a shared font through both pointers would free it twice.
    if (de_char_font != de_font)
        delete de_char_font;
    delete de_font;
    de_font = de_char_font = nullptr;
    de_sector_cache().clear();
    de_controllers().clear();
}

// Alternates between disk and cache. For 8 sectors from 10 with 13 cached, it reads 10 to 12 from
// the disk, copies 13, then reads 14 to 17. A count of 0 succeeds without touching the buffer.
bool de_read_sectors(stddisk* disk, std::uint64_t first, std::uint8_t* buffer, std::uint64_t count) {
    if (!disk)
        return false;
    const std::uint32_t size = disk->sector_size;
    std::uint64_t a = first;
    std::uint64_t n = count;
    bool ok = true;
    while (n != 0) {
        de_sector* found = nullptr;
        for (de_list_node* node = de_sector_cache().first(); node; node = node->next) {
            auto* entry = static_cast<de_sector*>(node->element);
            // Picks the lowest cached sector in the remaining range. The distance is compared with
            // n because a + n could overflow.
            if (entry->disk == disk && entry->sector >= a && entry->sector - a < n &&
                (!found || entry->sector < found->sector))
                found = entry;
        }
        const std::uint64_t before = found ? found->sector - a : n;
        if (before != 0) {
            da_sector done = 0;
            if (!disk->op(kDiskOpRead, a, buffer, before, &done) || done != before) {
                // Name the first sector that failed, not the start of the run.
                a += done < before ? done : 0;
                ok = false;
                break;
            }
            buffer += before * size;
            a += before;
            n -= before;
        }
        if (found) {
            const std::uint8_t* data = found->data();
            // A cached sector marked unreadable fails the read without another try on the disk; a
            // already names it.
            if (!found->readable) {
                ok = false;
                break;
            }
            std::copy(data, data + size, buffer);
            buffer += size;
            ++a;
            --n;
        }
    }
    if (!ok)
        de_read_error_box(de_dialog_owner(), a);
    return ok;
}

namespace {

void MarkUnmappable(const void*, UConverterToUnicodeArgs* args, const char* units, int32_t length,
                    UConverterCallbackReason reason, UErrorCode* status) {
    // ICU also calls this for reset, close and clone, which are no conversion errors and must not
    // clear the flag.
    if (reason == UCNV_UNASSIGNED || reason == UCNV_ILLEGAL || reason == UCNV_IRREGULAR) {
        de_conversion_clean = false;
        // Go on as the default would, with the substitution character.
        UCNV_TO_U_CALLBACK_SUBSTITUTE(nullptr, args, units, length, reason, status);
    }
}

}  // namespace

// The callback stays on the converter. Without it, de_byte_to_char would take a substitution
// character for a real mapping.
void de_install_failure_callback(UConverter* converter) {
    if (!converter)
        return;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(converter, MarkUnmappable, nullptr, nullptr, nullptr, &status);
}

bool de_byte_to_char(UConverter* converter, char16_t* out, std::uint8_t byte) {
    if (!converter)
        return false;
    de_conversion_clean = true;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_resetToUnicode(converter);
    UChar units[2] = {0, 0};
    UChar* target = units;
    const char source_byte = static_cast<char>(byte);
    const char* source = &source_byte;
    // The target has room for one unit and the input is flushed. A byte that needs two units
    // overflows, and a lead byte without its trail byte counts as an error; both answer false and
    // leave out untouched.
    ucnv_toUnicode(converter, &target, units + 1, &source, &source_byte + 1, nullptr, true, &status);
    if (U_FAILURE(status) || !de_conversion_clean || target == units)
        return false;
    *out = units[0];
    return true;
}

bool de_char_to_bytes(UConverter* converter, std::uint8_t* out, std::int32_t limit, char16_t unit,
                      std::int32_t* written) {
    if (!converter || limit <= 0)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_resetFromUnicode(converter);
    char* target = reinterpret_cast<char*>(out);
    const UChar* source = &unit;
    ucnv_fromUnicode(converter, &target, target + limit, &source, &unit + 1, nullptr, true, &status);
    // Set after a failure too, to the number of bytes stored so far. The early return above leaves
    // it alone.
    if (written)
        *written = static_cast<std::int32_t>(target - reinterpret_cast<char*>(out));
    return U_SUCCESS(status);
}

// The values fill {0} and {1}: "{0} of {1}" with 3 and 8 gives "3 of 8". ICU groups digits by
// locale, so 1234 may appear as 1,234.
void de_format_2int(icu::UnicodeString& out, const icu::UnicodeString& pattern, std::int64_t a, std::int64_t b) {
    out.remove();
    const icu::Formattable args[] = {icu::Formattable(a), icu::Formattable(b)};
    UErrorCode status = U_ZERO_ERROR;
    icu::FieldPosition ignore;
    icu::MessageFormat::format(pattern, args, 2, out, status);
}

void de_format_2str(icu::UnicodeString& out, const icu::UnicodeString& pattern, const icu::UnicodeString& a,
                    const icu::UnicodeString& b) {
    // The format call appends, so old contents have to go first.
    out.remove();
    const icu::Formattable args[] = {icu::Formattable(a), icu::Formattable(b)};
    UErrorCode status = U_ZERO_ERROR;
    icu::MessageFormat::format(pattern, args, 2, out, status);
}
