#pragma once
// Value types every toolkit header shares.
#include <cstdint>

// Red in the lowest byte, then green and blue; alpha in the highest (255 opaque).
using FXColor = uint32_t;

// Message type in the high 16 bits, sender or command id in the low 16.
using FXSelector = uint32_t;

// Modifier bits in the high 16 bits, the graphics layer's key symbol in the low 16.
using FXHotKey = uint32_t;

constexpr FXSelector fxsel(uint32_t type, uint32_t id) { return (type << 16) | (id & 0xFFFF); }
constexpr uint32_t fxseltype(FXSelector selector) { return selector >> 16; }
constexpr uint32_t fxselid(FXSelector selector) { return selector & 0xFFFF; }
