#pragma once
// Widgets on the memory framebuffer: the window fixture with an application
// whose theme a test can replace, and a drawing context that records what
// is drawn instead of drawing it.
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/app.h"
#include "toolkit/dc.h"
#include "toolkit/theme.h"
#include "window_fixture.h"

namespace widgettest {

class WidgetApp : public FXApp {
public:
    void useTheme(std::unique_ptr<FXTheme> theme) { setTheme(std::move(theme)); }
};

// Every drawing call as one line of text: "fg RRGGBB" for a colour change
// (alpha left out), "fill X Y W H", "rect X Y W H", "line X1 Y1 X2 Y2",
// "stipple X Y W H", "text X Y TEXT", "poly X1 Y1 X2 Y2 ..." for a filled
// polygon.
class RecordingDC : public FXDC {
public:
    explicit RecordingDC(FXApp* app) : FXDC(app) {}
    void setForeground(FXColor colour) override {
        FXDC::setForeground(colour);
        add("fg %06x", colour & 0xFFFFFF);
    }
    void fillRectangle(int32_t x, int32_t y, int32_t w, int32_t h) override { add("fill %d %d %d %d", x, y, w, h); }
    void drawRectangle(int32_t x, int32_t y, int32_t w, int32_t h) override { add("rect %d %d %d %d", x, y, w, h); }
    void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override {
        add("line %d %d %d %d", x1, y1, x2, y2);
    }
    void drawStippleRectangle(int32_t x, int32_t y, int32_t w, int32_t h) override {
        add("stipple %d %d %d %d", x, y, w, h);
    }
    void fillPolygon(const FXPoint* points, uint32_t count) override {
        std::string line = "poly";
        for (uint32_t i = 0; i < count; ++i)
            line += " " + std::to_string(points[i].x) + " " + std::to_string(points[i].y);
        calls.push_back(line);
    }
    void drawText(int32_t x, int32_t y, const char16_t* text, uint32_t count) override {
        std::string ascii;
        for (uint32_t i = 0; i < count; ++i) ascii += static_cast<char>(text[i]);
        add("text %d %d %s", x, y, ascii.c_str());
    }
    std::vector<std::string> calls;

private:
    template <class... Args>
    void add(const char* format, Args... args) {
        char line[96];
        std::snprintf(line, sizeof line, format, args...);
        calls.emplace_back(line);
    }
};

// A colour as RecordingDC writes it.
inline std::string Fg(FXColor colour) {
    char text[16];
    std::snprintf(text, sizeof text, "fg %06x", colour & 0xFFFFFF);
    return text;
}

class WidgetFixture : public toolkittest::WindowFixture {
protected:
    void SetUp() override {
        app.reset();
        app = std::make_unique<WidgetApp>();
        WindowFixture::SetUp();
    }
    WidgetApp* App() { return static_cast<WidgetApp*>(app.get()); }
    FXWindow* Root() { return &*root; }

    // A widget the fixture deletes, newest first; not created.
    template <class W, class... Args>
    W* Make(Args&&... args) {
        auto widget = std::make_unique<W>(std::forward<Args>(args)...);
        W* raw = widget.get();
        windows.insert(windows.begin(), std::move(widget));
        return raw;
    }
    // Creates, shows and lays the widget out, and lets the loop paint.
    void Realize(FXWindow* window) {
        window->create();
        window->show();
        app->refresh();
        RunPending();
    }
};

}  // namespace widgettest
