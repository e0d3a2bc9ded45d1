#pragma once
// Pixel and span primitives of the 16-colour planar VGA screen. Each byte
// of video memory holds eight horizontally adjacent pixels in each of four
// planes, written through the graphics controller in write mode 2: bit n of
// the value written goes to plane n for every pixel whose bit-mask bit is
// set, the others keep what the last read latched. So every partial byte is
// read (loading the latches) before it is written.
#include <cstddef>
#include <cstdint>

// The hardware behind the primitives: the graphics controller's registers
// and the mapped video memory.
class GrVgaAccess {
public:
    virtual ~GrVgaAccess() = default;
    // One 16-bit write to 0x3CE: the register index low, the value high.
    virtual void SetRegister(uint8_t index, uint8_t value) = 0;
    // A read loads the four latches.
    virtual uint8_t Read(size_t offset) = 0;
    virtual void Write(size_t offset, uint8_t value) = 0;
};

// The console's ports and the screen's video memory.
class GrVgaHardware : public GrVgaAccess {
public:
    void SetRegister(uint8_t index, uint8_t value) override;
    uint8_t Read(size_t offset) override;
    void Write(size_t offset, uint8_t value) override;
};

// Graphics-controller registers.
enum : uint8_t {
    kGrVgaSetReset = 0,
    kGrVgaEnableSetReset = 1,
    kGrVgaFunction = 3,   // 0x00 replace, 0x18 exclusive-or with the latches
    kGrVgaReadMap = 4,
    kGrVgaMode = 5,       // 0x02: write mode 2, read mode 0
    kGrVgaBitMask = 8,
};

class GrPlanarWriter {
public:
    GrPlanarWriter(GrVgaAccess& access, int32_t line_length) : vga_(access), line_(line_length) {}

    // Write mode 2; every drawing operation starts with it.
    void Begin() { vga_.SetRegister(kGrVgaMode, 0x02); }

    static uint8_t PixelMask(int32_t x) { return static_cast<uint8_t>(0x80 >> (x & 7)); }

    void PaintPixel(int32_t x, int32_t y, uint8_t colour);
    void InvertPixel(int32_t x, int32_t y);
    // n pixels from column x: partial bytes are read and written under
    // their masks, whole bytes written with mask 0xFF without a read.
    void FillSpan(int32_t x, int32_t y, int32_t n, uint8_t colour);
    // Under exclusive-or; every byte is read first, whole ones included.
    void InvertSpan(int32_t x, int32_t y, int32_t n);
    // One column over `rows` rows: colours[i] for row y + i, where a
    // negative value leaves the pixel alone. The mask is set once.
    void PaintColumn(int32_t x, int32_t y, int32_t rows, const int16_t* colours);
    // One byte per pixel, the palette index in the low four bits; with a
    // mask (least significant bit first) only pixels of set bits.
    void WriteImageRow(int32_t x, int32_t y, int32_t n, const uint8_t* pixels, const uint8_t* mask = nullptr);

private:
    size_t Offset(int32_t x, int32_t y) const {
        return static_cast<size_t>(y) * static_cast<size_t>(line_) + static_cast<size_t>(x / 8);
    }
    void Span(int32_t x, int32_t y, int32_t n, uint8_t value, bool read_whole);

    GrVgaAccess& vga_;
    int32_t line_;
};
