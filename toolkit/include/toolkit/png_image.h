#pragma once
// An image and an icon from PNG data in memory; their stream form of the
// pixels is PNG. Data that does not decode leaves no pixel buffer and the
// size as constructed.
#include <cstddef>
#include <cstdint>

#include "toolkit/icon.h"
#include "toolkit/image.h"

class FXPNGImage : public FXImage {
    FX_OBJECT_CLASS(FXPNGImage)

public:
    // The data (size bytes) is decoded here and not kept.
    FXPNGImage(FXApp* app, const void* data = nullptr, size_t size = 0, uint32_t options = 0, int32_t width = 1,
               int32_t height = 1);

    void savePixels(FXStream& store) const override;
    void loadPixels(FXStream& store) override;

protected:
    FXPNGImage() = default;
};

class FXPNGIcon : public FXIcon {
    FX_OBJECT_CLASS(FXPNGIcon)

public:
    FXPNGIcon(FXApp* app, const void* data = nullptr, size_t size = 0, FXColor transparent = 0, uint32_t options = 0,
              int32_t width = 1, int32_t height = 1);

    void savePixels(FXStream& store) const override;
    void loadPixels(FXStream& store) override;

protected:
    FXPNGIcon() = default;
};
