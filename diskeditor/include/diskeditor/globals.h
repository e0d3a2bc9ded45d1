#pragma once
// The editor-wide state: the code-page lists with their converters, the
// calendar and formatters, the sector cache and the views alive, and the
// shared functions over them.
#include <cstdint>
#include <functional>

#include <unicode/calendar.h>
#include <unicode/coll.h>
#include <unicode/datefmt.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include "diskeditor/records.h"

class stddisk;
class FXWindow;
class FXFont;

// Converter names (catalogue 192) and display names (catalogue 877),
// matched by index; built on first use.
const de_string_list& de_codepage_names();
const WideStringList& de_codepage_titles();
// One converter per converter name, none where it did not open; the
// array lives from de_init_globals to de_free_globals.
UConverter* de_converter(std::int32_t index);
std::int32_t de_converter_count();

// The collator the search folds case with: the root locale's, since the
// C locale's tailoring orders upper- and lower-case letters apart.
icu::Collator* de_folding_collator();

extern icu::Calendar* de_calendar;
extern icu::DateFormat* de_date_format;
extern icu::DateFormat* de_time_format;

void de_init_globals();
void de_free_globals();

// The sector cache (owning) and the controllers of the views alive (not
// owning); made on first use, emptied by de_switcher_globals_free.
de_list& de_sector_cache();
de_list& de_controllers();

// Fonts and metrics of the hex view, made by the first switcher.
extern FXFont* de_font;
extern FXFont* de_char_font;
extern std::int32_t de_char_width;
extern std::int32_t de_line_height;
extern std::int32_t de_char_cell_width;
void de_switcher_globals_init();
void de_switcher_globals_free();

// Reads `count` sectors from `first`, cached sectors from the cache (their
// edits included), the rest from the disk. On failure the sector reached
// is named to the user and the answer is false.
bool de_read_sectors(stddisk* disk, std::uint64_t first, std::uint8_t* buffer, std::uint64_t count);

// Set before each conversion; the search's to-Unicode callback clears it
// on a byte the code page does not map.
extern bool de_conversion_clean;
bool de_byte_to_char(UConverter* converter, char16_t* out, std::uint8_t byte);
// The bytes of one UTF-16 unit; false on a conversion error. `written` may be null.
bool de_char_to_bytes(UConverter* converter, std::uint8_t* out, std::int32_t limit, char16_t unit,
                      std::int32_t* written = nullptr);
// The to-Unicode callback that marks an unmappable byte.
void de_install_failure_callback(UConverter* converter);

void de_format_2int(icu::UnicodeString& out, const icu::UnicodeString& pattern, std::int64_t a, std::int64_t b);
void de_format_2str(icu::UnicodeString& out, const icu::UnicodeString& pattern, const icu::UnicodeString& a,
                    const icu::UnicodeString& b);

// The catalogue message read as 8-bit text (its units' low bytes).
std::string de_catalogue_bytes(int number);
