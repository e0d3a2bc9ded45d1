#pragma once
// Anything that can be drawn on: windows and images. Carries the visual and
// the size; the drawing context comes from the graphics layer through
// getContext and goes back through releaseContext.
#include <cstdint>

#include "toolkit/id.h"

class FXVisual;
class GrContext;

class FXDrawable : public FXId {
    FX_OBJECT_CLASS(FXDrawable)

public:
    ~FXDrawable() override;

    virtual GrContext* getContext() = 0;
    virtual void releaseContext(GrContext* context) = 0;
    // Each side at least 1.
    virtual void resize(int32_t width, int32_t height);

    void save(FXStream& store) const override;
    void load(FXStream& store) override;

    FXVisual* getVisual() const { return visual_; }
    // Before create only.
    void setVisual(FXVisual* visual);
    int32_t getWidth() const { return width_; }
    int32_t getHeight() const { return height_; }

protected:
    FXDrawable() = default;
    FXDrawable(FXApp* app, FXVisual* visual, int32_t width, int32_t height);

    FXVisual* visual_ = nullptr;
    int32_t width_ = 1;
    int32_t height_ = 1;
};
