#pragma once
// The platform under the screen: one framebuffer device and one console,
// chosen before the screen opens. The default is the machine's framebuffer
// and console; WIPER_SCREEN=mem:WIDTHxHEIGHTxBPP picks a framebuffer in
// memory with a recording test console instead.
#include <linux/fb.h>
#include <linux/vt.h>
#include <termios.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GrFramebufferDevice {
public:
    virtual ~GrFramebufferDevice() = default;
    virtual bool IsOpen() const = 0;
    virtual bool Open() = 0;
    virtual void Close() = 0;
    // Failures leave errno set.
    virtual bool GetFixedInfo(fb_fix_screeninfo* info) = 0;
    virtual bool GetVariableInfo(fb_var_screeninfo* info) = 0;
    virtual bool PanDisplay(const fb_var_screeninfo& info) = 0;
    virtual bool PutColormap(const fb_cmap& map) = 0;
    virtual void* Map(size_t length) = 0;  // none on failure
    virtual void Unmap(void* address, size_t length) = 0;
};

// Console requests. Everything the text-console restore calls (the mode
// setters and SetAttributes) must be safe inside a signal handler.
class GrConsoleDevice {
public:
    virtual ~GrConsoleDevice() = default;
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual int Descriptor() const = 0;  // -1 when not open
    virtual bool GetDisplayMode(int* mode) = 0;
    virtual bool SetDisplayMode(int mode) = 0;
    virtual bool GetKeyboardMode(int* mode) = 0;
    virtual bool SetKeyboardMode(int mode) = 0;
    virtual bool GetLeds(uint8_t* leds) = 0;
    virtual bool SetLeds(uint8_t leds) = 0;
    virtual bool GetVtMode(vt_mode* mode) = 0;
    virtual bool SetVtMode(const vt_mode& mode) = 0;
    virtual bool ReleaseDisplay(int value) = 0;  // 1 allow the switch, VT_ACKACQ back
    virtual bool Activate(int console) = 0;
    virtual bool GetAttributes(termios* attributes) = 0;
    virtual bool SetAttributes(const termios& attributes) = 0;
    virtual bool RequestPorts(unsigned from, unsigned count) = 0;
    virtual void WritePort16(uint16_t value, unsigned port) = 0;
    virtual void Beep() = 0;
    // Where the keyboard reads its medium-raw scancodes.
    virtual int InputDescriptor() const { return Descriptor(); }
    // The folder holding gpm's control socket and data pipe; empty: no gpm.
    virtual std::string GpmDirectory() const { return {}; }
};

// Replaces the platform; refused (false) while the screen is open.
bool GrSetPlatform(std::unique_ptr<GrFramebufferDevice> framebuffer,
                   std::unique_ptr<GrConsoleDevice> console);
// The platform in use; chosen from the environment on first use.
GrFramebufferDevice& GrPlatformFramebuffer();
GrConsoleDevice& GrPlatformConsole();
// Builds the platform that WIPER_SCREEN asks for ("mem:WxHxBPP" or unset);
// false with a message for a malformed value.
bool GrPlatformFromSetting(const char* setting, std::unique_ptr<GrFramebufferDevice>* framebuffer,
                        std::unique_ptr<GrConsoleDevice>* console, std::string* error);

std::unique_ptr<GrFramebufferDevice> GrNewLinuxFramebuffer();
std::unique_ptr<GrConsoleDevice> GrNewLinuxConsole();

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
    bool Open() override;
    void Close() override;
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

// A console that grants every request and records it. Recording is
// lock-free and allocation-free, so it works inside signal handlers; with a
// journal descriptor every record is also written there.
class GrTestConsole : public GrConsoleDevice {
public:
    enum Op : int32_t {
        kOpen = 1, kClose, kDisplayMode, kKeyboardMode, kLeds, kVtMode, kRelease, kActivate,
        kAttributes, kPorts, kPortWrite, kBeep,
    };
    struct Record {
        int32_t op;
        int32_t value;
    };
    static constexpr int kCapacity = 4096;

    GrTestConsole();
    ~GrTestConsole() override;
    GrTestConsole(const GrTestConsole&) = delete;
    GrTestConsole& operator=(const GrTestConsole&) = delete;
    bool Open() override;
    void Close() override;
    int Descriptor() const override { return open_ ? 1000 : -1; }
    bool GetDisplayMode(int* mode) override;
    bool SetDisplayMode(int mode) override;
    bool GetKeyboardMode(int* mode) override;
    bool SetKeyboardMode(int mode) override;
    bool GetLeds(uint8_t* leds) override;
    bool SetLeds(uint8_t leds) override;
    bool GetVtMode(vt_mode* mode) override;
    bool SetVtMode(const vt_mode& mode) override;
    bool ReleaseDisplay(int value) override;
    bool Activate(int console) override;
    bool GetAttributes(termios* attributes) override;
    bool SetAttributes(const termios& attributes) override;
    bool RequestPorts(unsigned from, unsigned count) override;
    void WritePort16(uint16_t value, unsigned port) override;
    void Beep() override;
    int InputDescriptor() const override { return input_[0]; }
    std::string GpmDirectory() const override { return gpm_directory; }

    // Scripted keys: Linux keycodes sent the way the console sends them in
    // medium-raw mode (codes of 128 and above in the three-byte form).
    void PressKey(int keycode) { SendKey(keycode, true); }
    void ReleaseKey(int keycode) { SendKey(keycode, false); }
    void SendKey(int keycode, bool pressed);
    void SendBytes(const std::vector<uint8_t>& bytes);

    std::vector<Record> Records() const;
    int Count(int32_t op) const;
    void set_journal(int fd) { journal_ = fd; }

    // Console state as the requests left it.
    std::atomic<int> display_mode;   // KD_TEXT at start
    std::atomic<int> keyboard_mode;  // K_XLATE at start
    std::atomic<int> vt_mode_kind;   // VT_AUTO at start
    std::atomic<int> leds{0};
    bool allow_ports = true;
    bool allow_open = true;
    bool refuse_release = false;
    std::string gpm_directory;  // none: no mouse

private:
    int input_[2] = {-1, -1};
    void Add(int32_t op, int32_t value);
    // op << 32 | value, 0 until written: readers on other threads wait for
    // a slot that is taken but not yet filled.
    std::atomic<int64_t> records_[kCapacity];
    std::atomic<int> count_{0};
    int journal_ = -1;
    bool open_ = false;
};
