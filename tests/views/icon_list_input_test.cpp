// The icon list's keyboard, view and sort menus, group check boxes and
// expand buttons, and the in-place label editor, over the test browser
// with its items grouped by their group=N word.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/message_catalogue.h"
#include "toolkit/event.h"
#include "toolkit/keys.h"
#include "toolkit/message_types.h"
#include "toolkit/platform.h"
#include "toolkit/shell.h"
#include "appframe/quorvel_app.h"
#include "views/action_handler.h"
#include "views/choose_details_dialog.h"
#include "views/icon_list.h"
#include "views/icon_list_edit_field.h"
#include "views_fixture.h"
#include "widgets/button.h"
#include "widgets/menu_cascade.h"
#include "widgets/menu_command.h"
#include "widgets/menu_pane.h"
#include "widgets/menu_separator.h"
#include "widgets/scrollbar.h"

namespace icon_list_input_test {

using namespace viewstest;

// Closes the choose-details dialog once it runs modally, with Cancel, and
// keeps the header it was opened for.
class DetailsCloser : public FXObject {
public:
    // Queues the first chore at once, so the closer has to exist before the command that opens the
    // dialog is dispatched. That command runs modally and returns when the dialog has ended, which
    // happens from inside onDefault.
    explicit DetailsCloser(FXQuorvelApp* app) : app_(app) { app_->addChoreLocked(this, 1, nullptr, 0, false); }
    // Takes back a chore that may still be waiting, for instance when no dialog came up, so that
    // the application does not call a destroyed object.
    ~DetailsCloser() override { app_->removeChores(this, 0); }
    long onDefault(FXObject*, FXSelector selector, void*) override {
        if (fxseltype(selector) != SEL_CHORE) return 0;
        // The modal window may be missing or of another class when the chore runs. The cast then
        // gives null and the chore is queued again, so the check repeats until the dialog is up.
        auto* dialog = dynamic_cast<FXQChooseDetailsDialog*>(app_->getModalWindow());
        if (!dialog) {
            app_->addChoreLocked(this, 1, nullptr, 0, false);
            return 1;
        }
        // Read before Cancel is sent, while the dialog is certainly still open. No new chore is
        // queued after this, so the closer acts on one dialog.
        header = dialog->getHeader();
        dialog->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXDialogBox::ID_CANCEL), nullptr);
        return 1;
    }
    // Stays null until a dialog was found, so comparing it with the list's header also proves that
    // the dialog ran.
    FXQHeader* header = nullptr;

private:
    FXQuorvelApp* app_;
};

// Groups by the group=N word; the sortable columns 0 (name), 7 and 9, a
// sortable column left out of the sort menu (3) and one not sortable (5).
class GroupedList : public FXQIconList {
public:
    using FXQIconList::FXQIconList;
    // An item that is not a TreeItem falls into group 0 instead of failing the cast.
    uint32_t getGroupId(const FXQBrowserItem* item) override {
        const auto* tree = dynamic_cast<const TreeItem*>(item);
        return tree ? tree->group() : 0;
    }
    // Consults withColumns at the time of the call, so a test that wants no columns has to clear
    // the flag before the list adds them.
    void addDefaultColumns() override {
        if (!withColumns) return;
        for (int32_t id : {0, 3, 5, 7, 9}) addColumn(id);
    }
    // Column 0 keeps the description of the base class. The others get a made-up caption, "Column
    // 7" for id 7, which also serves as the key.
    bool getColumnInfo(column& record) override {
        if (record.id == 0) return FXQIconList::getColumnInfo(record);
        record.caption = FXWString(u"Column ") + FXWString::fromUInt(static_cast<uint32_t>(record.id));
        record.key = record.caption;
        record.flags = record.id == 5 ? 0 : FXQColumn::kSortable;
        // Added on top of kSortable: column 3 can be sorted by and is still left out of the sort
        // menu, whereas column 5 is left out because it has no sortable flag.
        if (record.id == 3) record.flags |= FXQColumn::kNoSortMenu;
        return true;
    }
    bool withColumns = true;
};

// A list class that declines its own group check commands.
class DecliningList : public GroupedList {
    FX_OBJECT_CLASS(DecliningList)

public:
    using GroupedList::GroupedList;
    // The answer 0 tells the sender that the command was not carried out. Nothing is changed here,
    // so whatever the marks do afterwards is the work of the list's own code.
    long onDecline(FXObject*, FXSelector, void*) { return 0; }

protected:
    DecliningList() = default;
};

// These rows take the two group commands away from the inherited handlers. Other messages still
// find their handlers through GroupedList, which the class record names as the base.
const FXMapEntry kDecliningListMap[] = {
    fxMapRow(SEL_COMMAND, FXQIconList::ID_GROUP_SELECTED, &DecliningList::onDecline),
    fxMapRow(SEL_COMMAND, FXQIconList::ID_GROUP_DESELECTED, &DecliningList::onDecline),
};
FX_CLASS_RECORD(DecliningList, GroupedList, kDecliningListMap, std::size(kDecliningListMap))

// The list's target: records what it hears and answers as told.
class ListTarget : public FXObject {
public:
    // Notes the type before any answer is chosen, so refused messages are counted too. Only a
    // taken key and a rename can give an answer other than 0.
    long onDefault(FXObject*, FXSelector selector, void* data) override {
        heard.push_back(fxseltype(selector));
        if (fxseltype(selector) == SEL_KEYPRESS) return takeKeys ? 1 : 0;
        if (fxseltype(selector) == SEL_DOUBLECLICKED && data)
            opened = static_cast<const FXQBrowserItem*>(data)->getPath();
        // The 9 is the selector that Build gives the list, so a change message sent under another
        // id is not mistaken for a rename.
        if (fxseltype(selector) == SEL_CHANGED && fxselid(selector) == 9 && data) {
            // Reads the text from the item while the message is being handled. That shows the new
            // text is already in the item when the target is asked, and that a refusal has to put
            // the old one back.
            renamed.push_back(static_cast<FXQIconItem*>(data)->getColumnText(0));
            return renameAnswer;
        }
        return 0;
    }
    // Each comparison adds 0 or 1. The list of heard types is not cleared between steps, so the
    // result covers everything since the fixture was built.
    int count(uint32_t type) const {
        int n = 0;
        for (uint32_t t : heard) n += t == type;
        return n;
    }
    std::vector<uint32_t> heard;
    // When set, key presses are answered with 1 and the list should not act on them.
    bool takeKeys = false;
    // The answer to a rename: 1 accepts the new text, 0 refuses it.
    long renameAnswer = 1;
    FXWString opened;
    std::vector<FXWString> renamed;
};

