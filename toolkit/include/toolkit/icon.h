#pragma once
// An image with a transparency mask (a set bit marks an opaque pixel) and
// an etch bitmap for the disabled look (a set bit marks a dark pixel);
// optionally three states stacked vertically.
#include <cstdint>
#include <memory>

#include "toolkit/image.h"

class GrBitmap;

class FXIcon : public FXImage {
    FX_OBJECT_CLASS(FXIcon)

public:
    FXIcon(FXApp* app, const uint8_t* pixels = nullptr, FXColor transparent = 0, uint32_t options = 0,
           int32_t width = 1, int32_t height = 1);
    ~FXIcon() override;

    void create() override;
    void detach() override;
    void destroy() override;
    void resize(int32_t width, int32_t height) override;
    void render() override;
    // Takes a graphics-layer image made elsewhere as this icon's; false
    // for none.
    virtual bool adoptImage(GrImage* image);

    // A third of the height with three states, else the height.
    int32_t getStateHeight() const;
    FXColor getTransparentColor() const { return transparent_; }
    void setTransparentColor(FXColor colour) { transparent_ = colour; }
    // From the four corners; 0xFFC0C0C0 without pixels.
    FXColor guessTransparentColor() const;
    const GrBitmap* getMask() const { return mask_.get(); }
    const GrBitmap* getEtch() const { return etch_.get(); }

protected:
    FXIcon();
    // The keep-colour bit means an image without pixels to the graphics
    // layer: it stays here.
    uint32_t layerFlags() const override { return options_ & ~IMAGE_ALPHACOLOR; }

    std::unique_ptr<GrBitmap> mask_;
    std::unique_ptr<GrBitmap> etch_;
    FXColor transparent_ = 0;
};
