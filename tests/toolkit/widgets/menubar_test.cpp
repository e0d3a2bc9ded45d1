/*
 * Drives a whole menubar with keys, pointer events and direct messages, and checks which title is
 * lit, which pane is open and which commands reach the target. The fixture builds three titles
 * with their panes, and State() folds the titles and their panes into one string, so that each
 * step of a walk can be compared at once. Most tests start from the idle bar and follow it through
 * highlighting, opening, moving to a neighbour and closing. Others build a second bar or shell for
 * cases the shared one can't show, such as a single title or the popup flag.
 */
#include <gtest/gtest.h>

#include "control_fixture.h"
#include "graphics/mouse.h"
#include "toolkit/accel_table.h"
#include "toolkit/icon.h"
#include "toolkit/keys.h"
#include "toolkit/shell.h"
#include "widgets/menu_cascade.h"
#include "widgets/menu_command.h"
#include "widgets/menu_pane.h"
#include "widgets/menu_separator.h"
#include "widgets/menu_title.h"
#include "widgets/menubar.h"

namespace menubar_test {

using toolkittest::Received;
using toolkittest::Recorder;

// X keysym values, as Type() and Key() take them; letter keys are passed as their character code
// instead, such as 'f'.
constexpr int32_t kAltL = 0xFFE9;
constexpr int32_t kF10 = 0xFFC7;
constexpr int32_t kEscape = 0xFF1B;
constexpr int32_t kDown = 0xFF54;
constexpr int32_t kRight = 0xFF53;
constexpr int32_t kLeft = 0xFF51;
constexpr uint32_t kOpenId = 5;

// "&File" (Open with Ctrl+O, two separators in a row, Exit), "&View" (a
// command and a cascade) and a disabled "&Tools", in a bar across the top
// of the shell.
class MenubarTest : public widgettest::ControlFixture {
protected:
    // The order matters: a title or cascade takes its pane in the constructor, so panes come
    // before the titles and the sub-pane before its cascade. The shell is shown last, when the
    // tree is complete and Tools is already disabled.
    void SetUp() override {
        ControlFixture::SetUp();
        shell->setAccelTable(&table);
        bar = new FXMenubar(shell, 0, 0, 0, 300, 24);  // the shell keeps sizes as given
        file_pane = new FXMenuPane(shell);
        open = new FXMenuCommand(file_pane, FXWString(u"&Open\tCtrl+O"), nullptr, &target, kOpenId);
        first_separator = new FXMenuSeparator(file_pane);
        second_separator = new FXMenuSeparator(file_pane);
        new FXMenuCommand(file_pane, FXWString(u"E&xit"), nullptr, &target, 6);
        view_pane = new FXMenuPane(shell);
        new FXMenuCommand(view_pane, FXWString(u"&Zoom"), nullptr, &target, 7);
        sub_pane = new FXMenuPane(view_pane);
        new FXMenuCommand(sub_pane, FXWString(u"&Graph"), nullptr, &target, 8);
        // Made without MENU_OWNS_PANE, so the sub-pane is listed in panes and deleted by
        // TearDown(). A cascade given that flag must have its pane left out of the list, or the
        // pane would be deleted twice.
        new FXMenuCascade(view_pane, FXWString(u"&Layout"), nullptr, sub_pane);
        tools_pane = new FXMenuPane(shell);
        new FXMenuCommand(tools_pane, FXWString(u"&Check"), nullptr, &target, 9);
        file = new FXMenuTitle(bar, FXWString(u"&File"), nullptr, file_pane);
        view = new FXMenuTitle(bar, FXWString(u"&View"), nullptr, view_pane);
        tools = new FXMenuTitle(bar, FXWString(u"&Tools"), nullptr, tools_pane);
        tools->disable();
        panes = {file_pane, view_pane, sub_pane, tools_pane};
        ShowShell();
    }
    // A test that makes a further pane adds it to panes, so that it is deleted here too, ahead of
    // the base fixture's own teardown.
    void TearDown() override {
        for (FXWindow* pane : panes) delete pane;
        ControlFixture::TearDown();
    }
    std::vector<uint32_t> Commands() const { return target.ids(SEL_COMMAND); }
    // Which title is lit and which pane is open: "File", "File open", or
    // "idle".
    std::string State() const {
        std::string state;
        // Titles are visited in a fixed order and each adds its lit name before its open pane. An
        // exact match therefore also rules out a second lit title or open pane: "File File open"
        // means that File is both and the others neither. The sub-pane is not reported.
        for (FXMenuTitle* title : {file, view, tools}) {
            const char* name = title == file ? "File" : title == view ? "View" : "Tools";
            if (title->isActive()) state += std::string(state.empty() ? "" : " ") + name;
            if (title->getMenu()->shown()) state += std::string(state.empty() ? "" : " ") + name + " open";
        }
        return state.empty() ? "idle" : state;
    }
    // The pointer also stays where the mouse reader would leave it.
    void PointerTo(int32_t x, int32_t y) {
        GrPushMouseEvent(kGrMotion, 0, x, y);
        Move(x, y);
    }
    // The pointer arrives before the press, so a closed title is already lit when it is clicked.
    void ClickAt(FXPoint at) {
        PointerTo(at.x, at.y);
        Click(at.x, at.y);
    }
    // Gives screen coordinates, which the pointer helpers expect; the casts keep the braces free
    // of a narrowing conversion.
    static FXPoint Center(const FXWindow* window) {
        FXPoint point{static_cast<int16_t>(window->getWidth() / 2), static_cast<int16_t>(window->getHeight() / 2)};
        window->localToRoot(point);
        return point;
    }

