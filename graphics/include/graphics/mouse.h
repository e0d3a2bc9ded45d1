#pragma once
// The mouse through gpm: the daemon's control socket as a probe, then its
// data pipe of 5-byte packets, read by a reader thread that moves the
// pointer at once and queues button changes in a 128-entry ring. Without
// gpm there is no mouse and no pointer.
#include <cstdint>

// Opens the mouse when gpm answers; quietly none otherwise.
[[nodiscard]] bool GrMouseOpen();
void GrMouseClose();
void GrStartMouseThread();
bool GrMousePending();
// The next mouse event: motion (coalesced to the latest position) or one
// button change, preceded by a motion to where it happened.
bool GrPopMouseEvent(int32_t* type, int32_t* x, int32_t* y, int32_t* word);
void GrPointerPosition(int32_t* x, int32_t* y, int32_t* buttons);
// Used by the reader thread; false when nothing needs a wake-up.
bool GrPushMouseEvent(int32_t bits, uint8_t buttons, int32_t x, int32_t y);

// What one packet does: the accelerated movement (screen direction, y
// downwards) and the event bits against the previous button byte.
struct GrMouseMotion {
    int32_t dx = 0, dy = 0;
    int32_t bits = 0;
};
GrMouseMotion GrDecodeMousePacket(const uint8_t packet[5], uint8_t previous_buttons);

// Splits gpm's byte stream into packets, finding the packet boundary again
// after a stray byte or a cut packet: a packet starts with a button byte
// (0x80..0x87) and is followed by another one or by the end of what came.
class GrMousePacketReader {
public:
    void Add(const uint8_t* bytes, int count);
    // The next whole packet; false when none is complete yet.
    bool Next(uint8_t packet[5]);

private:
    uint8_t buffer_[64];
    int length_ = 0;
};

// The software cursors (cursor.h).
void GrCursorPointerMoved(int32_t x, int32_t y);
void GrCursorMouseStarted();

// The pointer cursor's seam: the reader thread moves it (under the mouse
// lock) and shows it when the mouse starts. Empty hooks mean no cursor;
// the software cursors are there from the start.
struct GrMouseCursorHooks {
    void (*move)(int32_t x, int32_t y) = GrCursorPointerMoved;
    void (*show)() = GrCursorMouseStarted;
};
void GrSetMouseCursorHooks(const GrMouseCursorHooks& hooks);
