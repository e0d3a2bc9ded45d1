#include "graphics/console_keyboard.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "graphics/console.h"
#include "graphics/platform.h"
#include "graphics/screen.h"

namespace {

// The scancode ring: empty when both positions are equal, full when the
// write position is one behind the read position.
constexpr int kRingSize = 128;
std::mutex g_ring_mutex;
uint8_t g_ring[kRingSize];
int g_write = 0;
int g_read = 0;

// Set by the reader when its terminal hung up or failed; the event wait
// reports it once.
std::atomic<bool> g_gone{false};

constexpr int32_t kF1 = 0xFFBE, kF10 = 0xFFC7;

}  // namespace

bool GrPushScancode(uint8_t byte) {
    {
        std::lock_guard<std::mutex> lock(g_ring_mutex);
        int next = (g_write + 1) % kRingSize;
        if (next != g_read) {
            g_ring[g_write] = byte;
            g_write = next;
            return true;
        }
    }
    GrBeep();
    return false;
}

bool GrPopScancode(uint8_t* byte) {
    std::lock_guard<std::mutex> lock(g_ring_mutex);
    if (g_read == g_write) return false;
    *byte = g_ring[g_read];
    g_read = (g_read + 1) % kRingSize;
    return true;
}

void GrClearScancodes() {
    std::lock_guard<std::mutex> lock(g_ring_mutex);
    g_read = g_write = 0;
}

namespace {
bool RingEmpty() {
    std::lock_guard<std::mutex> lock(g_ring_mutex);
    return g_read == g_write;
}
}  // namespace

bool GrScancodeDecoder::Feed(uint8_t byte, uint8_t* scancode) {
    if (pending_ > 0) {
        // The two trailing bytes carry bit 7; anything else means the long
        // form was cut short, and the byte stands for itself.
        if (byte & 0x80) {
            --pending_;
            return false;
        }
        pending_ = 0;
    }
    if ((byte & 0x7F) == 0) {
        pending_ = 2;
        return false;
    }
    *scancode = byte;
    return true;
}

GrLinuxKeyboard::~GrLinuxKeyboard() { StopReader(); }

uint8_t GrLinuxKeyboard::GetLeds() {
    uint8_t leds = 0;
    if (opened_) GrPlatformConsole().GetLeds(&leds);
    return leds;
}

void GrLinuxKeyboard::SetLeds(uint8_t flags) {
    if (opened_) GrPlatformConsole().SetLeds(flags);
}

bool GrLinuxKeyboard::HasInput() { return reader_ && !RingEmpty(); }

void GrLinuxKeyboard::ReadInput(GrEvent* event) {
    uint8_t byte = 0;
    if (GrPopScancode(&byte) && byte != 0) Translate(event, byte);
}

bool GrLinuxKeyboard::Open() {
    // The console layer has opened the terminal ("/dev/tty0", else "/dev/tty")
    // and put the display into graphics mode with process-controlled
    // switching; its restore puts back what is changed here too.
    GrConsoleDevice& console = GrPlatformConsole();
    if (GrConsoleDescriptor() < 0 || console.InputDescriptor() < 0) {
        std::fputs("VARODODE: Filed to open a tty\n", stderr);
        return false;
    }
    opened_ = true;
    if (!GrSmartKeyboard::Open()) return false;
    fd_ = console.InputDescriptor();
    relay_fd_ = console.RelayedInputDescriptor();
    // A program in between reads the same console: the bytes a poll
    // announced may be its by the time of the read, which must then not
    // wait on that source while the other one holds keys. The console
    // layer's descriptors are its own, so this changes no other reader.
    for (int fd : {fd_, relay_fd_})
        if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);

    GrConsoleSetKeyboardMode(K_MEDIUMRAW);
    termios saved{};
    if (console.GetAttributes(&saved)) {
        termios raw = saved;
        raw.c_iflag = IGNBRK | IGNPAR;
        raw.c_oflag = 0;
        raw.c_cflag = CS8 | CREAD;
        raw.c_lflag = 0;
        raw.c_cc[VTIME] = 0;
        raw.c_cc[VMIN] = 1;
        cfsetispeed(&raw, B9600);
        cfsetospeed(&raw, B9600);
        GrConsoleSetAttributes(raw);
    }

    GrClearScancodes();
    g_gone.store(false);
    if (::pipe2(stop_, O_CLOEXEC) != 0) {
        stop_[0] = stop_[1] = -1;
        return true;  // keys are lost, the screen still works
    }
    reader_ = Processor::Thread::Create();
    if (reader_->Start(ReaderThread, this) != 0) {
        reader_.reset();
        ::close(stop_[0]);
        ::close(stop_[1]);
        stop_[0] = stop_[1] = -1;
    }
    return true;
}

bool GrKeyOrder::Take(uint8_t scancode, int64_t now_ms) {
    const int code = scancode & 0x7F;
    if (!(scancode & 0x80)) {
        bool queued = GrPushScancode(scancode);
        down_[code] = true;
        if (waiting_[code] != 0) {
            queued = GrPushScancode(scancode | 0x80) || queued;
            down_[code] = false;
            waiting_[code] = 0;
        }
        return queued;
    }
    if (!down_[code]) {
        waiting_[code] = now_ms > 0 ? now_ms : 1;
        return false;
    }
    down_[code] = false;
    return GrPushScancode(scancode);
}

bool GrKeyOrder::Expire(int64_t now_ms) {
    bool queued = false;
    for (int code = 0; code < 128; ++code)
        if (waiting_[code] != 0 && now_ms - waiting_[code] >= kWaitMs) {
            waiting_[code] = 0;
            queued = GrPushScancode(static_cast<uint8_t>(code | 0x80)) || queued;
        }
    return queued;
}

