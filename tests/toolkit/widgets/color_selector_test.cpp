/*
 * Checks that a colour selector keeps its wheel, bar, sliders, text fields, list and wells in step
 * with one current colour, and that the dialog and the well built around it pass that colour on.
 * Tests set a part's value and then send the selector the message that part would send. The
 * selector works out the new colour, tells its target at once, and brings the editors up to date
 * on the next update pass, so a test must call Update() before it reads them. Colours are packed
 * with alpha in the top byte and red in the lowest, so 0xFF0000FF is opaque red.
 */
#include "widgets/color_selector.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "runtime/message_catalogue.h"
#include "toolkit/color_names.h"
#include "top_window_fixture.h"
#include "widgets/color_bar.h"
#include "widgets/color_dialog.h"
#include "widgets/color_well.h"
#include "widgets/color_wheel.h"
#include "widgets/label.h"
#include "widgets/list.h"
#include "widgets/slider.h"
#include "widgets/tab_book.h"
#include "widgets/text_field.h"

namespace color_selector_test {

using Sel = FXColorSelector;

// The colours a selector, dialog or well told its target, with the type.
class Target : public FXObject {
public:
    long onDefault(FXObject*, FXSelector selector, void* data) override {
        const uint32_t type = fxseltype(selector);
        // The colour is carried in the data pointer itself. Other message types are dropped, and
        // the 0 returned tells the sender that nothing was handled.
        if (type == SEL_CHANGED || type == SEL_COMMAND)
            told.push_back({type, static_cast<FXColor>(reinterpret_cast<uintptr_t>(data))});
        return 0;
    }
    std::vector<std::pair<uint32_t, FXColor>> Take() {
        std::vector<std::pair<uint32_t, FXColor>> taken;
        // Swapping empties the log, so each expectation covers just what arrived since the
        // previous Take().
        taken.swap(told);
        return taken;
    }
    std::vector<std::pair<uint32_t, FXColor>> told;
};
using Told = std::vector<std::pair<uint32_t, FXColor>>;

// Runs its action when the modal loop runs its chore.
class Action : public FXObject {
public:
    long onDefault(FXObject*, FXSelector, void*) override {
        if (action) action();
        return 1;
    }
    std::function<void()> action;
};

uint32_t Byte(float component) { return static_cast<uint32_t>(component * 255.0f + 0.5f); }

class ColorSelectorTest : public widgettest::TopWindowFixture {
protected:
    void SetUp() override {
        TopWindowFixture::SetUp();
        shell_ = std::make_unique<FXShell>(app.get(), 0, 0, 0, 640, 480);
        selector = new FXColorSelector(shell_.get(), &target, 9, LAYOUT_FILL_X | LAYOUT_FILL_Y, 0, 0, 640, 480);
        shell_->create();
        shell_->show();
        Update();
    }
    void TearDown() override {
        // The shell was built on the base fixture's app, so it must go before the base class tears
        // down.
        shell_.reset();
        TopWindowFixture::TearDown();
    }
    // A message to the selector as one of its parts sends it.
    void Send(FXObject* from, uint32_t type, uint32_t id, void* data = nullptr) {
        selector->dispatchMessage(from, fxsel(type, id), data);
    }
    void Typed(int32_t page, int32_t row, const char16_t* text, uint32_t id) {
        // Setting the text sends nothing here, so the command is sent by hand afterwards. The
        // order matters, as the selector reads the field when the message arrives. Pages count
        // from the RGB editors: 0 is RGB, 1 is HSV and 2 is CMY.
        FXTextField* field = selector->field(page, row);
        field->setText(FXWString(text));
        Send(field, SEL_COMMAND, id);
    }
    void ShowPage(int32_t page) {
        // Here the wheel tab is 0, so the editors of field(n, ...) and slider(n, ...) are on tab n
        // + 1.
        selector->panels()->setCurrent(page);
        Update();
    }

