#pragma once
// The keyboard of the Linux console: medium-raw scancodes read by a reader
// thread into the scancode ring, lock lights that follow the lock keys, and
// Ctrl+Alt+F1..F10 switching consoles.
#include <termios.h>

#include <memory>

#include "graphics/keyboard.h"
#include "runtime/thread.h"

// Turns the console's medium-raw byte stream into the one-byte scancodes
// the keyboard knows. Keys of 128 and above arrive as three bytes (0 or
// 0x80, then two bytes with bit 7 set); they have no scancode here and are
// dropped whole rather than read as three separate keys.
class GrScancodeDecoder {
public:
    // True with a scancode to queue.
    bool Feed(uint8_t byte, uint8_t* scancode);

private:
    int pending_ = 0;  // bytes of a long form still to skip
};

// With a program in between that reads the console too (sudo on a
// pseudo-terminal of its own), one key's bytes may come by two ways, and
// its release, read at once, ahead of its press, which the program in
// between passes on late. Such a release waits for its press (a button
// acts on the release: dropped, the key would be lost); one whose press
// never comes goes on after `kWaitMs`.
class GrKeyOrder {
public:
    static constexpr int kWaitMs = 1000;
    // Queues one scancode, or keeps a release back; true when one was queued.
    bool Take(uint8_t scancode, int64_t now_ms);
    // Queues the releases that waited long enough; true when one was.
    bool Expire(int64_t now_ms);
    // How long until the next release waits long enough; -1: none waits.
    int WaitMs(int64_t now_ms) const;

private:
    bool down_[128] = {};
    int64_t waiting_[128] = {};  // since when a release waits; 0: none
};

class GrLinuxKeyboard : public GrSmartKeyboard {
public:
    GrLinuxKeyboard() = default;
    ~GrLinuxKeyboard() override;

    uint8_t GetLeds() override;
    void SetLeds(uint8_t flags) override;
    bool HasInput() override;
    void ReadInput(GrEvent* event) override;
    [[nodiscard]] bool Open() override;
    bool Close() override;
    // Forgets the keys held and takes the lock state from the lights.
    void Reset() override;
    // Also switches consoles on a fresh press of Ctrl+Alt+F1..F10 (with
    // Shift: 11..20).
    void Translate(GrEvent* event, uint8_t scancode) override;

    // At exit: tells the reader to stop and lets it go without waiting.
    void ReleaseReader();

private:
    static int ReaderThread(void* self);
    void StopReader();

    int fd_ = -1;   // the console's input, owned by the console layer
    int relay_fd_ = -1;  // what a program in between passes on, the same
    int stop_[2] = {-1, -1};
    std::unique_ptr<Processor::Thread> reader_;
    bool opened_ = false;
};

// Creates the console keyboard, makes it the one in use and opens it.
[[nodiscard]] bool GrKeyboardOpen();
bool GrKeyboardClose();

// The scancode ring between the reader thread and the event wait: 128
// entries, at most 127 bytes held. A push into a full ring beeps and drops.
bool GrPushScancode(uint8_t byte);
bool GrPopScancode(uint8_t* byte);
void GrClearScancodes();
