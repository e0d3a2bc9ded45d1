#include <gtest/gtest.h>

#include "control_fixture.h"
#include "toolkit/accel_table.h"
#include "toolkit/font.h"
#include "toolkit/keys.h"
#include "widgets/menu_cascade.h"
#include "widgets/menu_command.h"
#include "widgets/menu_pane.h"
#include "widgets/menu_separator.h"

namespace menu_test {

using toolkittest::Received;
using toolkittest::Recorder;

constexpr int32_t kKeyReturn = 0xFF0D;
constexpr int32_t kKeyDown = 0xFF54;
constexpr int32_t kKeyLeft = 0xFF51;
constexpr int32_t kKeyRight = 0xFF53;

class MenuTest : public widgettest::ControlFixture {
protected:
    void SetUp() override {
        ControlFixture::SetUp();
        menu = new FXMenuPane(shell);
        panes.emplace_back(menu);
    }
    void TearDown() override {
        panes.clear();
        ControlFixture::TearDown();
    }
    FXMenuCommand* Command(const char16_t* text, uint32_t id, uint32_t options = 0, FXWindow* parent = nullptr) {
        return new FXMenuCommand(parent ? parent : menu, FXWString(text), nullptr, &target, id, options);
    }
    // The menu at (20, 20), the shell shown first.
    void Open() {
        ShowShell();
        menu->create();
        menu->popup(nullptr, 20, 20);
        RunPending();
    }
    // The pointer onto a point of the menu: the first motion takes the
    // grab away, the next reaches the entry.
    void Into(int32_t x, int32_t y) {
        Move(x, y);
        Move(x + 1, y);
    }
    // A point inside an entry, on the screen.
    static FXPoint Inside(const FXWindow* entry) {
        FXPoint point{static_cast<int16_t>(entry->getWidth() / 2), static_cast<int16_t>(entry->getHeight() / 2)};
        entry->localToRoot(point);
        return point;
    }
    std::vector<uint32_t> Commands() const { return target.ids(SEL_COMMAND); }

    Recorder target{nullptr, 1};
    FXMenuPane* menu = nullptr;
    std::vector<std::unique_ptr<FXWindow>> panes;
};

TEST_F(MenuTest, CommandShowsLabelAndAcceleratorAndTheKeyWorksWhileClosed) {
    FXAccelTable table;
    shell->setAccelTable(&table);
    FXMenuCommand* open = Command(u"&Open\tCtrl+O\tOpen a disk", 5);
    Open();
    EXPECT_EQ(open->getText(), FXWString(u"Open"));
    EXPECT_EQ(open->getAccelText(), FXWString(u"Ctrl+O"));
    EXPECT_EQ(open->getHelpText(), FXWString(u"Open a disk"));
    EXPECT_TRUE(open->getTipText().isEmpty());
    const FXRect text = open->getTextRect();
    EXPECT_EQ(open->getAccelRect().x, text.x + text.w + 8);
    EXPECT_EQ(open->getAccelRect().y, text.y);
    EXPECT_EQ(open->getAccelKey(), (FX_KEY_CONTROL << 16) | 'o');
    // Wide enough for both texts, the mark column and the paddings.
    const FXFont* font = open->getFont();
    EXPECT_EQ(open->getDefaultWidth(), 2 + 22 + 4 + font->getTextWidth(u"Open", 4) + 8 +
                                           font->getTextWidth(u"Ctrl+O", 6) + 16);

    // Closed: Ctrl+O reaches the command through the shell's table.
    Type(0xFF1B);
    ASSERT_FALSE(menu->shown());
    Key(true, 'o', FX_STATE_CONTROL);
    EXPECT_EQ(Commands(), std::vector<uint32_t>{5});
    menu->destroy();
    EXPECT_FALSE(table.hasAccel(open->getAccelKey()));
    shell->setAccelTable(nullptr);
}

TEST_F(MenuTest, DisabledCommandIgnoresItsAcceleratorAndHotKey) {
    FXMenuCommand* open = Command(u"&Open\tCtrl+O", 5);
    Open();
    open->disable();
    EXPECT_EQ(open->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_ACCEL), nullptr), 0);
    EXPECT_EQ(open->dispatchMessage(nullptr, fxsel(SEL_KEYPRESS, FXWindow::ID_HOTKEY), nullptr), 1);
    KeyText(true, 'o', 0, u'o');  // the plain letter in the open menu
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(menu->shown());
    open->enable();
    EXPECT_EQ(open->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_ACCEL), nullptr), 1);
    KeyText(true, 'o', 0, u'o');
    EXPECT_EQ(Commands(), (std::vector<uint32_t>{5, 5}));
    EXPECT_FALSE(menu->shown());  // the hot key closes the menu
}

