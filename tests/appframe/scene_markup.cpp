// The markup scene of appgallery: one mark-up text view on a shell that
// covers the screen, and what its parser and layout made.
#include "scene_markup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "appframe/text_view.h"
#include "toolkit/app.h"
#include "toolkit/layout_hints.h"
#include "toolkit/message_types.h"
#include "toolkit/shell.h"

namespace markupscene {
namespace {

// Every tag of the mark-up at least once.
const char kSample[] =
    "<center><b>Mark-up sample</b></center>"
    "<w>This paragraph is justified: every line but the last ends exactly at the right margin, as long as the "
    "gaps between its words stay small enough to read well.</w>"
    "<width>A second justified paragraph, closed by its long tag name.</width>"
    "<r>Right aligned</r><right>and again</right>"
    "<c>Centred, with a <link url=help>link</link> in it</c>"
    "<l>Left again, <bold>bold</bold> and <textcolor value=0xff0000ff>red</textcolor> words.</l>"
    "<left><indent value=2>An indented paragraph that wraps onto a second line to show where its lines "
    "start.</indent></left>"
    "<tabpoint value=6>a<tab>tab<tab>stops</tabpoint><tab>eight\n"
    "<table pad=2>Name<column>Value</column>\nLonger name<column>Second value</column></table>"
    "<nowrap>This run never breaks inside</nowrap> and <link verb=open>a verb link</link>.\n"
    "<hotkey>S</hotkey>ave with the hot key.";

// Left and top inset of the view, and also the space kept free below it: Build caps the height at
// the screen height less twice this value.
constexpr int32_t kSceneMargin = 8;

// Target of the view's messages. It takes a command message that carries data as a clicked link
// and answers 1; other types, or a command without data, get 0 and leave no trace.
class LinkCatcher : public FXObject {
public:
    long onDefault(FXObject*, FXSelector selector, void* data) override {
        if (fxseltype(selector) != SEL_COMMAND || !data) return 0;
        std::string utf8;
        // The data is read as a zero-terminated UTF-16 string and converted into a string of the
        // catcher's own, so the list does not depend on the sender's buffer after the return.
        FXWString(static_cast<const char16_t*>(data)).toUTF8String(utf8);
        links.push_back(utf8);
        return 1;
    }
    std::vector<std::string> links;
};

// What Build makes and Report reads. The catcher is held by value because the view keeps its
// address as target; it therefore has to outlive the view, which static storage ensures.
struct Scene {
    FXShell* shell = nullptr;
    FXQTextView* view = nullptr;
    LinkCatcher catcher;
    int32_t result = 0;
    bool failed = false;
};

Scene g_scene;

// The last value given for the name wins.
const std::string* find_set(const gallerydriver::Options& options, const char* name) {
    // Points into the options, so the result holds only while they are unchanged. Null means the
    // name was not given, which differs from a name given with an empty value.
    const std::string* found = nullptr;
    for (const auto& set : options.sets)
        if (set.first == name) found = &set.second;
    return found;
}

// The range is half open: start 5 and end 9 extract the four characters 5 to 8, since extract
// takes a count and not an end.
std::string utf8_of(const FXWString& text, int32_t start, int32_t end) {
    FXWString part;
    text.extract(start, end - start, part);
    std::string out;
    part.toUTF8String(out);
    return out;
}

}  // namespace

bool Build(FXApp& app, int32_t screen_width, int32_t screen_height, const gallerydriver::Options& options) {
    std::string markup = kSample;
    // The file is read before a window is made, so a failure leaves the scene empty: Report then
    // returns at once and TearDown deletes a null shell.
    if (const std::string* file = find_set(options, "text")) {
        std::ifstream in(*file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "appgallery: %s cannot be read\n", file->c_str());
            return false;
        }
        // Replaces the whole sample, so an empty file shows an empty view and not the built-in
        // text.
        markup.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    int32_t width = 400;
    if (const std::string* value = find_set(options, "width")) width = std::atoi(value->c_str());
    const std::string* justify = find_set(options, "justify");
    const std::string* focus = find_set(options, "focus");

    g_scene.shell = new FXShell(&app, 0, 0, 0, screen_width, screen_height);
    const uint32_t view_options = LAYOUT_FIX_X | LAYOUT_FIX_Y | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT |
                                  ((justify && *justify == "1") ? TEXTVIEW_JUSTIFY : 0);
    // The height of 1 is a placeholder. The real one depends on how the text wraps at this width,
    // so it can be asked for only after setText.
    g_scene.view = new FXQTextView(g_scene.shell, &g_scene.catcher, 0, view_options, kSceneMargin, kSceneMargin,
                                   width, 1);
    g_scene.result = g_scene.view->setText(FXWString::fromUTF8(markup));
    // On a screen 600 high the cap is 600 - 16 = 584: a text needing 900 gets 584, one needing 120
    // keeps 120. On a very low screen the cap can fall to zero or below, and the std::max in the
    // next statement then makes the height 1.
    const int32_t height =
        std::min(g_scene.view->getDefaultHeight(width), screen_height - 2 * kSceneMargin);
    g_scene.view->position(kSceneMargin, kSceneMargin, width, std::max(height, 1));
    g_scene.shell->create();
    g_scene.shell->show();
    if (focus && *focus == "1") {
        g_scene.shell->setFocus();
        // The shell is handed the focus-in message directly, with no wait for an event, before the
        // view asks for the focus.
        g_scene.shell->dispatchMessage(g_scene.shell, fxsel(SEL_FOCUSIN, 0), nullptr);
        g_scene.view->setFocus();
    }
    g_scene.shell->recalc();
    return true;
}

void Report() {
    FXQTextView* view = g_scene.view;
    if (!view) return;
    std::printf("view %d %d %d %d\n", view->getX(), view->getY(), view->getWidth(), view->getHeight());
    std::printf("lineheight %d\n", view->getLineHeight());
    std::printf("result %d\n", g_scene.result);
    const auto& segments = view->getSegments();
    const auto& lines = view->getLines();
    for (size_t i = 0; i < lines.size(); ++i) {
        // Both first and last are segment indices and last is included, so a line from 4 to 6
        // prints three segments. The line's right edge comes from its last segment: x 300 with a
        // trimmed width of 92 prints 392. This needs at least one segment in each line.
        const FXQTextSegment& last = segments[static_cast<size_t>(lines[i].last)];
        std::printf("line %zu %d", i, last.x + last.trimmedWidth);
        for (int32_t s = lines[i].first; s <= lines[i].last; ++s) {
            const FXQTextSegment& segment = segments[static_cast<size_t>(s)];
            std::printf(" %d \"%s\"", segment.x, utf8_of(view->getText(), segment.start, segment.end).c_str());
        }
        std::printf("\n");
    }
    if (view->getHotKey()) std::printf("hotkey 0x%X\n", static_cast<unsigned>(view->getHotKey()));
    for (const std::string& link : g_scene.catcher.links) std::printf("link %s\n", link.c_str());
}

void TearDown() {
    // The view is a child of the shell and goes with it, so its pointer is only cleared. With it
    // null, a later Report prints nothing.
    delete g_scene.shell;
    g_scene.shell = nullptr;
    g_scene.view = nullptr;
}

}  // namespace markupscene
