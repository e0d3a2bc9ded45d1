#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/framebuffer_device.h"

// A framebuffer in memory answering the screen-information requests the way
// the real drivers do for its format. Its video memory ends right before an
// inaccessible page, so drawing that runs past the end faults at once.
class GrMemoryFramebuffer : public GrFramebufferDevice {
public:
    GrMemoryFramebuffer(const fb_fix_screeninfo& fix, const fb_var_screeninfo& var);
    ~GrMemoryFramebuffer() override;
    GrMemoryFramebuffer(const GrMemoryFramebuffer&) = delete;
    GrMemoryFramebuffer& operator=(const GrMemoryFramebuffer&) = delete;
    // 8, 15, 16, 24 or 32 bits per pixel; none for another depth or a bad size.
    static std::unique_ptr<GrMemoryFramebuffer> Preset(int width, int height, int bpp);

    bool IsOpen() const override { return open_; }
    [[nodiscard]] bool Open() override;
    void Close() override;
    std::string Name() const override { return "the memory framebuffer"; }
    bool GetFixedInfo(fb_fix_screeninfo* info) override;
    bool GetVariableInfo(fb_var_screeninfo* info) override;
    bool PanDisplay(const fb_var_screeninfo& info) override;
    bool PutColormap(const fb_cmap& map) override;
    void* Map(size_t length) override;
    void Unmap(void* address, size_t length) override;

    fb_fix_screeninfo& fix() { return fix_; }
    fb_var_screeninfo& var() { return var_; }
    uint8_t* memory() { return memory_; }
    // What the screen did to the device.
    int opens = 0, closes = 0, maps = 0, unmaps = 0, pans = 0, colormaps = 0;
    bool refuse_pan = false;
    std::vector<uint16_t> red, green, blue;  // the colour map last set

private:
    fb_fix_screeninfo fix_;
    fb_var_screeninfo var_;
    uint8_t* pages_ = nullptr;  // the whole mapping, guard page included
    size_t pages_length_ = 0;
    uint8_t* memory_ = nullptr;
    size_t size_ = 0;
    bool open_ = false;
};