// Actions 5 and 6 as the test offers them.
class TestActions : public FXQActionHandler {
public:
    // One action is available at a time. While offered is still 0, both 5 and 6 are refused.
    bool isActionAvailable(uint32_t action) override { return action == offered; }
    // Keeps the order of the calls, so a test can see both which actions ran and that a refused
    // key ran none.
    bool performAction(uint32_t action, void*) override {
        performed.push_back(action);
        return true;
    }
    uint32_t offered = 0;
    std::vector<uint32_t> performed;
};

// 30 rows r00..r29: r00..r14 in group 1, r15..r29 in group 2; r05 and r20
// disabled.
std::string RowTree() {
    std::string tree;
    for (int i = 0; i < 30; ++i) {
        char line[64];
        // The two-digit number makes the order of the names agree with the order of the rows, r02
        // before r10. For i = 5 the line is "r05 disabled group=1", for i = 20 it is "r20 disabled
        // group=2".
        std::snprintf(line, sizeof line, "r%02d%s group=%d\n", i, (i == 5 || i == 20) ? " disabled" : "",
                      i < 15 ? 1 : 2);
        tree += line;
    }
    return tree;
}

// Turns wide text into a std::string, which compares with plain literals and prints readably when
// an expectation fails.
std::string Utf8(const FXWString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// The time of the fake clock in milliseconds. It is shared by the whole program, so a test that
// uses it sets it back to 0 first.
int64_t inputNow = 0;
int64_t InputClock() { return inputNow; }
// Advances the fake clock instead of waiting. The extra 1 makes even a sleep below a millisecond
// move time on, so a loop waiting for the clock comes to an end: 500 microseconds add 1, 16000 add
// 17.
void InputSleep(uint32_t microseconds) { inputNow += microseconds / 1000 + 1; }

class IconListInputTest : public ViewsFixture {
protected:
    // Sets up screen, application, browser, shell and list in that order, since each is handed to
    // the next. The view style, target and size are in place before the shell is created and
    // shown, and the closing Update lets the first layout settle before a test measures anything.
    void Build(uint32_t options, const std::string& tree, uint32_t style = ICONSTYLE_DETAILS,
               bool declining = false) {
        OpenScreen(640, 480, 32);
        app->create();
        browser = MakeBrowser(tree);
        shell = new FXShell(app.get(), 0, 0, 0, 640, 480);
        list = declining ? new DecliningList(shell, browser.get(), options)
                         : new GroupedList(shell, browser.get(), options);
        list->setTarget(&target);
        // Has to match the id ListTarget checks for renames. With another number the target would
        // answer 0 and every rename would be refused.
        list->setSelector(9);
        list->addViewStyle(style);
        list->position(0, 0, 400, 300);
        // Creating and showing the shell takes the list along, as the list is its child window.
        shell->create();
        shell->show();
        Update();
    }
    void TearDown() override {
        // Clock and sleeper are global, so they are reset here for the sake of later tests, even
        // when the test that replaced them stopped at a failed assertion.
        fxsetclock(nullptr);
        FXQIconGroup::setSleeper(nullptr);
        // Deletes the list with its parent shell. This comes before the browser is released,
        // because the list was given a plain pointer to it. The target is a member of the fixture
        // and outlives both.
        delete shell;
        browser.reset();
    }
    // Runs the work that the list and browser put off: refresh, then chores, then pending events,
    // then a direct layout. Positions, focus and check states read without it may still be those
    // from before the last change.
    void Update() {
        app->refresh();
        DeliverChores();
        app->runPendingEvents(nullptr);
        list->layout();
    }
    // Sends the key straight to the list, whichever window has the focus, and returns the answer
    // of that dispatch: 1 for a key that was taken, 0 for one that was not. The deferred work is
    // run before returning, so callers can look at the result at once.
    long Key(uint32_t code, uint32_t type = SEL_KEYPRESS) {
        FXEvent event;
        event.type = type;
        event.code = code;
        const long answer = list->dispatchMessage(nullptr, fxsel(type, 0), &event);
        Update();
        return answer;
    }
    // Makes the row current and selected; the focus follows.
    void FocusOn(const char16_t* path) {
        std::unique_ptr<TreeItem> item = Item(browser.get(), path);
        browser->selectItem(item.get(), 0, 0, true);
        // The selection is made in the browser, and the list's focus catches up during this call.
        // Without it Focus() could still name the previous row.
        Update();
    }
    // Gives "(none)" when no item has the focus, so a mismatch prints as text and no null pointer
    // is followed.
    std::string Focus() const {
        const FXQBrowserItem* item = list->getFocusBrowserItem();
        return item ? Utf8(item->getPath()) : "(none)";
    }
    std::string Current() const { return Utf8(CurrentPath(browser.get())); }
    // Null when there is no such group or the element found is not an icon group; tests that go on
    // to use the result depend on the group existing in their tree.
    FXQIconGroup* Group(uint32_t number) const { return dynamic_cast<FXQIconGroup*>(list->findGroup(number)); }
    // The TreeItem serves for the lookup and is freed on return. What comes back is the list's own
    // element, which the caller must not delete.
    FXQIconItem* Element(const char16_t* path) {
        std::unique_ptr<TreeItem> item = Item(browser.get(), path);
        return dynamic_cast<FXQIconItem*>(list->elementOf(item.get()));
    }
    bool Checked(const char16_t* path) { return browser->isChecked(Item(browser.get(), path).get()); }
    // A left press at a point of the window.
    void PressAt(int32_t x, int32_t y) {
        FXEvent event;
        event.type = SEL_LEFTBUTTONPRESS;
        event.win_x = x;
        event.win_y = y;
        list->dispatchMessage(nullptr, fxsel(SEL_LEFTBUTTONPRESS, 0), &event);
        Update();
    }
    void PressOnGroupPart(FXQIconGroup* group, const FXRect& part) {
        // Aims at the middle of the part, which is given in the group's own coordinates: a box at
        // x 4 and 13 wide is hit at 4 + 6 = 10. toViewPoint then converts the point to the list's
        // coordinates, taking in the group's place and the scroll position.
        FXPoint point{static_cast<int16_t>(part.x + part.w / 2), static_cast<int16_t>(part.y + part.h / 2)};
        group->toViewPoint(point);
        PressAt(point.x, point.y);
    }

    TreeBrowserRef browser;
    FXShell* shell = nullptr;
    FXQIconList* list = nullptr;
    ListTarget target;
};

// ---- keyboard

TEST_F(IconListInputTest, DetailsKeysMoveTheFocusAndTheCurrentItem) {
    // Built without group check boxes, which is why Down from r14 can go straight to r15.
    Build(0, RowTree());
    struct Case {
        const char16_t* from;
        uint32_t key;
        const char* focus;  // focus and current item afterwards
    };
    const Case cases[] = {
        {u"/r00", FX_KEYSYM_DOWN, "/r01"},
        {u"/r01", FX_KEYSYM_KP_UP, "/r00"},
        {u"/r04", FX_KEYSYM_DOWN, "/r06"},  // passes the disabled r05
        {u"/r06", FX_KEYSYM_UP, "/r04"},
        {u"/r14", FX_KEYSYM_DOWN, "/r15"},  // group headers are no stops
        {u"/r10", FX_KEYSYM_HOME, "/r00"},
        {u"/r10", FX_KEYSYM_KP_END, "/r29"},
        {u"/r00", FX_KEYSYM_UP, "/r00"},
        {u"/r03", FX_KEYSYM_LEFT, "/r03"},  // DETAILS: scrolls, moves nothing
        {u"/r03", FX_KEYSYM_RIGHT, "/r03"},
    };
    for (const Case& c : cases) {
        // Each case sets its own start, so the cases do not depend on their order.
        FocusOn(c.from);
        // The answer is 1 also where nothing moves, as with Up at r00 or Left and Right in this
        // style: the key counts as used.
        EXPECT_EQ(Key(c.key), 1) << Utf8(FXWString(c.from)) << " key " << c.key;
        EXPECT_EQ(Focus(), c.focus) << Utf8(FXWString(c.from)) << " key " << c.key;
        EXPECT_EQ(Current(), c.focus) << Utf8(FXWString(c.from)) << " key " << c.key;
    }
}

TEST_F(IconListInputTest, PagesAndTheEnds) {
    Build(0, RowTree());
    const int32_t rowHeight = list->getItemHeight();
    const int32_t page = list->verticalScrollbar()->getPage();
    // Makes sure a page covers several rows; otherwise paging could not be told from a single
    // step.
    ASSERT_GT(page, 3 * rowHeight);
    FocusOn(u"/r00");
    // The last enabled item whose bottom stays within a page of r00's top.
    FXPoint top{0, 0};
    // Heights are compared relative to this point, so the loop gives the same result whatever the
    // scroll position and header height are.
    Element(u"/r00")->toViewPoint(top);
    std::string expected;
    for (auto it = list->begin(); !it.isEnd(); list->next(it)) {
        FXPoint at{0, 0};
        it.element()->toViewPoint(at);
        // Stops at the first row that sticks out of the page. Fourteen rows, r00 to r13, fit and
        // r14 does not, hence the fixed expectation below. Disabled rows take up room but are not
        // chosen as the goal.
        if (at.y + it.element()->getHeight() > top.y + page) break;
        if (list->isElementEnabled(it.element())) expected = Utf8(it.element()->getBrowserItem()->getPath());
    }
    EXPECT_EQ(expected, "/r13") << "a page is the viewport below the header";
    EXPECT_EQ(Key(FX_KEYSYM_PAGE_DOWN), 1);
    EXPECT_EQ(Focus(), expected);
    EXPECT_EQ(Current(), expected);
    EXPECT_EQ(Key(FX_KEYSYM_PAGE_UP), 1);
    EXPECT_EQ(Focus(), "/r00");

    // Down at the last item scrolls to the end; Page Down there scrolls
    // without moving the focus.
    FocusOn(u"/r29");
    // Scrolls back to the top without touching the focus, so that a negative y position afterwards
    // can only come from the key.
    list->setPosition(0, 0);
    EXPECT_EQ(Key(FX_KEYSYM_DOWN), 1);
    EXPECT_EQ(Focus(), "/r29");
    // The scroll position at which the end of the content meets the end of the viewport. It is
    // negative: a viewport of 280 over content of 700 would give -420.
    const int32_t end = list->getViewportHeight() - list->getContentHeight();
    EXPECT_LT(list->getYPosition(), 0);
    list->setPosition(0, 0);
    EXPECT_EQ(Key(FX_KEYSYM_PAGE_DOWN), 1);
    EXPECT_EQ(Focus(), "/r29");
    EXPECT_LT(list->getYPosition(), 0);
    // Bounds the scrolling from below: it may pass the computed end by the header's height and 20
    // pixels at most, which would catch a list that scrolls into empty space.
    EXPECT_GE(list->getYPosition(), end - list->getHeader()->getDefaultHeight() - 20);
    FocusOn(u"/r00");
    // Starts scrolled down with the focus already on the first row, so Page Up has nothing to move
    // but the content.
    list->setPosition(0, -100);
    EXPECT_EQ(Key(FX_KEYSYM_PAGE_UP), 1);
    EXPECT_EQ(Focus(), "/r00");
    EXPECT_EQ(list->getYPosition(), 0);
}

TEST_F(IconListInputTest, WithACurrentItemTheFocusDoesNotShowUpAndDownDoNothing) {
    Build(0, RowTree());
    FocusOn(u"/r03");
    // Moves the current item in the browser while the list's focus stays on r03. Both arrow keys
    // are then taken with answer 1, yet neither row changes.
    browser->setCurrentItem(Item(browser.get(), u"/r08").get(), false);
    EXPECT_EQ(Key(FX_KEYSYM_DOWN), 1);
    EXPECT_EQ(Key(FX_KEYSYM_UP), 1);
    EXPECT_EQ(Focus(), "/r03");
    EXPECT_EQ(Current(), "/r08");
}

TEST_F(IconListInputTest, GroupHeadersAreStopsWithGroupCheckBoxes) {
    Build(ICONLIST_GROUP_CHECKS, RowTree());
    FocusOn(u"/r14");
    EXPECT_EQ(Key(FX_KEYSYM_DOWN), 1);
    // Compares elements and not paths, because the stop is the group header itself and no row.
    EXPECT_EQ(list->getFocusElement(), Group(2));
    EXPECT_EQ(Key(FX_KEYSYM_DOWN), 1);
    EXPECT_EQ(Focus(), "/r15");
    EXPECT_EQ(Key(FX_KEYSYM_UP), 1);
    EXPECT_EQ(list->getFocusElement(), Group(2));

    // A group whose own item is disabled is passed over.
    browser->setItemEnabled(Group(2)->getGroupItem(), false, true);
    Update();
    FocusOn(u"/r14");
    EXPECT_EQ(Key(FX_KEYSYM_DOWN), 1);
    EXPECT_EQ(Focus(), "/r15");
}

TEST_F(IconListInputTest, IconsKeysGoToNeighbours) {
    Build(0, RowTree(), ICONSTYLE_ICONS);
    FocusOn(u"/r00");
    // The item straight below r00.
    FXPoint first{0, 0};
    Element(u"/r00")->toViewPoint(first);
    std::string below;
    // Larger than any position in the window, so the first item found in the column replaces it.
    int32_t nearest = 1 << 30;
    for (auto it = list->begin(); !it.isEnd(); list->next(it)) {
        FXPoint at{0, 0};
        it.element()->toViewPoint(at);
        // The number of icons per row depends on the layout, so the goal is searched for: same x
        // as r00, and the smallest y below it. All elements are visited, since the nearest is
        // known only at the end.
        if (at.x == first.x && at.y > first.y && at.y < nearest) {
            nearest = at.y;
            below = Utf8(it.element()->getBrowserItem()->getPath());
        }
    }
    // Fails here if everything fits in one row, where Down would have no neighbour to go to.
    ASSERT_NE(below, "");
    EXPECT_EQ(Key(FX_KEYSYM_RIGHT), 1);
    EXPECT_EQ(Focus(), "/r01");
    EXPECT_EQ(Key(FX_KEYSYM_LEFT), 1);
    EXPECT_EQ(Focus(), "/r00");
    EXPECT_EQ(Key(FX_KEYSYM_DOWN), 1);
    EXPECT_EQ(Focus(), below);
    EXPECT_EQ(Key(FX_KEYSYM_UP), 1);
    EXPECT_EQ(Focus(), "/r00");
    EXPECT_EQ(Key(FX_KEYSYM_END), 1);
    EXPECT_EQ(Focus(), "/r29");
    EXPECT_EQ(Current(), "/r29");
}

TEST_F(IconListInputTest, SpaceReturnDeleteInsertAndTheTarget) {
    Build(0, RowTree());
    // Lets Space set the check mark of the focused row, which the next lines look at.
    browser->setClickChecks(1);
    FocusOn(u"/r02");
    EXPECT_EQ(Key(FX_KEYSYM_SPACE), 1);
    EXPECT_TRUE(Checked(u"/r02"));

    EXPECT_EQ(target.count(SEL_DOUBLECLICKED), 0);
    Key(FX_KEYSYM_RETURN);
    EXPECT_EQ(target.count(SEL_DOUBLECLICKED), 1);
    EXPECT_EQ(Utf8(target.opened), "/r02");
    // Not when the focus does not show the current item.
    browser->setCurrentItem(Item(browser.get(), u"/r08").get(), false);
    // Focus is on r02 and the current item is r08, so Enter is not taken and the count of opened
    // items stays at 1.
    EXPECT_EQ(Key(FX_KEYSYM_KP_ENTER), 0);
    EXPECT_EQ(target.count(SEL_DOUBLECLICKED), 1);

    auto* actions = new TestActions;
    browser->setActionHandler(actions);
    EXPECT_EQ(Key(FX_KEYSYM_DELETE), 0) << "action 5 not offered";
    // Delete asks for action 5 and Insert for action 6. With 5 offered, Delete works and Insert is
    // still refused; offering 6 turns that round.
    actions->offered = 5;
    EXPECT_EQ(Key(FX_KEYSYM_KP_DELETE), 1);
    EXPECT_EQ(Key(FX_KEYSYM_INSERT), 0);
    actions->offered = 6;
    EXPECT_EQ(Key(FX_KEYSYM_INSERT), 1);
    // Two entries for four key presses: the refused ones did not reach performAction.
    EXPECT_EQ(actions->performed, (std::vector<uint32_t>{5, 6}));

    // A target that takes the key stops it.
    target.takeKeys = true;
    FocusOn(u"/r02");
    EXPECT_EQ(Key(FX_KEYSYM_DOWN), 1);
    EXPECT_EQ(Focus(), "/r02");
    // Cleared before the list is disabled, so that the answer 0 below comes from the list and not
    // from a target that would have taken the key.
    target.takeKeys = false;
    list->disable();
    EXPECT_EQ(Key(FX_KEYSYM_DOWN), 0);
    EXPECT_EQ(Focus(), "/r02");
}

TEST_F(IconListInputTest, APassiveListScrollsByPagesAndIgnoresSpaceAndReturn) {
    Build(BROWSERVIEW_PASSIVE, RowTree());
    // Without a scroll bar the content would fit, and the scrolling checked below could not
    // happen.
    ASSERT_TRUE(list->verticalScrollbar()->shown());
    const int32_t page = list->verticalScrollbar()->getPage();
    EXPECT_EQ(Key(FX_KEYSYM_DOWN), 1);
    // One Down moves a whole page here instead of a row: from 0 to -page, and Page Up returns to
    // 0.
    EXPECT_EQ(list->getYPosition(), -page);
    EXPECT_EQ(Key(FX_KEYSYM_PAGE_UP), 1);
    EXPECT_EQ(list->getYPosition(), 0);
    EXPECT_EQ(Key(FX_KEYSYM_SPACE), 0);
    EXPECT_EQ(Key(FX_KEYSYM_RETURN), 0);
    EXPECT_EQ(target.count(SEL_DOUBLECLICKED), 0);
    // None of the keys made an item current, in contrast to a list that is not passive.
    EXPECT_EQ(Current(), "(none)");
}

TEST_F(IconListInputTest, KeyReleasesAnswerAsTheMapSays) {
    Build(0, RowTree());
    struct Case {
        uint32_t key;
        long answer;
    };
    const Case cases[] = {
        {FX_KEYSYM_SPACE, 1},     {FX_KEYSYM_LEFT, 1},     {FX_KEYSYM_PAGE_DOWN, 1}, {FX_KEYSYM_KP_LEFT, 1},
        {FX_KEYSYM_KP_PAGE_DOWN, 1}, {FX_KEYSYM_HOME, 0}, {FX_KEYSYM_END, 0},       {FX_KEYSYM_RETURN, 0},
        {'a', 0},
    };
    // The answers differ from those for presses: Home and End are taken when pressed but not when
    // released. A disabled list refuses even Space, which is otherwise taken.
    for (const Case& c : cases) EXPECT_EQ(Key(c.key, SEL_KEYRELEASE), c.answer) << "key " << c.key;
    list->disable();
    EXPECT_EQ(Key(FX_KEYSYM_SPACE, SEL_KEYRELEASE), 0);
}

TEST_F(IconListInputTest, APressOnTheCheckColumnTogglesTheCheckOnly) {
    Build(0, RowTree());
    browser->setSelectMode(SELECT_CHECKCLICK);
    // The check column appears once the browser has been rebuilt for the new select mode, so both
    // this call and the Update after it are needed before the column is looked up.
    browser->invalidate(BROWSER_REBUILD);
    Update();
    ASSERT_GE(list->getHeader()->findColumn(FXQColumn::kCheckColumn), 0);
    FocusOn(u"/r01");
    FXPoint row{0, 0};
    Element(u"/r03")->toViewPoint(row);
    // The middle of the check column, measured from the list's left edge. Together with a y 5
    // pixels below the top of r03, the press lands on that row's box and not on its label.
    const int32_t x = list->columnOffset(FXQColumn::kCheckColumn) + list->columnWidth(FXQColumn::kCheckColumn) / 2;
    PressAt(x, row.y + 5);
    EXPECT_TRUE(Checked(u"/r03"));
    EXPECT_EQ(Current(), "/r01");
    // The same point again takes the check back, so the press toggles the mark and does not merely
    // set it.
    PressAt(x, row.y + 5);
    EXPECT_FALSE(Checked(u"/r03"));
}

// ---- menus

std::vector<FXWindow*> Entries(FXWindow* pane) {
    std::vector<FXWindow*> entries;
    for (FXWindow* child = pane->getFirst(); child; child = child->getNext()) entries.push_back(child);
    return entries;
}

// Counts the commands whose text is the catalogue message with this number. Entries of other
// kinds, such as separators, are skipped.
int CountText(FXWindow* pane, int number) {
    int n = 0;
    for (FXWindow* entry : Entries(pane))
        if (auto* command = dynamic_cast<FXMenuCommand*>(entry))
            n += command->getText() == FXWString(Processor::message_text(number));
    return n;
}

TEST_F(IconListInputTest, TheViewMenuOffersStylesSortingDetailsAndRefresh) {
    Build(0, RowTree(), ICONSTYLE_DETAILS);
    for (uint32_t style : {ICONSTYLE_TILES, ICONSTYLE_THUMBNAILS, ICONSTYLE_CATEGORY, ICONSTYLE_LIST})
        list->addViewStyle(style);
    // A local pane with the list as its parent. It is destroyed at the end of the test body,
    // before TearDown deletes the list.
    FXMenuPane pane(list);
    ASSERT_TRUE(list->fillActionMenu(&pane, nullptr, 0));
    // Three of the five styles share message 1022 and the other two have 1018 and 1020, so the
    // counts add up to five style commands.
    EXPECT_EQ(CountText(&pane, 1022), 3);
    EXPECT_EQ(CountText(&pane, 1018), 1);
    EXPECT_EQ(CountText(&pane, 1020), 1);
    std::vector<FXWindow*> entries = Entries(&pane);
    ASSERT_EQ(entries.size(), 9u);  // five styles, separator, sort, details, refresh
    // A style command's id is ID_HEADER plus the style's value. The list can therefore tell the
    // styles apart by the selector alone, even where the texts are equal.
    EXPECT_EQ(entries[0]->getSelector(), uint32_t{FXQIconList::ID_HEADER} + ICONSTYLE_DETAILS);
    EXPECT_NE(dynamic_cast<FXMenuSeparator*>(entries[5]), nullptr);
    auto* sort = dynamic_cast<FXMenuCascade*>(entries[6]);
    ASSERT_NE(sort, nullptr);
    EXPECT_EQ(sort->getText(), FXWString(Processor::message_text(1016)));
    EXPECT_EQ(entries[7]->getSelector(), FXQIconList::ID_CHOOSE_DETAILS);
    EXPECT_EQ(entries[8]->getSelector(), FXQIconList::ID_REFRESH);
    {
        // The details command runs the dialog over the list's header.
        DetailsCloser closer(app.get());
        // Does not return until the dialog is closed, which the closer does from its chore.
        // Without the closer the test would hang here.
        EXPECT_EQ(list->dispatchMessage(entries[7], fxsel(SEL_COMMAND, FXQIconList::ID_CHOOSE_DETAILS), nullptr), 0);
        EXPECT_EQ(closer.header, list->getHeader());
    }

    // The radio marks follow the style.
    for (FXWindow* entry : entries)
        list->dispatchMessage(entry, fxsel(SEL_UPDATE, entry->getSelector()), nullptr);
    EXPECT_TRUE(dynamic_cast<FXMenuCommand*>(entries[0])->isRadioChecked());
    EXPECT_FALSE(dynamic_cast<FXMenuCommand*>(entries[1])->isRadioChecked());
    // Entry 4 is the style added last, LIST. Choosing it moves the mark once the updates have been
    // sent again.
    list->dispatchMessage(entries[4], fxsel(SEL_COMMAND, entries[4]->getSelector()), nullptr);
    EXPECT_EQ(list->getViewStyle(), ICONSTYLE_LIST);
    for (FXWindow* entry : entries)
        list->dispatchMessage(entry, fxsel(SEL_UPDATE, entry->getSelector()), nullptr);
    EXPECT_FALSE(dynamic_cast<FXMenuCommand*>(entries[0])->isRadioChecked());
    EXPECT_TRUE(dynamic_cast<FXMenuCommand*>(entries[4])->isRadioChecked());

    // With flag 2 the styles sit in a cascade.
    FXMenuPane cascaded(list);
    ASSERT_TRUE(list->fillActionMenu(&cascaded, nullptr, FXQIconList::kStylesInCascade));
    entries = Entries(&cascaded);
    // at() throws on a menu that came out too short, so the test fails instead of reading past the
    // end.
    auto* view = dynamic_cast<FXMenuCascade*>(entries.at(0));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getText(), FXWString(Processor::message_text(8)));
    EXPECT_EQ(CountText(view->getMenu(), 1022), 3);
    EXPECT_NE(dynamic_cast<FXMenuSeparator*>(entries.at(1)), nullptr);
}

