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

// Where the program was started: the chain of its ancestors' terminals,
// or without /proc its standard streams and then its controlling
// terminal, so that an unknown terminal never passes for none.
std::string StartTerminalFailure() {
    const int own = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    std::string failure = GrTerminalChainFailure("/proc", static_cast<int>(::getpid()), "/sys", {0, 1, 2, own});
    if (own >= 0) ::close(own);
    return failure;
}

class LinuxConsole : public GrConsoleDevice {
public:
    ~LinuxConsole() override { Close(); }
    [[nodiscard]] bool Open() override {
        if (fd_ >= 0) return true;
        for (const char* name : {"/dev/tty0", "/dev/tty"}) {
            fd_ = ::open(name, O_RDONLY | O_CLOEXEC);
            if (fd_ >= 0) {
                OpenRelay();
                return true;
            }
        }
        return false;
    }
    void Close() override {
        CloseRelay();
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int Descriptor() const override { return fd_; }
    int RelayedInputDescriptor() const override { return relay_fd_; }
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
    std::string TerminalFailure() const override { return StartTerminalFailure(); }

private:
    // Started through sudo with use_pty, the program's terminal is sudo's
    // pseudo-terminal, while sudo reads the console too and passes what it
    // takes on to it: the keys, as medium-raw bytes, which the terminal's
    // own processing would turn into signals (0x1C, Enter, into SIGQUIT)
    // and lose. That terminal is read raw as a second source of keys.
    void OpenRelay() {
        char type = 0;
        if (!::isatty(0) || ::ioctl(0, KDGKBTYPE, &type) == 0 || ::tcgetsid(0) != ::getsid(0)) return;
        if (!StartTerminalFailure().empty()) return;
        // A description of its own, opened anew: the keyboard reads it
        // without blocking, which must leave standard input as it is.
        const char* name = ::ttyname(0);
        relay_fd_ = ::open(name ? name : "/proc/self/fd/0", O_RDONLY | O_NOCTTY | O_CLOEXEC);
        if (relay_fd_ < 0) return;
        relay_saved_valid_ = ::tcgetattr(relay_fd_, &relay_saved_) == 0;
        if (!relay_saved_valid_) return;
        termios raw = relay_saved_;
        ::cfmakeraw(&raw);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        ::tcsetattr(relay_fd_, TCSANOW, &raw);
    }
    void CloseRelay() {
        if (relay_fd_ < 0) return;
        if (relay_saved_valid_) ::tcsetattr(relay_fd_, TCSANOW, &relay_saved_);
        ::close(relay_fd_);
        relay_fd_ = -1;
        relay_saved_valid_ = false;
    }

    int fd_ = -1;
    int relay_fd_ = -1;
    termios relay_saved_{};
    bool relay_saved_valid_ = false;
};

}  // namespace

std::unique_ptr<GrConsoleDevice> GrNewLinuxConsole() { return std::make_unique<LinuxConsole>(); }
