#pragma once
// PNG through a toolkit stream. Reading gives 8-bit RGBA rows whatever the
// file holds (palette, grey, 16-bit and interlaced files are converted);
// writing takes 8-bit RGBA rows. PNG data is outside input: a file that
// does not decode, or whose header claims more than the limits below, is
// refused without touching the outputs.
#include <cstddef>
#include <cstdint>

#include "toolkit/types.h"

class FXStream;

// Widest and tallest picture read; each larger side is refused.
inline constexpr int32_t kPngMaxSide = 16384;

// On success *pixels is a new malloc'd buffer of width x height x 4 bytes
// (free with fxfree) and width and height are set. `transparent` is
// neither read nor set.
bool fxreadpng(FXStream& store, uint8_t** pixels, FXColor& transparent, int32_t& width, int32_t& height);
bool fxwritepng(FXStream& store, const uint8_t* pixels, FXColor transparent, int32_t width, int32_t height);

// Reads PNG data of that size in memory through a memory stream over it.
bool fxreadpngdata(const void* data, size_t size, uint8_t** pixels, int32_t& width, int32_t& height);
