#pragma once
// Keys the button-like controls answer, as the keyboard layer gives them,
// and the modifier bits that make them ignore a key.
#include <cstdint>

#include "toolkit/keys.h"

namespace controlkeys {

inline constexpr uint32_t kReturn = FX_KEYSYM_RETURN;
inline constexpr uint32_t kKeypadEnter = FX_KEYSYM_KP_ENTER;
inline constexpr uint32_t kSpace = FX_KEYSYM_SPACE;
inline constexpr uint32_t kKeypadSpace = FX_KEYSYM_KP_SPACE;
inline constexpr uint32_t kModifiers = 0xC;  // control and alt

inline bool IsSpace(uint32_t code) { return code == kSpace || code == kKeypadSpace; }

}  // namespace controlkeys
