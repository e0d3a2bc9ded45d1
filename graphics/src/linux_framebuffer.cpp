/*
 * Drives a Linux framebuffer device through open, ioctl and mmap behind the GrFramebufferDevice
 * interface. Open picks the device and leaves the descriptor that the ioctl and mapping methods
 * use, so it has to succeed before they can. When it fails, the name and errno it kept are what
 * OpenFailure builds its text from. Close drops only the descriptor; the name outlives it.
 */
#include "linux_framebuffer.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

class LinuxFramebuffer : public GrFramebufferDevice {
public:
    ~LinuxFramebuffer() override { Close(); }
    bool IsOpen() const override { return fd_ >= 0; }
    [[nodiscard]] bool Open() override {
        if (fd_ >= 0) return true;
        // A device the user names is the only one: drawing on another
        // screen than the one asked for would be worse than stopping.
        const char* chosen = std::getenv("FRAMEBUFFER");
        // An empty variable counts as unset and leads to the usual names.
        named_ = chosen && *chosen;
        const char* const usual[] = {"/dev/fb0", "/dev/fb/0", "/devfs/fb/0"};
        std::vector<const char*> names;
        if (named_)
            names.push_back(chosen);
        else
            names.assign(std::begin(usual), std::end(usual));
        name_.clear();
        error_ = ENOENT;
        for (const char* name : names) {
            // A terminal named by mistake must not become ours.
            fd_ = ::open(name, O_RDWR | O_CLOEXEC | O_NOCTTY);
            if (fd_ >= 0) {
                name_ = name;
                return true;
            }
            // The first device that is there but refused says the most.
            const int error = errno;
            // ENOENT gives way to the first different error, and after that nothing replaces it:
            // ENOENT, EACCES, ENOENT reports the second name with EACCES. If all are missing, the
            // first name stays.
            if (name_.empty() || (error_ == ENOENT && error != ENOENT)) {
                name_ = name;
                error_ = error;
            }
        }
        errno = error_;
        return false;
    }
    void Close() override {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    std::string Name() const override { return name_.empty() ? "/dev/fb0" : name_; }
    std::string OpenFailure() const override {
        if (named_)
            return "cannot open " + name_ + " (" + std::strerror(error_) + "): FRAMEBUFFER must name a framebuffer device";
        if (error_ == ENOENT)
            return "no framebuffer (no /dev/fb0, /dev/fb/0 or /devfs/fb/0): run on a Linux text console with a "
                   "framebuffer, or name one in FRAMEBUFFER";
        std::string text = "cannot open the framebuffer " + name_ + " (" + std::strerror(error_) + ")";
        if (error_ == EACCES || error_ == EPERM) text += ": run as root";
        return text;
    }
    bool GetFixedInfo(fb_fix_screeninfo* info) override {
        return ::ioctl(fd_, FBIOGET_FSCREENINFO, info) == 0;
    }
    bool GetVariableInfo(fb_var_screeninfo* info) override {
        return ::ioctl(fd_, FBIOGET_VSCREENINFO, info) == 0;
    }
    bool PanDisplay(const fb_var_screeninfo& info) override {
        // The ioctl takes a writable struct and the kernel may write back to it, so the caller's
        // own one stays unchanged.
        fb_var_screeninfo copy = info;
        return ::ioctl(fd_, FBIOPAN_DISPLAY, &copy) == 0;
    }
    bool PutColormap(const fb_cmap& map) override {
        // Only the struct is copied; its channel pointers still lead to the caller's arrays.
        fb_cmap copy = map;
        return ::ioctl(fd_, FBIOPUTCMAP, &copy) == 0;
    }
    void* Map(size_t length) override {
        void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
        // mmap signals failure with MAP_FAILED, which is not null, so it is turned into the null
        // that callers can test.
        return p == MAP_FAILED ? nullptr : p;
    }
    void Unmap(void* address, size_t length) override { ::munmap(address, length); }

private:
    int fd_ = -1;
    std::string name_;
    bool named_ = false;
    int error_ = 0;
};

}  // namespace

std::unique_ptr<GrFramebufferDevice> GrNewLinuxFramebuffer() {
    return std::make_unique<LinuxFramebuffer>();
}
