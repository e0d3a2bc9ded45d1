// The simple list: rows appended by the owner on a browser of the list's
// own, the first row current and selected, automatic column ids, finding
// and removing rows by text, and changes that reach the owner without a
// rebuild.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/dc_window.h"
#include "toolkit/message_types.h"
#include "toolkit/shell.h"
#include "views/simple_list.h"
#include "views_fixture.h"

namespace simple_list_test {

using namespace viewstest;

// Any number will do; it marks the messages that the list sends to its owner.
constexpr uint32_t kOwnerSelector = 42;

class SimpleListTest : public ViewsFixture {
protected:
    void SetUp() override {
        OpenScreen(640, 480, 32);
        app->create();
        shell = new FXShell(app.get(), 0, 0, 0, 640, 480);
        list = new FXQSimpleList(shell, 0, &owner, kOwnerSelector);
        list->addColumn(FXWString(u"Shown"), 0, FXQColumn::kCheckColumn);
        list->addColumn(FXWString(u"Name"), 0, 0);
        list->position(0, 0, 300, 200);
        shell->create();
        shell->show();
        Update();
    }
    void TearDown() override { delete shell; }
    // Tests call this after changing the list and before reading it: chores and events still
    // waiting are worked off first, and the layout then places the rows as they finally stand.
    void Update() {
        app->refresh();
        DeliverChores();
        app->runPendingEvents(nullptr);
        list->layout();
    }
    std::string Rows() {
        std::string rows;
        // nextItem takes no argument because the list itself remembers the place. Calling Rows
        // therefore moves that place, and must not happen in the middle of another walk.
        for (FXQIconItem* item = list->firstItem(); item; item = list->nextItem()) {
            std::string text;
            item->getColumnText(0).toUTF8String(text);
            rows += (rows.empty() ? "" : " ") + text;
        }
        return rows;
    }
    // Answers 0 for no item or for a row of another type. Appended rows count from 1, so 0 is
    // never a real number here.
    static uint32_t Number(const FXQIconItem* item) {
        const auto* row = item ? dynamic_cast<const FXQSimpleBrowserItem*>(item->getBrowserItem()) : nullptr;
        return row ? row->number : 0;
    }