TEST_F(IconListInputTest, OneStyleGivesNoStyleCommandsAndNoSeparator) {
    Build(0, RowTree(), ICONSTYLE_ICONS);
    FXMenuPane pane(list);
    ASSERT_TRUE(list->fillActionMenu(&pane, nullptr, 0));
    std::vector<FXWindow*> entries = Entries(&pane);
    for (FXWindow* entry : entries) EXPECT_EQ(dynamic_cast<FXMenuSeparator*>(entry), nullptr);
    // Sort and refresh; no details without DETAILS.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_NE(dynamic_cast<FXMenuCascade*>(entries[0]), nullptr);
    EXPECT_EQ(entries[1]->getSelector(), FXQIconList::ID_REFRESH);
}

TEST_F(IconListInputTest, TheSortMenuListsSortableOfferedColumnsAndPopsUpUnderItsSender) {
    Build(0, RowTree());
    FXMenuPane pane(list);
    ASSERT_TRUE(list->fillColumnMenu(&pane));
    std::vector<uint32_t> ids;
    for (FXWindow* entry : Entries(&pane)) ids.push_back(entry->getSelector());
    // An entry's id is 76 plus the column's id: 0 gives 76, 7 gives 83 and 9 gives 85. Columns 3
    // and 5 are missing, the first by its kNoSortMenu flag, the second because it is not sortable.
    EXPECT_EQ(ids, (std::vector<uint32_t>{76, 83, 85}));

    // Sorting through the menu, with the radio mark on the sort key.
    list->dispatchMessage(nullptr, fxsel(SEL_COMMAND, 83), nullptr);
    EXPECT_EQ(list->getSortKey(), 7u);
    for (FXWindow* entry : Entries(&pane))
        list->dispatchMessage(entry, fxsel(SEL_UPDATE, entry->getSelector()), nullptr);
    std::vector<bool> marks;
    for (FXWindow* entry : Entries(&pane)) marks.push_back(dynamic_cast<FXMenuCommand*>(entry)->isRadioChecked());
    EXPECT_EQ(marks, (std::vector<bool>{false, true, false}));
    // A column that is not sortable is not sorted by.
    list->dispatchMessage(nullptr, fxsel(SEL_COMMAND, 81), nullptr);
    EXPECT_EQ(list->getSortKey(), 7u);

    auto* sender = new FXButton(shell, FXWString(u"Sort"), nullptr, nullptr, 0, 0, 0, 0, 0, 0);
    sender->create();
    // Fixes where the menu has to open: at the sender's left edge, x = 30, and at its bottom edge,
    // y = 320 + 24 = 344. The shell lies at 0,0, so window and screen positions agree.
    sender->position(30, 320, 60, 24);
    EXPECT_EQ(list->dispatchMessage(sender, fxsel(SEL_COMMAND, FXQIconList::ID_SORT_POPUP), nullptr), 1);
    FXMenuPane* menu = list->getSortMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->shown());
    EXPECT_EQ(menu->getX(), 30);
    EXPECT_EQ(menu->getY(), 344);
    // Closes the menu again so that it is not still open when TearDown deletes the shell.
    menu->popdown();
}

