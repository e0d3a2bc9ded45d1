/*
 * Builds one scene of two lone scroll bars and a scroll area, and prints what they do as plain
 * lines. Build makes the windows and keeps them in g_scene, which Report reads and TearDown frees,
 * so one scene stands at a time and both do nothing without it. While events run, a bar's message
 * goes to its Listener, which passes it to the area, if it has one, and then prints it.
 */
#include "dedrv_scroll_scene.h"

#include <cinttypes>
#include <cstdio>
#include <string>

#include "toolkit/app.h"
#include "toolkit/dc.h"
#include "toolkit/event.h"
#include "toolkit/font.h"
#include "toolkit/message_types.h"
#include "toolkit/object.h"
#include "toolkit/shell.h"
#include "toolkit/window.h"
#include "widgets/scroll_area.h"
#include "widgets/scrollbar.h"

namespace dedrvscroll {
namespace {

constexpr int64_t kTallContent = int64_t{1} << 40;
constexpr int32_t kWideContent = 5000;

// Content of 5000 by 2^40 pixels, one number a line.
class LineNumbers : public FXScrollArea {
public:
    LineNumbers(FXWindow* parent, uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h)
        : FXScrollArea(parent, options, x, y, w, h) {}
    int32_t getContentWidth() override { return kWideContent; }
    int64_t getContentHeightLong() override { return kTallContent; }
    // The fallback of 16 keeps the result above zero, since draw divides by it.
    int32_t lineHeight() const {
        FXFont* font = getApp()->getNormalFont();
        return font && font->getFontHeight() > 0 ? font->getFontHeight() : 16;
    }
    void draw(FXDC& dc, const FXRect& rect) override {
        dc.setForeground(back_color_);
        dc.fillRectangle(rect.x, rect.y, rect.w, rect.h);
        FXFont* font = getApp()->getNormalFont();
        if (!font) return;
        dc.setTextFont(font);
        dc.setForeground(getApp()->getForeColor());
        const int32_t height = lineHeight();
        const int32_t top = rect.y < 0 ? 0 : rect.y;
        // Stops at the viewport's end, so no number is drawn for rows below it.
        const int32_t bottom = rect.y + rect.h < viewport_h_ ? rect.y + rect.h : viewport_h_;
        // Pixel row r shows content row r - posY.
        for (int64_t line = (top - pos_y_) / height; line * height + pos_y_ < bottom; ++line) {
            // The sum is taken in 64 bits and narrowed only once it is near the viewport. With
            // pos_y_ -100, a height of 16 and top 0, the first line is 100 / 16 = 6, drawn at 96 -
            // 100 = -4, partly cut off.
            const int32_t y = static_cast<int32_t>(line * height + pos_y_);
            const std::u16string text = number(line);
            dc.drawText(pos_x_ + 4, y + font->getFontAscent(), text.data(), static_cast<uint32_t>(text.size()));
        }
    }

private:
    static std::u16string number(int64_t value) {
        const std::string digits = std::to_string(value);
        return std::u16string(digits.begin(), digits.end());
    }
};

// Prints what a bar tells its target, then hands it on to the area.
class Listener : public FXObject {
public:
    Listener(const char* name, FXScrollArea* area) : name_(name), area_(area) {}
    long onDefault(FXObject* sender, FXSelector selector, void* data) override {
        // The area handles the message before anything is printed, so the offsets below show
        // whether it has followed: "changed 285 area -285" when it has.
        const long answer = area_ ? area_->dispatchMessage(sender, selector, data) : 0;
        const uint32_t type = fxseltype(selector);
        if (report && (type == SEL_CHANGED || type == SEL_COMMAND)) {
            // The position travels in the pointer value itself; data is not an address here.
            std::printf("%s %s %" PRId64, name_, type == SEL_CHANGED ? "changed" : "command",
                        static_cast<int64_t>(reinterpret_cast<intptr_t>(data)));
            if (area_) std::printf(" area %d %" PRId64, area_->getXPosition(), area_->getYPosition());
            std::printf("\n");
        }
        return answer;
    }
    bool report = false;

private:
    const char* name_;
    FXScrollArea* area_;
};

// The key "g" lets another window take the pointer for a moment, as a
// popup would: the bar holding it loses its grab.
class GrabTaker : public FXObject {
public:
    explicit GrabTaker(FXWindow* window) : window_(window) {}
    // Answers 1 only for the press of "g"; its release and other keys get 0.
    long onDefault(FXObject*, FXSelector selector, void* data) override {
        const auto* event = static_cast<const FXEvent*>(data);
        if (fxseltype(selector) != SEL_KEYPRESS || !event || event->code != 'g') return 0;
        window_->grab();
        window_->ungrab();
        std::printf("grab taken\n");
        return 1;
    }

private:
    FXWindow* window_;
};

// The windows belong to the shell and go with it; the listeners and the grab taker are freed on
// their own, and app is only borrowed.
struct Scene {
    FXApp* app = nullptr;
    FXShell* shell = nullptr;
    FXScrollbar* vertical = nullptr;
    FXScrollbar* horizontal = nullptr;
    LineNumbers* area = nullptr;
    Listener* listeners[4] = {};
    FXWindow* grabber = nullptr;
    GrabTaker* grab_taker = nullptr;
};
Scene* g_scene = nullptr;

void report_bar(const char* name, const FXScrollbar* bar) {
    std::printf("%s range %" PRId64 " page %d position %" PRId64 " thumb-start %d thumb-size %d\n", name,
                bar->getRange(), bar->getPage(), bar->getPosition(), bar->getThumbPos(), bar->getThumbSize());
}

}  // namespace

// False also when a scene already stands, which leaves that one untouched.
bool Build(FXApp& app, const std::string& name, uint32_t area_style, bool report) {
    if (name != "scrolllong" || g_scene) return false;
    g_scene = new Scene;
    Scene& s = *g_scene;
    s.app = &app;
    FXWindow* root = app.getRootWindow();
    // At 0, 0 and as large as the root window, so positions in the shell are also the screen
    // positions an events file clicks on.
    s.shell = new FXShell(&app, 0, 0, 0, root->getWidth(), root->getHeight());
    s.listeners[0] = new Listener("vertical", nullptr);
    s.listeners[1] = new Listener("horizontal", nullptr);
    s.vertical = new FXScrollbar(s.shell, s.listeners[0], 1, SCROLLBAR_VERTICAL, 20, 20, 15, 200);
    s.horizontal = new FXScrollbar(s.shell, s.listeners[1], 2, SCROLLBAR_HORIZONTAL, 60, 20, 200, 15);
    s.area = new LineNumbers(s.shell, area_style & SCROLLERS_MASK, 20, 240, 300, 200);
    s.listeners[2] = new Listener("area-vertical", s.area);
    s.listeners[3] = new Listener("area-horizontal", s.area);
    // The listener takes the target's place on the area's own bar, so the area scrolls only
    // because the listener hands messages on.
    s.area->verticalScrollbar()->setTarget(s.listeners[2]);
    s.area->horizontalScrollbar()->setTarget(s.listeners[3]);
    for (Listener* listener : s.listeners) listener->report = report;

    s.vertical->setRange(kTallContent);
    s.vertical->setPage(500);
    s.vertical->setLine(16);
    // Half the range puts the thumb mid-trough: 170 pixels between the 15-pixel arrows, less a
    // thumb of 8, give 15 + 162 / 2 = 96.
    s.vertical->setPosition(kTallContent / 2);
    s.horizontal->setRange(1000);
    // A page as long as the range leaves this bar nowhere to move.
    s.horizontal->setPage(1000);
    s.area->verticalScrollbar()->setLine(s.area->lineHeight());

    s.grabber = new FXWindow(s.shell, 0, 600, 20, 1, 1);
    s.grab_taker = new GrabTaker(s.grabber);
    s.grabber->setTarget(s.grab_taker);
    s.grabber->enable();
    s.shell->create();
    s.shell->show();
    s.grabber->show();
    // Keys reach the grab taker through this window wherever the pointer is; it is created and
    // shown before it grabs.
    s.grabber->grabKeyboard();
    // Layout settles the viewport height that limits the next call: with 185 rows visible, the
    // request for -2^40 ends at -(2^40 - 185).
    s.area->layout();
    s.area->setPosition(0, -kTallContent);  // the bottom
    return true;
}

void Report() {
    if (!g_scene) return;
    report_bar("vertical", g_scene->vertical);
    report_bar("horizontal", g_scene->horizontal);
    report_bar("area-vertical", g_scene->area->verticalScrollbar());
    report_bar("area-horizontal", g_scene->area->horizontalScrollbar());
    std::printf("area posX %d posY %" PRId64 "\n", g_scene->area->getXPosition(), g_scene->area->getYPosition());
    // The repeats' timing, which an events file counts on.
    std::printf("scroll-delay %u scroll-speed %u\n", g_scene->app->getScrollDelay(), g_scene->app->getScrollSpeed());
}

// The keyboard is let go while its window still exists, and the windows go before the targets they
// point to. Clearing g_scene lets Build run again.
void TearDown() {
    if (!g_scene) return;
    if (g_scene->grabber->grabbedKeyboard()) g_scene->grabber->ungrabKeyboard();
    delete g_scene->shell;
    delete g_scene->grab_taker;
    for (Listener* listener : g_scene->listeners) delete listener;
    delete g_scene;
    g_scene = nullptr;
}

}  // namespace dedrvscroll
