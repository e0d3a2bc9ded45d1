/*
 * Writes a window tree as text, one line per window with parents before their children, and reads
 * such text back into a flat list linked by parent indexes. Writing recurses from the root, asks
 * the registered readers for each window's text and lets the registered writers add lines of their
 * own. Reading undoes the escaping and rebuilds the tree from the depth numbers, so the writing
 * and reading formats must change together. The two registries are shared by the whole process.
 */
#include "widgets/window_dump.h"

#include <cstdio>
#include <sstream>
#include <utility>
#include <vector>

#include "toolkit/app.h"
#include "toolkit/window.h"
#include "widgets/group_box.h"
#include "widgets/label.h"
#include "widgets/text_field.h"
#include "widgets/tooltip.h"
#include "widgets/top_window.h"

namespace windowdump {
namespace {

// A static inside the function is built on first use, so registering works even from a static
// initialiser in another source file.
std::vector<TextReader>& dump_text_readers() {
    static std::vector<TextReader> readers;
    return readers;
}

std::vector<LinesWriter>& dump_lines_writers() {
    static std::vector<LinesWriter> writers;
    return writers;
}

std::string dump_utf8(const FXWString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// x and y are the window's position relative to the root, summed up by the caller, since getX and
// getY count from the parent.
void dump_window_lines(const FXWindow* window, int depth, int32_t x, int32_t y, std::string* out) {
    char flags[4] = {};
    int n = 0;
    if (window->shown()) flags[n++] = 's';
    if (window->isEnabled()) flags[n++] = 'e';
    if (window->hasFocus()) flags[n++] = 'f';
    // The dash keeps the field from being empty; the line is read back by whitespace-separated
    // fields. Four bytes hold three flags and the terminator.
    if (n == 0) flags[n++] = '-';
    char head[160];
    std::snprintf(head, sizeof head, "window %d %s %d %d %d %d %s \"", depth, window->getClassName(), x, y,
                  window->getWidth(), window->getHeight(), flags);
    *out += head;
    *out += EscapeText(WindowText(window));
    *out += '"';
    // The tail is left out without a target, and ReadWindowLine accepts both forms.
    if (const FXObject* target = window->getTarget()) {
        char tail[160];
        std::snprintf(tail, sizeof tail, " target=%s sel=%u", target->getClassName(),
                      static_cast<unsigned>(window->getSelector()));
        *out += tail;
    }
    *out += '\n';
    // Extra lines come between a window's own line and its children, so they belong to the window
    // line above them.
    for (LinesWriter writer : dump_lines_writers()) writer(window, x, y, out);
    for (const FXWindow* child = window->getFirst(); child; child = child->getNext()) {
        // A top window's children lie where its frame put it, which is not
        // always where it asked to be.
        if (const auto* top = dynamic_cast<const FXTopWindow*>(child)) {
            const FXPoint at = top->rootPosition();
            dump_window_lines(child, depth + 1, at.x, at.y, out);
        } else {
            dump_window_lines(child, depth + 1, x + child->getX(), y + child->getY(), out);
        }
    }
}

}  // namespace

void AddTextReader(TextReader reader) { dump_text_readers().push_back(reader); }

void AddLinesWriter(LinesWriter writer) { dump_lines_writers().push_back(writer); }

std::string WindowText(const FXWindow* window) {
    const std::vector<TextReader>& readers = dump_text_readers();
    // The newest reader is asked first, so a later registration overrides earlier ones and the
    // built-in classes below. A reader that returns true ends the search even when its text is
    // empty.
    for (auto it = readers.rbegin(); it != readers.rend(); ++it) {
        FXWString text;
        if ((*it)(window, &text)) return dump_utf8(text);
    }
    if (auto* top = dynamic_cast<const FXTopWindow*>(window)) return dump_utf8(top->getTitle());
    if (auto* label = dynamic_cast<const FXLabel*>(window)) return dump_utf8(label->getText());
    if (auto* field = dynamic_cast<const FXTextField*>(window)) return dump_utf8(field->getText());
    if (auto* group = dynamic_cast<const FXGroupBox*>(window)) return dump_utf8(group->getText());
    if (auto* tip = dynamic_cast<const FXTooltip*>(window)) return dump_utf8(tip->getText());
    return {};
}

std::string DumpWindows(const FXApp& app) {
    std::string out;
    if (const FXWindow* root = app.getRootWindow()) dump_window_lines(root, 0, 0, 0, &out);
    return out;
}

// Drops tags and keeps the rest: "x<b>y</b>" becomes "xy", while "1<2" stays whole. Only a
// lower-case letter or a slash opens a tag, and a tag that is not closed swallows the text to its
// end.
FXWString StripMarkup(const FXWString& text) {
    FXWString out;
    bool in_tag = false;
    for (int32_t i = 0; i < text.length(); ++i) {
        const char16_t c = text.charAt(i);
        if (in_tag) {
            if (c == u'>') in_tag = false;
        } else if (c == u'<' && i + 1 < text.length() &&
                   ((text.charAt(i + 1) >= u'a' && text.charAt(i + 1) <= u'z') || text.charAt(i + 1) == u'/')) {
            // As the text view reads it: only a letter or "/" after "<" opens a tag.
            in_tag = true;
        } else {
            out.append(c);
        }
    }
    return out;
}

// Cells are joined first and escaped together. Row 2 at 0, 20, sized 100 by 18, selected and
// current, with cells a and b gives: row 2 0 20 100 18 sc "a|b".
std::string RowLine(int32_t index, int32_t x, int32_t y, int32_t w, int32_t h, DumpedRowState state,
                    const std::vector<std::string>& cells) {
    std::string texts;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i) texts += '|';
        texts += cells[i];
    }
    std::string flags;
    if (state.selected) flags += 's';
    if (state.current) flags += 'c';
    if (state.disabled) flags += 'd';
    if (flags.empty()) flags = "-";
    return "row " + std::to_string(index) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
           std::to_string(w) + " " + std::to_string(h) + " " + flags + " \"" + EscapeText(texts) + "\"\n";
}