TEST_F(IconListInputTest, AnEmptySortMenuPopsNothingUp) {
    OpenScreen(640, 480, 32);
    app->create();
    browser = MakeBrowser("a\n");
    shell = new FXShell(app.get(), 0, 0, 0, 640, 480);
    auto* bare = new GroupedList(shell, browser.get(), 0);
    // The reason for not using Build: the flag has to be cleared before the list adds its default
    // columns, and Build leaves no room for that.
    bare->withColumns = false;
    list = bare;
    bare->addViewStyle(ICONSTYLE_ICONS);
    shell->create();
    EXPECT_EQ(list->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXQIconList::ID_SORT_POPUP), nullptr), 0);
    // The menu object is made all the same, but it stays hidden and the command answers 0.
    ASSERT_NE(list->getSortMenu(), nullptr);
    EXPECT_FALSE(list->getSortMenu()->shown());
    FXMenuPane pane(list);
    list->fillActionMenu(&pane, nullptr, 0);
    // With no column to sort by, the action menu leaves out the sort cascade too.
    for (FXWindow* entry : Entries(&pane)) EXPECT_EQ(dynamic_cast<FXMenuCascade*>(entry), nullptr);
}

TEST_F(IconListInputTest, MarkAllMarksEnabledItemsUnmarkAllEveryItem) {
    Build(0, "a checked\nb disabled\nc\nd checked disabled\n");
    browser->setClickChecks(1);
    EXPECT_EQ(list->dispatchMessage(nullptr, fxsel(SEL_UPDATE, FXQIconList::ID_MARK_ALL), nullptr), 1);
    EXPECT_EQ(list->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXQIconList::ID_MARK_ALL), nullptr), 1);
    // Checks c, skips the disabled b and keeps the mark d already had. The paths come in the order
    // of marking, so c is last.
    EXPECT_EQ(Joined(ListPaths(browser.get(), LIST_CHECKED)), "/a /d /c");
    EXPECT_EQ(list->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXQIconList::ID_UNMARK_ALL), nullptr), 1);
    // Unmarking also clears d although it is disabled, unlike marking, which leaves disabled items
    // alone.
    EXPECT_EQ(Joined(ListPaths(browser.get(), LIST_CHECKED)), "");
    // Without check clicks the selection is marked.
    browser->setClickChecks(0);
    list->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXQIconList::ID_MARK_ALL), nullptr);
    // Mark all now works on the selection: a and c are selected, the disabled b and d are not, and
    // the check marks stay empty.
    EXPECT_EQ(Joined(ListPaths(browser.get(), LIST_SELECTED)), "/a /c");
    EXPECT_EQ(Joined(ListPaths(browser.get(), LIST_CHECKED)), "");
}

