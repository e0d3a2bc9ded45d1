#pragma once
// The events file of scripted runs (the galleries, the test drivers, a
// program started with one): input to replay, one line a step.
//
//   key-press SYMBOL [STATE]       a key goes down
//   key-release SYMBOL [STATE]     and comes up
//   move X Y [STATE]               the pointer moves to a screen point
//   button-press BUTTON X Y [STATE]
//   button-release BUTTON X Y [STATE]
//   advance MILLISECONDS           the toolkit's clock moves on
//   keycode CODE press|release     a Linux keycode through the console,
//                                  so the keyboard's own layouts see it
//   wait shown CLASS [SECONDS]     until a shown top-level window of that
//   wait hidden CLASS [SECONDS]    class exists, or none does
//   wait idle [SECONDS]            until no worker runs and nothing is
//                                  pending in the loop
//   wait page N [SECONDS]          until a program with pages (a wizard)
//                                  shows page N; one without fails the line
//   command ID                     the program's command ID (0..65535), as
//                                  its menu entry would send it; a program
//                                  that takes none ends with status 2
//   shot FILE                      the screen as a PNG
//   dump FILE                      the window tree, one line a window
//
// A wait polls in real time, 10 seconds unless SECONDS (at most 3600) says
// otherwise; one that runs out ends the program with status 2.
//
// Words are separated by blanks; '#' starts a comment to the end of the
// line; empty lines are skipped. SYMBOL is a key name (Tab, Return, Escape,
// BackSpace, Delete, Insert, Home, End, Left, Up, Right, Down, Page_Up,
// Page_Down, KP_Enter, KP_Left, KP_Up, KP_Right, KP_Down, space, F1..F12,
// Shift_L, Shift_R, Control_L, Control_R, Alt_L, Alt_R), one printable
// ASCII character standing for itself (not '#', which starts a comment:
// write 0x23), or a key symbol as a hexadecimal
// number ("0xff09"). STATE is a hexadecimal number or modifier names joined
// by '+' (shift, caps, ctrl, alt); none means no modifier. BUTTON is left,
// middle or right. X and Y are screen pixels.
//
// The reader knows nothing of the toolkit: it only turns text into records.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eventsfile {

enum class Kind {
    kKeyPress,
    kKeyRelease,
    kMove,
    kButtonPress,
    kButtonRelease,
    kAdvance,
    kKeycode,
    kWaitShown,
    kWaitHidden,
    kWaitIdle,
    kWaitPage,
    kWaitEnabled,
    kShot,
    kDump,
    kCommand,
};
enum class Button { kLeft, kMiddle, kRight };

struct Event {
    Kind kind = Kind::kMove;
    int32_t keysym = 0;
    int32_t state = 0;  // modifier bits of the graphics layer
    int32_t x = 0;  // pointer events and kWaitEnabled: the screen point
    int32_t y = 0;
    Button button = Button::kLeft;
    int64_t milliseconds = 0;  // kAdvance; the waits' time limit
    int32_t keycode = 0;  // kKeycode: 1..255
    int32_t command = 0;  // kCommand: the id
    int32_t page = 0;  // kWaitPage: the page
    bool pressed = false;
    std::string word;  // the waits' class name; the file of shot and dump
    int line = 0;  // where it stood, for messages
    std::string text;  // the line as written, for messages
};

// Appends the events of the text; on a bad line returns false with
// "line N: what is wrong" and appends nothing.
bool ParseEvents(std::string_view text, std::vector<Event>* events, std::string* error);
// The same for a file; an unreadable file is an error too.
bool ReadEventsFile(const std::string& path, std::vector<Event>* events, std::string* error);

}  // namespace eventsfile
