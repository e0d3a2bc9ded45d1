/*
 * Checks FXLabel against its own font: each test builds a label under the fixture's root, lays it
 * out by hand, and compares rectangles, state bits or recorded drawing calls with numbers worked
 * out from measured text widths. Drawing goes into a device context that keeps its calls as
 * strings, so order, position and colour can be matched exactly. During a test the global keyboard
 * is replaced by one with a fixed mapping, which makes the expected hot keys independent of the
 * real layout. The font has to be created before any label is measured, and the screen's keyboard
 * has to be back in place before the base fixture tears down.
 */
#include "widgets/label.h"

#include <gtest/gtest.h>

#include "graphics/keyboard.h"
#include "layout_children.h"
#include "toolkit/accel_table.h"
#include "toolkit/composite.h"
#include "toolkit/font.h"
#include "toolkit/icon.h"
#include "toolkit/keys.h"
#include "toolkit/message_types.h"
#include "widget_fixture.h"

namespace label_test {

using toolkittest::Recorder;
using widgettest::Fg;
using widgettest::FocusBox;
using widgettest::RecordingDC;

// Records opaque text too, as "image-text X Y TEXT".
class LabelDC : public RecordingDC {
public:
    using RecordingDC::RecordingDC;
    // Each UTF-16 unit is narrowed to one char, so the entries are readable for ASCII text only.
    // The entry starts with "image-text" and not with "text", so a prefix test can tell opaque
    // drawing from transparent.
    void drawImageText(int32_t x, int32_t y, const char16_t* text, uint32_t count) override {
        std::string ascii;
        for (uint32_t i = 0; i < count; ++i) ascii += static_cast<char>(text[i]);
        calls.push_back("image-text " + std::to_string(x) + " " + std::to_string(y) + " " + ascii);
    }
};

// Symbols are the character plus 0x1000, so a test sees the keyboard was asked.
class OffsetKeyboard : public GrKeyboard {
public:
    // For example 'f' (0x66) gives 0x1066, a value that a label using the plain character code
    // would not produce.
    int32_t KeysymForChar(uint32_t character) override { return static_cast<int32_t>(character + 0x1000); }
};

// Holds what a label test shares: the replacement keyboard, the icons the labels point to, and
// helpers that build and measure.
class LabelTest : public widgettest::WidgetFixture {
protected:
    void SetUp() override {
        WidgetFixture::SetUp();
        screen_keyboard_ = GrCurrentKeyboard();  // the screen frees it when it closes
        GrSetCurrentKeyboard(&keyboard_);
        app->getNormalFont()->create();  // text widths are 0 before
    }
    // The steps run in the reverse order of SetUp. keyboard_ is a member of this fixture, so the
    // global pointer must not be left on it when the fixture is gone.
    void TearDown() override {
        GrSetCurrentKeyboard(screen_keyboard_);
        WidgetFixture::TearDown();
    }
    // Sets the label's place and runs its layout at once, so its rectangles can be read without
    // showing a window. A test that changes the style afterwards calls layout() again before it
    // reads positions.
    FXLabel* Label(const char16_t* text, uint32_t options = 0, int32_t w = 200, int32_t h = 40,
                   FXIcon* icon = nullptr) {
        auto* label = Make<FXLabel>(Root(), FXWString(text), icon, options, 0, 0, w, h);
        label->position(0, 0, w, h);
        label->layout();
        return label;
    }
    // A negative n measures the whole string, otherwise the first n characters: Width(u"Exit", 2)
    // is the width of "Ex". n is not checked against the length.
    int32_t Width(const char16_t* text, int32_t n = -1) {
        const FXWString s(text);
        return app->getNormalFont()->getTextWidth(s.getBuffer(), n < 0 ? s.length() : n);
    }
    // The icon has a size but no pixel data, which is enough for placement. The fixture owns it,
    // and because the vector holds pointers, adding another icon does not move the earlier ones.
    FXIcon* Icon(int32_t w, int32_t h) {
        icons_.push_back(std::make_unique<FXIcon>(app.get(), nullptr, 0, 0, w, h));
        return icons_.back().get();
    }