    FXShell* shell = nullptr;
    FXQSimpleList* list = nullptr;
    // A member, so it outlives the shell and the list, which TearDown removes before the fixture's
    // fields are destroyed.
    Recorder owner;
};

TEST_F(SimpleListTest, RowsColumnsAndTheFirstRow) {
    EXPECT_EQ(list->getViewStyle(), ICONSTYLE_DETAILS);
    EXPECT_EQ(list->getViewStyles(), (std::vector<uint32_t>{ICONSTYLE_DETAILS}));
    FXQBrowser* browser = list->getBrowser();
    ASSERT_NE(browser, nullptr);

    FXQIconItem* first = list->appendItem(FXWString(u"Alpha"));
    FXQIconItem* second = list->appendItem(FXWString(u"Beta"));
    FXQIconItem* third = list->appendItem(FXWString(u"Alpha"));
    Update();
    EXPECT_EQ(Rows(), "Alpha Beta Alpha");
    // Numbers follow the order of appending, so the two rows named "Alpha" are 1 and 3.
    EXPECT_EQ(Number(first), 1u);
    EXPECT_EQ(Number(third), 3u);
    // Equal by number only: the same text makes no equal rows.
    EXPECT_FALSE(first->getBrowserItem()->equals(third->getBrowserItem()));
    // The copy is another object with the same number, so equality does not rest on the address.
    EXPECT_TRUE(first->getBrowserItem()->equals(first->getBrowserItem()->copy().get()));
    ASSERT_NE(browser->getCurrentItem(), nullptr);
    // Nothing above chose a row: the first one appended became current and selected by itself, and
    // the later ones did not take its place.
    EXPECT_TRUE(browser->getCurrentItem()->equals(first->getBrowserItem()));
    EXPECT_TRUE(browser->isSelected(first->getBrowserItem()));
    EXPECT_FALSE(browser->isSelected(second->getBrowserItem()));
    EXPECT_FALSE(browser->isSelected(third->getBrowserItem()));
    EXPECT_EQ(list->getFocusItem(), first);

    // Automatic ids: the two above took none; an explicit id answers the
    // last automatic id.
    struct Case {
        // The id asked for, where 0 means the next automatic one.
        int32_t id;
        int32_t answer;
        // The id the header must know after the call.
        int32_t taken;
    };
    FXShell other(app.get(), 0, 0, 0, 100, 100);
    auto* fresh = new FXQSimpleList(&other);
    // The explicit 5 answers -1, as no automatic id has been given yet. The next two calls get 0
    // and 1, the explicit 9 answers 1, and the last call gets 2: the automatic count goes on from
    // its own last value and not from 9.
    const Case cases[] = {{5, -1, 5}, {0, 0, 0}, {0, 1, 1}, {9, 1, 9}, {0, 2, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(fresh->addColumn(FXWString(u"C"), FXQColumn::kSortable, c.id), c.answer) << c.id;
        EXPECT_GE(fresh->getHeader()->findColumn(c.taken), 0) << c.taken;
    }
    // One column for each case, so the list added none of its own.
    EXPECT_EQ(fresh->getHeader()->getNumItems(), 5);
    EXPECT_EQ(fresh->getHeader()->getColumn(0)->width, -1);
}

TEST_F(SimpleListTest, FindAndRemoveIgnoreLetterCase) {
    for (const char16_t* text : {u"One", u"Two", u"Three"}) list->appendItem(FXWString(text));
    Update();
    FXQIconItem* two = list->findItem(FXWString(u"tWO"));
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(Number(two), 2u);
    EXPECT_EQ(list->findItem(FXWString(u"Four")), nullptr);

    struct Case {
        const char16_t* remove;
        const char* rows;
        // Text of the focused row after the removal.
        const char* focus;  // "" for none
    };
    const Case cases[] = {
        {u"four", "One Two Three", "One"},  // nothing found: nothing changes
        {u"two", "One Three", "Three"},     // a middle row: the next one
        {u"THREE", "One", "One"},           // the last row: the one before
        {u"one", "", ""},                   // the only row: no focus
    };
    // The focus starts on a known row, so the first case can show that a failed search leaves it
    // alone.
    list->setFocusItem(list->findItem(FXWString(u"One"))->getBrowserItem());
    for (const Case& c : cases) {
        // Only this case has to move the focus onto the row to be removed. Removing "Two" passes
        // it to "Three", which the next case removes, and that passes it to "One" for the last.
        if (FXWString(c.remove) == FXWString(u"two"))
            list->setFocusItem(list->findItem(FXWString(u"Two"))->getBrowserItem());
        list->removeItem(FXWString(c.remove));
        Update();
        std::string focus;
        // With no focused row the string stays empty, which is what the last case expects.
        if (FXQIconItem* item = list->getFocusItem()) item->getColumnText(0).toUTF8String(focus);
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_EQ(focus, c.focus);
    }
    EXPECT_EQ(list->getFocusElement(), nullptr);
    EXPECT_EQ(list->firstItem(), nullptr);
    EXPECT_EQ(list->nextItem(), nullptr);
}

TEST_F(SimpleListTest, ACheckReachesTheOwnerAndTheListDoesNotRebuild) {
    FXQIconItem* first = list->appendItem(FXWString(u"Name"));
    FXQIconItem* second = list->appendItem(FXWString(u"Size"));
    FXQIconItem* third = list->appendItem(FXWString(u"Type"));
    Update();
    // Forgets the messages from appending, so only those caused by the two changes below are
    // counted.
    owner.got.clear();
    list->setItemChecked(second, true, true);
    list->setItemEnabled(third, false, true);
    Update();
    FXQBrowser* browser = list->getBrowser();
    EXPECT_TRUE(browser->isChecked(second->getBrowserItem()));
    EXPECT_FALSE(browser->isEnabled(third->getBrowserItem()));
    int changes = 0;
    for (const Heard& heard : owner.got) changes += heard.type == SEL_CHANGED && heard.id == kOwnerSelector;
    // At least one and not exactly two, so a list that reports both changes together also passes.
    EXPECT_GE(changes, 1);
    // The same elements, texts and order: nothing was rebuilt.
    EXPECT_EQ(list->firstItem(), first);
    // Pointers are compared because a rebuild could show the same texts on new elements.
    EXPECT_EQ(list->nextItem(), second);
    EXPECT_EQ(list->nextItem(), third);
    EXPECT_EQ(Rows(), "Name Size Type");
    // The check-mark column was not added by the list.
    EXPECT_EQ(list->getHeader()->getNumItems(), 2);

    // From here on the browser is read without an Update in between, so each call has to take
    // effect at once.
    list->setItemEnabled(third, true, false);
    list->setItemSelected(second, true, false);
    EXPECT_TRUE(browser->isSelected(second->getBrowserItem()));
    list->selectItem(third, true);
    list->setCurrentItem(second, false);
    EXPECT_TRUE(browser->isSelected(third->getBrowserItem()));
    EXPECT_TRUE(browser->getCurrentItem()->equals(second->getBrowserItem()));
    list->setSelectMode(SELECT_CHECKCLICK);
    EXPECT_EQ(list->getSelectMode(), uint32_t{SELECT_CHECKCLICK});
}

// A folder of a few thousand files: rows lie far past 32767 pixels, and
// the last one must still be placed below the others, found under the
// pointer and painted once the list is scrolled to the end.
TEST_F(SimpleListTest, TheLastOfFiveThousandRowsIsPlacedHitAndPaintedWhereItIs) {
    constexpr int kRows = 5000;
    for (int i = 1; i <= kRows; ++i) list->appendItem(FXWString::fromUTF8("Row " + std::to_string(i)));
    Update();
    std::vector<FXQIconItem*> items;
    // The pointers are gathered once, giving access by index without disturbing a walk later on.
    for (FXQIconItem* item = list->firstItem(); item; item = list->nextItem()) items.push_back(item);
    ASSERT_EQ(items.size(), size_t{kRows});
    // Measured from the first two rows, so the test does not depend on the font's height.
    const int32_t step = items[1]->getY() - items[0]->getY();
    ASSERT_GT(step, 0);
    for (int i : {kRows / 2, kRows - 2, kRows - 1})
        EXPECT_EQ(items[i]->getY(), items[0]->getY() + i * step) << i;
    // Makes sure the test reaches its subject: if the rows were so low that the last one lay
    // within 16 bits, the checks below would prove nothing.
    ASSERT_GT(items.back()->getY(), 32767);
    EXPECT_GE(list->getContentHeight(), items.back()->getY() + items.back()->getHeight());

    // Pixels of the row's text that differ from the list's background.
    const auto ink = [&](FXQIconItem* row) {
        // The whole list is marked for painting and then painted, so the pixels read are fresh and
        // not left from an earlier position.
        list->updateWhole();
        Update();
        FXPoint at{0, 0};
        // Turns the row's own corner into a point of the list's view, in place. Adding the list's
        // origin on the root then gives the pixel to read.
        EXPECT_TRUE(row->toViewPoint(at));
        FXPoint origin{0, 0};
        list->localToRoot(origin);
        FXDCWindow dc(app->FXApp::getRootWindow());
        // The list lies inside a child of the root window, so the area of child windows must not
        // be clipped away.
        dc.clipChildren(false);
        int count = 0;
        for (int y = at.y; y < at.y + row->getHeight(); ++y)
            for (int x = at.x; x < at.x + 100; ++x)
                count += (dc.readPixel(origin.x + x, origin.y + y) & 0xFFFFFF) != (list->getBackColor() & 0xFFFFFF);
        return count;
    };
    EXPECT_GT(ink(items.front()), 0) << "a list taller than 32767 pixels paints its first row";

    // Scrolling down is a negative position. A content height of 90000 in a viewport of 180, for
    // example, gives -89820, which brings the last row to the bottom edge.
    list->setPosition(0, -(list->getContentHeight() - list->getViewportHeight()));
    Update();
    for (FXQIconItem* row : {items.back(), items[kRows - 2]}) {
        // FXPoint holds 16-bit numbers, too small for the row's place in the content. The point is
        // therefore given within the row, 2 pixels in and half way down, and becomes a view point
        // that fits once the list is scrolled.
        FXPoint at{2, static_cast<int16_t>(row->getHeight() / 2)};
        ASSERT_TRUE(row->toViewPoint(at));
        // The point has to lie inside the visible part, or the hit test below would ask about a
        // place outside the list.
        ASSERT_GT(at.y, 0);
        ASSERT_LT(at.y, list->getHeight());
        EXPECT_EQ(list->elementAt(at.x, at.y), row);
    }
    EXPECT_GT(ink(items.back()), 0) << "and its last";
}

}  // namespace simple_list_test
