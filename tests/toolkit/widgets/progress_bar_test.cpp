/*
 * Checks the progress bar's value handling, its drawing and its dealings with the theme. SetUp()
 * installs a ProgressTheme that notes each hook call and answers as the test sets it, so a test
 * can see what the bar reported and make it skip a repaint or its own drawing. Draw() runs a bar's
 * draw() against a BarDC, which turns device calls into lines of text in the order they were made.
 * FixedFont gives text a size that can be worked out by hand, so the expected positions follow
 * from simple arithmetic. Repaints are counted by CountingBar, and only once RunPending() has run
 * the event loop.
 */
#include "widgets/progress_bar.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "toolkit/font.h"
#include "widget_fixture.h"

namespace progress_bar_test {

using widgettest::Fg;
using widgettest::RecordingDC;

// Records clips, arcs and the raster function too.
class BarDC : public RecordingDC {
public:
    using RecordingDC::RecordingDC;
    void setClipRectangle(int32_t x, int32_t y, int32_t w, int32_t h) override {
        calls.push_back("clip " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
                        std::to_string(h));
    }
    void clearClipRectangle() override { calls.push_back("noclip"); }
    void fillArc(int32_t x, int32_t y, int32_t w, int32_t h, int32_t start, int32_t extent) override {
        calls.push_back("pie " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
                        std::to_string(h) + " " + std::to_string(start) + " " + std::to_string(extent));
    }
    void setFunction(uint32_t function) override {
        // FXDC's own setFunction still runs, so noting the call adds to it; the clip and arc
        // overrides only note theirs.
        FXDC::setFunction(function);
        calls.push_back("function " + std::to_string(function));
    }
    // The lines holding the word.
    std::vector<std::string> with(const std::string& word) const {
        // The match is on any part of a line, so "clip" also finds "noclip", which the colour
        // split test counts on.
        std::vector<std::string> found;
        for (const std::string& call : calls)
            if (call.find(word) != std::string::npos) found.push_back(call);
        return found;
    }
};

// Characters of a fixed width, lines of a fixed height.
class FixedFont : public FXFont {
public:
    FixedFont(FXApp* app, int32_t char_width, int32_t height)
        : FXFont(app, FXWString(u"fixed")), char_width_(char_width), height_(height) {}
    // Only the length counts, not the characters: "100%" at 6 a character is 24 wide.
    int32_t getTextWidth(const char16_t*, int32_t n) const override { return n * char_width_; }
    int32_t getFontHeight() const override { return height_; }
    // The ascent sets the expected baselines: at height 12 in a bar 20 high, (20 - 12) / 2 + 10 =
    // 14.
    int32_t getFontAscent() const override { return height_ - 2; }

private:
    int32_t char_width_;
    int32_t height_;
};

// Answers the two progress hooks as told, keeping what they saw.
class ProgressTheme : public FXTheme {
public:
    bool drawProgressBar(FXDC&, FXWindow*) override {
        ++draws_asked;
        return draw_answer;
    }
    bool progressChanged(FXWindow* bar, uint32_t new_value, uint32_t old_value) override {
        // The bar's own value is read during the call, which shows whether the theme is told
        // before or after the new value is stored. The cast holds only as long as the hook is
        // called with progress bars.
        changes.push_back({new_value, old_value, static_cast<FXProgressBar*>(bar)->getProgress()});
        return change_answer;
    }
    struct Change {
        uint32_t new_value, old_value, stored;
    };
    std::vector<Change> changes;
    int draws_asked = 0;
    bool draw_answer = false;
    bool change_answer = false;
};

// Counts its paints.
class CountingBar : public FXProgressBar {
public:
    using FXProgressBar::FXProgressBar;
    void draw(FXDC& dc, const FXRect& rect) override {
        ++paints;
        FXProgressBar::draw(dc, rect);
    }
    int paints = 0;
};

class ProgressBarTest : public widgettest::WidgetFixture {
protected:
    void SetUp() override {
        WidgetFixture::SetUp();
        auto theme = std::make_unique<ProgressTheme>();
        // Taken before the move, as the pointer in `theme` is null afterwards; the application
        // holds the theme from then on.
        theme_ = theme.get();
        App()->useTheme(std::move(theme));
    }
    // A bar without a frame: its inside is its whole size.
    FXProgressBar* Bar(uint32_t options, int32_t w, int32_t h) {
        // Always a CountingBar, which is what lets tests cast the result back to read `paints`.
        // The four zeros at the end are the padding, so that fills start at 0 and cover the full
        // size.
        auto* bar = Make<CountingBar>(Root(), nullptr, 0, options, 0, 0, w, h, 0, 0, 0, 0);
        bar->position(0, 0, w, h);
        return bar;
    }
    std::vector<std::string> Draw(FXProgressBar* bar) {
        // A new device each time, so the indexes into the returned lines count from this drawing's
        // first call.
        BarDC dc(app.get());
        bar->draw(dc, FXRect(0, 0, bar->getWidth(), bar->getHeight()));
        return dc.calls;
    }