// The mark cell of each command, compared on the screen: check and radio
// together show the check mark.
TEST_F(MenuTest, CheckWinsOverRadioAndNeitherShowsTheIcon) {
    FXMenuCommand* both = Command(u"Both", 1);
    FXMenuCommand* check = Command(u"Check", 2);
    FXMenuCommand* radio = Command(u"Radio", 3);
    FXMenuCommand* plain = Command(u"Plain", 4);
    FXIcon* icon = app->getWindowIcon();
    auto* iconic = new FXMenuCommand(menu, FXWString(u"Icon"), icon, &target, 5);
    both->check();
    both->checkRadio();
    check->check();
    radio->checkRadio();
    Open();
    EXPECT_TRUE(both->isChecked());
    EXPECT_TRUE(both->isRadioChecked());
    auto cell = [&](FXMenuCommand* entry) {
        FXPoint origin{entry->getIconRect().x, entry->getIconRect().y};
        entry->localToRoot(origin);
        std::vector<FXColor> pixels;
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x) pixels.push_back(Pixel(origin.x + x, origin.y + y));
        return pixels;
    };
    EXPECT_EQ(cell(both), cell(check));
    EXPECT_NE(cell(both), cell(radio));
    EXPECT_NE(cell(check), cell(plain));
    // Neither mark: the icon shows; a mark takes its place.
    ASSERT_NE(icon, nullptr);
    EXPECT_NE(cell(iconic), cell(plain));
    iconic->check();
    RunPending();
    EXPECT_EQ(cell(iconic), cell(check));
    int32_t value = 7;
    plain->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_GETINTVALUE), &value);
    EXPECT_EQ(value, 0);
    plain->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_SETVALUE), reinterpret_cast<void*>(1));
    EXPECT_TRUE(plain->isChecked());
}

TEST_F(MenuTest, UnderlinedActiveCommandKeepsItsBackground) {
    FXMenuCommand* under = Command(u"Underlined", 1, MENU_UNDERLINE_ACTIVE);
    FXMenuCommand* normal = Command(u"Normal", 2);
    Open();
    for (FXMenuCommand* entry : {under, normal}) entry->dispatchMessage(menu, fxsel(SEL_ACTIVATE, 0), nullptr);
    EXPECT_TRUE(under->isActive());
    EXPECT_TRUE(under->getLabelState() & LABEL_STATE_UNDERLINE_ALL);
    EXPECT_FALSE(normal->getLabelState() & LABEL_STATE_UNDERLINE_ALL);
    RunPending();
    const FXColor selback = app->getSelbackColor() & 0xFFFFFF;
    const FXColor back = menu->getBackColor() & 0xFFFFFF;
    const FXPoint u = Inside(under), n = Inside(normal);
    EXPECT_EQ(Pixel(u.x + under->getWidth() / 2 - 3, u.y), back);
    EXPECT_EQ(Pixel(n.x + normal->getWidth() / 2 - 3, n.y), selback);
    // The whole text underlined, one pixel under the baseline.
    const FXRect text = under->getTextRect();
    FXPoint line{static_cast<int16_t>(text.x + text.w / 2),
                 static_cast<int16_t>(text.y + under->getFont()->getFontAscent() + 1)};
    under->localToRoot(line);
    EXPECT_EQ(Pixel(line.x, line.y), app->getForeColor() & 0xFFFFFF);
    under->dispatchMessage(menu, fxsel(SEL_DEACTIVATE, 0), nullptr);
    EXPECT_FALSE(under->getLabelState() & LABEL_STATE_UNDERLINE_ALL);
}

TEST_F(MenuTest, ReleaseOverAnEntryThatWasNotActiveClosesWithoutTheCommand) {
    FXMenuCommand* first = Command(u"First", 1);
    FXMenuCommand* second = Command(u"Second", 2);
    Open();
    // The first motion into the menu only takes the grab away: the entry
    // under the pointer never became active.
    const FXPoint at = Inside(first);
    Move(at.x, at.y);
    EXPECT_FALSE(first->isActive());
    Release(at.x, at.y);
    EXPECT_FALSE(menu->shown());
    EXPECT_TRUE(Commands().empty());
    // Entered first, it sends its command.
    menu->popup(nullptr, 20, 20);
    RunPending();
    const FXPoint other = Inside(second);
    Into(other.x, other.y);
    EXPECT_TRUE(second->isActive());
    Release(other.x, other.y);
    EXPECT_FALSE(menu->shown());
    EXPECT_EQ(Commands(), std::vector<uint32_t>{2});
}

