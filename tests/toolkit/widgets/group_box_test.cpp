/*
 * Checks the layout and drawing of a captioned frame, and the radio messages and setters that go
 * with it. The drawing tests hand a RecordingDC to draw() and compare the recorded calls as
 * strings, so both the order of the calls and their coordinates matter. Child positions are read
 * after an explicit layout(), which the tests call themselves. The expected numbers come from a
 * box of 120 by 80 with paddings of 3, combined with metrics asked of the group's own font.
 */
#include "widgets/group_box.h"

#include <gtest/gtest.h>

#include "layout_children.h"
#include "toolkit/font.h"
#include "toolkit/message_types.h"
#include "widget_fixture.h"

namespace group_box_test {

using widgettest::Box;
using widgettest::Fg;
using widgettest::RecordingDC;

// Counts the radio messages it is sent.
class RadioBox : public Box {
public:
    using Box::Box;
    // The message is counted and then still passed on to Box, so counting changes nothing in how
    // it is handled.
    long onDefault(FXObject* sender, FXSelector selector, void* data) override {
        if (fxseltype(selector) == SEL_UNCHECK_RADIO) ++unchecks;
        return Box::onDefault(sender, selector, data);
    }
    int unchecks = 0;
};

// Builds the string to compare with a recorded text call. The y is the baseline, which is why the
// callers derive it from the font's ascent.
std::string Text(int32_t x, int32_t y, const char* text) {
    return "text " + std::to_string(x) + " " + std::to_string(y) + " " + text;
}

class GroupBoxTest : public widgettest::WidgetFixture {
protected:
    // The options carry frame and title bits together. Without a title bit the caption goes to the
    // left, as the disabled caption at x 12 shows.
    FXGroupBox* Group(const char16_t* caption, uint32_t options) {
        auto* group = Make<FXGroupBox>(Root(), FXWString(caption), options, 0, 0, 120, 80, 3, 3, 3, 3);
        group->position(0, 0, 120, 80);
        return group;
    }
};

TEST_F(GroupBoxTest, EmptyCaptionFramesFromTheTopEdge) {
    FXGroupBox* group = Group(u"", FRAME_GROOVE);
    auto* child = new Box(group, LAYOUT_FILL_X, 10, 10);
    group->layout();
    // The padding of 3 and the groove's border of 2 put the child at 5, with no room kept for an
    // absent caption.
    EXPECT_EQ(child->getY(), 3 + 2);
    RecordingDC dc(app.get());
    group->draw(dc, FXRect{0, 0, 120, 80});
    // Ends the test on a short recording, before the indexing below could read past the end.
    ASSERT_GE(dc.calls.size(), 4u);
    EXPECT_EQ(dc.calls[1], "fill 0 0 120 80");
    EXPECT_EQ(dc.calls[2], Fg(group->getShadowColor()));
    EXPECT_EQ(dc.calls[3], "fill 0 0 120 1");
    // Searching backwards from position 0 can match only at the start, so this asks that no call
    // begins with "text".
    for (const std::string& call : dc.calls) EXPECT_EQ(call.rfind("text", 0), std::string::npos);
}

TEST_F(GroupBoxTest, CaptionCutsIntoTheBorderAndPushesTheChildrenDown) {
    FXGroupBox* group = Group(u"Wipe", FRAME_GROOVE);
    FXFont* font = group->getFont();
    ASSERT_NE(font, nullptr);
    auto* child = new Box(group, LAYOUT_FILL_X, 10, 10);
    group->layout();
    // The caption's line and a gap of 4 take the place of the top border: with a font 13 high the
    // child would be at 3 + 2 + 13 - 2 + 4 = 20.
    EXPECT_EQ(child->getY(), 3 + 2 + font->getFontHeight() - 2 + 4);
    // The room for the caption is added during layout and does not show up in the padding itself.
    EXPECT_EQ(group->getPadTop(), 3);
    const int32_t tw = font->getTextWidth(FXWString(u"Wipe"));
    const int32_t ascent = font->getFontAscent();
    // The top border runs through the middle of the caption: an ascent of 11 gives 11 / 2 + 2 = 7,
    // while the baseline is at 13.
    const int32_t yy = ascent / 2 + 2;
    // The wider of contents and caption wins. The contents need 20, so a caption 24 wide would
    // raise the width to 40.
    EXPECT_EQ(group->getDefaultWidth(), std::max(3 + 3 + 4 + 10, tw + 16));
    EXPECT_EQ(group->getDefaultHeight(), 3 + 3 + 4 + 10 + font->getFontHeight() + 4);

    // xx is the left end of the gap in the border, which is tw + 8 wide. With tw 24 the gap is 32
    // wide and starts at 8, 44 or 80: the centered one spans 44 to 76 around 60, and the right one
    // ends 8 before the edge.
    const struct {
        uint32_t style;
        int32_t xx;
    } cases[] = {{GROUPBOX_TITLE_LEFT, 8}, {GROUPBOX_TITLE_CENTER, (120 - tw) / 2 - 4}, {GROUPBOX_TITLE_RIGHT, 120 - tw - 16}};
    for (const auto& c : cases) {
        group->setGroupBoxStyle(c.style);
        RecordingDC dc(app.get());
        group->draw(dc, FXRect{0, 0, 120, 80});
        ASSERT_GE(dc.calls.size(), 4u);
        // The border is first drawn across the full width, and the gap is painted over it
        // afterwards.
        EXPECT_EQ(dc.calls[3], "fill 0 " + std::to_string(yy) + " 120 1") << c.style;
        // The last four calls cut the gap in the background color and then write the caption 4
        // pixels inside it. The order matters, because a later fill would cover the text.
        const std::vector<std::string> tail(dc.calls.end() - 4, dc.calls.end());
        EXPECT_EQ(tail, (std::vector<std::string>{Fg(group->getBackColor()),
                                                  "fill " + std::to_string(c.xx) + " " + std::to_string(yy) + " " +
                                                      std::to_string(tw + 8) + " 2",
                                                  Fg(group->getTextColor()), Text(c.xx + 4, ascent + 2, "Wipe")}))
            << c.style;
    }
}

TEST_F(GroupBoxTest, DisabledCaptionIsEmbossed) {
    FXGroupBox* group = Group(u"Off", FRAME_RIDGE);
    group->disable();
    const int32_t ascent = group->getFont()->getFontAscent();
    RecordingDC dc(app.get());
    group->draw(dc, FXRect{0, 0, 120, 80});
    const std::vector<std::string> tail(dc.calls.end() - 4, dc.calls.end());
    // The highlight copy lies one pixel right and down of the normal place at x 8 + 4, and the
    // shadow copy must follow it to end up on top.
    EXPECT_EQ(tail, (std::vector<std::string>{Fg(group->getHiliteColor()), Text(13, ascent + 3, "Off"),
                                              Fg(group->getShadowColor()), Text(12, ascent + 2, "Off")}));
}

TEST_F(GroupBoxTest, LineStyleDrawsCutCorners) {
    FXGroupBox* group = Group(u"", FRAME_LINE);
    EXPECT_EQ(group->getBorderWidth(), 2);
    EXPECT_EQ(group->getBorderColor(), app->getShadowColor());
    RecordingDC dc(app.get());
    group->draw(dc, FXRect{0, 0, 120, 80});
    // The first two calls come before the border and are skipped. The rest must match exactly:
    // four sides that stop 2 pixels short of the corners, joined by four diagonals.
    const std::vector<std::string> lines(dc.calls.begin() + 2, dc.calls.end());
    EXPECT_EQ(lines, (std::vector<std::string>{Fg(app->getShadowColor()), "line 2 0 117 0", "line 117 0 119 2",
                                               "line 119 2 119 78", "line 119 77 117 79", "line 2 79 117 79",
                                               "line 0 77 2 79", "line 0 2 0 77", "line 0 2 2 0"}));
}

TEST_F(GroupBoxTest, CheckedRadioUnchecksItsSiblings) {
    FXGroupBox* group = Group(u"Pick", 0);
    RadioBox* radios[3];
    for (RadioBox*& radio : radios) radio = new RadioBox(group, 0, 10, 10);
    // The sender names the radio to leave alone. The answer 1 means the message was handled, and
    // the siblings on both sides get one uncheck.
    EXPECT_EQ(group->dispatchMessage(radios[1], fxsel(SEL_UNCHECK_OTHER, 5), nullptr), 1);
    EXPECT_EQ(radios[0]->unchecks, 1);
    EXPECT_EQ(radios[1]->unchecks, 0);
    EXPECT_EQ(radios[2]->unchecks, 1);
}

TEST_F(GroupBoxTest, SettersChangeOnlyWhatDiffers) {
    FXGroupBox* group = Group(u"A", 0);
    group->setText(FXWString(u"B"));
    EXPECT_EQ(group->getText(), FXWString(u"B"));
    group->setTextColor(0xFF0000FF);
    EXPECT_EQ(group->getTextColor(), 0xFF0000FFu);
    // The title bits are taken and the frame bit is dropped, so the frame style stays 0.
    group->setGroupBoxStyle(GROUPBOX_TITLE_RIGHT | FRAME_RAISED);
    EXPECT_EQ(group->getGroupBoxStyle(), GROUPBOX_TITLE_RIGHT);
    EXPECT_EQ(group->getFrameStyle(), 0u);
    // This style runs the death test by starting the test program anew instead of continuing in a
    // bare fork, which matters once threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(group->setFont(nullptr), "FXGroupBox::setFont: NULL font specified\\.");
}

}  // namespace group_box_test
