#pragma once
// Mouse cursors: one of the built-in character pictures, or a source and a
// mask bitmap (1-bit rows of (width + 7) / 8 bytes, bit 0 the leftmost
// pixel); PNG cursors build on this.
#include <cstdint>

#include "toolkit/id.h"

class GrCursor;

enum FXCursorShape : uint8_t {
    CURSOR_BITMAPS = 0,  // given by source and mask bitmaps
    CURSOR_ARROW = 1,
    CURSOR_RARROW = 2,
    CURSOR_IBEAM = 3,
    CURSOR_WATCH = 4,
    CURSOR_CROSS = 5,
    CURSOR_UPDOWN = 6,
    CURSOR_LEFTRIGHT = 7,
    CURSOR_MOVE = 8,
    CURSOR_NOT_ALLOWED = 9,
    CURSOR_DIAGONAL_RISING = 10,   // bottom-left to top-right
    CURSOR_DIAGONAL_FALLING = 11,  // top-left to bottom-right
    CURSOR_HOURGLASS = 12,
};

inline constexpr int32_t kCursorMaxSide = 32;

// A built-in picture: width x height characters row by row, "#" black,
// "%" grey 127, "*" grey 192, "+" white, anything else transparent.
struct FXCursorPicture {
    int32_t width;
    int32_t height;
    int32_t hot_x;
    int32_t hot_y;
    const char* const* rows;
};

// Shapes 1 to 12 (1 draws as 2); none for another shape.
const FXCursorPicture* fxcursorpicture(uint32_t shape);

class FXCursor : public FXId {
    FX_OBJECT_CLASS(FXCursor)

public:
    FXCursor(FXApp* app, uint32_t shape);
    // The bits stay the caller's.
    FXCursor(FXApp* app, const uint8_t* source, const uint8_t* mask, int32_t width, int32_t height, int32_t hot_x,
             int32_t hot_y);
    ~FXCursor() override;
    FXCursor(const FXCursor&) = delete;
    FXCursor& operator=(const FXCursor&) = delete;

    void create() override;
    void detach() override;
    void destroy() override;
    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    virtual void savePixels(FXStream& store) const;
    virtual void loadPixels(FXStream& store);

    int32_t getWidth() const { return width_; }
    int32_t getHeight() const { return height_; }
    int32_t getHotX() const { return hot_x_; }
    int32_t getHotY() const { return hot_y_; }
    uint32_t getShape() const { return shape_; }
    GrCursor* handle() const { return static_cast<GrCursor*>(resource_); }

protected:
    FXCursor() = default;
    // Frees owned bits; both pointers become none.
    void freeBits();
    // The built-in picture of the shape, or the bitmaps when it is 0.
    void createShape();

    uint8_t* source_ = nullptr;
    uint8_t* mask_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t hot_x_ = 0;
    int32_t hot_y_ = 0;
    uint8_t shape_ = CURSOR_BITMAPS;
    bool owned_ = false;
};
