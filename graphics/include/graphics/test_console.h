#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/console_device.h"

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
    [[nodiscard]] bool Open() override;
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
    int RelayedInputDescriptor() const override { return relayed ? relay_[0] : -1; }
    std::string GpmDirectory() const override { return gpm_directory; }

    // Scripted keys: Linux keycodes sent the way the console sends them in
    // medium-raw mode (codes of 128 and above in the three-byte form).
    void PressKey(int keycode) { SendKey(keycode, true); }
    void ReleaseKey(int keycode) { SendKey(keycode, false); }
    // `through_relay`: as a program in between passes them on.
    void SendKey(int keycode, bool pressed, bool through_relay = false);
    void SendBytes(const std::vector<uint8_t>& bytes, bool through_relay = false);
    // The program in between ends.
    void EndRelay();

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
    bool relayed = false;       // a program in between passes keys on

private:
    int input_[2] = {-1, -1};
    int relay_[2] = {-1, -1};
    void Add(int32_t op, int32_t value);
    // op << 32 | value, 0 until written: readers on other threads wait for
    // a slot that is taken but not yet filled.
    std::atomic<int64_t> records_[kCapacity];
    std::atomic<int> count_{0};
    int journal_ = -1;
    bool open_ = false;
};
