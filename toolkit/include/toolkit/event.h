#pragma once
// The application's one event record, handed as data to input, timer and
// chore handlers.
#include <cstdint>

#include "toolkit/wstring.h"

// Modifier and button bits of FXEvent::state.
enum FXEventState : uint32_t {
    FX_STATE_SHIFT = 0x1,
    FX_STATE_CAPSLOCK = 0x2,
    FX_STATE_CONTROL = 0x4,
    FX_STATE_ALT = 0x8,
    FX_STATE_ALTGR = 0x10,  // the right Alt key gives 0x18
    FX_STATE_NUMLOCK = 0x20,
    FX_STATE_SCROLLLOCK = 0x40,
    FX_STATE_LEFTBUTTON = 0x80,
    FX_STATE_MIDDLEBUTTON = 0x100,
    FX_STATE_RIGHTBUTTON = 0x200,
    FX_STATE_INSERT = 0x400,
    // A modifier key's event right after a key press (an Alt pressed and
    // released alone).
    FX_STATE_MODIFIER_AFTER_PRESS = 0x800,
};

struct FXEvent {
    int32_t type = 0;       // the message type being delivered
    uint32_t time = 0;      // key and button-press time stamp
    int16_t win_x = 0;      // pointer in the receiving window
    int16_t win_y = 0;
    int16_t root_x = 0;     // pointer on the screen
    int16_t root_y = 0;
    uint32_t state = 0;     // FXEventState bits
    uint32_t code = 0;      // key symbol, button 1..3, or 0
    FXWString text;         // the characters of a key event
    int32_t last_x = 0;     // window position of the previous motion
    int32_t last_y = 0;
    int32_t click_x = 0;    // window position of the last button press
    int32_t click_y = 0;
    int32_t rootclick_x = 0;
    int32_t rootclick_y = 0;
    uint32_t click_time = 0;
    uint32_t click_button = 0;
    int32_t click_count = 0;  // 1 single, 2 double...
    bool moved = false;       // moved the drag distance since the press
    struct {
        int16_t x = 0, y = 0, w = 0, h = 0;
    } rect;                   // area of created, configured and expose events
    bool synthetic = false;   // set by the first expose, never cleared
    uint32_t target = 0;      // data type a selection, clipboard or drag request asks for
};
