#pragma once
// What the screen needs of a framebuffer device.
#include <linux/fb.h>

#include <cstddef>
#include <string>

class GrFramebufferDevice {
public:
    virtual ~GrFramebufferDevice() = default;
    virtual bool IsOpen() const = 0;
    [[nodiscard]] virtual bool Open() = 0;
    virtual void Close() = 0;
    // The device's name in messages: the one open, else the one tried.
    virtual std::string Name() const = 0;
    // Why the last Open failed, in a few words for the user.
    virtual std::string OpenFailure() const { return Name() + " cannot be opened"; }
    // Failures leave errno set.
    virtual bool GetFixedInfo(fb_fix_screeninfo* info) = 0;
    virtual bool GetVariableInfo(fb_var_screeninfo* info) = 0;
    virtual bool PanDisplay(const fb_var_screeninfo& info) = 0;
    virtual bool PutColormap(const fb_cmap& map) = 0;
    virtual void* Map(size_t length) = 0;  // none on failure
    virtual void Unmap(void* address, size_t length) = 0;
};
