#pragma once
// A message code names a message by facility (high 16 bits) and number (low 16).
#include <cstdint>

namespace Processor {

// The number is not masked: a number above 0xFFFF spills into the facility.
constexpr uint32_t make_message_code(uint32_t facility, uint32_t number) { return facility << 16 | number; }
constexpr uint32_t message_code_facility(uint32_t code) { return code >> 16; }
constexpr uint32_t message_code_number(uint32_t code) { return code & 0xFFFF; }

}  // namespace Processor