int GrKeyOrder::WaitMs(int64_t now_ms) const {
    int64_t wait = -1;
    for (int64_t since : waiting_)
        if (since != 0) {
            const int64_t left = std::max<int64_t>(0, since + kWaitMs - now_ms);
            wait = wait < 0 ? left : std::min(wait, left);
        }
    return static_cast<int>(wait);
}

namespace {

enum class KeySource { kOpen, kGone };

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One read of a scancode source into the ring, in key order when another
// source passes keys on too.
KeySource ReadScancodes(int fd, short revents, GrScancodeDecoder* decoder, GrKeyOrder* order) {
    if (!(revents & POLLIN)) return (revents & (POLLERR | POLLHUP | POLLNVAL)) ? KeySource::kGone : KeySource::kOpen;
    uint8_t bytes[64];
    const ssize_t n = ::read(fd, bytes, sizeof bytes);
    if (n == 0) return KeySource::kGone;
    if (n < 0) return errno == EINTR || errno == EAGAIN ? KeySource::kOpen : KeySource::kGone;
    bool queued = false;
    for (ssize_t i = 0; i < n; ++i) {
        uint8_t scancode = 0;
        if (!decoder->Feed(bytes[i], &scancode)) continue;
        if (order ? order->Take(scancode, NowMs()) : GrPushScancode(scancode)) queued = true;
    }
    if (queued) GrWakeEventLoop();
    return KeySource::kOpen;
}

}  // namespace

int GrLinuxKeyboard::ReaderThread(void* self) {
    auto* keyboard = static_cast<GrLinuxKeyboard*>(self);
    // A program in between that reads the console too takes some of its
    // bytes and passes them on: both streams are read, each whole.
    GrScancodeDecoder decoder, relay_decoder;
    GrKeyOrder key_order;
    pollfd fds[3] = {{keyboard->stop_[0], POLLIN, 0}, {keyboard->fd_, POLLIN, 0}, {keyboard->relay_fd_, POLLIN, 0}};
    // A hung-up terminal reads as end of file (or fails) for good while
    // poll keeps reporting it readable: the reader ends there and says so.
    auto lost = [] {
        g_gone.store(true);
        GrWakeEventLoop();
        return 0;
    };
    for (;;) {
        GrKeyOrder* order = fds[2].fd >= 0 ? &key_order : nullptr;
        if (::poll(fds, 3, key_order.WaitMs(NowMs())) < 0) {
            if (errno == EINTR) continue;
            return lost();
        }
        if (fds[0].revents) return 0;
        if (ReadScancodes(fds[1].fd, fds[1].revents, &decoder, order) == KeySource::kGone) return lost();
        // The program in between may end before this one; the console stays.
        if (fds[2].fd >= 0 && ReadScancodes(fds[2].fd, fds[2].revents, &relay_decoder, order) == KeySource::kGone)
            fds[2].fd = -1;
        if (key_order.Expire(NowMs())) GrWakeEventLoop();
    }
}

void GrLinuxKeyboard::StopReader() {
    if (reader_) {
        char stop = 1;
        ssize_t ignored = ::write(stop_[1], &stop, 1);
        (void)ignored;
        reader_->Join();
        reader_.reset();
    }
    for (int& fd : stop_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

void GrLinuxKeyboard::ReleaseReader() {
    if (!reader_) return;
    char stop = 1;
    ssize_t ignored = ::write(stop_[1], &stop, 1);
    (void)ignored;
    reader_->Detach(false);
}

bool GrLinuxKeyboard::Close() {
    StopReader();
    // Keyboard mode, display mode, switching mode and terminal attributes
    // go back with the console layer's restore (also on exits and fatal
    // signals); the terminal stays the console layer's to close.
    fd_ = -1;
    relay_fd_ = -1;
    opened_ = false;
    return GrSmartKeyboard::Close();
}

void GrLinuxKeyboard::Reset() {
    ForgetKeys();
    LoadLockState();
}

void GrLinuxKeyboard::Translate(GrEvent* event, uint8_t byte) {
    GrSmartKeyboard::Translate(event, byte);
    // Asked once, on the first press: the release may reach the other
    // console or be the one of the keys that brought us back, and
    // autorepeat would ask again while the switch is under way.
    if (event->type != kGrKeyPress || event->autorepeat || event->keysym < kF1 || event->keysym > kF10) return;
    if (!(state_ & kGrControlMask) || !(state_ & kGrAltMask)) return;
    GrBeep();
    int console = event->keysym - kF1 + 1;
    if (state_ & kGrShiftMask) console += 10;
    GrConsoleActivate(console);
}

// ---- the keyboard in use

namespace {
// An exit with the screen open leaves no reader thread behind.
void ReleaseReaderAtExit() {
    if (auto* keyboard = dynamic_cast<GrLinuxKeyboard*>(GrCurrentKeyboard())) keyboard->ReleaseReader();
}
}  // namespace

bool GrKeyboardOpen() {
    static bool at_exit = false;
    if (!at_exit) {
        std::atexit(ReleaseReaderAtExit);
        std::at_quick_exit(ReleaseReaderAtExit);
        at_exit = true;
    }
    auto* keyboard = new GrLinuxKeyboard;
    GrSetCurrentKeyboard(keyboard);
    return keyboard->Open();
}

bool GrTakeKeyboardGone() { return g_gone.exchange(false); }

bool GrKeyboardClose() {
    GrKeyboard* keyboard = GrCurrentKeyboard();
    if (!keyboard) return false;
    bool closed = keyboard->Close();
    GrSetCurrentKeyboard(nullptr);
    delete keyboard;
    return closed;
}