    // As members, the table and the target outlive TearDown(), so the windows deleted there never
    // hold a pointer to something already gone.
    FXAccelTable table;
    Recorder target{nullptr, 1};
    FXMenubar* bar = nullptr;
    FXMenuPane* file_pane = nullptr;
    FXMenuPane* view_pane = nullptr;
    FXMenuPane* sub_pane = nullptr;
    FXMenuPane* tools_pane = nullptr;
    FXMenuCommand* open = nullptr;
    FXMenuSeparator* first_separator = nullptr;
    FXMenuSeparator* second_separator = nullptr;
    FXMenuTitle* file = nullptr;
    FXMenuTitle* view = nullptr;
    FXMenuTitle* tools = nullptr;
    std::vector<FXWindow*> panes;
};

TEST_F(MenubarTest, AltAndTheArrowKeysWalkTheBar) {
    // Alt alone lights the first title and grabs the keyboard but opens nothing; Down then opens
    // the pane with its first entry active.
    Type(kAltL);
    EXPECT_EQ(State(), "File");
    EXPECT_EQ(bar->getCurrentTitle(), file);
    EXPECT_TRUE(file->grabbedKeyboard());

    Type(kDown);
    EXPECT_EQ(State(), "File File open");
    EXPECT_TRUE(open->isActive());
    EXPECT_FALSE(second_separator->shown());  // two in a row: the second hides
    EXPECT_TRUE(first_separator->shown());

    Type(kRight);
    EXPECT_EQ(State(), "View View open");
    EXPECT_EQ(bar->getCurrentTitle(), view);
    Type(kRight);  // Tools is disabled
    EXPECT_EQ(State(), "File File open");
    // Left from the first title wraps round to the end and passes over the disabled Tools, so it
    // lands on View.
    Type(kLeft);
    EXPECT_EQ(State(), "View View open");
    Type(kRight);

    // Escape works in two steps: the first closes the pane but keeps the title lit and the grab in
    // place, the second leaves the bar.
    Type(kEscape);
    EXPECT_EQ(State(), "File");
    EXPECT_TRUE(file->grabbedKeyboard());
    Type(kEscape);
    EXPECT_EQ(State(), "idle");
    EXPECT_EQ(bar->getCurrentTitle(), nullptr);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(MenubarTest, F10ActsAsAltAndClosesAgain) {
    Type(kF10);
    EXPECT_EQ(State(), "File");
    Type(kDown);
    EXPECT_EQ(State(), "File File open");
    // With a pane open, F10 goes to idle in one press, where Escape would need two.
    Type(kF10);
    EXPECT_EQ(State(), "idle");
    Type(kAltL);
    EXPECT_EQ(State(), "File");
    Type(kAltL);
    EXPECT_EQ(State(), "idle");
    EXPECT_FALSE(file->grabbedKeyboard());
}

TEST_F(MenubarTest, AltWithALetterOpensThatTitleAndTheAltReleaseAddsNothing) {
    // Alt is held here while the letter comes, unlike Type(kAltL), which presses and releases it
    // alone. The letter opens File, and the later release of Alt must not count as a tap that
    // closes it again.
    Key(true, kAltL, FX_STATE_ALT);
    KeyText(true, 'f', FX_STATE_ALT, u'f');
    EXPECT_EQ(State(), "File File open");
    EXPECT_TRUE(open->isActive());
    KeyText(false, 'f', FX_STATE_ALT, u'f');
    Key(false, kAltL, FX_STATE_ALT);
    EXPECT_EQ(State(), "File File open");
    // The disabled title's hot key opens nothing.
    Type(kEscape);
    Type(kEscape);
    Key(true, kAltL, FX_STATE_ALT);
    KeyText(true, 't', FX_STATE_ALT, u't');
    KeyText(false, 't', FX_STATE_ALT, u't');
    Key(false, kAltL, FX_STATE_ALT);
    // Idle also shows that the release of Alt did not light File: a letter came in between, even
    // though it opened nothing.
    EXPECT_EQ(State(), "idle");
}

TEST_F(MenubarTest, PlainLetterWhileHighlightedOpensThatTitle) {
    Type(kAltL);
    ASSERT_EQ(State(), "File");
    // No Alt state is passed: while the bar is lit, the bare letter is enough, and the keyboard
    // grab moves from File to View.
    KeyText(true, 'v', 0, u'v');
    KeyText(false, 'v', 0, u'v');
    EXPECT_EQ(State(), "View View open");
    EXPECT_EQ(bar->getCurrentTitle(), view);
    EXPECT_TRUE(view->grabbedKeyboard());
}

TEST_F(MenubarTest, AcceleratorWorksWithTheMenusClosedAndNotWhileDisabled) {
    KeyText(true, 'o', FX_STATE_CONTROL, u'o');
    KeyText(false, 'o', FX_STATE_CONTROL, u'o');
    EXPECT_EQ(Commands(), std::vector<uint32_t>{kOpenId});
    EXPECT_EQ(State(), "idle");
    open->disable();
    KeyText(true, 'o', FX_STATE_CONTROL, u'o');
    // The target keeps its whole history, so an unchanged list means that the second Ctrl+O sent
    // nothing.
    EXPECT_EQ(Commands(), std::vector<uint32_t>{kOpenId});
}

TEST_F(MenubarTest, ReturnOnAnOpenCommandFiresItAndClosesTheBar) {
    Type(kAltL);
    Type(kDown);
    Type(0xFF0D);
    EXPECT_EQ(Commands(), std::vector<uint32_t>{kOpenId});
    EXPECT_EQ(State(), "idle");
}

TEST_F(MenubarTest, BarWithOneTitleAnswersZeroToRight) {
    auto* single = new FXMenubar(shell);
    auto* pane = new FXMenuPane(shell);
    panes.push_back(pane);
    new FXMenuCommand(pane, FXWString(u"&Only"));
    auto* only = new FXMenuTitle(single, FXWString(u"&Only"), nullptr, pane);
    // The shell was already shown by SetUp(), so a bar added now has to be created, laid out and
    // drawn explicitly.
    single->create();
    app->refresh();
    RunPending();
    EXPECT_EQ(single->dispatchMessage(only, fxsel(SEL_FOCUS_NEXT, 0), nullptr), 0);  // nothing current
    only->dispatchMessage(nullptr, fxsel(SEL_KEYPRESS, FXWindow::ID_HOTKEY), nullptr);
    EXPECT_EQ(single->getCurrentTitle(), only);
    // With one title there is no neighbour to move to. The bar answers 0 both ways, as it does
    // with no current title, and the open pane stays as it is.
    EXPECT_EQ(single->dispatchMessage(only, fxsel(SEL_FOCUS_NEXT, 0), nullptr), 0);
    EXPECT_EQ(single->dispatchMessage(only, fxsel(SEL_FOCUS_PREV, 0), nullptr), 0);
    EXPECT_TRUE(pane->shown());
    single->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_UNPOST), reinterpret_cast<void*>(1));
    EXPECT_FALSE(pane->shown());
    EXPECT_EQ(single->getCurrentTitle(), nullptr);
}

