/*
 * Expands the code list into an array indexed by code, at compile time, so a lookup is one bounds
 * check and one access.
 */
#include "front/front_codes.h"

#include <array>

namespace {

// One past the highest code of the table.
constexpr std::uint32_t kCodeLimit = 263;

// Numbers without an entry keep known = false; an entry numbered 263 or more does not compile.
constexpr std::array<da_code_row, kCodeLimit> make_rows() {
    std::array<da_code_row, kCodeLimit> rows{};
    using enum da_code_read;
    using namespace da_code_flag;
#define DA_CODE_ROW(number, name, read, flags, command) rows[number] = {true, read, flags};
    DA_FRONT_CODES(DA_CODE_ROW)
#undef DA_CODE_ROW
    return rows;
}

constexpr std::array<da_code_row, kCodeLimit> kRows = make_rows();
constexpr da_code_row kUnknown{};

}  // namespace

const da_code_row& da_code(std::uint32_t code) { return code < kCodeLimit ? kRows[code] : kUnknown; }
