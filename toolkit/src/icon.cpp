/*
 * Keeps an icon's pixels together with the graphics image and two one-bit bitmaps made from them:
 * mask_ marks the opaque pixels and etch_ the dark ones. create builds all three and calls render,
 * which fills them from the pixel data. The image can also be adopted from outside, and
 * IMAGE_ADOPTED then keeps destroy and resize from deleting it.
 */
#include "toolkit/icon.h"

#include <cstring>
#include <new>
#include <vector>

#include "graphics/image.h"
#include "toolkit/app.h"
#include "toolkit/diagnostics.h"
#include "toolkit/memory.h"
#include "toolkit/visual.h"

FX_CLASS_RECORD(FXIcon, FXImage, nullptr, 0)

namespace {
constexpr FXColor kGuessWithoutPixels = 0xFFC0C0C0;
constexpr FXColor kOpaqueAlpha = 0xFF000000;
constexpr FXColor kRgbMask = 0x00FFFFFF;
// At or below this sum of R, G and B a pixel is dark in the etched look.
constexpr int kEtchDark = 381;
}  // namespace

FXIcon::FXIcon() = default;

FXIcon::FXIcon(FXApp* app, const uint8_t* pixels, FXColor transparent, uint32_t options, int32_t width,
               int32_t height)
    : FXImage(app, pixels, options, width, height), transparent_(transparent) {}

FXIcon::~FXIcon() { destroy(); }

void FXIcon::create() {
    // Without an application or an open screen nothing is made, and create can be called again
    // later.
    if (resource_ || !app_ || !app_->isScreenOpen()) return;
    if (visual_) visual_->create();
    resource_ = new GrImage(width_, height_, layerFlags());
    mask_ = std::make_unique<GrBitmap>(width_, height_);
    etch_ = std::make_unique<GrBitmap>(width_, height_);
    render();
    // Once drawn, owned pixels are dropped unless IMAGE_KEEP asks for them. A later render then
    // leaves mask and etch as they are.
    if (!(options_ & IMAGE_KEEP) && (options_ & IMAGE_OWNED)) releaseData();
}

void FXIcon::detach() {
    FXImage::detach();
    mask_.reset();
    etch_.reset();
}

void FXIcon::destroy() {
    // An adopted image belongs to whoever handed it in.
    if (options_ & IMAGE_ADOPTED)
        resource_ = nullptr;
    else
        FXImage::destroy();
    options_ &= ~IMAGE_ADOPTED;
    mask_.reset();
    etch_.reset();
}

bool FXIcon::adoptImage(GrImage* image) {
    if (!image) return false;
    if (resource_) destroy();
    // The flag is set after destroy, which would clear it. No mask or etch comes with an adopted
    // image.
    options_ |= IMAGE_ADOPTED;
    resource_ = image;
    return true;
}

void FXIcon::resize(int32_t width, int32_t height) {
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    if (width == width_ && height == height_) return;
    if (resource_) {
        // An adopted image is only let go. The new one belongs to the icon, so the flag is
        // cleared.
        if (!(options_ & IMAGE_ADOPTED)) delete handle();
        options_ &= ~IMAGE_ADOPTED;
        resource_ = new (std::nothrow) GrImage(width, height, layerFlags());
        if (!resource_) fxfatal("%s::resize: unable to resize image.\n", getClassName());
        mask_ = std::make_unique<GrBitmap>(width, height);
        etch_ = std::make_unique<GrBitmap>(width, height);
    }
    // Widening before the multiplication avoids overflow: 50000 by 50000 exceeds a 32 bit int.
    const size_t old_count = static_cast<size_t>(width_) * height_;
    const size_t new_count = static_cast<size_t>(width) * height;
    width_ = width;
    height_ = height;
    // Only the number of pixels matters to the buffer: going from 4 by 6 to 6 by 4 keeps all 24 in
    // their old sequence, now read in rows of 6.
    if (!data_ || old_count == new_count) return;
    if (options_ & IMAGE_OWNED) {
        if (!fxresize(&data_, new_count * channels_)) fxfatal("%s::resize: unable to resize image.\n", getClassName());
        if (new_count > old_count)
            std::memset(data_ + old_count * channels_, 0, (new_count - old_count) * channels_);
    } else {
        // Pixels that the icon does not own cannot be resized, so it lets go of them and allocates
        // its own.
        data_ = nullptr;
        if (!allocateData()) fxfatal("%s::resize: unable to resize image.\n", getClassName());
    }
}

