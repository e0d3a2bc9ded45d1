#pragma once
// The window dump of scripted runs: one line per window of the tree, depth
// first from the root window (depth 0):
//
//   window DEPTH CLASS X Y W H FLAGS "TEXT" [target=CLASS sel=N]
//
// X and Y on the screen; FLAGS the letters s (shown), e (enabled) and
// f (focused) that apply, or "-"; TEXT the window's title, its caption
// without the hot-key '&', a field's text, or the mark-up text without its
// tags, with '"' and '\' escaped by '\' and line breaks as "\n". A window
// with a target ends its line with the target's class and the selector
// it sends.
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/wstring.h"

class FXApp;
class FXWindow;

namespace windowdump {

// Reads the text of a window of a kind the widgets do not know (a higher
// layer's); false when it is not one.
using TextReader = bool (*)(const FXWindow* window, FXWString* text);
// Readers added later are asked first. Not thread-safe: add them at start.
void AddTextReader(TextReader reader);

// Writes lines of its own after a window's line (whole lines, each ended
// by a line feed) for a window of a kind it knows; X and Y are the
// window's place on the screen.
using LinesWriter = void (*)(const FXWindow* window, int32_t x, int32_t y, std::string* out);
// Not thread-safe: add them at start.
void AddLinesWriter(LinesWriter writer);

// A list's row in sight, written by a list kind's lines writer:
//
//   row INDEX X Y W H FLAGS "TEXTS"
//
// X and Y on the screen; FLAGS the letters s (selected), c (current) and
// d (disabled) that apply, or "-"; TEXTS the cells of the shown columns in
// their order, joined by '|' and escaped as a window's text.
struct DumpedRowState {
    bool selected = false;
    bool current = false;
    bool disabled = false;
};
std::string RowLine(int32_t index, int32_t x, int32_t y, int32_t w, int32_t h, DumpedRowState state,
                    const std::vector<std::string>& cells);

// The text the dump shows for the window (UTF-8, unescaped).
std::string WindowText(const FXWindow* window);
// The dump of the whole tree.
std::string DumpWindows(const FXApp& app);
// The text of a mark-up string without its tags, for readers.
FXWString StripMarkup(const FXWString& text);
// '"' and '\' escaped, line breaks as "\n", tabs as "\t".
std::string EscapeText(const std::string& text);

// One window line read back.
struct DumpedWindow {
    std::string name;  // the class
    int32_t x = 0, y = 0, w = 0, h = 0;  // on the screen
    int depth = 0;
    std::string flags;
    std::string text;    // unescaped
    std::string target;  // the target's class; empty without a target
    int64_t selector = -1;
    int parent = -1;  // the enclosing window's index in ReadWindowDump's list

    bool shown() const { return flags.find('s') != std::string::npos; }
    bool enabled() const { return flags.find('e') != std::string::npos; }
    bool focused() const { return flags.find('f') != std::string::npos; }
};

// False when the line is not a well-formed window line.
bool ReadWindowLine(const std::string& line, DumpedWindow* window);
// The window lines of a dump in their order, parents linked; every other
// line (a program's own) is passed over.
std::vector<DumpedWindow> ReadWindowDump(const std::string& text);
// Shown, and every window around it shown: on the screen.
bool OnScreen(const std::vector<DumpedWindow>& windows, size_t index);

}  // namespace windowdump
