/*
 * Plays a console device without a terminal: calls that act are recorded and answered from fields
 * such as allow_open and refuse_release, and pipes carry the keyboard bytes. Add stores a record
 * in a fixed array and, when journal_ holds a descriptor, writes it there too; Records and Count
 * read the array back. Threads may add while another reads, as slots are claimed and filled
 * atomically.
 */
#include "graphics/test_console.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

GrTestConsole::GrTestConsole() : display_mode(KD_TEXT), keyboard_mode(K_XLATE), vt_mode_kind(VT_AUTO) {
    // -1 marks a pipe that could not be made; sending and the destructor skip it.
    if (::pipe2(input_, O_CLOEXEC) != 0) input_[0] = input_[1] = -1;
    if (::pipe2(relay_, O_CLOEXEC) != 0) relay_[0] = relay_[1] = -1;
}

GrTestConsole::~GrTestConsole() {
    for (int fd : input_)
        if (fd >= 0) ::close(fd);
    for (int fd : relay_)
        if (fd >= 0) ::close(fd);
}

void GrTestConsole::SendKey(int keycode, bool pressed, bool through_relay) {
    uint8_t up = pressed ? 0 : 0x80;
    // Key 30 is 0x1E pressed and 0x9E released. Key 200 does not fit in 7 bits and goes as 0x00 or
    // 0x80, then 0x81 and 0xC8, its upper and lower 7 bits with the top bit set.
    if (keycode < 128) {
        SendBytes({static_cast<uint8_t>(keycode | up)}, through_relay);
    } else {
        SendBytes({up, static_cast<uint8_t>(((keycode >> 7) & 0x7F) | 0x80),
                   static_cast<uint8_t>((keycode & 0x7F) | 0x80)},
                  through_relay);
    }
}

void GrTestConsole::SendBytes(const std::vector<uint8_t>& bytes, bool through_relay) {
    const int fd = through_relay ? relay_[1] : input_[1];
    if (fd < 0 || bytes.empty()) return;
    ssize_t ignored = ::write(fd, bytes.data(), bytes.size());
    (void)ignored;
}

void GrTestConsole::EndRelay() {
    if (relay_[1] >= 0) ::close(relay_[1]);
    // Makes later relay bytes be dropped and keeps the destructor from closing the descriptor
    // again.
    relay_[1] = -1;
}

void GrTestConsole::Add(int32_t op, int32_t value) {
    int i = count_.load();
    // A compare-exchange rather than a plain increment, so count_ stops at kCapacity. Once the
    // array is full, records go only to the journal.
    while (i < kCapacity && !count_.compare_exchange_weak(i, i + 1)) {
    }
    // op fills the upper 32 bits; the uint32_t cast stops a negative value from spreading its sign
    // into them.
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
    // Only c_lflag is recorded; GetAttributes goes on returning zeros.
    Add(kAttributes, static_cast<int32_t>(attributes.c_lflag));
    return true;
}

bool GrTestConsole::RequestPorts(unsigned from, unsigned) {
    Add(kPorts, static_cast<int32_t>(from));
    // Set after Add, whose write may change errno, because callers report errno when the ports are
    // refused.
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
        // count_ rises before the slot is filled, so zero means that the record is still on its
        // way. One with op and value both 0 would never end this wait.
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
