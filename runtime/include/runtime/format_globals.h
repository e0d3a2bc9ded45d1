#pragma once
// The process-wide number formats of the default locale that every number
// the program shows goes through, the size-unit table, and the shared
// code-page converters.
//
// The application makes them once at start-up (init_format_globals); until
// then they are made on first use. ICU's default locale at that moment
// decides the formats, never the C library's locale. They are read without
// a lock afterwards, so re-making or freeing them while another thread
// formats is not supported.
#include <unicode/numfmt.h>
#include <unicode/ucnv.h>

#include "runtime/string.h"

namespace Processor {

constexpr int size_unit_count = 5;  // bytes up to 1024^4

// Releases earlier globals, sets the C library's locale for every category
// from the environment, and makes the formats. The names, when given, are
// the code pages of the kind-2 and kind-3 converters unless those are set
// already; by default the catalogue names them. True when ICU made every
// format (one it could not make stays null).
bool init_format_globals(const char16_t* kind2_code_page = nullptr, const char16_t* kind3_code_page = nullptr);
// Deletes the formats and closes the shared converters.
void free_format_globals();

// Null when ICU could not make it.
const icu::NumberFormat* shared_number_format();
const icu::NumberFormat* shared_percent_format();
// The format with at most `digits` fraction digits (0 to 3; clamped).
const icu::NumberFormat* fraction_number_format(int digits);

// 1024^k and 999 x 1024^k, for k 0 to 4 (clamped).
double size_unit(int k);
double size_unit_limit(int k);
// The unit's text as it follows the number (any blank is part of it).
String size_unit_text(int k);
// "B", "K", "M", "G", "T", or in lower case.
char16_t size_unit_symbol(int k, bool upper = true);

// The shared converters: kind 0 the process default code page, 2 and 3 the
// code pages of those kinds. Opened on first use; null when they can't be.
UConverter* format_converter(int kind);

// The value written with `format`; empty when the format is null.
String format_double(double value, const icu::NumberFormat* format);
String format_number(double value);
String format_percent(double value);

}  // namespace Processor
