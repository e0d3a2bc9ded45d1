#pragma once
// The search settings the editor keeps from one search to the next, and
// the table through which the search compares units: every unit that
// matches pattern unit i (exactly, or with case folded) holds the distance
// from its last such position to the pattern's end, every other unit the
// pattern's length.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <unicode/coll.h>


struct de_search_request {
    static constexpr std::uint32_t kMaxPattern = 48;

    std::vector<std::uint8_t> pattern;
    std::uint32_t length = 0;
    std::uint8_t ignore_case = 1;
    std::uint8_t fixed_offset = 0;
    std::uint32_t offset = 0;
    std::int32_t code_page = -1;
    std::uint8_t text_is_master = 1;
    std::vector<std::uint8_t> table;  // 256 or 65536 entries once built

    void setLength(std::uint32_t n);
    // The code page in use: the record's, or the default one while the
    // record has none yet.
    std::int32_t effectiveCodePage() const;
    void setPattern(const std::uint8_t* bytes, std::uint32_t n);
    // The converter name of the record's code page; empty when none.
    std::string converterName() const;
    // Whether the record's code page is the editor's 16-bit one.
    bool isWideCodePage() const;
    void buildTable(bool wide, icu::Collator* collator);
    void dropTable() { table.clear(); }
    // Units are 16-bit in the comparison (a 16-bit code page, case ignored).
    bool comparesUnits16(bool wide) const { return wide && ignore_case; }
};
