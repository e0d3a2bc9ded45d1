#pragma once
// A cursor from PNG data, drawn blended by its alpha; on screens of fewer
// than 5 bits per pixel it falls back to a built-in shape.
#include <cstddef>
#include <cstdint>

#include "toolkit/cursor.h"

class FXPNGCursor : public FXCursor {
    FX_OBJECT_CLASS(FXPNGCursor)

public:
    // The data (size bytes) is read here and not kept; data that does not
    // decode leaves the cursor without pixels.
    FXPNGCursor(FXApp* app, const void* data, size_t size, uint32_t fallback_shape, int32_t hot_x, int32_t hot_y);

    void create() override;
    // The decoded RGBA pixels, none after a fall-back or without data.
    const uint8_t* pixels() const { return source_; }

protected:
    FXPNGCursor() = default;
};
