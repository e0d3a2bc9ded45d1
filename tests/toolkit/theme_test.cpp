#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "toolkit/theme.h"

namespace theme_test {

namespace {

// The plain theme declines every hook but the scroll bar thickness; the
// objects it is handed are never touched, so plain storage stands in.
TEST(PlainTheme, DeclinesAllButTheScrollbarSize) {
    FXTheme theme;
    alignas(16) unsigned char storage[64] = {};
    FXDC& dc = *reinterpret_cast<FXDC*>(storage);
    FXClipRegion& region = *reinterpret_cast<FXClipRegion*>(storage);
    const FXRect& rect = *reinterpret_cast<const FXRect*>(storage);
    FXColor color = 0x12345678;
    int32_t value = -1;
    // The colour keeps its starting value through all nine indexes, so a declined hook must not
    // write to its output.
    for (int32_t index = 0; index <= 8; ++index) EXPECT_FALSE(theme.getDefaultColor(color, index));
    EXPECT_EQ(color, 0x12345678u);
    const bool answers[] = {
        theme.drawHeader(dc, nullptr),
        theme.getTitleHeight(nullptr, value),
        theme.getBorderWidth(nullptr, value),
        theme.getWindowShape(nullptr, region),
        theme.drawTitleBar(dc, nullptr),
        theme.layoutTitleBar(nullptr),
        theme.getTitleButtonWidth(nullptr, value),
        theme.getTitleButtonHeight(nullptr, value),
        theme.drawTitleButton(dc, nullptr, 0),
        theme.drawWindowMenuButton(dc, nullptr),
        theme.getCheckSize(value, 0),
        theme.drawCheck(dc, nullptr, true, 1),
        theme.drawScrollbar(dc, nullptr, 0, 10, 0),
        theme.drawDesktop(dc, nullptr),
        theme.drawDragCorner(dc, nullptr),
        theme.drawProgressBar(dc, nullptr),
        theme.progressChanged(nullptr, 2, 1),
        theme.drawTextFieldFrame(dc, rect, nullptr),
        theme.drawMenuButton(dc, nullptr),
        theme.drawEntryFrame(dc, nullptr),
        theme.drawSlider(dc, rect, nullptr),
        theme.drawGroove(dc, 0, 0, 10, 10),
        theme.wantsHoverRepaint(nullptr),
        theme.drawMenuTitle(dc, nullptr, rect),
    };
    for (bool answer : answers) EXPECT_FALSE(answer);
    // The size hooks above share this variable, so one check at the end covers them together.
    EXPECT_EQ(value, -1);
    int32_t size = 0;
    EXPECT_TRUE(theme.getScrollbarSize(size));
    EXPECT_EQ(size, 15);
}

// A theme of its own: init with its constructor, release with its
// destructor, only the hooks it overrides answer.
class RecordingTheme : public FXTheme {
public:
    // The base constructor does not call init for a derived theme, and the log would show a second
    // entry if it did. The log is held by reference and must outlive the theme.
    explicit RecordingTheme(std::vector<std::string>& log) : log_(log) { RecordingTheme::init(); }
    // The release belongs in this destructor, because once the base destructor runs the override
    // can no longer be reached.
    ~RecordingTheme() override { RecordingTheme::release(); }
    bool getScrollbarSize(int32_t& size) override {
        size = 20;
        return true;
    }
    void init() override { log_.push_back("init"); }
    void release() override { log_.push_back("release"); }

private:
    std::vector<std::string>& log_;
};

TEST(ThemeHooks, DerivedThemeInitsAndReleasesItself) {
    std::vector<std::string> log;
    {
        // Held through the base type, so the scope's end also tests that the virtual destructor
        // reaches the derived release.
        std::unique_ptr<FXTheme> theme = std::make_unique<RecordingTheme>(log);
        int32_t size = kScrollbarSize;
        EXPECT_TRUE(theme->getScrollbarSize(size));
        EXPECT_EQ(size, 20);
        FXColor color = 0;
        EXPECT_FALSE(theme->getDefaultColor(color, 0));
    }
    EXPECT_EQ(log, (std::vector<std::string>{"init", "release"}));
}

}  // namespace

}  // namespace theme_test
