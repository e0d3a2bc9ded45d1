#pragma once
// The search flags that the list's findItem and the search dialogs share:
// a file that includes both sees one definition.
#include <cstdint>

inline constexpr uint32_t SEARCH_BACKWARD = 0x1;
inline constexpr uint32_t SEARCH_WRAP = 0x2;
inline constexpr uint32_t SEARCH_IGNORECASE = 0x4;
