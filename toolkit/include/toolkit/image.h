#pragma once
// A drawable holding a client-side RGB or RGBA pixel buffer (rows top to
// bottom without padding) and, once created, a graphics-layer image made
// from it. It can be drawn on through a drawing context, and scaled,
// mirrored, rotated and cropped.
#include <cstdint>

#include "toolkit/drawable.h"
#include "toolkit/types.h"

class GrImage;

// Option bits, shared by images, icons and the graphics layer's images.
enum : uint32_t {
    IMAGE_KEEP = 0x1,          // keep the pixel buffer after create
    IMAGE_OWNED = 0x2,         // the image frees its pixel buffer
    IMAGE_NODITHER = 0x4,      // graphics layer: no dithering
    IMAGE_ALPHA = 0x8,         // 4 bytes per pixel (R, G, B, A), else 3
    IMAGE_OPAQUE = 0x10,       // graphics layer: blend over the background; icons: no mask
    IMAGE_ALPHACOLOR = 0x20,   // icon: keep the caller's transparent colour when loading PNG data
    IMAGE_ALPHAGUESS = 0x100,  // icon: guess the transparent colour from the corners
    IMAGE_THREESTATES = 0x200, // icon: normal, shaded and sunken states stacked vertically
    IMAGE_ADOPTED = 0x400,     // icon: its graphics-layer image came from outside
};

class FXImage : public FXDrawable {
    FX_OBJECT_CLASS(FXImage)

public:
    // Without pixels and with IMAGE_OWNED a zeroed buffer is made; given
    // pixels stay the caller's unless IMAGE_OWNED says otherwise.
    FXImage(FXApp* app, const uint8_t* pixels = nullptr, uint32_t options = 0, int32_t width = 1, int32_t height = 1);
    ~FXImage() override;
    FXImage(const FXImage&) = delete;
    FXImage& operator=(const FXImage&) = delete;

    void create() override;
    void detach() override;
    void destroy() override;
    GrContext* getContext() override;
    void releaseContext(GrContext* context) override;
    void resize(int32_t width, int32_t height) override;
    virtual void restore() {}
    virtual void render();
    // Exact box filter.
    virtual void scale(int32_t width, int32_t height);
    virtual void mirror(bool horizontal, bool vertical);
    // 0, 90, 180 or 270 degrees (negative ones counted from 360).
    virtual void rotate(int32_t degrees);
    virtual void crop(int32_t x, int32_t y, int32_t width, int32_t height);
    virtual void savePixels(FXStream& store) const;
    virtual void loadPixels(FXStream& store);
    void save(FXStream& store) const override;
    void load(FXStream& store) override;

    // R | G << 8 | B << 16 | A << 24; alpha 255 for 3-byte pixels.
    FXColor getPixel(int32_t x, int32_t y) const;
    void setPixel(int32_t x, int32_t y, FXColor colour);
    void setOptions(uint32_t options);
    uint32_t getOptions() const { return options_; }
    uint8_t* getData() const { return data_; }
    int32_t getChannels() const { return channels_; }
    GrImage* handle() const { return static_cast<GrImage*>(resource_); }

protected:
    FXImage();
    // The graphics-layer image's flags for these options.
    virtual uint32_t layerFlags() const { return options_; }
    // Frees an owned buffer; the pointer becomes none either way.
    void releaseData();
    // A new zeroed buffer for the current size, owned; false when there is
    // no memory for it.
    bool allocateData();
    size_t dataSize() const;

    uint8_t* data_ = nullptr;
    uint32_t options_ = 0;
    int32_t channels_ = 4;
};