// ---- groups

const char kThreeAndThree[] =
    "a checked group=1\n"
    "b checked group=1\n"
    "c checked group=1\n"
    "d group=2\n"
    "e group=2\n"
    "f group=2\n";

TEST_F(IconListInputTest, ClickingTheCheckBoxOfACheckedGroupUnchecksItAndItsItems) {
    Build(ICONLIST_GROUP_CHECKS | ICONLIST_CHECKS_FOLLOW_ITEMS, kThreeAndThree);
    FXQIconGroup* group = Group(1);
    ASSERT_NE(group, nullptr);
    // Brings the group's own box in line with its three checked items first, so that the press
    // starts from state 1.
    list->updateGroupCheck(group);
    ASSERT_EQ(group->getCheckState(), 1u);
    // State 1 means checked and 0 unchecked. The press on the box changes the group and passes the
    // new state on to a, b and c; the second press does the reverse.
    PressOnGroupPart(group, group->getCheckRect());
    EXPECT_EQ(group->getCheckState(), 0u);
    EXPECT_FALSE(Checked(u"/a") || Checked(u"/b") || Checked(u"/c"));
    PressOnGroupPart(group, group->getCheckRect());
    EXPECT_EQ(group->getCheckState(), 1u);
    EXPECT_TRUE(Checked(u"/a") && Checked(u"/b") && Checked(u"/c"));
}

