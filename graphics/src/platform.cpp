#include "graphics/platform.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/io.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graphics/screen.h"

namespace {

class LinuxFramebuffer : public GrFramebufferDevice {
public:
    ~LinuxFramebuffer() override { Close(); }
    bool IsOpen() const override { return fd_ >= 0; }
    bool Open() override {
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

class LinuxConsole : public GrConsoleDevice {
public:
    ~LinuxConsole() override { Close(); }
    bool Open() override {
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

private:
    int fd_ = -1;
};

std::unique_ptr<GrFramebufferDevice> g_framebuffer;
std::unique_ptr<GrConsoleDevice> g_console;

void ChooseFromEnvironment() {
    if (g_framebuffer) return;
    std::string error;
    if (!GrPlatformFromSetting(std::getenv("WIPER_SCREEN"), &g_framebuffer, &g_console, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        g_framebuffer = GrNewLinuxFramebuffer();
        g_console = GrNewLinuxConsole();
    }
}

fb_bitfield Field(uint32_t offset, uint32_t length) {
    fb_bitfield f{};
    f.offset = offset;
    f.length = length;
    return f;
}

}  // namespace

std::unique_ptr<GrFramebufferDevice> GrNewLinuxFramebuffer() {
    return std::make_unique<LinuxFramebuffer>();
}

std::unique_ptr<GrConsoleDevice> GrNewLinuxConsole() { return std::make_unique<LinuxConsole>(); }

bool GrSetPlatform(std::unique_ptr<GrFramebufferDevice> framebuffer,
                   std::unique_ptr<GrConsoleDevice> console) {
    if (GrScreen.open || !framebuffer || !console) return false;
    g_framebuffer = std::move(framebuffer);
    g_console = std::move(console);
    return true;
}

GrFramebufferDevice& GrPlatformFramebuffer() {
    ChooseFromEnvironment();
    return *g_framebuffer;
}

GrConsoleDevice& GrPlatformConsole() {
    ChooseFromEnvironment();
    return *g_console;
}

bool GrPlatformFromSetting(const char* setting, std::unique_ptr<GrFramebufferDevice>* framebuffer,
                        std::unique_ptr<GrConsoleDevice>* console, std::string* error) {
    if (!setting || !*setting) {
        *framebuffer = GrNewLinuxFramebuffer();
        *console = GrNewLinuxConsole();
        return true;
    }
    int width = 0, height = 0, bpp = 0, used = 0;
    if (std::strncmp(setting, "mem:", 4) == 0 &&
        std::sscanf(setting + 4, "%dx%dx%d%n", &width, &height, &bpp, &used) == 3 &&
        setting[4 + used] == '\0') {
        if (auto memory = GrMemoryFramebuffer::Preset(width, height, bpp)) {
            *framebuffer = std::move(memory);
            *console = std::make_unique<GrTestConsole>();
            return true;
        }
    }
    *error = std::string("WIPER_SCREEN: expected mem:WIDTHxHEIGHTxBPP with BPP 8, 15, 16, 24 or 32, "
                         "got \"") + setting + "\"";
    return false;
}

// ---- memory framebuffer

GrMemoryFramebuffer::GrMemoryFramebuffer(const fb_fix_screeninfo& fix, const fb_var_screeninfo& var)
    : fix_(fix), var_(var), size_(fix.smem_len) {
    size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    size_t data_pages = (size_ + page - 1) / page;
    pages_length_ = (data_pages + 1) * page;
    void* p = ::mmap(nullptr, pages_length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        pages_length_ = size_ = 0;
        return;
    }
    pages_ = static_cast<uint8_t*>(p);
    ::mprotect(pages_ + data_pages * page, page, PROT_NONE);
    memory_ = pages_ + data_pages * page - size_;
}

GrMemoryFramebuffer::~GrMemoryFramebuffer() {
    if (pages_) ::munmap(pages_, pages_length_);
}

std::unique_ptr<GrMemoryFramebuffer> GrMemoryFramebuffer::Preset(int width, int height, int bpp) {
    if (width < 1 || height < 1 || width > 16384 || height > 16384) return nullptr;
    fb_var_screeninfo var{};
    var.xres = var.xres_virtual = width;
    var.yres = var.yres_virtual = height;
    fb_fix_screeninfo fix{};
    std::strncpy(fix.id, "memory", sizeof fix.id - 1);
    fix.type = FB_TYPE_PACKED_PIXELS;
    fix.visual = FB_VISUAL_TRUECOLOR;
    switch (bpp) {
        case 8:
            var.bits_per_pixel = 8;
            var.red = var.green = var.blue = Field(0, 8);
            fix.visual = FB_VISUAL_PSEUDOCOLOR;
            break;
        case 15:
            var.bits_per_pixel = 16;
            var.red = Field(10, 5), var.green = Field(5, 5), var.blue = Field(0, 5);
            break;
        case 16:
            var.bits_per_pixel = 16;
            var.red = Field(11, 5), var.green = Field(5, 6), var.blue = Field(0, 5);
            break;
        case 24:
            var.bits_per_pixel = 24;
            var.red = Field(16, 8), var.green = Field(8, 8), var.blue = Field(0, 8);
            break;
        case 32:
            var.bits_per_pixel = 32;
            var.red = Field(16, 8), var.green = Field(8, 8), var.blue = Field(0, 8);
            var.transp = Field(24, 8);
            break;
        default:
            return nullptr;
    }
    fix.line_length = width * ((var.bits_per_pixel + 7) / 8);
    fix.smem_len = fix.line_length * height;
    return std::make_unique<GrMemoryFramebuffer>(fix, var);
}

bool GrMemoryFramebuffer::Open() {
    ++opens;
    open_ = true;
    return true;
}

void GrMemoryFramebuffer::Close() {
    if (open_) ++closes;
    open_ = false;
}

bool GrMemoryFramebuffer::GetFixedInfo(fb_fix_screeninfo* info) {
    if (!open_) return errno = EBADF, false;
    *info = fix_;
    return true;
}

bool GrMemoryFramebuffer::GetVariableInfo(fb_var_screeninfo* info) {
    if (!open_) return errno = EBADF, false;
    *info = var_;
    return true;
}

bool GrMemoryFramebuffer::PanDisplay(const fb_var_screeninfo& info) {
    ++pans;
    if (refuse_pan) return errno = EINVAL, false;
    var_.xoffset = info.xoffset;
    var_.yoffset = info.yoffset;
    return true;
}

bool GrMemoryFramebuffer::PutColormap(const fb_cmap& map) {
    ++colormaps;
    size_t end = map.start + map.len;
    if (red.size() < end) red.resize(end), green.resize(end), blue.resize(end);
    for (size_t i = 0; i < map.len; ++i) {
        red[map.start + i] = map.red[i];
        green[map.start + i] = map.green[i];
        blue[map.start + i] = map.blue[i];
    }
    return true;
}

void* GrMemoryFramebuffer::Map(size_t length) {
    if (!open_ || !memory_ || length > size_) return errno = EINVAL, nullptr;
    ++maps;
    return memory_;
}

void GrMemoryFramebuffer::Unmap(void*, size_t) { ++unmaps; }

// ---- test console

GrTestConsole::GrTestConsole() : display_mode(KD_TEXT), keyboard_mode(K_XLATE), vt_mode_kind(VT_AUTO) {
    if (::pipe2(input_, O_CLOEXEC) != 0) input_[0] = input_[1] = -1;
}

GrTestConsole::~GrTestConsole() {
    for (int fd : input_)
        if (fd >= 0) ::close(fd);
}

void GrTestConsole::SendKey(int keycode, bool pressed) {
    uint8_t up = pressed ? 0 : 0x80;
    if (keycode < 128) {
        SendBytes({static_cast<uint8_t>(keycode | up)});
    } else {
        SendBytes({up, static_cast<uint8_t>(((keycode >> 7) & 0x7F) | 0x80),
                   static_cast<uint8_t>((keycode & 0x7F) | 0x80)});
    }
}

void GrTestConsole::SendBytes(const std::vector<uint8_t>& bytes) {
    if (input_[1] < 0 || bytes.empty()) return;
    ssize_t ignored = ::write(input_[1], bytes.data(), bytes.size());
    (void)ignored;
}

void GrTestConsole::Add(int32_t op, int32_t value) {
    int i = count_.load();
    while (i < kCapacity && !count_.compare_exchange_weak(i, i + 1)) {
    }
    if (i < kCapacity)
        records_[i].store(static_cast<int64_t>(op) << 32 | static_cast<uint32_t>(value), std::memory_order_release);
    if (journal_ >= 0) {
        Record r{op, value};
        ssize_t ignored = ::write(journal_, &r, sizeof r);
        (void)ignored;
    }
}

bool GrTestConsole::Open() {
    Add(kOpen, allow_open);
    open_ = allow_open;
    return open_;
}

void GrTestConsole::Close() {
    Add(kClose, 0);
    open_ = false;
}

bool GrTestConsole::GetDisplayMode(int* mode) {
    *mode = display_mode;
    return true;
}

bool GrTestConsole::SetDisplayMode(int mode) {
    Add(kDisplayMode, mode);
    display_mode = mode;
    return true;
}

bool GrTestConsole::GetKeyboardMode(int* mode) {
    *mode = keyboard_mode;
    return true;
}

bool GrTestConsole::SetKeyboardMode(int mode) {
    Add(kKeyboardMode, mode);
    keyboard_mode = mode;
    return true;
}

bool GrTestConsole::GetLeds(uint8_t* l) {
    *l = static_cast<uint8_t>(leds.load());
    return true;
}

bool GrTestConsole::SetLeds(uint8_t l) {
    Add(kLeds, l);
    leds = l;
    return true;
}

bool GrTestConsole::GetVtMode(vt_mode* mode) {
    *mode = vt_mode{};
    mode->mode = static_cast<char>(vt_mode_kind.load());
    return true;
}

bool GrTestConsole::SetVtMode(const vt_mode& mode) {
    Add(kVtMode, mode.mode);
    vt_mode_kind = mode.mode;
    return true;
}

bool GrTestConsole::ReleaseDisplay(int value) {
    Add(kRelease, value);
    return !refuse_release;
}

bool GrTestConsole::Activate(int console) {
    Add(kActivate, console);
    return true;
}

bool GrTestConsole::GetAttributes(termios* attributes) {
    *attributes = termios{};
    return true;
}

bool GrTestConsole::SetAttributes(const termios& attributes) {
    Add(kAttributes, static_cast<int32_t>(attributes.c_lflag));
    return true;
}

bool GrTestConsole::RequestPorts(unsigned from, unsigned) {
    Add(kPorts, static_cast<int32_t>(from));
    if (!allow_ports) errno = EPERM;
    return allow_ports;
}

void GrTestConsole::WritePort16(uint16_t value, unsigned) { Add(kPortWrite, value); }

void GrTestConsole::Beep() { Add(kBeep, 0); }

std::vector<GrTestConsole::Record> GrTestConsole::Records() const {
    int n = std::min(count_.load(), kCapacity);
    std::vector<Record> records;
    for (int i = 0; i < n; ++i) {
        int64_t r;
        while ((r = records_[i].load(std::memory_order_acquire)) == 0) {
        }
        records.push_back(Record{static_cast<int32_t>(r >> 32), static_cast<int32_t>(r & 0xFFFFFFFF)});
    }
    return records;
}

int GrTestConsole::Count(int32_t op) const {
    int n = 0;
    for (const Record& r : Records()) n += r.op == op;
    return n;
}