    ProgressTheme* theme_ = nullptr;
};

TEST_F(ProgressBarTest, StartsEmptyOfAHundred) {
    FXProgressBar* bar = Make<FXProgressBar>(Root());
    EXPECT_EQ(bar->getProgress(), 0u);
    EXPECT_EQ(bar->getTotal(), 100u);
    EXPECT_EQ(bar->getBarSize(), 5);
    EXPECT_EQ(bar->getBarColor(), 0xFFFF0000u);
    EXPECT_EQ(bar->getTextAltColor(), 0xFFFFFFFFu);
    EXPECT_EQ(bar->getBarBGColor(), app->getBackColor());
    EXPECT_EQ(bar->getBackColor(), app->getBackColor());
    EXPECT_EQ(Make<FXProgressBar>(Root(), nullptr, 0, PROGRESSBAR_DIAL)->getBarSize(), 60);
}

TEST_F(ProgressBarTest, ProgressIsClampedAndAnUnchangedValueAsksNothing) {
    auto* bar = static_cast<CountingBar*>(Bar(0, 100, 20));
    Realize(bar);
    bar->setProgress(150);
    EXPECT_EQ(bar->getProgress(), 100u);
    ASSERT_EQ(theme_->changes.size(), 1u);
    RunPending();
    const int paints = bar->paints;
    EXPECT_GT(paints, 0);
    bar->setProgress(100);
    // 250 is clamped to 100 before it is compared with the stored value, so it counts as unchanged
    // too.
    bar->setProgress(250);
    EXPECT_EQ(theme_->changes.size(), 1u);
    RunPending();
    EXPECT_EQ(bar->paints, paints);
    // A lower total lowers the progress.
    bar->setTotal(40);
    EXPECT_EQ(bar->getProgress(), 40u);
}

TEST_F(ProgressBarTest, ThemeSeesTheOldValueAndMaySuppressTheRepaint) {
    auto* bar = static_cast<CountingBar*>(Bar(0, 100, 20));
    Realize(bar);
    bar->setProgress(10);
    // Set only after the first change was answered with false: the repaint that one asked for
    // still runs below and is part of the count taken, so a later paint could only come from the
    // second change.
    theme_->change_answer = true;
    RunPending();
    const int paints = bar->paints;
    bar->setProgress(20);
    ASSERT_EQ(theme_->changes.size(), 2u);
    EXPECT_EQ(theme_->changes[1].new_value, 20u);
    EXPECT_EQ(theme_->changes[1].old_value, 10u);
    // Still 10 while the theme is being told of 20, so the bar stores the value after the hook
    // returns.
    EXPECT_EQ(theme_->changes[1].stored, 10u);
    EXPECT_EQ(bar->getProgress(), 20u);
    RunPending();
    EXPECT_EQ(bar->paints, paints);
}

TEST_F(ProgressBarTest, IncrementAddsWithoutWrapping) {
    FXProgressBar* bar = Bar(0, 100, 20);
    bar->setProgress(50);
    // In 32 bits 50 + 0xFFFFFFF0 wraps to 34, which would pass as a valid progress below 100; the
    // sum has to stop at the total instead.
    bar->increment(0xFFFFFFF0u);
    EXPECT_EQ(bar->getProgress(), 100u);
    bar->setTotal(0xFFFFFFFFu);
    bar->setProgress(0xFFFFFF00u);
    // Here the total is itself the largest value, so clamping after a wrapped sum would not help:
    // 0xFFFFFF00 + 0x1000 wraps to 0xF00.
    bar->increment(0x1000);
    EXPECT_EQ(bar->getProgress(), 0xFFFFFFFFu);
    // At the total the theme is still told.
    const size_t told = theme_->changes.size();
    // Unlike setProgress() with an unchanged value, a non-zero increment at the total reaches the
    // theme, with equal old and new values. An increment of 0 does not.
    bar->increment(1);
    ASSERT_EQ(theme_->changes.size(), told + 1);
    EXPECT_EQ(theme_->changes.back().new_value, theme_->changes.back().old_value);
    bar->increment(0);
    EXPECT_EQ(theme_->changes.size(), told + 1);
}

TEST_F(ProgressBarTest, ThirdOfAHundredPixels) {
    FixedFont font(app.get(), 6, 12);
    FXProgressBar* bar = Bar(PROGRESSBAR_PERCENTAGE, 100, 20);
    bar->setFont(&font);
    bar->setTotal(3);
    bar->setProgress(1);
    // 100 * 1 / 3 rounded down. The background takes the other 67, so the two fills meet at 33
    // with no gap or overlap.
    EXPECT_EQ(bar->filledLength(100), 33);
    const std::vector<std::string> calls = Draw(bar);
    EXPECT_EQ(calls[0], Fg(bar->getBarColor()));
    EXPECT_EQ(calls[1], "fill 0 0 33 20");
    EXPECT_EQ(calls[3], "fill 33 0 67 20");
    // "33" is 12 wide: x = (100 - 12) / 2 = 44, past the bar's end.
    std::vector<std::string> texts;
    for (const std::string& call : calls)
        if (call.starts_with("text")) texts.push_back(call);
    EXPECT_EQ(texts, (std::vector<std::string>{"text 44 14 33%"}));
}

TEST_F(ProgressBarTest, PercentTextColoursSplitAtTheBarsEnd) {
    FixedFont font(app.get(), 6, 12);
    FXProgressBar* bar = Bar(PROGRESSBAR_PERCENTAGE, 100, 20);
    bar->setFont(&font);
    bar->setTextColor(0xFF0000AA);
    bar->setTextAltColor(0xFF00BB00);
    // "50" spans 44..56; the bar ends at 50.
    bar->setProgress(50);
    BarDC dc(app.get());
    bar->draw(dc, FXRect(0, 0, 100, 20));
    // The whole text is drawn twice at one position, and each clip lets through the part on its
    // side of the bar's end. The clip is cleared afterwards so that it does not cut later drawing.
    EXPECT_EQ(dc.with("clip"), (std::vector<std::string>{"clip 0 0 50 20", "clip 50 0 50 20", "noclip"}));
    EXPECT_EQ(dc.with("text"), (std::vector<std::string>{"text 44 14 50%", "text 44 14 50%"}));
    // All past it: the alternate colour alone.
    bar->setProgress(90);
    std::vector<std::string> calls = Draw(bar);
    // The last two calls are the colour and the text, so the text was drawn once, without clips.
    EXPECT_EQ(calls[calls.size() - 2], Fg(0xFF00BB00));
    // A total of 0: full and 100 %.
    bar->setTotal(0);
    calls = Draw(bar);
    // With nothing to divide by, the bar is drawn full. "100" is 18 wide, so the text starts at
    // (100 - 18) / 2 = 41.
    EXPECT_EQ(calls[1], "fill 0 0 100 20");
    EXPECT_EQ(calls.back(), "text 41 14 100%");
}

TEST_F(ProgressBarTest, VerticalBarFillsFromTheBottomAndCentresTheWholeText) {
    FixedFont font(app.get(), 6, 12);
    FXProgressBar* bar = Bar(PROGRESSBAR_VERTICAL | PROGRESSBAR_PERCENTAGE, 30, 100);
    bar->setFont(&font);
    bar->setProgress(25);
    const std::vector<std::string> calls = Draw(bar);
    // A quarter of 100 is 25, measured up from the bottom, so the fill starts at y = 75.
    EXPECT_EQ(calls[1], "fill 0 75 30 25");
    EXPECT_EQ(calls[3], "fill 0 0 30 75");
    // Baseline 10 + 44 = 54, above the bar's top at 75.
    EXPECT_EQ(calls.back(), "text 6 54 25%");
    EXPECT_EQ(bar->getDefaultHeight(), 1);
    EXPECT_EQ(bar->getDefaultWidth(), 24);  // "100%" is wider than the bar size
}

TEST_F(ProgressBarTest, DialShowsItsPercentageOnlyWhenItFits) {
    struct Case {
        int32_t char_width, height;
        bool shown;
    };
    // d = 39: "100%" at most 26 wide and the font at most 19 high.
    for (const Case& c : {Case{6, 19, true}, Case{7, 19, false}, Case{6, 20, false}, Case{5, 12, true}}) {
        // The limits follow from d: 2 * 39 / 3 = 26 and 39 / 2 = 19. Four characters at 6 make 24
        // and fit, at 7 they make 28 and do not; a height of 20 is one too many. The width tested
        // is that of "100%", although 25 is shown.
        FixedFont font(app.get(), c.char_width, c.height);
        FXProgressBar* bar = Bar(PROGRESSBAR_DIAL | PROGRESSBAR_PERCENTAGE, 40, 40);
        bar->setFont(&font);
        bar->setProgress(25);
        BarDC dc(app.get());
        bar->draw(dc, FXRect(0, 0, 40, 40));
        EXPECT_EQ(dc.with("text").size(), c.shown ? 1u : 0u) << c.char_width << " " << c.height;
        if (c.shown) {
            EXPECT_EQ(dc.with("function").front(), "function 6");
        }
        // The two extents together make 23040, and the second is a quarter of that, as 25 of 100
        // asks. They run in opposite directions from the same start, so they meet without
        // overlapping.
        EXPECT_EQ(dc.with("pie"), (std::vector<std::string>{"pie 0 0 39 39 5760 17280", "pie 0 0 39 39 5760 -5760"}));
    }
}

TEST_F(ProgressBarTest, DrawingHookIsAskedOnlyWithoutThePercentage) {
    FXProgressBar* bar = Bar(0, 100, 20);
    theme_->draw_answer = true;
    BarDC dc(app.get());
    bar->drawFace(dc, FXRect(0, 0, 100, 20));
    EXPECT_EQ(theme_->draws_asked, 1);
    // The theme answered true, so the bar leaves the drawing to it and makes no device call.
    EXPECT_TRUE(dc.calls.empty());
    bar->showNumber();
    bar->drawFace(dc, FXRect(0, 0, 100, 20));
    EXPECT_EQ(theme_->draws_asked, 1);
    EXPECT_FALSE(dc.calls.empty());
}

TEST_F(ProgressBarTest, MessagesSetAndGetTheProgress) {
    FXProgressBar* bar = Bar(0, 100, 20);
    // This message carries the value in the pointer itself, while the two integer messages below
    // pass the address of an int32_t.
    bar->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_SETVALUE), reinterpret_cast<void*>(30));
    EXPECT_EQ(bar->getProgress(), 30u);
    int32_t value = 45;
    bar->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_SETINTVALUE), &value);
    EXPECT_EQ(bar->getProgress(), 45u);
    // Cleared so that the 45 can only have come from the bar.
    value = 0;
    bar->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_GETINTVALUE), &value);
    EXPECT_EQ(value, 45);
    EXPECT_EQ(bar->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_SETINTRANGE), nullptr), 1);
}

TEST_F(ProgressBarTest, ProgrammingErrors) {
    FXProgressBar* bar = Bar(0, 100, 20);
    // The statement runs in a child process, so the bar here stays unchanged for the next check.
    // The text is a regular expression, hence the escaped dot.
    EXPECT_DEATH(bar->setBarSize(0), "FXProgressBar::setBarSize: zero or negative barsize specified\\.");
    EXPECT_DEATH(bar->setFont(nullptr), "FXProgressBar::setFont: NULL font specified\\.");
}

}  // namespace progress_bar_test