TEST_F(MenubarTest, PointerMovesAnOpenMenuButOnlyHighlightsAClosedOne) {
    const FXPoint f = Center(file), v = Center(view);
    PointerTo(f.x, f.y);
    EXPECT_EQ(State(), "File");
    // Lighting a title with the pointer leaves the keyboard alone, whereas Alt takes the grab at
    // once.
    EXPECT_FALSE(file->grabbedKeyboard());
    PointerTo(v.x, v.y);
    EXPECT_EQ(State(), "View");
    ClickAt(f);
    EXPECT_EQ(State(), "File File open");
    // The pane hangs one pixel into the title's bottom row.
    FXPoint corner{0, 0};
    file->localToRoot(corner);
    EXPECT_EQ(file_pane->getX(), corner.x);
    // A title 20 high at y = 2 covers rows 2 to 21, so its pane starts at 21.
    EXPECT_EQ(file_pane->getY(), corner.y + file->getHeight() - 1);
    PointerTo(v.x, v.y);
    EXPECT_EQ(State(), "View View open");
    // A click on the open title closes it.
    ClickAt(v);
    EXPECT_EQ(State(), "idle");
}

// The right button outside the open menu closes it, and the window under
// the pointer gets a left press.
TEST_F(MenubarTest, RightPressOutsideClosesAndIsReplayedAsALeftPress) {
    Recorder clicked{nullptr, 1};
    // The label lies well below the bar and to the right of the File title, so a press on it falls
    // outside the open menu.
    auto* label = new FXLabel(shell, FXWString(u"Elsewhere"), nullptr, 0, 200, 150, 80, 20);
    label->setTarget(&clicked);
    label->create();
    app->refresh();
    RunPending();
    const FXPoint f = Center(file);
    ClickAt(f);
    ASSERT_EQ(State(), "File File open");
    const FXPoint at = Center(label);
    PointerTo(at.x, at.y);
    EXPECT_TRUE(bar->grabbed());  // outside the bar and its menus
    Pointer(kGrRightDown, at.x, at.y);
    EXPECT_EQ(State(), "idle");
    ASSERT_EQ(clicked.count(SEL_LEFTBUTTONPRESS), 1u);
    EXPECT_EQ(clicked.count(SEL_RIGHTBUTTONPRESS), 0u);
}

