#pragma once
// Colour models: conversion between 24-bit colours (red in bits 0-7, green
// 8-15, blue 16-23) and the pixel values of each framebuffer format.
#include <cstdint>

// Where the framebuffer keeps each channel of a true-colour pixel, as the
// device reports it. Drivers may put red low and blue high; the packed
// models follow whatever the device says.
struct GrChannelLayout {
    uint8_t red_offset;
    uint8_t red_length;
    uint8_t green_offset;
    uint8_t green_length;
    uint8_t blue_offset;
    uint8_t blue_length;
    bool operator==(const GrChannelLayout&) const = default;
};

inline constexpr GrChannelLayout kGrLayout565{11, 5, 5, 6, 0, 5};
inline constexpr GrChannelLayout kGrLayout555{10, 5, 5, 5, 0, 5};
inline constexpr GrChannelLayout kGrLayout888{16, 8, 8, 8, 0, 8};

inline uint32_t GrRgb(uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16; }
inline uint32_t GrRed(uint32_t c) { return c & 0xFF; }
inline uint32_t GrGreen(uint32_t c) { return (c >> 8) & 0xFF; }
inline uint32_t GrBlue(uint32_t c) { return (c >> 16) & 0xFF; }

// True-colour pixels: each channel's top bits at the device's offset. Low
// bits the format does not hold read back as 0.
class GrPackedColors {
public:
    explicit GrPackedColors(const GrChannelLayout& layout) : layout_(layout) {}

    uint32_t ColorToPixel(uint32_t c) const {
        return Pack(GrRed(c), layout_.red_offset, layout_.red_length) |
               Pack(GrGreen(c), layout_.green_offset, layout_.green_length) |
               Pack(GrBlue(c), layout_.blue_offset, layout_.blue_length);
    }
    uint32_t PixelToColor(uint32_t p) const {
        return GrRgb(Unpack(p, layout_.red_offset, layout_.red_length),
                     Unpack(p, layout_.green_offset, layout_.green_length),
                     Unpack(p, layout_.blue_offset, layout_.blue_length));
    }
    uint32_t InvertMask(uint32_t surface_mask) const { return surface_mask; }
    const GrChannelLayout& layout() const { return layout_; }

private:
    static uint32_t Pack(uint32_t v, unsigned offset, unsigned length) {
        return (v >> (8 - length)) << offset;
    }
    static uint32_t Unpack(uint32_t p, unsigned offset, unsigned length) {
        return ((p >> offset) & ((1u << length) - 1)) << (8 - length);
    }
    GrChannelLayout layout_;
};

class GrColors16 : public GrPackedColors {
public:
    explicit GrColors16(const GrChannelLayout& layout = kGrLayout565) : GrPackedColors(layout) {}
};

class GrColors15 : public GrPackedColors {
public:
    explicit GrColors15(const GrChannelLayout& layout = kGrLayout555) : GrPackedColors(layout) {}
};

class GrColors24 : public GrPackedColors {
public:
    explicit GrColors24(const GrChannelLayout& layout = kGrLayout888) : GrPackedColors(layout) {}
};

// 256 colours: a 6x6x6 cube at palette indices 20..235.
class GrColors8 {
public:
    explicit GrColors8(const GrChannelLayout& = kGrLayout888) {}
    static uint32_t ColorToPixel(uint32_t c) {
        return 20 + (GrRed(c) + 25) / 51 + 6 * ((GrGreen(c) + 25) / 51) + 36 * ((GrBlue(c) + 25) / 51);
    }
    static uint32_t PixelToColor(uint32_t p) {
        p &= 0xFF;
        if (p == 0) return 0;
        if (p == 255) return 0xFFFFFF;
        uint32_t k = (p - 20) & 0xFF;
        return GrRgb((k % 6) * 51, ((k / 6) % 6) * 51, (k / 36) * 51);
    }
    static uint32_t InvertMask(uint32_t surface_mask) { return surface_mask; }
};

// 16 colours of the standard text-mode palette, through a nearest-colour
// table indexed by the top three bits of each channel.
class GrColors4 {
public:
    explicit GrColors4(const GrChannelLayout& = kGrLayout888) { BuildTable(); }
    static uint32_t ColorToPixel(uint32_t c) {
        return Table()[((GrBlue(c) >> 5) << 6) | ((GrGreen(c) >> 5) << 3) | (GrRed(c) >> 5)];
    }
    static uint32_t PixelToColor(uint32_t p) {
        const uint8_t* e = kPalette[p & 15];
        return GrRgb(e[0], e[1], e[2]);
    }
    static uint32_t InvertMask(uint32_t) { return 15; }

    static void BuildTable();
    static const uint8_t* Table();
    static const uint8_t kPalette[16][4];
};

// 32-bit colour words stored as they are.
class GrColorsRGB {
public:
    explicit GrColorsRGB(const GrChannelLayout& = kGrLayout888) {}
    static uint32_t ColorToPixel(uint32_t c) { return c; }
    static uint32_t PixelToColor(uint32_t p) { return p; }
    static uint32_t InvertMask(uint32_t surface_mask) { return surface_mask; }
};