TEST_F(IconListInputTest, AListThatDeclinesTheGroupCommandGetsTheOldMarksBack) {
    Build(ICONLIST_GROUP_CHECKS | ICONLIST_CHECKS_FOLLOW_ITEMS, kThreeAndThree, ICONSTYLE_DETAILS, true);
    FXQIconGroup* group = Group(1);
    group->setCheckState(1);
    // The group goes along as the message data. The command itself is answered with 1 although
    // onDecline answers 0 to the group commands, so the refusal shows only in the marks, which are
    // as before.
    EXPECT_EQ(list->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXQIconList::ID_CHECK_GROUP), group), 1);
    Update();
    EXPECT_EQ(group->getCheckState(), 1u);
    EXPECT_TRUE(Checked(u"/a") && Checked(u"/b") && Checked(u"/c"));
}

TEST_F(IconListInputTest, GroupCheckStateFollowsItsItems) {
    Build(ICONLIST_GROUP_CHECKS | ICONLIST_CHECKS_FOLLOW_ITEMS, kThreeAndThree);
    FXQIconGroup* group = Group(2);
    struct Case {
        const char16_t* check;
        uint32_t state;
    };
    // The checks add up from case to case, so the order matters: one and two of three items give
    // state 2, partly checked, and the third gives state 1.
    const Case cases[] = {{u"/d", 2}, {u"/e", 2}, {u"/f", 1}};
    for (const Case& c : cases) {
        browser->markItem(LIST_CHECKED, Item(browser.get(), c.check).get(), true, true);
        Update();
        EXPECT_EQ(group->getCheckState(), c.state) << Utf8(FXWString(c.check));
        // The state the list works out from the items has to agree with the one stored in the
        // group, which the lines above read after the deferred update.
        EXPECT_EQ(list->groupCheckState(group), c.state);
    }
    browser->markItem(LIST_CHECKED, Item(browser.get(), u"/d").get(), false, true);
    browser->markItem(LIST_CHECKED, Item(browser.get(), u"/e").get(), false, true);
    browser->markItem(LIST_CHECKED, Item(browser.get(), u"/f").get(), false, true);
    Update();
    EXPECT_EQ(group->getCheckState(), 0u);

    // An empty group counts as checked.
    FXQIconGroup empty(list, 7, nullptr);
    // With no items there is none that is unchecked, so the answer is 1 and not 0.
    EXPECT_EQ(list->groupCheckState(&empty), 1u);
}

