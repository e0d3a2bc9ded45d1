/*
 * Paints and inverts pixels, spans, columns and image rows in a planar VGA framebuffer, where one
 * byte address covers eight neighbouring pixels. The bit-mask register chooses the pixels, a read
 * latches the old byte, and the write puts the masked-out pixels back from the latches. The
 * inverting methods change the function register and must set it back to 0x00, since the painting
 * methods do not set it themselves.
 */
#include "graphics/vga_planar.h"

#include "graphics/platform.h"
#include "graphics/screen.h"

namespace {
constexpr unsigned kGraphicsController = 0x3CE;
}

void GrVgaHardware::SetRegister(uint8_t index, uint8_t value) {
    // The index goes in the low byte and the value in the high byte, so one 16-bit write sets
    // both: index 8 with value 0x80 sends 0x8008.
    GrPlatformConsole().WritePort16(static_cast<uint16_t>(value << 8 | index), kGraphicsController);
}

uint8_t GrVgaHardware::Read(size_t offset) {
    return *(static_cast<volatile uint8_t*>(GrScreen.framebuffer) + offset);
}

void GrVgaHardware::Write(size_t offset, uint8_t value) {
    *(static_cast<volatile uint8_t*>(GrScreen.framebuffer) + offset) = value;
}

void GrPlanarWriter::PaintPixel(int32_t x, int32_t y, uint8_t colour) {
    vga_.SetRegister(kGrVgaBitMask, PixelMask(x));
    size_t at = Offset(x, y);
    vga_.Read(at);
    vga_.Write(at, colour);
}

void GrPlanarWriter::InvertPixel(int32_t x, int32_t y) {
    vga_.SetRegister(kGrVgaFunction, 0x18);
    vga_.SetRegister(kGrVgaBitMask, PixelMask(x));
    size_t at = Offset(x, y);
    vga_.Read(at);
    vga_.Write(at, 0xFF);
    vga_.SetRegister(kGrVgaFunction, 0x00);
}

void GrPlanarWriter::Span(int32_t x, int32_t y, int32_t n, uint8_t value, bool read_whole) {
    if (n <= 0) return;
    size_t at = Offset(x, y);
    int32_t first = x & 7;
    if (first != 0) {
        int32_t room = 8 - first;
        // The leftmost pixel is the high bit. A span that ends inside the byte needs its bits
        // moved up: x = 2, n = 3 leaves room 6 and gives 7 << 3 = 0x38.
        uint8_t mask = n < room ? static_cast<uint8_t>(((1u << n) - 1) << (room - n))
                                : static_cast<uint8_t>((1u << room) - 1);
        vga_.SetRegister(kGrVgaBitMask, mask);
        vga_.Read(at);
        vga_.Write(at, value);
        if (n <= room) return;
        n -= room;
        ++at;
    }
    if (n >= 8) {
        vga_.SetRegister(kGrVgaBitMask, 0xFF);
        for (; n >= 8; n -= 8, ++at) {
            // A full mask takes nothing from the latches when painting, but inversion combines the
            // old pixels with the written value and needs the read.
            if (read_whole) vga_.Read(at);
            vga_.Write(at, value);
        }
    }
    if (n > 0) {
        vga_.SetRegister(kGrVgaBitMask, static_cast<uint8_t>(0xFF << (8 - n)));
        vga_.Read(at);
        vga_.Write(at, value);
    }
}

void GrPlanarWriter::FillSpan(int32_t x, int32_t y, int32_t n, uint8_t colour) { Span(x, y, n, colour, false); }

void GrPlanarWriter::InvertSpan(int32_t x, int32_t y, int32_t n) {
    vga_.SetRegister(kGrVgaFunction, 0x18);
    Span(x, y, n, 0xFF, true);
    vga_.SetRegister(kGrVgaFunction, 0x00);
}

void GrPlanarWriter::PaintColumn(int32_t x, int32_t y, int32_t rows, const int16_t* colours) {
    vga_.SetRegister(kGrVgaBitMask, PixelMask(x));
    for (int32_t i = 0; i < rows; ++i) {
        if (colours[i] < 0) continue;
        size_t at = Offset(x, y + i);
        vga_.Read(at);
        vga_.Write(at, static_cast<uint8_t>(colours[i]));
    }
}

void GrPlanarWriter::WriteImageRow(int32_t x, int32_t y, int32_t n, const uint8_t* pixels, const uint8_t* mask) {
    size_t at = Offset(x, y);
    for (int32_t i = 0; i < n; ++i, ++x) {
        // The address moves on before the mask test, so skipped pixels count too.
        if (i > 0 && (x & 7) == 0) ++at;
        if (mask && !(mask[i / 8] & (1u << (i % 8)))) continue;
        vga_.SetRegister(kGrVgaBitMask, PixelMask(x));
        vga_.Read(at);
        vga_.Write(at, pixels[i]);
    }
}
