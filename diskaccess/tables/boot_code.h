#pragma once
// The boot code a new master boot record gets.
#include <array>
#include <cstdint>

// The 512-byte sector whose first 426 bytes become the boot code of a new MBR.
const std::array<std::uint8_t, 512>& mbr_boot_code_template();