TEST_F(IconListInputTest, AnExpandButtonCollapsesWithItsAnimationAndKeepsTheFocus) {
    Build(ICONLIST_GROUP_EXPANDERS, kThreeAndThree);
    inputNow = 0;
    // Clock and sleeper have to be replaced together and before the first press. Fake time moves
    // only when InputSleep is called, so the animation runs its full length without real waiting.
    fxsetclock(InputClock);
    FXQIconGroup::setSleeper(InputSleep);
    FocusOn(u"/e");
    FXQIconGroup* group = Group(1);
    // Expand state 0 is open and 1 is collapsed.
    ASSERT_EQ(group->getExpandState(), 0u);
    const int32_t before = group->getHeight();
    PressOnGroupPart(group, group->getExpanderRect());
    EXPECT_EQ(group->getExpandState(), 1u);
    EXPECT_LT(group->getHeight(), before);
    // Shows that the animation ran for at least its set duration and the group did not just jump
    // to its collapsed height.
    EXPECT_GE(inputNow, static_cast<int64_t>(FXQIconGroup::kAnimationMs));
    // The focused row e is in the other group, and pressing the button of group 1 must not draw
    // the focus there.
    EXPECT_EQ(Focus(), "/e");
    PressOnGroupPart(group, group->getExpanderRect());
    EXPECT_EQ(group->getExpandState(), 0u);
    EXPECT_EQ(group->getHeight(), before);
}

TEST_F(IconListInputTest, CategoryOpensOnASingleClickAndTakesNoFocus) {
    Build(0, RowTree(), ICONSTYLE_CATEGORY);
    std::unique_ptr<TreeItem> item = Item(browser.get(), u"/r01");
    EXPECT_EQ(target.count(SEL_DOUBLECLICKED), 0);
    // A single click, with the item as data. The target hears it as a double click and does not
    // hear the click itself.
    list->dispatchMessage(nullptr, fxsel(SEL_CLICKED, 0), item.get());
    EXPECT_EQ(target.count(SEL_DOUBLECLICKED), 1);
    EXPECT_EQ(target.count(SEL_CLICKED), 0);
    EXPECT_EQ(Utf8(target.opened), "/r01");
    // Moves the focus elsewhere first, so that hasFocus() being false shows that the list declined
    // it.
    shell->setFocus();
    EXPECT_EQ(list->dispatchMessage(nullptr, fxsel(SEL_FOCUS_SELF, 0), nullptr), 0);
    EXPECT_FALSE(list->hasFocus());
    // The same request succeeds after the change of style, so the refusal belongs to CATEGORY and
    // not to the list.
    list->setViewStyle(ICONSTYLE_ICONS);
    EXPECT_EQ(list->dispatchMessage(nullptr, fxsel(SEL_FOCUS_SELF, 0), nullptr), 1);
}

// ---- label editing

