#pragma once
// What a window's help command hands the application's help display.
#include <cstdint>

class FXWindow;

struct FXHelpRequest {
    uint32_t flags = 0;          // 3 from a window's context help, 0 from a shell's help key
    FXWindow* shell = nullptr;   // the shell of the asking window
    int32_t topic = 0;           // a shell's help topic; windows leave it 0
    int32_t value = 0;           // the help value the window answered
    int16_t x = 0, y = 0;        // the window's origin on the screen
    const char16_t* text = nullptr;  // with flag 0x2: a mark-up help text, none for empty
};
