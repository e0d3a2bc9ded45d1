/*
 * Turns the byte stream of the gpm daemon into single motion and button events. A reader thread
 * cuts the bytes into packets, decodes them and pushes the result: the newest position is stored
 * and button changes are queued in a ring. GrPopMouseEvent takes them out again, one event a call.
 * The mouse lock guards position and ring between the two sides. GrMouseOpen resets the state and
 * starts the reader; GrMouseClose stops it through a pipe and joins it before closing the
 * descriptors.
 */
#include "graphics/mouse.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "graphics/event.h"
#include "graphics/platform.h"
#include "graphics/screen.h"
#include "runtime/thread.h"

namespace {

// One slot stays free to tell a full ring from an empty one, so 127 entries fit.
constexpr int kMouseRingSize = 128;

struct RingEntry {
    int32_t bits;
    int32_t x, y;
    int32_t word;  // always 0
};

// The mouse state, one for the program, guarded by the mouse lock. The
// lock has the screen lock (cursor moves) inside it and nothing else.
struct MouseState {
    int32_t x = 0, y = 0;
    // The position last handed out by GrPopMouseEvent; where it differs from x and y, a motion is
    // still to be reported.
    int32_t reported_x = 0, reported_y = 0;
    uint8_t previous_buttons = 7;
    uint8_t last_buttons = 0;
    RingEntry ring[kMouseRingSize];
    int write = 0, read = 0;
    int32_t width = 0, height = 0;
    int data = -1;
    // The reader polls the first end; a byte written to the second tells it to finish.
    int stop[2] = {-1, -1};
    bool active = false;
    // Set once the data descriptor is open and cleared by the first start attempt, so the thread
    // is not started twice.
    bool start_pending = false;
    bool cursor_visible = false;
};

std::mutex g_mouse_lock;
MouseState g_mouse;
Processor::Thread* g_reader = nullptr;  // never destroyed by exit
GrMouseCursorHooks g_cursor;

// A button byte has 10000 as its top five bits, so 0x80 to 0x87 match. A movement byte such as
// 0x83 (-125) matches too, so one match alone does not prove a packet start.
bool Sync(uint8_t byte) { return (byte & 0xF8) == 0x80; }

// Doubles larger steps only: 5 stays 5, 6 becomes 12 and -6 becomes -12.
int Accelerate(int d) { return d < -5 || d > 5 ? 2 * d : d; }

int32_t Clamp(int32_t v, int32_t high) { return v < 0 ? 0 : v > high ? high : v; }

void CloseDescriptor(int* fd) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
}

int ReaderThread(void*) {
    GrMousePacketReader packets;
    // Read without the lock: the descriptors are set before the thread starts, and GrMouseClose
    // closes them only after joining it.
    pollfd fds[2] = {{g_mouse.data, POLLIN, 0}, {g_mouse.stop[0], POLLIN, 0}};
    // All three button bits set means nothing is pressed, so a button held in the first packet
    // gives a down event.
    uint8_t previous = 7;
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return 0;
        }
        // Checked before reading, so that a steady flow of packets cannot delay the stop.
        if (fds[1].revents) return 0;
        uint8_t bytes[40];
        ssize_t n = ::read(g_mouse.data, bytes, sizeof bytes);
        if (n == 0) return 0;  // gpm is gone: no more packets will come
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return 0;
        }
        packets.Add(bytes, static_cast<int>(n));
        uint8_t packet[5];
        while (packets.Next(packet)) {
            GrMouseMotion motion = GrDecodeMousePacket(packet, previous);
            previous = packet[0];
            int32_t x, y, width, height;
            {
                // The lock must be released again before GrPushMouseEvent, which takes the same
                // non-recursive mutex.
                std::lock_guard<std::mutex> lock(g_mouse_lock);
                x = g_mouse.x;
                y = g_mouse.y;
                width = g_mouse.width;
                height = g_mouse.height;
            }
            // The pointer may rest one past the last column or row.
            x = Clamp(x + motion.dx, width);
            y = Clamp(y + motion.dy, height);
            if (GrPushMouseEvent(motion.bits, packet[0], x, y)) GrWakeEventLoop();
        }
    }
}

// An exit with the screen open leaves no reader thread behind: it is told
// to stop and let go (it may wait for the screen lock, so nobody waits for
// it). The reader handle belongs to the GUI thread, which runs the exit.
void ReleaseMouseReaderAtExit() {
    // Null when no reader was started or GrMouseClose has already taken it.
    if (!g_reader) return;
    char stop = 1;
    ssize_t ignored = ::write(g_mouse.stop[1], &stop, 1);
    (void)ignored;
    g_reader->Detach(false);
}

}  // namespace