void FXIcon::render() {
    if (!resource_) return;
    if (!mask_ || !etch_) fxfatal("%s::render: trying to render icon before it has been created.\n", getClassName());
    if (width_ < 1 || height_ < 1) fxfatal("%s::render: illegal icon size %dx%d.\n", getClassName(), width_, height_);
    FXImage::render();
    if (!data_) return;
    const int32_t row_bytes = mask_->BytesPerRow();
    std::vector<uint8_t> mask(static_cast<size_t>(row_bytes) * height_, 0);
    std::vector<uint8_t> etch(mask.size(), 0);
    const bool has_alpha = (options_ & IMAGE_ALPHA) != 0 && channels_ == 4;
    for (int32_t y = 0; y < height_; ++y) {
        for (int32_t x = 0; x < width_; ++x) {
            const uint8_t* pixel = data_ + (static_cast<size_t>(y) * width_ + x) * channels_;
            const size_t byte = static_cast<size_t>(y) * row_bytes + x / 8;
            // The leftmost pixel of a byte is its lowest bit: x = 10 falls in byte 1 with bit
            // value 4.
            const uint8_t bit = static_cast<uint8_t>(1u << (x % 8));
            if (!(options_ & IMAGE_OPAQUE)) {
                // With alpha, any value above 0 counts as opaque. Otherwise the colour is compared
                // with red in the lowest byte, so the bytes C0 80 40 become 0x4080C0.
                const bool opaque = has_alpha ? pixel[3] != 0
                                              : (pixel[0] | (pixel[1] << 8) | (pixel[2] << 16)) !=
                                                    static_cast<int>(transparent_ & kRgbMask);
                if (opaque) mask[byte] |= bit;
            }
            // Grey 127 sums to 381 and is still dark, while 128 gives 384 and is not.
            if (pixel[0] + pixel[1] + pixel[2] <= kEtchDark) etch[byte] |= bit;
        }
    }
    GrBitmapSetBits(mask_.get(), mask.data());
    GrBitmapSetBits(etch_.get(), etch.data());
}

// With IMAGE_THREESTATES the states are stacked in one image: a height of 48 gives 16 for each.
int32_t FXIcon::getStateHeight() const { return (options_ & IMAGE_THREESTATES) ? height_ / 3 : height_; }

// Takes the colour that most corners share, ignoring alpha, and returns it fully opaque. It needs
// the pixel data, so after create has released it only the fixed grey comes back.
FXColor FXIcon::guessTransparentColor() const {
    if (!data_ || width_ < 1 || height_ < 1) return kGuessWithoutPixels;
    const FXColor corners[4] = {getPixel(0, 0), getPixel(width_ - 1, 0), getPixel(0, height_ - 1),
                                getPixel(width_ - 1, height_ - 1)};
    int best = 0, best_count = -1;
    for (int i = 0; i < 4; ++i) {
        int count = 0;
        for (int j = 0; j < 4; ++j)
            if (j != i && (corners[j] & kRgbMask) == (corners[i] & kRgbMask)) ++count;
        // The strict comparison lets the earlier corner win a tie. With colours A, A, B, B each
        // corner has one partner, and A is chosen.
        if (count > best_count) {
            best = i;
            best_count = count;
        }
    }
    return (corners[best] & kRgbMask) | kOpaqueAlpha;
}
