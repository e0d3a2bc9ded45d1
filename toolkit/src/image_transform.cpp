// Scaling, mirroring, rotating and cropping an image's pixel buffer.
#include <cstring>
#include <memory>

#include "toolkit/diagnostics.h"
#include "toolkit/image.h"

namespace {

// Blocks here come from malloc, so they must go back through free, not delete.
struct FreeBlock {
    void operator()(uint8_t* block) const { std::free(block); }
};
using Block = std::unique_ptr<uint8_t, FreeBlock>;

Block copy_block(const uint8_t* data, size_t size) {
    // Asking for at least one byte makes a null result mean failure even for size 0.
    Block block(static_cast<uint8_t*>(std::malloc(size ? size : 1)));
    if (block && size) std::memcpy(block.get(), data, size);
    return block;
}

// One line of the box filter: `from` pixels of `channels` bytes, `step`
// bytes apart, onto `to` pixels. Each old pixel carries `to` units, each
// new one covers `from` units; a new channel is the overlap-weighted sum
// divided by `from`.
void box_line(const uint8_t* in, size_t in_step, int32_t from, uint8_t* out, size_t out_step, int32_t to,
              int32_t channels) {
    for (int32_t i = 0; i < to; ++i) {
        const int64_t start = static_cast<int64_t>(i) * from;
        const int64_t end = start + from;
        int64_t sum[4] = {0, 0, 0, 0};
        // Shrinking 3 pixels to 2 spreads 6 units: new pixel 0 covers units 0 to 3, taking old
        // pixel 0 with weight 2 and old pixel 1 with weight 1. The weights add up to `from`, so
        // the quotient stays within 0 to 255; the division truncates.
        for (int64_t j = start / to; j < from && j * to < end; ++j) {
            const int64_t low = j * to > start ? j * to : start;
            const int64_t high = (j + 1) * to < end ? (j + 1) * to : end;
            const uint8_t* pixel = in + j * in_step;
            for (int32_t c = 0; c < channels; ++c) sum[c] += (high - low) * pixel[c];
        }
        uint8_t* target = out + i * out_step;
        for (int32_t c = 0; c < channels; ++c) target[c] = static_cast<uint8_t>(sum[c] / from);
    }
}

}  // namespace

// Filters in two passes, rows and then columns, so 4x2 to 2x1 goes through a 2x2 middle image. An
// axis that keeps its size is copied. Without a buffer only the size and the screen image change.
void FXImage::scale(int32_t width, int32_t height) {
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    if (width == width_ && height == height_) return;
    if (!data_) {
        resize(width, height);
        return;
    }
    const int32_t old_width = width_, old_height = height_;
    const size_t pixel = static_cast<size_t>(channels_);
    Block middle(static_cast<uint8_t*>(std::malloc(static_cast<size_t>(width) * old_height * pixel)));
    if (!middle) fxfatal("%s::scale: out of memory.\n", getClassName());
    if (width == old_width) {
        std::memcpy(middle.get(), data_, dataSize());
    } else {
        for (int32_t y = 0; y < old_height; ++y)
            box_line(data_ + static_cast<size_t>(y) * old_width * pixel, pixel, old_width,
                     middle.get() + static_cast<size_t>(y) * width * pixel, pixel, width, channels_);
    }
    // The first pass must be finished by now, because resize releases data_ and leaves a new
    // buffer of the final size.
    resize(width, height);
    const size_t row = static_cast<size_t>(width) * pixel;
    if (height == old_height) {
        std::memcpy(data_, middle.get(), row * height);
    } else {
        // Now a step along the line is a whole row, so box_line walks down column x in both
        // buffers.
        for (int32_t x = 0; x < width; ++x)
            box_line(middle.get() + x * pixel, row, old_height, data_ + x * pixel, row, height, channels_);
    }
    middle.reset();
    render();
}