    Target target;
    FXColorSelector* selector = nullptr;
    std::unique_ptr<FXShell> shell_;
};

TEST_F(ColorSelectorTest, TheShownColourIsNotSetAgain) {
    EXPECT_EQ(selector->getRGBA(), 0xFF000000u);
    // Black has no hue of its own, so 360 is a kept value. Working it out again from the packed
    // colour would replace it with 0.
    EXPECT_FLOAT_EQ(selector->getHSVAComponents()[0], 360.0f);
    selector->setRGBA(0xFF000000);  // black, though its hue would read 0
    EXPECT_FLOAT_EQ(selector->getHSVAComponents()[0], 360.0f);
    selector->setRGBA(0x8000FF00);
    EXPECT_EQ(selector->getRGBA(), 0x8000FF00u);
    EXPECT_FLOAT_EQ(selector->getHSVAComponents()[0], 120.0f);
    EXPECT_NEAR(selector->getRGBAComponents()[3], 128.0f / 255.0f, 1e-6);
    EXPECT_TRUE(target.Take().empty());  // setRGBA tells nobody
}

TEST_F(ColorSelectorTest, EveryByteSurvivesTheTripThroughAFloat) {
    FXSlider* red = selector->slider(0, 0);
    for (int32_t b = 0; b < 256; ++b) {
        red->setValue(b);
        // No data goes with the message: the selector takes the new value from the slider.
        Send(red, SEL_CHANGED, Sel::ID_RGB_RED_SLIDER);
        ASSERT_EQ(selector->getRGBA() & 0xFF, static_cast<uint32_t>(b));
    }
    const Told told = target.Take();
    // One message for each step, including b = 0, which leaves the starting black as it was.
    ASSERT_EQ(told.size(), 256u);
    EXPECT_EQ(told.back(), (std::pair<uint32_t, FXColor>{SEL_CHANGED, 0xFF0000FF}));
}

TEST_F(ColorSelectorTest, EditorsShowTheColourOnTheNextUpdate) {
    // Saturation typed as 50 per cent: 500 on the slider, "50.0" typed back.
    ShowPage(2);
    Typed(1, 0, u"0", Sel::ID_HSV_HUE_TEXT);
    Typed(1, 2, u"100", Sel::ID_HSV_VALUE_TEXT);
    Typed(1, 1, u"50", Sel::ID_HSV_SATURATION_TEXT);
    // Hue 0, value 1 and saturation 0.5 give red 1 and green and blue 0.5. Half of 255 is 127.5,
    // which is packed as 0x7F, not 0x80.
    EXPECT_EQ(selector->getRGBA(), 0xFF7F7FFFu);
    EXPECT_EQ(target.Take().back(), (std::pair<uint32_t, FXColor>{SEL_COMMAND, 0xFF7F7FFF}));
    Update();
    // The percentage sliders count tenths of a per cent, so 50 per cent is 500 and 100 per cent is
    // 1000.
    EXPECT_EQ(selector->slider(1, 1)->getValue(), 500);
    EXPECT_EQ(selector->field(1, 1)->getText(), FXWString(u"50.0"));
    EXPECT_EQ(selector->slider(1, 2)->getValue(), 1000);

    // Full red: cyan 0, magenta and yellow 255.
    selector->setRGBA(0xFF0000FF);
    ShowPage(3);
    EXPECT_EQ(selector->slider(2, 0)->getValue(), 0);
    EXPECT_EQ(selector->slider(2, 1)->getValue(), 255);
    EXPECT_EQ(selector->field(2, 2)->getText(), FXWString(u"255.0"));
    ShowPage(1);
    EXPECT_EQ(selector->slider(0, 0)->getValue(), 255);
    EXPECT_EQ(selector->field(0, 3)->getText(), FXWString(u"255.0"));
    ShowPage(0);
    EXPECT_FLOAT_EQ(selector->bar()->getVal(), 1.0f);
    EXPECT_FLOAT_EQ(selector->wheel()->getSat(), 1.0f);
}

TEST_F(ColorSelectorTest, TypedNumbersStayInTheirRange) {
    struct Case {
        int32_t page, row;
        uint32_t id;
        const char16_t* text;
        FXColor expected;
    } cases[] = {
        {0, 0, Sel::ID_RGB_RED_TEXT, u"300", 0xFF0000FF},
        {0, 0, Sel::ID_RGB_RED_TEXT, u"-5", 0xFF000000},
        {0, 1, Sel::ID_RGB_GREEN_TEXT, u"twelve", 0xFF000000},
        {2, 2, Sel::ID_CMY_YELLOW_TEXT, u"999", 0xFF000000},  // blue 1 - 255/255
        {0, 3, Sel::ID_ALPHA_TEXT, u"1000", 0xFF000000},
        {0, 3, Sel::ID_ALPHA_TEXT, u"-1", 0x00000000},
    };
    for (const Case& c : cases) {
        // Starting again from opaque black keeps the cases independent. Numbers beyond a range go
        // to its nearer end, 300 to 255 and -5 to 0, and text without a number counts as 0.
        selector->setRGBA(0xFF000000);
        Typed(c.page, c.row, c.text, c.id);
        EXPECT_EQ(selector->getRGBA(), c.expected) << c.id << " " << FXWString(c.text).length();
        for (int i = 0; i < 4; ++i) {
            // The floats are checked as well as the packed colour, since editors and later
            // conversions work from them.
            EXPECT_GE(selector->getRGBAComponents()[i], 0.0f);
            EXPECT_LE(selector->getRGBAComponents()[i], 1.0f);
        }
    }
    // Hue above 360 is 360; saturation and value above 100 per cent are 1.
    selector->setRGBA(0xFF000000);
    Typed(1, 2, u"100", Sel::ID_HSV_VALUE_TEXT);
    Typed(1, 1, u"250", Sel::ID_HSV_SATURATION_TEXT);
    Typed(1, 0, u"400", Sel::ID_HSV_HUE_TEXT);
    EXPECT_FLOAT_EQ(selector->getHSVAComponents()[0], 360.0f);
    EXPECT_FLOAT_EQ(selector->getHSVAComponents()[1], 1.0f);
    // Hue 360 is the same red as hue 0, so full saturation and value give 0xFF0000FF.
    EXPECT_EQ(selector->getRGBA(), 0xFF0000FFu);
}

TEST_F(ColorSelectorTest, OpaqueOnlyHidesAlphaAndTakesItFromWhatArrives) {
    selector->setRGBA(0x80123456);
    selector->setOpaqueOnly(true);
    // Switching the option on replaces the alpha of the colour already shown: 0x80 becomes 0xFF
    // and the other channels stay.
    EXPECT_EQ(selector->getRGBA(), 0xFF123456u);
    EXPECT_FLOAT_EQ(selector->getRGBAComponents()[3], 1.0f);
    for (int32_t page : {1, 2, 3}) {
        ShowPage(page);
        // Row 3 is the alpha row on each of the three editor tabs; row 0 stands for the rows that
        // must stay visible.
        EXPECT_FALSE(selector->slider(page - 1, 3)->shown()) << page;
        EXPECT_FALSE(selector->field(page - 1, 3)->shown()) << page;
        EXPECT_TRUE(selector->slider(page - 1, 0)->shown()) << page;
    }
    // The list's transparent entry, a custom well, the main well: opaque.
    Send(selector->colorList(), SEL_COMMAND, Sel::ID_COLOR_LIST, reinterpret_cast<void*>(intptr_t{kNoColorEntry}));
    EXPECT_EQ(selector->getRGBA(), 0xFF000000u);
    EXPECT_FLOAT_EQ(selector->getRGBAComponents()[3], 1.0f);
    // The custom wells have consecutive ids, so well 2 reports with ID_CUSTOM_FIRST + 2. Its alpha
    // of 0x40 is replaced on arrival.
    Send(selector->customWell(2), SEL_COMMAND, Sel::ID_CUSTOM_FIRST + 2, reinterpret_cast<void*>(uintptr_t{0x400000FF}));
    EXPECT_EQ(selector->getRGBA(), 0xFF0000FFu);
    Send(selector->mainWell(), SEL_CHANGED, Sel::ID_WELL_CHANGED, reinterpret_cast<void*>(uintptr_t{0x4000FF00}));
    EXPECT_FLOAT_EQ(selector->getRGBAComponents()[3], 1.0f);
    EXPECT_FLOAT_EQ(selector->getRGBAComponents()[1], 1.0f);
    // setRGBA keeps the alpha in the components, though the well is opaque.
    selector->setRGBA(0x80FF0000);
    EXPECT_NEAR(selector->getRGBAComponents()[3], 128.0f / 255.0f, 1e-6);
    EXPECT_EQ(selector->getRGBA(), 0xFFFF0000u);

    selector->setOpaqueOnly(false);
    ShowPage(1);
    EXPECT_TRUE(selector->slider(0, 3)->shown());
    // The alpha of 0x80 that setRGBA left in the components above shows again as 128 once the
    // option is off.
    EXPECT_EQ(selector->slider(0, 3)->getValue(), 128);
}

TEST_F(ColorSelectorTest, TheListHoldsTheNamedColoursInTableOrder) {
    FXList* list = selector->colorList();
    ASSERT_EQ(list->getNumItems(), kColorTableSize);
    const FXNamedColor* table = fxcolortable();
    for (int32_t i : {0, 1, 100, 400, kColorTableSize - 1}) {
        EXPECT_EQ(list->getItemText(i), FXWString(table[i].name)) << i;
        // A list command carries the item's index in the data pointer, and that index picks the
        // table row. An order that differed between list and table would give the wrong colour.
        Send(list, SEL_COMMAND, Sel::ID_COLOR_LIST, reinterpret_cast<void*>(intptr_t{i}));
        EXPECT_EQ(selector->getRGBA(), table[i].color) << i;
        EXPECT_EQ(target.Take().back(), (std::pair<uint32_t, FXColor>{SEL_COMMAND, table[i].color})) << i;
    }
    // An index beyond the table changes nothing.
    Send(list, SEL_COMMAND, Sel::ID_COLOR_LIST, reinterpret_cast<void*>(intptr_t{kColorTableSize}));
    // The loop ended on the last entry, so its colour must still be there.
    EXPECT_EQ(selector->getRGBA(), table[kColorTableSize - 1].color);
    EXPECT_TRUE(target.Take().empty());
}

TEST_F(ColorSelectorTest, TheWheelTabAndTheHSVTabShareTheirCaption) {
    const FXWString caption(Processor::message_text(199));
    FXTabBook* panels = selector->panels();
    const FXWString first = static_cast<FXLabel*>(panels->childAtIndex(0))->getText();
    // A tab book holds each tab followed by its page, so tab n is child 2n and the third tab is
    // child 4.
    const FXWString third = static_cast<FXLabel*>(panels->childAtIndex(4))->getText();
    EXPECT_EQ(first, caption);
    EXPECT_EQ(third, caption);
    // Without this check the two comparisons would also pass if the catalogue gave no text at all.
    EXPECT_FALSE(caption.isEmpty());
}

TEST_F(ColorSelectorTest, WheelAndBarChangesReachTheTargetAsTheyCame) {
    selector->setRGBA(0xFF0000FF);
    FXColorWheel* wheel = selector->wheel();
    wheel->setHue(120.0f);
    wheel->setSat(1.0f);
    Send(wheel, SEL_CHANGED, Sel::ID_DIAL_WHEEL);
    // The value of the red set before stays 1, so hue 120 gives full green. The message type is
    // passed through: a change stays a change, and the bar's command below stays a command.
    EXPECT_EQ(target.Take(), (Told{{SEL_CHANGED, 0xFF00FF00}}));
    FXColorBar* bar = selector->bar();
    bar->setHue(120.0f);
    bar->setSat(1.0f);
    bar->setVal(0.0f);
    Send(bar, SEL_COMMAND, Sel::ID_COLOR_BAR);
    EXPECT_EQ(target.Take(), (Told{{SEL_COMMAND, 0xFF000000}}));
}

// The dialog passes its selector's news on with its own id.
TEST_F(ColorSelectorTest, TheDialogPassesTheSelectorsMessagesOn) {
    auto* dialog = Make<FXColorDialog>(app.get(), FXWString(u"Colour"));
    dialog->setTarget(&target);
    dialog->setSelector(61);
    dialog->setRGBA(0x800000FF);
    EXPECT_EQ(dialog->getRGBA(), 0x800000FFu);
    dialog->setOpaqueOnly(true);
    EXPECT_TRUE(dialog->isOpaqueOnly());
    EXPECT_EQ(dialog->getRGBA(), 0xFF0000FFu);
    dialog->selector()->dispatchMessage(nullptr, fxsel(SEL_COMMAND, Sel::ID_COLOR_LIST),
                                        reinterpret_cast<void*>(intptr_t{0}));
    // Just one entry: setRGBA and setOpaqueOnly above told the target nothing.
    EXPECT_EQ(target.Take(), (Told{{SEL_COMMAND, fxcolortable()[0].color}}));
}

// The well's double click runs the dialog: the well follows it, and a
// cancel puts the old colour back.
TEST_F(ColorSelectorTest, TheWellFollowsItsDialogAndACancelRestores) {
    // A target of its own keeps the well's messages apart from those of the fixture's selector.
    Target watcher;
    auto* well = new FXColorWell(shell_.get(), 0x800000FF, &watcher, 3,
                                 LAYOUT_FIX_X | LAYOUT_FIX_Y | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 600, 440, 30, 30);
    well->create();
    well->show();
    Update();
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept);
        FXColorDialog* seen = nullptr;
        Action action;
        action.action = [&] {
            seen = dynamic_cast<FXColorDialog*>(app->getModalWindow());
            if (!seen) {
                // With no dialog there is nothing to close, so the loop is stopped here instead of
                // hanging; seen stays null and the assertion after the dispatch fails.
                app->stopInnerModal(0);
                return;
            }
            EXPECT_EQ(seen->getRGBA(), 0x800000FFu);
            // Saturation 0 at full value is white. The alpha of 0x80 is not touched, so the well
            // goes to 0x80FFFFFF while the dialog is still open.
            seen->selector()->wheel()->setSat(0.0f);  // the centre: white
            seen->selector()->dispatchMessage(nullptr, fxsel(SEL_COMMAND, Sel::ID_DIAL_WHEEL), nullptr);
            EXPECT_EQ(well->getRGBA(), 0x80FFFFFFu);
            seen->dispatchMessage(nullptr, fxsel(SEL_COMMAND, accept ? FXDialogBox::ID_ACCEPT : FXDialogBox::ID_CANCEL),
                                  nullptr);
        };
        // The double click does not return until the dialog closes, so the action has to be queued
        // before it.
        app->addChore(&action, 0);
        well->dispatchMessage(well, fxsel(SEL_DOUBLECLICKED, 0), nullptr);
        ASSERT_NE(seen, nullptr);
        if (accept) {
            EXPECT_EQ(well->getRGBA(), 0x80FFFFFFu);
            // Accepting adds no message, since the well had already passed the colour on when the
            // wheel changed.
            EXPECT_EQ(watcher.Take(), (Told{{SEL_COMMAND, 0x80FFFFFF}}));
            well->setRGBA(0x800000FF);
        } else {
            EXPECT_EQ(well->getRGBA(), 0x800000FFu);
            // The wheel's command comes first; the cancel then reports the restored colour as a
            // change and a command, so a target that followed the preview can go back too.
            EXPECT_EQ(watcher.Take(), (Told{{SEL_COMMAND, 0x80FFFFFF}, {SEL_CHANGED, 0x800000FF}, {SEL_COMMAND, 0x800000FF}}));
        }
    }
}

}  // namespace color_selector_test