TEST_F(MenubarTest, TitleSizeCountsTextAndSpace) {
    const FXFont* font = file->getFont();
    EXPECT_EQ(file->getDefaultWidth(), font->getTextWidth(u"File", 4) + 12);
    EXPECT_EQ(file->getDefaultHeight(), font->getFontHeight() + 4);
    FXIcon* icon = app->getWindowIcon();
    ASSERT_NE(icon, nullptr);
    auto* both = new FXMenuTitle(bar, FXWString(u"Disk"), icon);
    // Text and icon together add a gap of 5 to the fixed 12: a text 24 wide with an icon 16 wide
    // gives 24 + 16 + 12 + 5 = 57.
    EXPECT_EQ(both->getDefaultWidth(), font->getTextWidth(u"Disk", 4) + icon->getWidth() + 12 + 5);
    auto* bare = new FXMenuTitle(bar, FXWString(u""), icon);
    EXPECT_EQ(bare->getDefaultWidth(), icon->getWidth() + 12);
    EXPECT_EQ(bare->getDefaultHeight(), icon->getStateHeight() + 4);
}

// The shell that records its popup-open flag, as a top window keeps it.
class FlagShell : public FXShell {
public:
    using FXShell::FXShell;
    // Records each call in order, repeats included, and does not pass it on to FXShell.
    void setFlag23(bool on) override { flags.push_back(on); }
    std::vector<bool> flags;
};

TEST_F(MenubarTest, PostingSetsTheShellsPopupFlagAndClosingClearsIt) {
    // A local object, so this shell, with its bar and title, is gone before TearDown() deletes the
    // pane that the title refers to.
    FlagShell other(app.get(), 0, 0, 100, 300, 60);
    auto* own_bar = new FXMenubar(&other, 0, 0, 0, 300, 24);
    auto* pane = new FXMenuPane(shell);  // owned elsewhere: its own popups leave this shell alone
    panes.push_back(pane);
    new FXMenuCommand(pane, FXWString(u"&Erase"));
    auto* title = new FXMenuTitle(own_bar, FXWString(u"&Disk"), nullptr, pane);
    other.create();
    other.show();
    RunPending();
    // Drops whatever creating and showing the shell recorded, so the lists below hold only what
    // posting and closing cause: one true, then one false.
    other.flags.clear();
    title->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_POST), nullptr);
    EXPECT_EQ(other.flags, std::vector<bool>{true});
    own_bar->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_UNPOST), reinterpret_cast<void*>(1));
    EXPECT_EQ(other.flags, (std::vector<bool>{true, false}));
    EXPECT_FALSE(pane->shown());
    EXPECT_EQ(own_bar->getCurrentTitle(), nullptr);
}

}  // namespace menubar_test