TEST_F(MenuTest, ReturnOnTheHighlightedCommandSendsIt) {
    Command(u"First", 1);
    Command(u"Second", 2);
    Open();
    Type(kKeyDown);
    Type(kKeyDown);
    Type(kKeyReturn);
    EXPECT_EQ(Commands(), std::vector<uint32_t>{2});
    EXPECT_FALSE(menu->shown());
}

TEST_F(MenuTest, SeparatorsSettleBeforeThePanePopsUp) {
    auto* top = new FXMenuSeparator(menu);
    FXMenuCommand* first = Command(u"First", 1);
    auto* after_first = new FXMenuSeparator(menu);
    FXMenuCommand* hidden = Command(u"Hidden", 2);
    auto* second_in_row = new FXMenuSeparator(menu);
    Command(u"Last", 3);
    hidden->hide();
    Open();
    EXPECT_FALSE(top->shown());
    EXPECT_TRUE(after_first->shown());
    EXPECT_FALSE(second_in_row->shown());  // the hidden entry between does not count
    // The pane is measured after the refresh: no room for hidden lines.
    EXPECT_EQ(menu->getHeight(), 2 + 2 * first->getDefaultHeight() + 2);
    // An entry above shows again: so does the separator, on the next walk.
    hidden->show();
    app->refresh();
    RunPending();
    EXPECT_TRUE(second_in_row->shown());
    first->hide();
    app->refresh();
    RunPending();
    EXPECT_FALSE(after_first->shown());
}

TEST_F(MenuTest, GreyedAndHiddenWhenNobodyUpdatesThem) {
    auto* grey = new FXMenuCommand(menu, FXWString(u"Grey"), nullptr, nullptr, 0, MENU_AUTO_GRAY);
    auto* gone = new FXMenuCommand(menu, FXWString(u"Gone"), nullptr, nullptr, 0, MENU_AUTO_HIDE);
    auto* kept = new FXMenuCommand(menu, FXWString(u"Kept"), nullptr, &target, 1, MENU_AUTO_HIDE | MENU_AUTO_GRAY);
    Open();
    EXPECT_FALSE(grey->isEnabled());
    EXPECT_FALSE(gone->shown());
    EXPECT_TRUE(kept->isEnabled());  // its target answered the update
    auto* shy = Command(u"Shy", 4, MENU_HIDE_DISABLED);
    shy->create();
    shy->disable();
    EXPECT_FALSE(shy->shown());
    shy->enable();
    EXPECT_TRUE(shy->shown());
}

class CascadeTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        before = Command(u"Before", 1);
        sub = new FXMenuPane(menu);
        inner = Command(u"Inner", 10, 0, sub);
        Command(u"Inner too", 11, 0, sub);
        cascade = new FXMenuCascade(menu, FXWString(u"&More"), nullptr, sub, MENU_OWNS_PANE);
        after = Command(u"After", 2);
    }
    // The cascade's top-right corner on the screen.
    FXPoint Corner() const {
        FXPoint corner{static_cast<int16_t>(cascade->getWidth()), 0};
        cascade->localToRoot(corner);
        return corner;
    }
    FXMenuCommand* before = nullptr;
    FXMenuPane* sub = nullptr;
    FXMenuCommand* inner = nullptr;
    FXMenuCascade* cascade = nullptr;
    FXMenuCommand* after = nullptr;
};

