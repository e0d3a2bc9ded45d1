#pragma once
// The message types: the high 16 bits of a selector. No other numbers are
// in use. Each line says what the message means and what its data is.
#include <cstdint>

enum FXMessageType : uint32_t {
    SEL_NONE = 0,
    SEL_KEYPRESS = 1,              // key pressed; the event
    SEL_KEYRELEASE = 2,            // key released; the event
    SEL_LEFTBUTTONPRESS = 3,       // the event
    SEL_LEFTBUTTONRELEASE = 4,     // the event
    SEL_MIDDLEBUTTONPRESS = 5,     // the event
    SEL_MIDDLEBUTTONRELEASE = 6,   // the event
    SEL_RIGHTBUTTONPRESS = 7,      // the event
    SEL_RIGHTBUTTONRELEASE = 8,    // the event
    SEL_MOTION = 9,                // pointer moved; the event
    SEL_ENTER = 10,                // pointer entered the window; the event
    SEL_LEAVE = 11,                // pointer left the window; the event
    SEL_FOCUSIN = 12,              // gained the keyboard focus; the event or none
    SEL_FOCUSOUT = 13,             // lost the keyboard focus; the event or none
    SEL_KEYBOARDLAYOUT = 14,       // layout switched; the layout's UTF-16 name
    SEL_UNGRABBED = 15,            // lost the mouse grab; the event
    SEL_CREATED = 16,              // graphics-layer window created; the event
    SEL_DESTROYED = 17,            // graphics-layer window destroyed; the event
    SEL_UNMAPPED = 18,             // graphics-layer window hidden; the event
    SEL_MAPPED = 19,               // graphics-layer window shown; the event
    SEL_CONFIGURE = 20,            // moved or resized; the event
    SEL_SELECTION_LOST = 21,       // the event
    SEL_SELECTION_GAINED = 22,     // the event
    SEL_SELECTION_REQUEST = 23,    // data of the event's target type asked for; the event
    SEL_CLOSE = 26,                // a window is asked to close; none
    SEL_CLOSEDOCUMENT = 27,        // may an MDI child's document windows close; none
    SEL_DELETE = 28,               // an MDI child is to destroy and delete itself; none
    SEL_MINIMIZE = 29,             // an MDI child was minimised; none
    SEL_RESTORE = 30,              // an MDI child was restored; none
    SEL_MAXIMIZE = 31,             // an MDI child was maximised; none
    SEL_UPDATE = 32,               // GUI update: refresh state from the application; none or the event
    SEL_COMMAND = 33,              // a command; data depends on the id
    SEL_CLICKED = 34,              // single click; item index, item or value
    SEL_DOUBLECLICKED = 35,        // as SEL_CLICKED
    SEL_TRIPLECLICKED = 36,        // as SEL_CLICKED
    SEL_MOUSEWHEEL = 37,           // the event, code = signed turn, 120 a notch
    SEL_CHANGED = 38,              // new value, item or change bits
    SEL_VERIFY = 39,               // a text field asks to accept a text; the text
    SEL_DESELECTED = 40,           // the item or index
    SEL_SELECTED = 41,             // the item or index
    SEL_INSERTED = 42,             // the item or index
    SEL_REPLACED = 43,             // the item, index or range
    SEL_DELETED = 44,              // the item or index
    SEL_OPENED = 45,               // a tree item was opened; the item
    SEL_CLOSED = 46,               // a tree item was closed; the item
    SEL_EXPANDED = 47,             // a tree item was expanded; the item
    SEL_COLLAPSED = 48,            // a tree item was collapsed; the item
    SEL_BEGINDRAG = 49,            // the event
    SEL_ENDDRAG = 50,              // the event
    SEL_DRAGGED = 51,              // the event
    SEL_TIMEOUT = 53,              // a timer fell due; the event
    SEL_SIGNAL = 54,               // a process signal arrived; its number
    SEL_CLIPBOARD_LOST = 55,       // the event
    SEL_CLIPBOARD_GAINED = 56,     // the event
    SEL_CLIPBOARD_REQUEST = 57,    // data of the event's target type asked for; the event
    SEL_CHORE = 58,                // an idle chore runs; the event or the chore's parameter
    SEL_FOCUS_SELF = 59,           // take the focus; the event or none
    SEL_FOCUS_RIGHT = 60,          // the event
    SEL_FOCUS_LEFT = 61,           // the event
    SEL_FOCUS_DOWN = 62,           // the event
    SEL_FOCUS_UP = 63,             // the event
    SEL_FOCUS_HOME = 64,           // to the first child; the event
    SEL_FOCUS_END = 65,            // to the last child; the event
    SEL_FOCUS_NEXT = 66,           // the event
    SEL_FOCUS_PREV = 67,           // the event
    SEL_DND_ENTER = 68,            // the drag source's graphics-layer window
    SEL_DND_LEAVE = 69,            // the drag source's graphics-layer window
    SEL_DND_DROP = 70,             // the drag source's graphics-layer window
    SEL_DND_MOTION = 71,           // an event record for the motion
    SEL_DND_REQUEST = 72,          // data of the event's target type asked for; the event
    SEL_ACTIVATE = 73,             // a menu entry becomes active; a truth value
    SEL_DEACTIVATE = 74,           // a menu entry stops being active; a truth value
    SEL_UNCHECK_OTHER = 75,        // a radio button asks its parent to uncheck its siblings; none
    SEL_UNCHECK_RADIO = 76,        // a radio button is told to uncheck itself; none
    SEL_RELAYOUT = 81,             // broadcast down a window tree; the data passed along
    SEL_MODALSTATE = 83,           // a modal loop begins (data 1) or ends (0); sender none
};
