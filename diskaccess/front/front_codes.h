#pragma once
// The table of front codes (diskaccess/da_param.h) as the front reads it:
// who answers a read of a code and what its command's flags are.
#include "diskaccess/da_param.h"

#include <cstdint>

enum class da_code_read : std::uint8_t { none, context, selection, computer, disk, holder, edit };

namespace da_code_flag {
constexpr std::uint8_t unlogged = 0;
constexpr std::uint8_t logged = 1;
constexpr std::uint8_t setting = 2;
constexpr std::uint8_t recorded = 4;
constexpr std::uint8_t pending = 8;
}  // namespace da_code_flag

struct da_code_row {
    bool known = false;  // the code has a row
    da_code_read read = da_code_read::none;
    std::uint8_t flags = 0;
};

// The row of a code; a code without one gets an unknown row.
const da_code_row& da_code(std::uint32_t code);
inline bool da_code_has(std::uint32_t code, std::uint8_t flag) { return (da_code(code).flags & flag) != 0; }