// Escaping newlines keeps a record on one line, which ReadWindowDump relies on when it splits the
// text. Carriage returns are dropped, so they do not come back on reading.
std::string EscapeText(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': break;
            default: out += c;
        }
    }
    return out;
}

// Parses into a local and moves it out only at the end, so *window is unchanged when the line is
// refused.
bool ReadWindowLine(const std::string& line, DumpedWindow* window) {
    DumpedWindow read;
    char name[128] = {}, flags[8] = {};
    int consumed = 0;
    // %n does not count towards the result, so seven fields can be read although the opening quote
    // is missing; consumed is then still 0. The field widths leave room for the terminators.
    if (std::sscanf(line.c_str(), "window %d %127s %d %d %d %d %7s \"%n", &read.depth, name, &read.x, &read.y, &read.w,
                    &read.h, flags, &consumed) != 7 ||
        consumed == 0 || read.depth < 0)
        return false;
    read.name = name;
    read.flags = flags;
    size_t at = static_cast<size_t>(consumed);
    for (;; ++at) {
        if (at >= line.size()) return false;  // no closing quote
        const char c = line[at];
        if (c == '"') break;
        if (c != '\\') {
            read.text += c;
            continue;
        }
        if (++at >= line.size()) return false;
        const char escaped = line[at];
        // An escaped quote or backslash stands for itself, as does an unknown escape.
        read.text += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
    }
    const std::string rest = line.substr(at + 1);
    if (!rest.empty()) {
        char target[128] = {};
        long long selector = -1;
        int tail = 0;
        // The tail must match to its last character, so trailing text refuses the line. The
        // selector is read as long long because it was written unsigned and may exceed an int.
        if (std::sscanf(rest.c_str(), " target=%127s sel=%lld%n", target, &selector, &tail) != 2 ||
            static_cast<size_t>(tail) != rest.size())
            return false;
        read.target = target;
        read.selector = selector;
    }
    *window = std::move(read);
    return true;
}

std::vector<DumpedWindow> ReadWindowDump(const std::string& text) {
    std::vector<DumpedWindow> windows;
    std::vector<int> open;  // the last window read at each depth
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        DumpedWindow window;
        // Lines of other kinds, such as those of RowLine, are passed over.
        if (!ReadWindowLine(line, &window)) continue;
        const size_t depth = static_cast<size_t>(window.depth);
        if (depth > open.size()) continue;  // no parent read: not of this tree
        window.parent = depth ? open[depth - 1] : -1;
        // Cutting the list closes deeper windows. For depths 0, 1, 2, 1 the fourth window finds
        // parent 0, drops entries 1 and 2, and becomes the open window at depth 1.
        open.resize(depth);
        open.push_back(static_cast<int>(windows.size()));
        windows.push_back(std::move(window));
    }
    return windows;
}

// Looks at the shown flags of the window and its ancestors, not at positions. index must be within
// the list. The walk ends because ReadWindowDump gives each window a parent that comes earlier, or
// -1.
bool OnScreen(const std::vector<DumpedWindow>& windows, size_t index) {
    for (int at = static_cast<int>(index); at >= 0; at = windows[static_cast<size_t>(at)].parent)
        if (!windows[static_cast<size_t>(at)].shown()) return false;
    return true;
}

}  // namespace windowdump