GrMouseMotion GrDecodeMousePacket(const uint8_t packet[5], uint8_t previous) {
    GrMouseMotion m;
    auto s = [&](int i) { return static_cast<int>(static_cast<int8_t>(packet[i])); };
    // The movement bytes are signed and come in two pairs, which are added before the speed-up: 3
    // and 4 give 7, then 14.
    m.dx = Accelerate(s(1) + s(3));
    // Negated because screen rows grow downwards.
    m.dy = Accelerate(-(s(2) + s(4)));
    if (m.dx || m.dy) m.bits |= kGrMotion;
    uint8_t buttons = packet[0];
    // A clear bit means pressed.
    struct {
        uint8_t bit;
        int32_t down, up;
    } const kButtons[] = {{0x4, kGrLeftDown, kGrLeftUp}, {0x2, kGrMiddleDown, kGrMiddleUp},
                          {0x1, kGrRightDown, kGrRightUp}};
    // Only bits that changed give an event: from 0x87 to 0x83 bit 0x4 is now clear, so the left
    // button went down.
    for (const auto& b : kButtons)
        if ((buttons ^ previous) & b.bit) m.bits |= (buttons & b.bit) ? b.up : b.down;
    return m;
}

void GrMousePacketReader::Add(const uint8_t* bytes, int count) {
    for (int i = 0; i < count; ++i) {
        if (length_ == static_cast<int>(sizeof buffer_)) {
            // Far more than a packet without a boundary: keep the tail.
            std::memmove(buffer_, buffer_ + length_ - 4, 4);
            length_ = 4;
        }
        buffer_[length_++] = bytes[i];
    }
}

// Call it until it returns false after each Add; an incomplete packet stays in the buffer for the
// next bytes.
bool GrMousePacketReader::Next(uint8_t packet[5]) {
    for (;;) {
        int start = 0;
        while (start < length_ && !Sync(buffer_[start])) ++start;
        if (start > 0) {
            std::memmove(buffer_, buffer_ + start, length_ - start);
            length_ -= start;
        }
        if (length_ < 5) return false;
        // With 87 01 83 02 00 00 00 in the buffer, the sixth byte is no button byte but the third
        // is, so 87 01 is dropped and the packet starts at 83. With exactly five bytes there is
        // nothing to compare, and they are taken as they are.
        if (length_ > 5 && !Sync(buffer_[5])) {
            // Not followed by a packet: this one was cut short when a later
            // button byte lies inside it; start again there.
            int next = 1;
            while (next < 5 && !Sync(buffer_[next])) ++next;
            if (next < 5) {
                std::memmove(buffer_, buffer_ + next, length_ - next);
                length_ -= next;
                continue;
            }
        }
        std::memcpy(packet, buffer_, 5);
        std::memmove(buffer_, buffer_ + 5, length_ - 5);
        length_ -= 5;
        return true;
    }
}

void GrSetMouseCursorHooks(const GrMouseCursorHooks& hooks) { g_cursor = hooks; }

bool GrMouseOpen() {
    // Handlers are registered once, however often the mouse is opened again.
    static bool at_exit = false;
    if (!at_exit) {
        std::atexit(ReleaseMouseReaderAtExit);
        std::at_quick_exit(ReleaseMouseReaderAtExit);
        at_exit = true;
    }
    {
        std::lock_guard<std::mutex> lock(g_mouse_lock);
        g_mouse.active = false;
        g_mouse.start_pending = false;
        g_mouse.cursor_visible = false;
        // The screen size must be known by now: it limits the pointer and puts it in the middle.
        g_mouse.width = GrScreen.width;
        g_mouse.height = GrScreen.height;
        g_mouse.x = GrScreen.width / 2;
        g_mouse.y = GrScreen.height / 2;
        g_mouse.last_buttons = 0;
        g_mouse.write = g_mouse.read = 0;
    }
    std::string directory = GrPlatformConsole().GpmDirectory();
    if (directory.empty()) return false;

    // The control socket only tells that the daemon runs.
    int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string control = directory + "/gpmctl";
    // The path must fit with its closing zero; if it does, the comma expression copies it before
    // connect runs.
    if (control.size() >= sizeof address.sun_path ||
        (std::memcpy(address.sun_path, control.c_str(), control.size() + 1),
         ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)) {
        ::close(probe);
        return false;
    }
    std::string data_name = directory + "/gpmdata";
    // Opening a FIFO for reading waits for a writer unless O_NONBLOCK is set. The flag is cleared
    // afterwards, as the reader relies on poll and then reads normally.
    int data = ::open(data_name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int flags = data >= 0 ? ::fcntl(data, F_GETFL) : -1;
    if (flags < 0 || ::fcntl(data, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        if (data >= 0) ::close(data);
        ::close(probe);
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(g_mouse_lock);
        g_mouse.data = data;
        g_mouse.start_pending = true;
    }
    // Called after the block above because it takes the lock itself.
    GrStartMouseThread();
    ::close(probe);
    return true;
}

void GrStartMouseThread() {
    std::lock_guard<std::mutex> lock(g_mouse_lock);
    if (!g_mouse.start_pending) return;
    g_mouse.start_pending = false;
    if (::pipe2(g_mouse.stop, O_CLOEXEC) != 0) {
        g_mouse.stop[0] = g_mouse.stop[1] = -1;
        CloseDescriptor(&g_mouse.data);
        return;
    }
    auto reader = Processor::Thread::Create();
    // The lock is held across the start, so the new thread cannot push an event before the state
    // below is complete. After a failure all three descriptors are closed and start_pending stays
    // clear, so nothing tries again.
    if (reader->Start(ReaderThread, nullptr) != 0) {
        CloseDescriptor(&g_mouse.stop[0]);
        CloseDescriptor(&g_mouse.stop[1]);
        CloseDescriptor(&g_mouse.data);
        return;
    }
    g_reader = reader.release();
    g_mouse.active = true;
    // The cursor hooks run under the mouse lock, so they must not call back into functions here
    // that take it.
    if (g_cursor.show) g_cursor.show();
    g_mouse.cursor_visible = true;
}

void GrMouseClose() {
    Processor::Thread* reader = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mouse_lock);
        // Taking the handle out under the lock makes a second close find no reader; it then just
        // resets the state.
        reader = g_reader;
        g_reader = nullptr;
        if (reader) {
            char stop = 1;
            ssize_t ignored = ::write(g_mouse.stop[1], &stop, 1);
            (void)ignored;
        }
    }
    // Joined outside the lock: the reader may be waiting for it.
    if (reader) {
        reader->Join();
        delete reader;
    }
    std::lock_guard<std::mutex> lock(g_mouse_lock);
    CloseDescriptor(&g_mouse.stop[0]);
    CloseDescriptor(&g_mouse.stop[1]);
    CloseDescriptor(&g_mouse.data);
    g_mouse.active = false;
    g_mouse.start_pending = false;
    g_mouse.cursor_visible = false;
    g_mouse.write = g_mouse.read = 0;
}