TEST_F(CascadeTest, OpensAfterTheMenuPauseAtItsTopRightCorner) {
    Open();
    const FXPoint at = Inside(cascade);
    Into(at.x, at.y);
    EXPECT_TRUE(cascade->isActive());
    Wait(399);
    EXPECT_FALSE(sub->shown());
    Wait(1);
    ASSERT_TRUE(sub->shown());
    EXPECT_EQ(sub->getX(), Corner().x);
    EXPECT_EQ(sub->getY(), Corner().y - 1);
    // Into the open pane: both stay open.
    const FXPoint in_sub = Inside(inner);
    Into(in_sub.x, in_sub.y);
    EXPECT_TRUE(sub->shown());
    EXPECT_TRUE(menu->shown());
    EXPECT_TRUE(cascade->isActive());
    EXPECT_TRUE(inner->isActive());
    // A command from the sub-pane closes the whole chain.
    Release(in_sub.x, in_sub.y);
    EXPECT_EQ(Commands(), std::vector<uint32_t>{10});
    EXPECT_FALSE(sub->shown());
    EXPECT_FALSE(menu->shown());
    EXPECT_FALSE(menu->grabbed());
    EXPECT_FALSE(menu->grabbedKeyboard());
}

TEST_F(CascadeTest, LeavingElsewhereClosesThePane) {
    Open();
    const FXPoint at = Inside(cascade);
    Into(at.x, at.y);
    Wait(400);
    ASSERT_TRUE(sub->shown());
    const FXPoint other = Inside(after);
    Into(other.x, other.y);
    EXPECT_FALSE(sub->shown());
    EXPECT_FALSE(cascade->isActive());
    EXPECT_TRUE(after->isActive());
    EXPECT_TRUE(menu->shown());
    // Leaving before the pause: the timer goes and nothing opens.
    Into(at.x, at.y);
    Wait(200);
    Into(other.x, other.y);
    Wait(400);
    EXPECT_FALSE(sub->shown());
}

TEST_F(CascadeTest, KeysOpenAndCloseThePane) {
    Open();
    Type(kKeyDown);
    Type(kKeyDown);
    ASSERT_TRUE(cascade->isActive());
    Type(kKeyReturn);
    ASSERT_TRUE(sub->shown());
    EXPECT_TRUE(inner->isActive());  // the first entry of the pane
    Type(kKeyLeft);
    EXPECT_FALSE(sub->shown());
    EXPECT_TRUE(menu->shown());
    Type(kKeyRight);
    ASSERT_TRUE(sub->shown());
    EXPECT_TRUE(inner->isActive());
    // Right on an open pane is not the cascade's: the pane stays as it is.
    Type(kKeyRight);
    EXPECT_TRUE(sub->shown());
    EXPECT_TRUE(inner->isActive());
    // Return now goes to the pane's entry.
    Type(kKeyReturn);
    EXPECT_EQ(Commands(), std::vector<uint32_t>{10});
    EXPECT_FALSE(menu->shown());
}

TEST_F(CascadeTest, PostWithDataOneOpensNothing) {
    Open();
    EXPECT_EQ(cascade->dispatchMessage(menu, fxsel(SEL_COMMAND, FXWindow::ID_POST), reinterpret_cast<void*>(1)), 1);
    EXPECT_FALSE(sub->shown());
    EXPECT_EQ(cascade->dispatchMessage(menu, fxsel(SEL_COMMAND, FXWindow::ID_POST), nullptr), 1);
    EXPECT_TRUE(sub->shown());
    // The open pane counts as part of the cascade for the grab.
    const FXPoint in_sub = Inside(inner);
    FXPoint local = in_sub;
    menu->rootToLocal(local);
    EXPECT_TRUE(cascade->contains(local.x, local.y));
    cascade->dispatchMessage(menu, fxsel(SEL_ACTIVATE, 0), nullptr);
    EXPECT_TRUE(menu->contains(in_sub.x, in_sub.y));
}

TEST_F(MenuTest, SharedMarksLiveWhileACommandIsCreated) {
    ASSERT_EQ(FXMenuCommand::markUsers(), 0);
    FXMenuCommand* a = Command(u"A", 1);
    FXMenuCommand* b = Command(u"B", 2);
    EXPECT_FALSE(FXMenuCommand::marksLoaded());  // nothing created yet
    ShowShell();
    menu->create();
    a->create();  // a second create counts once
    EXPECT_EQ(FXMenuCommand::markUsers(), 2);
    EXPECT_TRUE(FXMenuCommand::marksLoaded());
    a->destroy();
    EXPECT_EQ(FXMenuCommand::markUsers(), 1);
    EXPECT_TRUE(FXMenuCommand::marksLoaded());
    delete b;  // deleted while created
    EXPECT_EQ(FXMenuCommand::markUsers(), 0);
    EXPECT_FALSE(FXMenuCommand::marksLoaded());
    a->destroy();
    EXPECT_EQ(FXMenuCommand::markUsers(), 0);
}

}  // namespace menu_test
