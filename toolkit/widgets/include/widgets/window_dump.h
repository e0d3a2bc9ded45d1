#pragma once
// The window dump of scripted runs: one line per window of the tree, depth
// first from the root window (depth 0):
//
//   window DEPTH CLASS X Y W H FLAGS "TEXT"
//
// X and Y on the screen; FLAGS the letters s (shown), e (enabled) and
// f (focused) that apply, or "-"; TEXT the window's title, its caption
// without the hot-key '&', a field's text, or the mark-up text without its
// tags, with '"' and '\' escaped by '\' and line breaks as "\n".
#include <string>

#include "toolkit/wstring.h"

class FXApp;
class FXWindow;

namespace windowdump {

// Reads the text of a window of a kind the widgets do not know (a higher
// layer's); false when it is not one.
using TextReader = bool (*)(const FXWindow* window, FXWString* text);
// Readers added later are asked first. Not thread-safe: add them at start.
void AddTextReader(TextReader reader);

// The text the dump shows for the window (UTF-8, unescaped).
std::string WindowText(const FXWindow* window);
// The dump of the whole tree.
std::string DumpWindows(const FXApp& app);
// The text of a mark-up string without its tags, for readers.
FXWString StripMarkup(const FXWString& text);
// '"' and '\' escaped, line breaks as "\n", tabs as "\t".
std::string EscapeText(const std::string& text);

}  // namespace windowdump