// Each target pixel is fetched from the opposite column, row or both: in a row 5 wide, x 0 takes
// old x 4. The result goes into a new buffer owned by the image, so a borrowed one is left as it
// was.
void FXImage::mirror(bool horizontal, bool vertical) {
    if ((!horizontal && !vertical) || !data_) return;
    const size_t pixel = static_cast<size_t>(channels_);
    uint8_t* mirrored = static_cast<uint8_t*>(std::malloc(dataSize()));
    if (!mirrored) fxfatal("%s::mirror: out of memory.\n", getClassName());
    for (int32_t y = 0; y < height_; ++y) {
        const int32_t from_y = vertical ? height_ - 1 - y : y;
        for (int32_t x = 0; x < width_; ++x) {
            const int32_t from_x = horizontal ? width_ - 1 - x : x;
            std::memcpy(mirrored + (static_cast<size_t>(y) * width_ + x) * pixel,
                        data_ + (static_cast<size_t>(from_y) * width_ + from_x) * pixel, pixel);
        }
    }
    releaseData();
    data_ = mirrored;
    options_ |= IMAGE_OWNED;
    render();
}

void FXImage::rotate(int32_t degrees) {
    // C++ remainders keep the sign, so a turn of -90 becomes -90 + 360 = 270.
    const int32_t angle = ((degrees % 360) + 360) % 360;
    if (angle == 0 || width_ < 2 || height_ < 1) return;
    const bool quarter = angle == 90 || angle == 270;
    if (!data_) {
        if (quarter)
            resize(height_, width_);
        else if (angle != 180)
            fxwarn("%s::rotate: rotation by %d degrees not implemented.\n", getClassName(), angle);
        return;
    }
    const int32_t w = width_, h = height_;
    const size_t pixel = static_cast<size_t>(channels_);
    // The loop below overwrites data_, and resize may replace it, so the source has to be a copy.
    Block old = copy_block(data_, dataSize());
    if (!old) fxfatal("%s::rotate: out of memory.\n", getClassName());
    if (quarter) resize(h, w);
    if (angle != 90 && angle != 180 && angle != 270) {
        fxwarn("%s::rotate: rotation by %d degrees not implemented.\n", getClassName(), angle);
    } else {
        // Here width_ and height_ are the new sizes, w and h the old. Turning 3x2 pixels by 90
        // gives 2x3, and new (0,0) comes from old (2,0), the end of the first row; by 270 it comes
        // from old (0,1), the start of the last row.
        for (int32_t y = 0; y < height_; ++y) {
            for (int32_t x = 0; x < width_; ++x) {
                int32_t from_x = 0, from_y = 0;
                if (angle == 90) {
                    from_x = w - 1 - y;
                    from_y = x;
                } else if (angle == 180) {
                    from_x = w - 1 - x;
                    from_y = h - 1 - y;
                } else {
                    from_x = y;
                    from_y = h - 1 - x;
                }
                std::memcpy(data_ + (static_cast<size_t>(y) * width_ + x) * pixel,
                            old.get() + (static_cast<size_t>(from_y) * w + from_x) * pixel, pixel);
            }
        }
    }
    old.reset();
    render();
}

void FXImage::crop(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    // The whole rectangle must lie inside: in an image 10 wide, x 8 allows width 2, while width 3
    // is fatal.
    if (x < 0 || y < 0 || x + width > width_ || y + height > height_)
        fxfatal("%s::crop: rectangle outside of image.\n", getClassName());
    if (!data_) {
        resize(width, height);
        return;
    }
    const int32_t old_width = width_;
    const size_t pixel = static_cast<size_t>(channels_);
    Block old = copy_block(data_, dataSize());
    if (!old) fxfatal("%s::crop: out of memory.\n", getClassName());
    resize(width, height);
    // For an old width of 10, x 2 and y 3, the first row kept starts at old pixel 3 * 10 + 2 = 32.
    for (int32_t row = 0; row < height; ++row)
        std::memcpy(data_ + static_cast<size_t>(row) * width * pixel,
                    old.get() + (static_cast<size_t>(y + row) * old_width + x) * pixel, width * pixel);
    old.reset();
    render();
}