    OffsetKeyboard keyboard_;
    GrKeyboard* screen_keyboard_ = nullptr;
    std::vector<std::unique_ptr<FXIcon>> icons_;
};

TEST_F(LabelTest, TextCarriesHotKeyTipAndHelp) {
    // Tabs split the string into text, tip and help, and the ampersand marks the hot key and is
    // dropped from the visible text.
    FXLabel* label = Label(u"&File\tOpen a file\tOpens a file from the disk");
    EXPECT_EQ(label->getText(), FXWString(u"File"));
    // The modifier sits in the upper 16 bits and the key symbol in the lower. The symbol comes
    // from the lower-case letter although the text has a capital F: 0x66 + 0x1000 = 0x1066.
    EXPECT_EQ(label->getHotKey(), (FX_KEY_ALT << 16) | (u'f' + 0x1000u));
    EXPECT_EQ(label->getHotKeyOffset(), 0);
    EXPECT_EQ(label->getTipText(), FXWString(u"Open a file"));
    EXPECT_EQ(label->getHelpText(), FXWString(u"Opens a file from the disk"));

    // The same visible text with another hot key changes nothing.
    label->create();
    // "F&ile" also reduces to "File", so setText sees no change: the offset stays 0 instead of
    // becoming 1, and the tip in the same string is ignored.
    label->setText(FXWString(u"F&ile\tother tip"));
    EXPECT_EQ(label->getHotKeyOffset(), 0);
    EXPECT_EQ(label->getTipText(), FXWString(u"Open a file"));
    // A new text moves the registered hot key.
    FXAccelTable table;
    Root()->setAccelTable(&table);
    label->setText(FXWString(u"E&xit"));
    EXPECT_EQ(label->getHotKeyOffset(), 1);
    EXPECT_TRUE(table.hasAccel((FX_KEY_ALT << 16) | (u'x' + 0x1000u)));
    // Destroying the label has to take its key out of the table, or the table would keep an entry
    // for a label that is no longer there.
    label->destroy();
    EXPECT_FALSE(table.hasAccel(label->getHotKey()));
    // The table is a local of this test while the root lives on, so the root must let go of it
    // first.
    Root()->setAccelTable(nullptr);
}

// The widget after the label is a group, which is not itself the goal: the search goes into it,
// passes over the disabled child and stops at the first one that can take the focus.
TEST_F(LabelTest, HotKeyMovesTheFocusPastTheLabel) {
    FXAccelTable table;
    auto* shell = Make<FXComposite>(Root(), 0, 0, 0, 200, 100);
    shell->setAccelTable(&table);
    auto* label = new FXLabel(shell, FXWString(u"&Name"));
    auto* group = new FXComposite(shell);
    group->show();
    auto* disabled = new FocusBox(group, 0, 10, 10);
    disabled->disable();
    auto* field = new FocusBox(group, 0, 10, 10);
    Realize(shell);
    EXPECT_TRUE(table.hasAccel(label->getHotKey()));
    shell->setFocus();
    // The hot key message is sent straight to the label, so only its handler is tested, not the
    // way from key press to table. The answer 1 means handled.
    EXPECT_EQ(label->dispatchMessage(nullptr, fxsel(SEL_KEYPRESS, FXWindow::ID_HOTKEY), nullptr), 1);
    EXPECT_EQ(group->getFocus(), field);
    shell->setAccelTable(nullptr);
    shell->destroy();
}

TEST_F(LabelTest, ShortenedTextKeepsAPrefixStrictlyNarrowerThanTheRoom) {
    const char16_t* text = u"Wipe every sector";
    const int32_t dots = Width(u"...");
    const int32_t five = Width(text, 5);
    // width goes in as the width of the whole text and comes back as the width of the part that is
    // kept, so it is set again before each call.
    int32_t width = Width(text);
    const FXFont* font = app->getNormalFont();
    // Room for exactly five characters and the dots: only four are taken.
    EXPECT_EQ(FXLabel::fitText(FXWString(text).getBuffer(), 17, width, font, five + dots, true), 4);
    EXPECT_EQ(width, Width(text, 4));
    width = Width(text);
    // One pixel more makes five characters plus the dots strictly narrower than the room, so the
    // fifth is now kept.
    EXPECT_EQ(FXLabel::fitText(FXWString(text).getBuffer(), 17, width, font, five + dots + 1, true), 5);
    width = Width(text);
    // The strict comparison is for shortened text only: a text exactly as wide as the room stays
    // whole, all 17 characters.
    EXPECT_EQ(FXLabel::fitText(FXWString(text).getBuffer(), 17, width, font, width, true), 17);

    // Through the label: pads 2 and no border leave width - 4.
    FXLabel* label = Label(text, JUSTIFY_LEFT, five + dots + 4, 30);
    label->setLabelStyle(LABEL_SHORTENED);
    label->layout();
    // The room is five + dots again, as in the first direct call, so the result is again four.
    EXPECT_EQ(label->getVisibleLength(), 4);
    EXPECT_TRUE(label->getLabelState() & LABEL_STATE_DOTS);
    // The text rectangle includes the dots, while the visible length counts only characters of the
    // text.
    EXPECT_EQ(label->getTextRect().w, Width(text, 4) + dots);
    LabelDC dc(app.get());
    label->draw(dc, FXRect{0, 0, label->getWidth(), 30});
    // Text is drawn at its baseline, so the font's ascent is added to the top of the rectangle.
    // The recorded call must end with "Wipe", which shows that the dots are not part of that
    // string.
    const int32_t baseline = label->getTextRect().y + font->getFontAscent();
    EXPECT_NE(std::find(dc.calls.begin(), dc.calls.end(), "image-text 2 " + std::to_string(baseline) + " Wipe"),
              dc.calls.end());
    // Style 1 cuts without dots.
    label->setLabelStyle(LABEL_SINGLE_LINE);
    label->layout();
    EXPECT_FALSE(label->getLabelState() & LABEL_STATE_DOTS);
    EXPECT_EQ(label->getTextRect().w, Width(text, label->getVisibleLength()));
}

TEST_F(LabelTest, StyleChoosesLinesOrOneLine) {
    const struct {
        uint32_t style;
        const char16_t* text;
        bool multi;
    } cases[] = {
        {0, u"one line", true},        {0, u"two\nlines", true},
        {LABEL_SINGLE_LINE, u"one line", false}, {LABEL_SINGLE_LINE, u"two\nlines", true},
        {LABEL_SHORTENED, u"one line", false},   {LABEL_SHORTENED, u"two\nlines", true},
    };
    for (const auto& c : cases) {
        FXLabel* label = Label(c.text);
        label->setLabelStyle(c.style);
        // The state follows from the style and the text as soon as the style is set, with no
        // layout in between. A line break forces several lines even under the two one-line styles.
        EXPECT_EQ((label->getLabelState() & LABEL_STATE_MULTILINE) != 0, c.multi) << c.style;
    }
    // A wrapped text is as high as its lines.
    FXLabel* label = Label(u"first\nsecond line", JUSTIFY_LEFT);
    const int32_t height = app->getNormalFont()->getFontHeight();
    // The widest line decides the width, and the 4 is a pad of 2 on each side. The text rectangle
    // below is without these pads.
    EXPECT_EQ(label->getDefaultWidth(), Width(u"second line") + 4);
    EXPECT_EQ(label->getDefaultHeight(200), 2 * height + 4);
    EXPECT_EQ(label->getTextRect().h, 2 * height);
}

TEST_F(LabelTest, IconAndTextPlacement) {
    FXIcon* icon = Icon(16, 12);
    const int32_t tw = Width(u"Disk");
    const int32_t th = app->getNormalFont()->getFontHeight();
    // The label is 120 by 60 with pads of 2, so the content is 116 by 56 and ends at x 118 and y
    // 58. A centred icon is at 2 + (116 - 16) / 2 = 52. Stacked without a vertical option, icon
    // and text are centred as one block of th + 12; with ICON_UNDER_TEXT each is centred by
    // itself, the icon at y 2 + (56 - 12) / 2 = 24.
    const struct {
        uint32_t options;
        int32_t ix, tx, iy, ty;
    } cases[] = {
        // Icon before text, left: the text 4 pixels after the icon.
        {ICON_BEFORE_TEXT | JUSTIFY_LEFT | JUSTIFY_TOP, 2, 2 + 16 + 4, 2, 2},
        {ICON_AFTER_TEXT | JUSTIFY_LEFT | JUSTIFY_TOP, 2 + tw + 4, 2, 2, 2},
        {ICON_BEFORE_TEXT | JUSTIFY_HZ_APART | JUSTIFY_TOP, 2, 118 - tw, 2, 2},
        {ICON_AFTER_TEXT | JUSTIFY_RIGHT | JUSTIFY_BOTTOM, 118 - 16, 118 - 16 - 4 - tw, 58 - 12, 58 - th},
        // Icon above text: the text right below it, no gap.
        {ICON_ABOVE_TEXT | JUSTIFY_TOP, 2 + (116 - 16) / 2, 2 + (116 - tw) / 2, 2, 2 + 12},
        {ICON_ABOVE_TEXT, 2 + (116 - 16) / 2, 2 + (116 - tw) / 2, 2 + (56 - th - 12) / 2, 2 + (56 - th - 12) / 2 + 12},
        {ICON_BELOW_TEXT | JUSTIFY_BOTTOM, 2 + (116 - 16) / 2, 2 + (116 - tw) / 2, 58 - 12, 58 - 12 - th},
        {ICON_UNDER_TEXT, 2 + (116 - 16) / 2, 2 + (116 - tw) / 2, 2 + (56 - 12) / 2, 2 + (56 - th) / 2},
    };
    for (const auto& c : cases) {
        FXLabel* label = Label(u"Disk", c.options, 120, 60, icon);
        label->setLabelStyle(LABEL_SINGLE_LINE);
        label->layout();
        SCOPED_TRACE(testing::Message() << std::hex << c.options);
        EXPECT_EQ(label->getIconRect().x, c.ix);
        EXPECT_EQ(label->getTextRect().x, c.tx);
        EXPECT_EQ(label->getIconRect().y, c.iy);
        EXPECT_EQ(label->getTextRect().y, c.ty);
    }
    FXLabel* beside = Label(u"Disk", ICON_BEFORE_TEXT, 120, 60, icon);
    // Icon, gap of 4, text and both pads add up. Stacked, the gap is missing, so the height below
    // is only icon, text and pads.
    EXPECT_EQ(beside->getDefaultWidth(), 16 + 4 + tw + 4);
    FXLabel* stacked = Label(u"Disk", ICON_ABOVE_TEXT, 120, 60, icon);
    EXPECT_EQ(stacked->getDefaultHeight(120), 12 + th + 4);
}

TEST_F(LabelTest, WindowlessLabelDrawsTextTransparentlyAndFillsNothing) {
    FXLabel* label = Label(u"Plain", JUSTIFY_LEFT, 100, 30);
    {
        LabelDC dc(app.get());
        label->draw(dc, FXRect{0, 0, 100, 30});
        EXPECT_EQ(std::count_if(dc.calls.begin(), dc.calls.end(), [](auto& c) { return c.starts_with("image-text"); }), 1);
        // A label with its own window paints its whole area, here all of 100 by 30.
        EXPECT_NE(std::find(dc.calls.begin(), dc.calls.end(), "fill 0 0 100 30"), dc.calls.end());
    }
    label->makeWindowless();
    // A fresh recorder, so the fill and the opaque text of the first drawing are not counted
    // again.
    LabelDC dc(app.get());
    label->draw(dc, FXRect{0, 0, 100, 30});
    for (const std::string& call : dc.calls) {
        EXPECT_FALSE(call.starts_with("fill")) << call;
        EXPECT_FALSE(call.starts_with("image-text")) << call;
    }
    // The prefix "text" does not match "image-text", so this counts transparent drawing only.
    EXPECT_EQ(std::count_if(dc.calls.begin(), dc.calls.end(), [](auto& c) { return c.starts_with("text"); }), 1);
}

TEST_F(LabelTest, DisabledLabelDrawsItsTextTwiceAtOnePlace) {
    FXLabel* label = Label(u"Grey", JUSTIFY_LEFT, 100, 30);
    label->disable();
    LabelDC dc(app.get());
    label->draw(dc, FXRect{0, 0, 100, 30});
    std::vector<std::string> texts;
    // Each text call is kept with the call just before it, which is expected to set its colour.
    // The search finds both "text" and "image-text".
    for (size_t i = 0; i < dc.calls.size(); ++i)
        if (dc.calls[i].find("text") != std::string::npos) texts.push_back(dc.calls[i - 1] + " | " + dc.calls[i]);
    ASSERT_EQ(texts.size(), 2u);
    const std::string at = std::to_string(label->getTextRect().x) + " " +
                           std::to_string(label->getTextRect().y + app->getNormalFont()->getFontAscent()) + " Grey";
    // The opaque text in the highlight colour comes first and the transparent one in the shadow
    // colour second, at the same point. In the other order the opaque background would paint over
    // the shadow text.
    EXPECT_EQ(texts[0], Fg(label->getHiliteColor()) + " | image-text " + at);
    EXPECT_EQ(texts[1], Fg(label->getShadowColor()) + " | text " + at);
}

TEST_F(LabelTest, TipQueryWaitsForThePointerAfterANewTip) {
    FXLabel* label = Label(u"Wipe\tWipes the disk\tHelp text");
    Recorder asker(app.get());
    // Until the pointer has entered, the label does not answer, and the asker gets no message.
    EXPECT_EQ(label->dispatchMessage(&asker, fxsel(SEL_UPDATE, FXWindow::ID_QUERY_TIP), nullptr), 0);
    label->dispatchMessage(nullptr, fxsel(SEL_ENTER, 0), nullptr);
    EXPECT_EQ(label->dispatchMessage(&asker, fxsel(SEL_UPDATE, FXWindow::ID_QUERY_TIP), nullptr), 1);
    ASSERT_EQ(asker.received.size(), 1u);
    EXPECT_EQ(asker.received[0].id, FXWindow::ID_SETSTRINGVALUE);
    // The tip is passed as a pointer to a string and read here after the dispatch has returned.
    EXPECT_EQ(*static_cast<FXWString*>(asker.received[0].data), FXWString(u"Wipes the disk"));
    EXPECT_EQ(label->dispatchMessage(&asker, fxsel(SEL_UPDATE, FXWindow::ID_QUERY_HELP), nullptr), 1);
    // Setting a new tip withdraws the answer until the pointer enters again; the help text below
    // behaves the same way.
    label->setTipText(FXWString(u"New tip"));
    EXPECT_EQ(label->dispatchMessage(&asker, fxsel(SEL_UPDATE, FXWindow::ID_QUERY_TIP), nullptr), 0);
    label->setHelpText(FXWString(u"New help"));
    EXPECT_EQ(label->dispatchMessage(&asker, fxsel(SEL_UPDATE, FXWindow::ID_QUERY_HELP), nullptr), 0);

    FXWString text(u"Changed");
    label->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_SETSTRINGVALUE), &text);
    FXWString got;
    label->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_GETSTRINGVALUE), &got);
    EXPECT_EQ(got, FXWString(u"Changed"));
}

TEST_F(LabelTest, HotKeyCharacterIsUnderlined) {
    FXLabel* label = Label(u"E&xit", JUSTIFY_LEFT, 100, 30);
    label->setLabelStyle(LABEL_SINGLE_LINE);
    label->layout();
    LabelDC dc(app.get());
    label->draw(dc, FXRect{0, 0, 100, 30});
    const int32_t y = label->getTextRect().y + app->getNormalFont()->getFontAscent() + 1;
    // The underline runs one pixel below the baseline, from the end of "E" to the last pixel of
    // "x". The end point belongs to the line, hence the - 1.
    const std::string line = "line " + std::to_string(2 + Width(u"E")) + " " + std::to_string(y) + " " +
                             std::to_string(2 + Width(u"Ex") - 1) + " " + std::to_string(y);
    EXPECT_NE(std::find(dc.calls.begin(), dc.calls.end(), line), dc.calls.end());
    // A null font ends the program, so the call runs as a death test. The message is a regular
    // expression, which is why the full stop is escaped.
    EXPECT_DEATH(label->setFont(nullptr), "FXLabel::setFont: NULL font specified\\.");
}

}  // namespace label_test
