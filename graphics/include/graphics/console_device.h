#pragma once
// What the screen, keyboard and mouse need of the console.
#include <linux/vt.h>
#include <termios.h>

#include <cstdint>
#include <string>

// Console requests. Everything the text-console restore calls (the mode
// setters and SetAttributes) must be safe inside a signal handler.
class GrConsoleDevice {
public:
    virtual ~GrConsoleDevice() = default;
    [[nodiscard]] virtual bool Open() = 0;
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
    // Where the keyboard reads its medium-raw scancodes. Both input
    // descriptors are this layer's own open files: the keyboard makes them
    // non-blocking.
    virtual int InputDescriptor() const { return Descriptor(); }
    // Where a program between the user's console and this one (sudo on a
    // pseudo-terminal of its own) passes on the console's bytes that it
    // read first; -1 when there is none.
    virtual int RelayedInputDescriptor() const { return -1; }
    // The folder holding gpm's control socket and data pipe; empty: no gpm.
    virtual std::string GpmDirectory() const { return {}; }
    // Why the terminal the program was started from cannot hand it the
    // console, in a few words for the user; "" when it can.
    virtual std::string TerminalFailure() const { return {}; }
};
