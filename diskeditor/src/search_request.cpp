/*
 * Holds the bytes being searched for, together with their code page, and derives from them the
 * skip table for the search. The pattern vector and the length field describe the same data and
 * are set together. The code page index leads to a converter, and buildTable uses that and a
 * collator to give characters that differ only in case the same skip distance. The pattern, the
 * code page and the case setting must be final before the table is built.
 */
#include "diskeditor/search_request.h"

#include <unicode/coll.h>
#include <unicode/ucnv.h>

#include "diskeditor/dialog_kit.h"
#include "diskeditor/globals.h"
#include "runtime/message_catalogue.h"

void de_search_request::setLength(std::uint32_t n) {
    pattern.assign(n, 0);
    length = n;
}

// Replaces the whole pattern. The source must not point into pattern itself, because assign does
// not allow that.
void de_search_request::setPattern(const std::uint8_t* bytes, std::uint32_t n) {
    pattern.assign(bytes, bytes + n);
    length = n;
}

// A negative code_page means that none was chosen, and the default is then looked up by name on
// each call without being stored.
std::int32_t de_search_request::effectiveCodePage() const {
    return code_page >= 0 ? code_page : de_codepage_by_name(de_default_codepage_name().c_str());
}

std::string de_search_request::converterName() const {
    const char* name = de_codepage_names().item(effectiveCodePage());
    return name ? name : "";
}

bool de_search_request::isWideCodePage() const {
    return converterName() == de_catalogue_bytes(Processor::message_number(1693));
}

// For each byte, or 16-bit unit, the table gives the distance from its last occurrence to the end
// of the pattern, and n if it does not occur. For "abca" that is a = 0, c = 1, b = 2 and 4 for the
// rest. An existing table is kept, and changing the pattern does not empty it. Entries are one
// byte wide, so n has to fit in that.
void de_search_request::buildTable(bool wide, icu::Collator* collator) {
    if (!table.empty())
        return;
    const bool units16 = wide && ignore_case;
    const std::size_t entries = units16 ? 65536 : 256;
    const std::uint32_t n = units16 ? length / 2 : length;
    UConverter* converter = de_converter(effectiveCodePage());
    if (ignore_case && !wide)
        de_install_failure_callback(converter);
    table.assign(entries, static_cast<std::uint8_t>(n));
    // At primary strength the collator ignores accents as well as case. The setting stays on the
    // caller's collator afterwards.
    if (ignore_case && collator)
        collator->setStrength(icu::Collator::PRIMARY);
    // Byte candidates converted once: 256 look-ups instead of one per pattern unit.
    std::vector<std::int32_t> candidates;
    if (ignore_case && !wide) {
        candidates.assign(256, -1);
        for (std::uint32_t j = 0; j < 256; ++j) {
            char16_t c = 0;
            if (de_byte_to_char(converter, &c, static_cast<std::uint8_t>(j)))
                candidates[j] = c;
        }
    }
    // Going from the end backwards, the first occurrence met is the nearest to the end, so units
    // already entered are skipped.
    for (std::int32_t i = static_cast<std::int32_t>(n) - 1; i >= 0; --i) {
        // Units are stored low byte first: 41 00 gives 0x0041.
        const std::size_t d = units16 ? std::size_t(pattern[2 * i] | (pattern[2 * i + 1] << 8)) : pattern[i];
        if (table[d] != static_cast<std::uint8_t>(n))
            continue;
        const auto distance = static_cast<std::uint8_t>(n - 1 - static_cast<std::uint32_t>(i));
        bool folded = false;
        if (ignore_case && collator) {
            char16_t c = 0;
            bool have = true;
            if (wide)
                c = static_cast<char16_t>(d);
            else if (candidates[d] >= 0)
                c = static_cast<char16_t>(candidates[d]);
            else
                have = false;
            const icu::UnicodeString pattern_char(c);
            if (have) {
                // A character the collator ignores (a control byte) would
                // equal every other ignorable one: it matches exactly.
                UErrorCode status = U_ZERO_ERROR;
                have = collator->compare(pattern_char, icu::UnicodeString(), status) != UCOL_EQUAL;
            }
            if (have) {
                folded = true;
                for (std::size_t j = 0; j < entries; ++j) {
                    char16_t candidate = 0;
                    if (wide) {
                        candidate = static_cast<char16_t>(j);
                    } else {
                        if (candidates[j] < 0)
                            continue;
                        candidate = static_cast<char16_t>(candidates[j]);
                    }
                    if (candidate == c) {
                        table[j] = distance;
                        continue;
                    }
                    UErrorCode status = U_ZERO_ERROR;
                    if (collator->compare(pattern_char, icu::UnicodeString(candidate), status) == UCOL_EQUAL &&
                        U_SUCCESS(status))
                        table[j] = distance;
                }
            }
        }
        // Without folding, only the exact value gets the distance.
        if (!folded)
            table[d] = distance;
    }
}
