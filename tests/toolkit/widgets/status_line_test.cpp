/*
 * Checks which text an FXStatusline shows and when it changes. On an update the line keeps its
 * text if its own target answers; otherwise it takes help from the window under the pointer, then
 * from the focus window, and falls back to its normal text. HelpWindow plays the part of a window
 * with help, answering the line's query by sending its string back. The cases therefore change the
 * state first, run Update, and only then read the text.
 */
#include "widgets/status_line.h"

#include <gtest/gtest.h>

#include "control_fixture.h"
#include "toolkit/font.h"

namespace status_line_test {

using toolkittest::Recorder;

// Offers its help text while the pointer is over it or it has the focus.
class HelpWindow : public FXWindow {
    FX_OBJECT_CLASS(HelpWindow)

public:
    HelpWindow(FXWindow* parent, int32_t x, int32_t y, int32_t w, int32_t h) : FXWindow(parent, 0, x, y, w, h) {
        flags_ |= FLAG_SHOWN;
    }
    // Lets setFocus take effect on this window, which the focus half of the help case relies on.
    bool canFocus() const override { return true; }
    // Answers the query by sending the help string back to whoever asked, by pointer, as a
    // set-string command. With empty help it returns 0 and sends nothing, so the asker goes on to
    // its next source.
    long onQueryHelp(FXObject* sender, FXSelector, void*) {
        if (help.isEmpty()) return 0;
        sender->dispatchMessage(this, fxsel(SEL_COMMAND, ID_SETSTRINGVALUE), &help);
        return 1;
    }
    FXWString help;

private:
    HelpWindow() = default;
};

// Ties the help query, which arrives as an update message, to the handler; without this row
// onQueryHelp would not be reached by a message.
const FXMapEntry kHelpWindowMap[] = {
    fxMapRow(SEL_UPDATE, FXWindow::ID_QUERY_HELP, &HelpWindow::onQueryHelp),
};
FX_CLASS_RECORD(HelpWindow, FXWindow, kHelpWindowMap, std::size(kHelpWindowMap))

class StatusLineTest : public widgettest::ControlFixture {
protected:
    // Puts back the static paint hook saved at construction, so that a look chosen here doesn't
    // reach other tests.
    void TearDown() override {
        FXWindow::setPaintHook(hook_);
        ControlFixture::TearDown();
    }
    FXStatusline* Line(FXObject* target = nullptr, uint32_t id = 0) {
        auto* line = new FXStatusline(shell, target, id);
        line->setLayoutHints(LAYOUT_FIX_X | LAYOUT_FIX_Y | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT);
        // The line takes the strip from y 170 to 200, which leaves the space above it for help
        // windows.
        line->position(0, 170, 300, 30);
        return line;
    }

    FXWindow::PaintHook hook_ = FXWindow::getPaintHook();
};

TEST_F(StatusLineTest, LooksAndSizes) {
    FXWindow::setPaintHook(FXWindow::PAINT_DRAW);
    FXStatusline* line = Line();
    EXPECT_EQ(line->getNormalText(), FXWString(u"Ready"));
    EXPECT_EQ(line->getFrameStyle(), FRAME_LINE);
    EXPECT_EQ(line->getBorderColor(), app->getShadowColor());
    EXPECT_EQ(line->getLabelStyle(), LABEL_SINGLE_LINE | LABEL_SHORTENED);
    EXPECT_EQ(line->getJustify(), JUSTIFY_LEFT);
    EXPECT_TRUE(line->shown());
    // The width is a sum of constants with no text measured, so it stays at 18 for any text, while
    // the height does depend on the font.
    EXPECT_EQ(line->getDefaultWidth(), 4 + 4 + 2 + 8);
    EXPECT_EQ(line->getDefaultHeight(), app->getNormalFont()->getFontHeight() + 2 + 2 + 2);
    // The skinned looks have no frame.
    FXWindow::setPaintHook(FXWindow::PAINT_DRAWFACE);
    // Takes a new line, because the frame is chosen at construction.
    EXPECT_EQ(Line()->getFrameStyle(), 0u);
}

TEST_F(StatusLineTest, NormalTextWhenNobodyHelpsAndOnlyAtTheNextUpdate) {
    FXStatusline* line = Line();
    ShowShell();
    Update();
    EXPECT_EQ(line->getText(), FXWString(u"Ready"));
    line->setNormalText(FXWString(u"Choose a disk"));
    EXPECT_EQ(line->getNormalText(), FXWString(u"Choose a disk"));
    // setNormalText only stores the fallback; the shown text waits for the update.
    EXPECT_EQ(line->getText(), FXWString(u"Ready"));
    Update();
    EXPECT_EQ(line->getText(), FXWString(u"Choose a disk"));
}

TEST_F(StatusLineTest, HelpOfThePointerWindowThenOfTheFocusWindow) {
    FXStatusline* line = Line();
    // This window covers x 10 to 110 and y 10 to 60, so the pointer at (50, 30) is over it. At
    // (50, 150) the pointer is below both help windows and still above the line, leaving only the
    // focus to supply help.
    auto* pointed = new HelpWindow(shell, 10, 10, 100, 50);
    auto* focused = new HelpWindow(shell, 150, 10, 100, 50);
    pointed->help = FXWString(u"Wipes the chosen disk");
    focused->help = FXWString(u"Verifies what was written");
    ShowShell();
    Move(50, 30);
    Update();
    EXPECT_EQ(line->getText(), FXWString(u"Wipes the chosen disk"));
    FXWString shown;
    line->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_GETSTRINGVALUE), &shown);
    EXPECT_EQ(shown, FXWString(u"Wipes the chosen disk"));
    // Away from it, the focus window helps.
    focused->setFocus();
    Move(50, 150);
    Update();
    EXPECT_EQ(line->getText(), FXWString(u"Verifies what was written"));
    // The focus window now returns 0 to the query, and with no other source left the normal text
    // comes back.
    focused->help = FXWString();
    Update();
    EXPECT_EQ(line->getText(), FXWString(u"Ready"));
}

TEST_F(StatusLineTest, TargetThatAnswersKeepsItsText) {
    Recorder target(app.get(), 1);
    FXStatusline* line = Line(&target, 5);
    ShowShell();
    // Were the target not to answer the update, this text would give way to "Ready".
    line->setText(FXWString(u"Wiping disk 1"));
    Update();
    EXPECT_EQ(line->getText(), FXWString(u"Wiping disk 1"));
    EXPECT_GT(target.count(SEL_UPDATE), 0u);
    EXPECT_EQ(target.received.back().id, 5u);
}

// Both directions need a string to read from or write to, so null data ends the program instead of
// being ignored.
TEST_F(StatusLineTest, NullDataIsFatal) {
    FXStatusline* line = Line();
    EXPECT_DEATH(line->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_SETSTRINGVALUE), nullptr),
                 "FXStatusline::onCmdSetStringValue: NULL pointer\\.");
    EXPECT_DEATH(line->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_GETSTRINGVALUE), nullptr),
                 "FXStatusline::onCmdGetStringValue: NULL pointer\\.");
}

}  // namespace status_line_test