// Returns false only when the ring is full: the button change is then dropped, though the position
// has already been updated. Pure motion never uses a slot.
bool GrPushMouseEvent(int32_t bits, uint8_t buttons, int32_t x, int32_t y) {
    std::lock_guard<std::mutex> lock(g_mouse_lock);
    if (bits & kGrMotion) {
        if (g_cursor.move) g_cursor.move(x, y);
        g_mouse.x = x;
        g_mouse.y = y;
    }
    if (bits & ~kGrMotion) {
        g_mouse.last_buttons = buttons;
        int next = (g_mouse.write + 1) % kMouseRingSize;
        // With read at 0 and write at 127, the next index is 0 and the ring counts as full.
        if (next == g_mouse.read) return false;
        g_mouse.ring[g_mouse.write] = RingEntry{bits & ~kGrMotion, x, y, 0};
        g_mouse.write = next;
    }
    return true;
}

bool GrMousePending() {
    GrStartMouseThread();
    std::lock_guard<std::mutex> lock(g_mouse_lock);
    return g_mouse.active && (g_mouse.read != g_mouse.write || g_mouse.x != g_mouse.reported_x ||
                              g_mouse.y != g_mouse.reported_y);
}

// Delivers the motion to an entry's position before its buttons. With (10, 10) reported and a left
// press at (12, 10) queued, the first call gives the motion to (12, 10) and the second the press.
bool GrPopMouseEvent(int32_t* type, int32_t* x, int32_t* y, int32_t* word) {
    std::lock_guard<std::mutex> lock(g_mouse_lock);
    if (!g_mouse.active) return false;
    auto motion = [&](int32_t to_x, int32_t to_y) {
        *type = kGrMotion;
        *x = g_mouse.reported_x = to_x;
        *y = g_mouse.reported_y = to_y;
        *word = 0;
        return true;
    };
    if (g_mouse.read == g_mouse.write) {
        // With no buttons queued only the newest position counts, so several moves merge into one
        // event.
        if (g_mouse.x != g_mouse.reported_x || g_mouse.y != g_mouse.reported_y) return motion(g_mouse.x, g_mouse.y);
        return false;
    }
    RingEntry& entry = g_mouse.ring[g_mouse.read];
    if (entry.x != g_mouse.reported_x || entry.y != g_mouse.reported_y) return motion(entry.x, entry.y);
    for (int32_t bit : {kGrLeftDown, kGrLeftUp, kGrRightDown, kGrRightUp, kGrMiddleDown, kGrMiddleUp}) {
        if (entry.bits & bit) {
            // The entry is changed inside the ring, so further buttons of the same packet come out
            // in later calls; it is removed with its last bit.
            entry.bits &= ~bit;
            *type = bit;
            *x = entry.x;
            *y = entry.y;
            *word = entry.word;
            if (!(entry.bits & ~kGrMotion)) g_mouse.read = (g_mouse.read + 1) % kMouseRingSize;
            return true;
        }
    }
    g_mouse.read = (g_mouse.read + 1) % kMouseRingSize;  // an entry without buttons
    return false;
}

// Gives the newest position, which may be ahead of the events popped so far.
void GrPointerPosition(int32_t* x, int32_t* y, int32_t* buttons) {
    std::lock_guard<std::mutex> lock(g_mouse_lock);
    *x = g_mouse.x;
    *y = g_mouse.y;
    *buttons = g_mouse.last_buttons;
}
