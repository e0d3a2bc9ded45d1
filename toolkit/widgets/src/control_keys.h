#pragma once
// Keys the button-like controls answer, as the keyboard layer gives them,
// and the modifier bits that make them ignore a key.
#include <cstdint>

namespace controlkeys {

inline constexpr uint32_t kReturn = 0xFF0D;
inline constexpr uint32_t kKeypadEnter = 0x7F8D;
inline constexpr uint32_t kSpace = 0x20;
inline constexpr uint32_t kKeypadSpace = 0x7F80;
inline constexpr uint32_t kModifiers = 0xC;  // control and alt

inline bool IsSpace(uint32_t code) { return code == kSpace || code == kKeypadSpace; }

}  // namespace controlkeys
