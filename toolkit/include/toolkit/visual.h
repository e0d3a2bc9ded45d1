#pragma once
// The screen's colour depth as the drawables see it; every drawable carries
// one. Its graphics-layer handle is only a created mark.
#include <cstdint>

#include "toolkit/id.h"

class FXVisual : public FXId {
    FX_OBJECT_CLASS(FXVisual)

public:
    FXVisual() = default;
    FXVisual(FXApp* app, uint32_t flags, uint32_t depth_hint = 0);
    ~FXVisual() override;

    // Once the screen is open: takes its bits per pixel as the depth.
    void create() override;
    void detach() override;
    void destroy() override;
    void save(FXStream& store) const override;
    void load(FXStream& store) override;

    // Before create only; at least 2.
    void setMaxColors(uint32_t colors);
    uint32_t getMaxColors() const { return max_colors_; }
    uint32_t getFlags() const { return flags_; }
    uint32_t getDepth() const { return depth_; }

private:
    uint32_t flags_ = 0;
    uint32_t hint_ = 1;
    uint32_t depth_ = 0;
    uint32_t num_red_ = 0, num_green_ = 0, num_blue_ = 0;
    uint32_t num_colors_ = 0;
    uint32_t max_colors_ = 1000000;
    uint32_t reserved_[2] = {0, 0};
};
