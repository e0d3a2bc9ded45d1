#include "linux_console.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/io.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "graphics/terminal_chain.h"

namespace {

class LinuxConsole : public GrConsoleDevice {
public:
    ~LinuxConsole() override { Close(); }
    [[nodiscard]] bool Open() override {
        if (fd_ >= 0) return true;
        for (const char* name : {"/dev/tty0", "/dev/tty"}) {
            fd_ = ::open(name, O_RDONLY | O_CLOEXEC);
            if (fd_ >= 0) return true;
        }
        return false;
    }
    void Close() override {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int Descriptor() const override { return fd_; }
    bool GetDisplayMode(int* mode) override {
        return ::ioctl(fd_, KDGETMODE, mode) == 0;
    }
    bool SetDisplayMode(int mode) override { return ::ioctl(fd_, KDSETMODE, mode) == 0; }
    bool GetKeyboardMode(int* mode) override {
        return ::ioctl(fd_, KDGKBMODE, mode) == 0;
    }
    bool SetKeyboardMode(int mode) override { return ::ioctl(fd_, KDSKBMODE, mode) == 0; }
    bool GetLeds(uint8_t* leds) override {
        char l = 0;
        if (::ioctl(fd_, KDGKBLED, &l) != 0) return false;
        *leds = static_cast<uint8_t>(l);
        return true;
    }
    bool SetLeds(uint8_t leds) override { return ::ioctl(fd_, KDSKBLED, leds) == 0; }
    bool GetVtMode(vt_mode* mode) override { return ::ioctl(fd_, VT_GETMODE, mode) == 0; }
    bool SetVtMode(const vt_mode& mode) override {
        vt_mode copy = mode;
        return ::ioctl(fd_, VT_SETMODE, &copy) == 0;
    }
    bool ReleaseDisplay(int value) override { return ::ioctl(fd_, VT_RELDISP, value) == 0; }
    bool Activate(int console) override { return ::ioctl(fd_, VT_ACTIVATE, console) == 0; }
    bool GetAttributes(termios* attributes) override { return ::tcgetattr(fd_, attributes) == 0; }
    bool SetAttributes(const termios& attributes) override {
        return ::tcsetattr(fd_, TCSANOW, &attributes) == 0;
    }
    bool RequestPorts(unsigned from, unsigned count) override {
#if defined(__x86_64__) || defined(__i386__)
        return ::ioperm(from, count, 1) == 0;
#else
        (void)from;
        (void)count;
        errno = ENOSYS;
        return false;
#endif
    }
    void WritePort16(uint16_t value, unsigned port) override {
#if defined(__x86_64__) || defined(__i386__)
        outw(value, static_cast<unsigned short>(port));
#else
        (void)value;
        (void)port;
#endif
    }
    void Beep() override {
        std::fputc(7, stdout);
        std::fflush(stdout);
    }
    std::string GpmDirectory() const override {
        const char* directory = std::getenv("WIPER_GPM_DIR");
        return directory && *directory ? directory : "/dev";
    }
    // The user must sit at the screen that is taken over: started over
    // ssh or a serial line, the program would seize a console that nobody
    // there sees, and its keys would come from no one. The process's own
    // terminal does not tell: sudo may run it on a pseudo-terminal of its
    // own while the user sits at the console.
    std::string TerminalFailure() const override {
        return GrTerminalChainFailure("/proc", static_cast<int>(::getpid()), "/sys");
    }

private:
    int fd_ = -1;
};

}  // namespace

std::unique_ptr<GrConsoleDevice> GrNewLinuxConsole() { return std::make_unique<LinuxConsole>(); }
