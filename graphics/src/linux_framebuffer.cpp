#include "linux_framebuffer.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

namespace {

class LinuxFramebuffer : public GrFramebufferDevice {
public:
    ~LinuxFramebuffer() override { Close(); }
    bool IsOpen() const override { return fd_ >= 0; }
    [[nodiscard]] bool Open() override {
        if (fd_ >= 0) return true;
        const char* names[] = {std::getenv("FRAMEBUFFER"), "/dev/fb0", "/dev/fb/0", "/devfs/fb/0"};
        for (const char* name : names) {
            if (!name || !*name) continue;
            fd_ = ::open(name, O_RDWR | O_CLOEXEC);
            if (fd_ >= 0) return true;
        }
        return false;
    }
    void Close() override {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    bool GetFixedInfo(fb_fix_screeninfo* info) override {
        return ::ioctl(fd_, FBIOGET_FSCREENINFO, info) == 0;
    }
    bool GetVariableInfo(fb_var_screeninfo* info) override {
        return ::ioctl(fd_, FBIOGET_VSCREENINFO, info) == 0;
    }
    bool PanDisplay(const fb_var_screeninfo& info) override {
        fb_var_screeninfo copy = info;
        return ::ioctl(fd_, FBIOPAN_DISPLAY, &copy) == 0;
    }
    bool PutColormap(const fb_cmap& map) override {
        fb_cmap copy = map;
        return ::ioctl(fd_, FBIOPUTCMAP, &copy) == 0;
    }
    void* Map(size_t length) override {
        void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
        return p == MAP_FAILED ? nullptr : p;
    }
    void Unmap(void* address, size_t length) override { ::munmap(address, length); }

private:
    int fd_ = -1;
};

}  // namespace

std::unique_ptr<GrFramebufferDevice> GrNewLinuxFramebuffer() {
    return std::make_unique<LinuxFramebuffer>();
}
