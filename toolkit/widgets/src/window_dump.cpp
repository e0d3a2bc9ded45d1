#include "widgets/window_dump.h"

#include <cstdio>
#include <vector>

#include "toolkit/app.h"
#include "toolkit/window.h"
#include "widgets/group_box.h"
#include "widgets/label.h"
#include "widgets/text_field.h"
#include "widgets/top_window.h"

namespace windowdump {
namespace {

std::vector<TextReader>& dump_text_readers() {
    static std::vector<TextReader> readers;
    return readers;
}

std::string dump_utf8(const FXWString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

void dump_window_lines(const FXWindow* window, int depth, int32_t x, int32_t y, std::string* out) {
    char flags[4] = {};
    int n = 0;
    if (window->shown()) flags[n++] = 's';
    if (window->isEnabled()) flags[n++] = 'e';
    if (window->hasFocus()) flags[n++] = 'f';
    if (n == 0) flags[n++] = '-';
    char head[160];
    std::snprintf(head, sizeof head, "window %d %s %d %d %d %d %s \"", depth, window->getClassName(), x, y,
                  window->getWidth(), window->getHeight(), flags);
    *out += head;
    *out += EscapeText(WindowText(window));
    *out += "\"\n";
    for (const FXWindow* child = window->getFirst(); child; child = child->getNext())
        dump_window_lines(child, depth + 1, x + child->getX(), y + child->getY(), out);
}

}  // namespace

void AddTextReader(TextReader reader) { dump_text_readers().push_back(reader); }

std::string WindowText(const FXWindow* window) {
    const std::vector<TextReader>& readers = dump_text_readers();
    for (auto it = readers.rbegin(); it != readers.rend(); ++it) {
        FXWString text;
        if ((*it)(window, &text)) return dump_utf8(text);
    }
    if (auto* top = dynamic_cast<const FXTopWindow*>(window)) return dump_utf8(top->getTitle());
    if (auto* label = dynamic_cast<const FXLabel*>(window)) return dump_utf8(label->getText());
    if (auto* field = dynamic_cast<const FXTextField*>(window)) return dump_utf8(field->getText());
    if (auto* group = dynamic_cast<const FXGroupBox*>(window)) return dump_utf8(group->getText());
    return {};
}

std::string DumpWindows(const FXApp& app) {
    std::string out;
    if (const FXWindow* root = app.getRootWindow()) dump_window_lines(root, 0, 0, 0, &out);
    return out;
}

FXWString StripMarkup(const FXWString& text) {
    FXWString out;
    bool in_tag = false;
    for (int32_t i = 0; i < text.length(); ++i) {
        const char16_t c = text.charAt(i);
        if (in_tag) {
            if (c == u'>') in_tag = false;
        } else if (c == u'<') {
            in_tag = true;
        } else {
            out.append(c);
        }
    }
    return out;
}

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

}  // namespace windowdump