TEST_F(IconListInputTest, StartEditShowsTheEditorWithTheWholeTextSelected) {
    Build(0, RowTree());
    FXQIconItem* item = Element(u"/r02");
    list->startEdit(item, 0);
    Update();
    FXQIconListEditFiled* editor = list->getEditField();
    ASSERT_TRUE(list->isEditing());
    EXPECT_TRUE(editor->shown());
    EXPECT_TRUE(list->isEditingLabel(item, 0));
    EXPECT_FALSE(list->isEditingLabel(item, 7));
    EXPECT_EQ(editor->getText(), FXWString(u"r02"));
    // The selection runs from 0 to 3, the full length of "r02", with the cursor at its end, so
    // typing replaces the old name.
    EXPECT_EQ(editor->getSelStartPos(), 0);
    EXPECT_EQ(editor->getSelEndPos(), 3);
    EXPECT_EQ(editor->getCursorPos(), 3);
    EXPECT_EQ(editor->getSelBackColor(), list->getCurrentStyle().editSelBackColor);
    EXPECT_EQ(editor->getSelTextColor(), list->getCurrentStyle().editSelTextColor);
    EXPECT_FALSE(editor->getTextStyle() & TEXT_WORDWRAP);
    // Over the label, inside the viewport.
    FXPoint origin{0, 0};
    item->toViewPoint(origin);
    // The editor may reach beyond the label by its own margins, above and below, which lets its
    // text lie where the label's text was.
    EXPECT_GE(editor->getY(), origin.y - editor->getMarginTop());
    EXPECT_LE(editor->getY() + editor->getHeight(), origin.y + item->getHeight() + editor->getMarginBottom());
    EXPECT_LE(editor->getX() + editor->getWidth(), list->getViewportWidth() - 1);

    // The editor grows with its text, up to the viewport's edge.
    const int32_t narrow = editor->getWidth();
    editor->setText(FXWString(u"a much longer name than the column can ever show, and still longer than that"));
    // Sent by hand in place of the message that typing would cause; the list resizes the editor in
    // answer to it.
    list->dispatchMessage(editor, fxsel(SEL_CHANGED, FXQIconList::ID_EDITOR), nullptr);
    EXPECT_GT(editor->getWidth(), narrow);
    // The text is wider than the viewport, so the right edge stops exactly one pixel short of the
    // viewport's edge.
    EXPECT_EQ(editor->getX() + editor->getWidth(), list->getViewportWidth() - 1);
    list->endEdit(false);
}

TEST_F(IconListInputTest, AcceptingRenamesThroughTheTargetAndEscapeCancels) {
    Build(0, RowTree());
    FXQIconItem* item = Element(u"/r02");
    // Fetched once, before any edit has begun: the same editor is shown, hidden and reused for
    // every edit below.
    FXQIconListEditFiled* editor = list->getEditField();

    // Escape: nothing renamed, the editor hidden.
    list->startEdit(item, 0);
    editor->setText(FXWString(u"gone"));
    // The key goes to the list and not to the editor, so this checks that the list handles Escape
    // itself while an edit is open.
    EXPECT_EQ(Key(FX_KEYSYM_ESCAPE), 1);
    EXPECT_FALSE(list->isEditing());
    EXPECT_FALSE(editor->shown());
    EXPECT_EQ(item->getColumnText(0), FXWString(u"r02"));
    EXPECT_TRUE(target.renamed.empty());

    struct Case {
        const char* how;
        long answer;
        const char16_t* text;  // the item's text afterwards
    };
    // Each case edits the same item and builds on the text left by the one before. The last is
    // refused and expects "focused", the text of the case before it, so it has to stay last.
    const Case cases[] = {
        {"return", 1, u"new"}, {"enter", 1, u"newer"}, {"tab", 1, u"newest"},
        {"press", 1, u"pressed"}, {"focus", 1, u"focused"}, {"refused", 0, u"focused"},
    };
    for (const Case& c : cases) {
        const std::string how = c.how;
        target.renameAnswer = c.answer;
        list->startEdit(item, 0);
        // What is typed equals the expected text except in the refused case, where the two have to
        // differ to show that the old text came back.
        const FXWString typed(how == "refused" ? u"refused" : c.text);
        editor->setText(typed);
        if (how == "return" || how == "refused")
            EXPECT_EQ(Key(FX_KEYSYM_RETURN), 1);
        else if (how == "enter")
            EXPECT_EQ(Key(FX_KEYSYM_KP_ENTER), 1);
        else if (how == "tab")
            Key(FX_KEYSYM_TAB);
        else if (how == "press")
            PressAt(390, 290);
        else
            list->dispatchMessage(nullptr, fxsel(SEL_FOCUS_SELF, 0), nullptr);
        EXPECT_FALSE(list->isEditing()) << how;
        EXPECT_FALSE(editor->shown()) << how;
        // Protects the back() call below, which is undefined on an empty vector.
        ASSERT_FALSE(target.renamed.empty()) << how;
        EXPECT_EQ(target.renamed.back(), typed) << how << ": the target sees the new text";
        EXPECT_EQ(item->getColumnText(0), FXWString(c.text)) << how;
    }
    // Without a target the old text comes back.
    list->setTarget(nullptr);
    list->startEdit(item, 0);
    editor->setText(FXWString(u"lost"));
    Key(FX_KEYSYM_RETURN);
    // With no target there is nobody to accept the new name, so it is treated like a refusal.
    EXPECT_EQ(item->getColumnText(0), FXWString(u"focused"));
}

TEST_F(IconListInputTest, TheEditorWrapsInIconsAndStaysInsideTheViewport) {
    Build(0, RowTree(), ICONSTYLE_ICONS);
    FXQIconItem* item = Element(u"/r01");
    list->startEdit(item, 0);
    Update();
    FXQIconListEditFiled* editor = list->getEditField();
    EXPECT_TRUE(editor->getTextStyle() & TEXT_WORDWRAP);
    // The width is held to that of the icon item, so longer text has to wrap and the editor grows
    // in height instead of width, the opposite of the details style.
    EXPECT_LE(editor->getWidth(), item->getWidth());
    const int32_t short_height = editor->getHeight();
    editor->setText(FXWString(u"a name of many words that wraps onto several lines in the editor"));
    list->dispatchMessage(editor, fxsel(SEL_CHANGED, FXQIconList::ID_EDITOR), nullptr);
    EXPECT_GT(editor->getHeight(), short_height);
    // However many lines the text takes, the lower edge stays at least one pixel inside the
    // viewport.
    EXPECT_LE(editor->getY() + editor->getHeight(), list->getViewportHeight() - 1);
    list->endEdit(false);
}

}  // namespace icon_list_input_test
