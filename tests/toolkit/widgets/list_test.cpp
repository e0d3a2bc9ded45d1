#include "widgets/list.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "control_fixture.h"
#include "note_target.h"
#include "toolkit/font.h"
#include "toolkit/icon.h"
#include "toolkit/stream.h"

namespace list_test {

constexpr uint32_t kId = 7;

// What the list tells its target, as "TYPE INDEX" lines.
class Target : public widgettest::NoteTarget {
public:
    Target() : NoteTarget(SEL_COLLAPSED, widgettest::ListIndex) {}
};

using widgettest::Notes;

// The index of every selected item.
std::vector<int32_t> Selected(const FXList* list) {
    // Goes by index, so the result is in ascending order whatever the order of selecting, and
    // expected values have to be written that way.
    std::vector<int32_t> selected;
    for (int32_t i = 0; i < list->getNumItems(); ++i)
        if (list->isItemSelected(i)) selected.push_back(i);
    return selected;
}

// The target is a member and not a local of the tests, so it still exists while TearDown runs and
// lists may still point to it.
class ListTest : public widgettest::ControlFixture {
protected:
    // A list at (10, 10) of the shell, 160 wide and `rows` rows high, of
    // `count` items "0", "1", ...
    FXList* MakeList(uint32_t options = LIST_EXTENDEDSELECT, int32_t count = 5, int32_t rows = 4) {
        // The fixed-position options keep the list at (10, 10) when the shell lays out its
        // children, which the tests that move the pointer count on.
        auto* list = new FXList(shell, rows, &target, kId, options | LAYOUT_FIX_X | LAYOUT_FIX_Y, 10, 10, 160, 0);
        // The list is built with height 0 and then given the height of its wanted rows, which it
        // works out from the font.
        list->resize(160, list->getDefaultHeight());
        // The text of an item is its original index, so after a removal the text still tells which
        // item is where. The items are added without notification, and the target starts with an
        // empty record.
        for (int32_t i = 0; i < count; ++i) list->appendItem(FXWString::fromInt(i));
        return list;
    }
    // The height of a row with text only: the font's height plus 4. A list with taller icons would
    // have higher rows.
    int32_t RowHeight() const { return app->getNormalFont()->getFontHeight() + 4; }

    Target target;
};

// Programming errors.

using ListDeathTest = ListTest;

// Each call runs in a child process, so the program's end there leaves this list as it was and one
// list serves all cases. Every operation is checked for its own name in the message.
TEST_F(ListDeathTest, EachIndexOperationEndsWithItsOwnMessage) {
    FXList* list = MakeList(LIST_EXTENDEDSELECT, 3);
    // With three items, 3 is the first index out of range. Only insertItem allows it, since it
    // means adding at the end, so its case uses 4. The casts of nullptr choose the overload that
    // takes an item.
    const struct {
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[&] { list->retrieveItem(3); }, "FXList::retrieveItem: index out of range\\."},
        {[&] { list->setItemText(3, FXWString()); }, "FXList::setItemText: index out of range\\."},
        {[&] { list->getItemText(3); }, "FXList::getItemText: index out of range\\."},
        {[&] { list->setItemIcon(3, nullptr); }, "FXList::setItemIcon: index out of range\\."},
        {[&] { list->getItemIcon(-1); }, "FXList::getItemIcon: index out of range\\."},
        {[&] { list->setItemData(3, 0); }, "FXList::setItemData: index out of range\\."},
        {[&] { list->getItemData(3); }, "FXList::getItemData: index out of range\\."},
        {[&] { list->isItemSelected(3); }, "FXList::isItemSelected: index out of range\\."},
        {[&] { list->isItemEnabled(3); }, "FXList::isItemEnabled: index out of range\\."},
        {[&] { list->isItemVisible(3); }, "FXList::isItemVisible: index out of range\\."},
        {[&] { list->enableItem(3); }, "FXList::enableItem: index out of range\\."},
        {[&] { list->disableItem(3); }, "FXList::disableItem: index out of range\\."},
        {[&] { list->selectItem(3); }, "FXList::selectItem: index out of range\\."},
        {[&] { list->deselectItem(3); }, "FXList::deselectItem: index out of range\\."},
        {[&] { list->toggleItem(3); }, "FXList::toggleItem: index out of range\\."},
        {[&] { list->setCurrentItem(3); }, "FXList::setCurrentItem: index out of range\\."},
        {[&] { list->setCurrentItem(-2); }, "FXList::setCurrentItem: index out of range\\."},
        {[&] { list->setAnchorItem(3); }, "FXList::setAnchorItem: index out of range\\."},
        {[&] { list->setAnchorItem(-2); }, "FXList::setAnchorItem: index out of range\\."},
        {[&] { list->insertItem(4, FXWString()); }, "FXList::insertItem: index out of range\\."},
        {[&] { list->insertItem(0, static_cast<FXListItem*>(nullptr)); }, "FXList::insertItem: item is NULL\\."},
        {[&] { list->replaceItem(3, FXWString()); }, "FXList::replaceItem: index out of range\\."},
        {[&] { list->replaceItem(0, static_cast<FXListItem*>(nullptr)); }, "FXList::replaceItem: item is NULL\\."},
        {[&] { list->removeItem(3); }, "FXList::removeItem: index out of range\\."},
        {[&] { list->setFont(nullptr); }, "FXList::setFont: NULL font specified\\."},
    };
    for (const auto& c : cases) EXPECT_DEATH(c.call(), c.message) << c.message;
    // -1 is allowed where it means none.
    list->setCurrentItem(-1);
    list->setAnchorItem(-1);
    EXPECT_EQ(list->getCurrentItem(), -1);
}

// Selection by mode.

TEST_F(ListTest, SelectionByMode) {
    // Extended and multiple mode add to the selection, while single and browse mode replace it. In
    // browse mode deselectItem and toggleItem answer true and yet leave item 3 selected.
    const struct {
        uint32_t mode;
        // After selecting 1 and then 3: the selection.
        std::vector<int32_t> after_two;
        // deselectItem(3): its answer and the selection after.
        bool deselect_answer;
        std::vector<int32_t> after_deselect;
        // toggleItem(3) twice, from there: the selection after each.
        std::vector<int32_t> toggled_once, toggled_twice;
    } cases[] = {
        {LIST_EXTENDEDSELECT, {1, 3}, true, {1}, {1, 3}, {1}},
        {LIST_SINGLESELECT, {3}, true, {}, {3}, {}},
        {LIST_BROWSESELECT, {3}, true, {3}, {3}, {3}},
        {LIST_MULTIPLESELECT, {1, 3}, true, {1}, {1, 3}, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        FXList* list = MakeList(c.mode);
        EXPECT_TRUE(list->selectItem(1, true));
        // The answer tells whether something changed, so selecting a selected item gives false.
        EXPECT_FALSE(list->selectItem(1, true));
        EXPECT_TRUE(list->selectItem(3, true));
        EXPECT_EQ(Selected(list), c.after_two);
        EXPECT_EQ(list->deselectItem(3, true), c.deselect_answer);
        EXPECT_EQ(Selected(list), c.after_deselect);
        // Starts from the selection left by deselectItem. In single mode that is empty, so the two
        // toggles give {3} and then nothing again.
        EXPECT_TRUE(list->toggleItem(3, true));
        EXPECT_EQ(Selected(list), c.toggled_once);
        EXPECT_TRUE(list->toggleItem(3, true));
        EXPECT_EQ(Selected(list), c.toggled_twice);
        // Counted before clearing, because the number of notifications must equal the number of
        // items that were selected.
        const size_t selected = Selected(list).size();
        target.Take();
        // Clears in browse mode too, although deselectItem does not. The answer is true only if
        // there was something to clear.
        EXPECT_EQ(list->killSelection(true), selected > 0);
        EXPECT_EQ(target.Take().size(), selected);
        EXPECT_TRUE(Selected(list).empty());
        EXPECT_FALSE(list->killSelection(true));
        delete list;
    }
}

TEST_F(ListTest, SelectionNotifiesEachChange) {
    FXList* list = MakeList(LIST_SINGLESELECT);
    list->selectItem(1, true);
    list->selectItem(2, true);
    list->deselectItem(2, true);
    list->selectItem(4, false);
    // Selecting 2 in single mode first takes 1 out, so "40 1" comes before "41 2". The last call
    // is made without notification and leaves no line.
    EXPECT_EQ(target.Take(), (Notes{"41 1", "40 1", "41 2", "40 2"}));
}

// extendSelection from anchor 2 with the extent at each place, to each
// index: the rows between follow the index, the rows left behind are
// cleared, the middle row stays as it was; disabled rows count.
TEST_F(ListTest, ExtendSelectionInEveryOrder) {
    // Covers the orders in which anchor, extent and new index can lie. The anchor stays put and
    // the extent is the far end of the last extension.
    const struct {
        int32_t anchor, extent, index;
        std::vector<int32_t> before, after;
    } cases[] = {
        {2, 2, 5, {2}, {2, 3, 4, 5}},                 // anchor, extent < index
        {2, 5, 3, {2, 3, 4, 5}, {2, 3}},              // anchor < index < extent
        {2, 5, 0, {2, 3, 4, 5}, {0, 1, 2}},           // index < anchor < extent
        {5, 2, 0, {2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}},  // index < extent < anchor: the anchor's side stays
        {5, 3, 7, {3, 4, 5}, {5, 6, 7}},              // extent < anchor < index
        {5, 7, 6, {5, 6, 7}, {5, 6}},                 // anchor < index < extent
        {4, 4, 4, {4}, {4}},                          // all one point
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.anchor) + " " + std::to_string(c.extent) + " " + std::to_string(c.index));
        FXList* list = MakeList(LIST_EXTENDEDSELECT, 9);
        // Row 1 is disabled, and the cases that reach row 0 still expect it to be selected.
        list->disableItem(1);
        // Setting the anchor puts the extent on the same row, so only cases where the two differ
        // need an extension first.
        list->setAnchorItem(c.anchor);
        // The extent is where the last extension ended; the selection is
        // then set to the case's own.
        if (c.extent != c.anchor) list->extendSelection(c.extent);
        // Clearing and selecting by hand leave anchor and extent alone. The check below makes sure
        // of that before the real call.
        list->killSelection();
        for (int32_t i : c.before) list->selectItem(i);
        ASSERT_EQ(list->getExtentItem(), c.extent);
        // With anchor 2, extent 5 and index 0, rows 3 to 5 lose their selection and rows 0 and 1
        // gain it. With anchor 5, extent 2 and index 0 all lies on one side, so 2 to 5 stay and 0
        // and 1 are added.
        list->extendSelection(c.index);
        EXPECT_EQ(Selected(list), c.after);
        EXPECT_EQ(list->getExtentItem(), c.index);
        EXPECT_EQ(list->getAnchorItem(), c.anchor);
        delete list;
    }
}

TEST_F(ListTest, ExtendSelectionNeedsAnAnchorAndAnExtent) {
    FXList* list = MakeList();
    // A new list has no anchor, so there is nothing to extend from.
    EXPECT_FALSE(list->extendSelection(3));
    list->setAnchorItem(1);
    // Now there is an anchor, but -1 is no row to extend to. Both calls answer false and select
    // nothing.
    EXPECT_FALSE(list->extendSelection(-1));
    EXPECT_TRUE(Selected(list).empty());
}

// Bookkeeping of current, anchor and extent.

TEST_F(ListTest, InsertingMovesTheMarksAndNeverMakesACurrentItem) {
    FXList* list = MakeList(LIST_EXTENDEDSELECT, 0);
    list->appendItem(FXWString(u"a"), nullptr, 0, true);
    // Even the first item of an empty list does not become current, so only the insertion is
    // announced.
    EXPECT_EQ(list->getCurrentItem(), -1);
    EXPECT_EQ(target.Take(), (Notes{"42 0"}));
    list->appendItem(FXWString(u"b"));
    list->setCurrentItem(1);
    list->setAnchorItem(1);
    // Inserting exactly at the marked row pushes the marked item down, so all three marks go from
    // 1 to 2. Without notification the shift of the current item is not reported either.
    list->insertItem(1, FXWString(u"x"), nullptr, 0, false);
    EXPECT_EQ(list->getCurrentItem(), 2);
    EXPECT_EQ(list->getAnchorItem(), 2);
    EXPECT_EQ(list->getExtentItem(), 2);
    EXPECT_TRUE(target.Take().empty());
    list->insertItem(0, FXWString(u"y"), nullptr, 0, true);
    // The insertion is announced first, then the new index of the current item, which went from 2
    // to 3.
    EXPECT_EQ(target.Take(), (Notes{"42 0", "38 3"}));
    list->insertItem(4, FXWString(u"z"), nullptr, 0, true);  // after the current item
    // The current item at 3 lies before the new one and keeps its index, so no change is reported.
    EXPECT_EQ(target.Take(), (Notes{"42 4"}));
}

TEST_F(ListTest, RemovingTheCurrentItemInBrowseModeSelectsItsSuccessor) {
    FXList* list = MakeList(LIST_BROWSESELECT);
    list->setCurrentItem(2, true);
    // In browse mode making an item current also selects it.
    EXPECT_EQ(Selected(list), std::vector<int32_t>{2});
    target.Take();
    list->removeItem(2, true);
    // The index stays 2 but now belongs to the item that was "3". The target therefore hears of
    // the deletion and of the new selection, but of no change of the current item.
    EXPECT_EQ(list->getCurrentItem(), 2);
    EXPECT_EQ(Selected(list), std::vector<int32_t>{2});
    EXPECT_EQ(list->getItemText(2), FXWString(u"3"));
    EXPECT_EQ(target.Take(), (Notes{"44 2", "41 2"}));
    // The last one: the current item moves down, which is a change.
    list->setCurrentItem(3, false);
    target.Take();
    // Four items are left and 3 is the last, so there is no successor. The current index falls to
    // 2, and this time the change is reported between the deletion and the selection.
    list->removeItem(3, true);
    EXPECT_EQ(list->getCurrentItem(), 2);
    EXPECT_EQ(target.Take(), (Notes{"44 3", "38 2", "41 2"}));
}

TEST_F(ListTest, RemovingTheAnchorKeepsItsIndexUnlessItWasLast) {
    FXList* list = MakeList();
    list->setAnchorItem(1);
    list->removeItem(1);
    // The index stays and now marks the item that followed.
    EXPECT_EQ(list->getAnchorItem(), 1);
    list->setAnchorItem(3);
    // After the first removal four items remain, so 3 is the last and the anchor has to step back
    // to 2.
    list->removeItem(3);
    EXPECT_EQ(list->getAnchorItem(), 2);
    // Removing an item before the anchor moves the anchor down with its item, from 2 to 1.
    list->removeItem(0);
    EXPECT_EQ(list->getAnchorItem(), 1);
}

// Every deletion is announced while the whole list can still be read.
TEST_F(ListTest, ClearItemsAnnouncesEveryItemWhileTheListIsWhole) {
    FXList* list = MakeList(LIST_EXTENDEDSELECT, 3);
    list->setCurrentItem(1);
    list->setAnchorItem(2);
    std::vector<std::string> seen;
    // Runs inside each notification and reads the whole list through the sender, so it would show
    // at once if an item had already gone.
    target.hook = [&](FXObject* from, uint32_t) {
        auto* sender = static_cast<FXList*>(from);
        std::string texts;
        // The texts are single digits, so their first character stands for the item.
        for (int32_t i = 0; i < sender->getNumItems(); ++i) texts += std::string(1, static_cast<char>(sender->getItemText(i)[0]));
        seen.push_back(texts);
    };
    list->clearItems(true);
    EXPECT_EQ(target.Take(), (Notes{"44 0", "44 1", "44 2"}));
    // "012" three times means that no item was removed until all three deletions had been
    // announced.
    EXPECT_EQ(seen, (std::vector<std::string>{"012", "012", "012"}));
    EXPECT_EQ(list->getNumItems(), 0);
    // The marks are reset to none. The record above has no "38", so the lost current item is not
    // reported separately.
    EXPECT_EQ(list->getCurrentItem(), -1);
    EXPECT_EQ(list->getAnchorItem(), -1);
    EXPECT_EQ(list->getExtentItem(), -1);
}

TEST_F(ListTest, ReplaceHandsOverTheWholeState) {
    FXList* list = MakeList();
    list->selectItem(1);
    list->disableItem(1);
    // The item is told that it owns its icon before it gets one that nobody else here keeps a
    // pointer to.
    list->retrieveItem(1)->setIconOwned(FXListItem::ICONOWNED);
    list->retrieveItem(1)->setIcon(new FXIcon(app.get()));
    // The text, the icon and the data word come from the call, while the state is taken over from
    // the old item.
    list->replaceItem(1, FXWString(u"new"), nullptr, 9, true);
    EXPECT_EQ(target.Take(), (Notes{"43 1"}));
    const FXListItem* item = list->retrieveItem(1);
    // The ownership bit is carried over as well, although the replacement was given no icon.
    EXPECT_EQ(item->getState(), FXListItem::SELECTED | FXListItem::DISABLED | FXListItem::ICONOWNED);
    EXPECT_EQ(item->getData(), 9u);
    EXPECT_EQ(item->getText(), FXWString(u"new"));
}

TEST_F(ListTest, ItemStateSetters) {
    FXListItem item(FXWString(u"x"));
    // Enabled is the absence of a bit, so a new item has state 0 and setEnabled(false) sets one.
    EXPECT_EQ(item.getState(), 0u);
    item.setSelected(true);
    item.setDraggable(true);
    item.setEnabled(false);
    item.setFocus(true);
    // The four setters together fill the low four bits, one each.
    EXPECT_EQ(item.getState(), 0xFu);
    // All bits are passed in, but only the ownership bit may be taken: the state becomes 0x1F and
    // nothing above it is set.
    item.setIconOwned(0xFFFFFFFF);
    EXPECT_EQ(item.getState(), 0x1Fu);
    item.setIconOwned(0);
    item.setEnabled(true);
    item.setFocus(false);
    EXPECT_EQ(item.getState(), FXListItem::SELECTED | FXListItem::DRAGGABLE);
    // The class can be found by its name, so it is registered with the toolkit's class records.
    EXPECT_STREQ(FXMetaClass::getMetaClassFromName("FXListItem")->getClassName(), "FXListItem");
}

// The stream form keeps the text and the state, not the data word.
TEST_F(ListTest, ItemStreamForm) {
    // The data word is not 0, so the 0 found after loading shows that it was not stored.
    FXListItem item(FXWString(u"disk"), nullptr, 42);
    item.setSelected(true);
    item.setEnabled(false);
    FXMemoryStream out;
    ASSERT_TRUE(out.open(STREAM_SAVE));
    out.saveObject(&item);
    ASSERT_EQ(out.status(), STREAM_OK);
    // The bytes are copied while the stream is open, because data() points into the stream's own
    // memory.
    const std::vector<uint8_t> bytes(out.data(), out.data() + out.getPosition());
    out.close();
    FXMemoryStream in;
    // The cast only satisfies the parameter type, as this stream is opened for loading.
    ASSERT_TRUE(in.open(STREAM_LOAD, const_cast<uint8_t*>(bytes.data()), bytes.size()));
    FXListItem* loaded = nullptr;
    // Creates the object and sets the pointer, so the test has to delete it at the end.
    in.loadObject(loaded);
    EXPECT_EQ(in.status(), STREAM_OK);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getText(), FXWString(u"disk"));
    EXPECT_EQ(loaded->getState(), FXListItem::SELECTED | FXListItem::DISABLED);
    EXPECT_EQ(loaded->getData(), 0u);
    EXPECT_EQ(loaded->getIcon(), nullptr);
    in.close();
    delete loaded;
}

// Look-up and sorting.

TEST_F(ListTest, FindItem) {
    FXList* list = new FXList(shell);
    // Wrapping in an empty list has to end with -1 and not go round for ever.
    EXPECT_EQ(list->findItem(FXWString(u"a"), -1, SEARCH_WRAP), -1);
    for (const char16_t* text : {u"apple", u"Banana", u"apricot", u"banana", u"cherry"})
        list->appendItem(FXWString(text));
    // A start of -1 means the first item going forward and the last going backward: "AP" backward
    // as a prefix without regard to case finds "apricot" at 2, not "apple" at 0. Without
    // SEARCH_PREFIX the whole text must match, so "ap" finds nothing. Without SEARCH_WRAP the
    // search ends at the end of the list: "banana" from 4 gives -1, and with wrapping 3.
    const struct {
        const char16_t* text;
        int32_t start;
        uint32_t flags;
        int32_t found;
    } cases[] = {
        {u"banana", -1, 0, 3},
        {u"banana", 4, 0, -1},
        {u"banana", 4, SEARCH_WRAP, 3},
        {u"Banana", 2, SEARCH_BACKWARD, 1},
        {u"banana", 2, SEARCH_BACKWARD, -1},
        {u"banana", 2, SEARCH_BACKWARD | SEARCH_WRAP, 3},
        {u"banana", -1, SEARCH_BACKWARD, 3},
        {u"BANANA", 2, SEARCH_IGNORECASE, 3},
        {u"BANANA", 0, SEARCH_IGNORECASE, 1},
        {u"ap", 1, SEARCH_PREFIX, 2},
        {u"ap", 3, SEARCH_PREFIX | SEARCH_WRAP, 0},
        {u"ap", 3, SEARCH_PREFIX, -1},
        {u"AP", -1, SEARCH_PREFIX | SEARCH_IGNORECASE | SEARCH_BACKWARD, 2},
        {u"ap", -1, 0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(list->findItem(FXWString(c.text), c.start, c.flags), c.found)
            << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)) << " " << c.start << " "
            << c.flags;
    // One matching item is found from every start when wrapping.
    list->clearItems();
    // With one item, start 1 already lies past the end and must still lead back to item 0.
    list->appendItem(FXWString(u"only"));
    for (int32_t start : {-1, 0, 1})
        for (uint32_t flags : {SEARCH_WRAP, SEARCH_WRAP | SEARCH_BACKWARD})
            EXPECT_EQ(list->findItem(FXWString(u"only"), start, flags), 0) << start << " " << flags;
    delete list;
}

TEST_F(ListTest, SortByCodeUnitsKeepsTheMarksWhereTheyWere) {
    FXList* list = MakeList(LIST_EXTENDEDSELECT, 0);
    for (const char16_t* text : {u"b", u"a", u"C", u"B", u"c", u"A", u"d", u"e", u"f", u"g", u"h", u"i"})
        list->appendItem(FXWString(text));
    // The list is shown and given the focus so that the current item carries the focus flag, which
    // is followed through the sort below.
    ShowShell();
    list->setFocus();
    RunPending();
    list->setCurrentItem(1);
    list->setAnchorItem(4);
    // Without a sort function the order stays as it was, so "b" is still first.
    list->sortItems();  // no function: nothing
    EXPECT_EQ(list->getItemText(0), FXWString(u"b"));
    list->setSortFunc(&FXList::ascending);
    list->sortItems();
    std::u16string order;
    for (int32_t i = 0; i < list->getNumItems(); ++i) order += list->getItemText(i)[0];
    // Capitals come before small letters because their code units are lower: 'C' is 0x43 and 'a'
    // is 0x61.
    EXPECT_EQ(order, u"ABCabcdefghi");
    // The marks keep their index, not their item: before the sort "a" was at 1, now "B" is there.
    EXPECT_EQ(list->getCurrentItem(), 1);
    EXPECT_EQ(list->getAnchorItem(), 4);
    // The focus flag has to move to the item that is now at the current index, or two rows would
    // disagree about which one is current.
    for (int32_t i = 0; i < list->getNumItems(); ++i)
        EXPECT_EQ(list->retrieveItem(i)->hasFocus(), i == 1) << i;
    list->setSortFunc(&FXList::descending);
    list->sortItems();
    order.clear();
    for (int32_t i = 0; i < list->getNumItems(); ++i) order += list->getItemText(i)[0];
    EXPECT_EQ(order, u"ihgfedcbaCBA");
}

// Geometry.

TEST_F(ListTest, ItemGeometryAndHitBoxes) {
    FXList* list = MakeList(LIST_EXTENDEDSELECT, 0);
    FXFont* font = app->getNormalFont();
    const int32_t th = font->getFontHeight();
    // Higher than the text is expected to be, so in the row with both it is the icon that decides
    // the height.
    FXIcon icon(app.get(), nullptr, 0, 0, 10, 30);
    FXListItem text_only(FXWString(u"Wide"));
    FXListItem both(FXWString(u"Wide"), &icon);
    FXListItem icon_only(FXWString(), &icon);
    // The braces matter: with round brackets the line would declare a function that returns an
    // item.
    FXListItem empty{FXWString()};
    const int32_t tw = font->getTextWidth(FXWString(u"Wide"));
    EXPECT_EQ(text_only.getWidth(list), tw + 6);
    // 3 pixels on each side, plus a gap of 4 that is there only when icon and text are both
    // present. An icon alone gives 10 + 6 = 16.
    EXPECT_EQ(both.getWidth(list), 10 + tw + 4 + 6);
    EXPECT_EQ(icon_only.getWidth(list), 16);
    EXPECT_EQ(empty.getWidth(list), 6);
    EXPECT_EQ(text_only.getHeight(list), th + 4);
    EXPECT_EQ(both.getHeight(list), std::max(30, th) + 4);
    EXPECT_EQ(empty.getHeight(list), 4);

    // With the icon: the row is 34 high; icon box x 3..12, y 2..31; text
    // box from x 17, tw + 4 wide, th + 4 high, centred.
    const int32_t ty = (34 - (th + 4)) / 2;
    // Part 1 is the icon, 2 the text and 0 neither. The points lie on both sides of the edges: x 3
    // and 12 still hit the icon, 2 and 13 do not. The gap up to x 16 belongs to neither.
    const struct {
        int32_t x, y, part;
    } cases[] = {
        {3, 2, 1},  {12, 31, 1}, {2, 2, 0},   {13, 10, 0}, {3, 1, 0},           {3, 32, 0},
        {17, ty, 2}, {17 + tw + 3, ty + th + 3, 2}, {16, ty, 0}, {17 + tw + 4, ty, 0}, {17, ty - 1, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(both.hitTest(list, c.x, c.y), c.part) << c.x << " " << c.y;
    // Without an icon the text box starts at 3.
    EXPECT_EQ(text_only.hitTest(list, 3, 2), 2);
    EXPECT_EQ(text_only.hitTest(list, 2, 2), 0);
    // Without text there is no text box, so even the place where it would start hits nothing.
    EXPECT_EQ(empty.hitTest(list, 3, 2), 0);
}

TEST_F(ListTest, DefaultHeightVisibilityAndRows) {
    FXList* list = MakeList(LIST_EXTENDEDSELECT, 20, 4);
    const int32_t row = RowHeight();
    EXPECT_EQ(list->getDefaultHeight(), 4 * row);
    // A negative number of rows is taken as 0.
    list->setNumVisible(-3);
    EXPECT_EQ(list->getNumVisible(), 0);
    list->setNumVisible(4);
    // Showing the shell runs the layout, and the row height and the visible height are read only
    // after that.
    ShowShell();
    ASSERT_EQ(list->getItemHeight(), row);
    ASSERT_EQ(list->getVisibleHeight(), 4 * row);
    EXPECT_TRUE(list->isItemVisible(0));
    EXPECT_TRUE(list->isItemVisible(3));
    // Four rows fit, so row 4 is the first one below the view.
    EXPECT_FALSE(list->isItemVisible(4));
    EXPECT_EQ(list->getItemAt(0, 0), 0);
    // Only y decides the row: x may lie far to the right, or left of the list as in the next
    // check.
    EXPECT_EQ(list->getItemAt(9999, row - 1), 0);
    EXPECT_EQ(list->getItemAt(-50, row), 1);
    EXPECT_EQ(list->getItemAt(0, -1), -1);
    // 20 * row is the first pixel below the last item, which is no item, just like the pixel above
    // the first.
    EXPECT_EQ(list->getItemAt(0, 20 * row), -1);
    // The fifth row comes in at the bottom, then the first at the top.
    list->makeItemVisible(4);
    // The position is the scrolled distance with a minus sign. The list scrolls only as far as
    // needed, so row 4 comes in as the bottom row.
    EXPECT_EQ(list->getYPosition(), -row);
    EXPECT_FALSE(list->isItemVisible(0));
    EXPECT_TRUE(list->isItemVisible(4));
    EXPECT_EQ(list->getItemAt(0, 0), 1);
    list->makeItemVisible(3);  // visible already
    EXPECT_EQ(list->getYPosition(), -row);
    list->makeItemVisible(0);
    EXPECT_EQ(list->getYPosition(), 0);
    list->makeItemVisible(19);
    // Row 19 becomes the bottom one of four, so row 16 is at the top.
    EXPECT_EQ(list->getYPosition(), -16 * row);
    // Hits the text part of the row now at the top. Index -1 answers 0 here, whereas the item
    // operations end the program on a bad index.
    EXPECT_EQ(list->hitItem(16, 5, 2), 2);
    EXPECT_EQ(list->hitItem(-1, 5, 2), 0);
}

TEST_F(ListTest, ListStyleTouchesOnlyItsBits) {
    FXList* list = MakeList(LIST_BROWSESELECT | VSCROLLER_NEVER);
    // All bits are passed in, and only those within LIST_MASK may change. The scroller and layout
    // options have to come out as they went in.
    list->setListStyle(0xFFFFFFFF);
    EXPECT_EQ(list->getListStyle(), LIST_MASK);
    EXPECT_EQ(list->getOptions() & ~LIST_MASK, (LIST_BROWSESELECT | VSCROLLER_NEVER | LAYOUT_FIX_X | LAYOUT_FIX_Y) & ~LIST_MASK);
    list->setListStyle(LIST_SINGLESELECT);
    EXPECT_EQ(list->getListStyle(), LIST_SINGLESELECT);
}

// The combo box's list: browse mode, its id, and the pointer leaving it.
TEST_F(ListTest, WhatTheComboBoxReliesOn) {
    // The negative number of rows becomes 0, and the option word has to give browse mode, as
    // checked below.
    auto* list = new FXList(shell, -2, &target, 61, 0x210c00);
    EXPECT_EQ(list->getNumVisible(), 0);
    EXPECT_EQ(list->getCurrentItem(), -1);
    EXPECT_EQ(list->getListStyle(), LIST_BROWSESELECT);
    list->setNumVisible(5);
    EXPECT_EQ(list->getNumVisible(), 5);
    // The pointer leaving the list reaches the combo box with the list's id.
    struct LeaveTarget : FXObject {
        int left = 0;
        long onDefault(FXObject*, FXSelector selector, void*) override {
            // The comparison adds 1 only when both the type and the id match, so a message
            // forwarded with id 0 would not count.
            left += selector == fxsel(SEL_LEAVE, 61);
            return 0;
        }
    } leave;
    list->setTarget(&leave);
    FXEvent event;
    // The message arrives with id 0. The list has to pass it on to its target with its own id, 61.
    list->dispatchMessage(nullptr, fxsel(SEL_LEAVE, 0), &event);
    EXPECT_EQ(leave.left, 1);
}

// The messages the map passes on, and the value commands.
TEST_F(ListTest, ForwardsAndValueCommands) {
    FXList* list = MakeList();
    // For these four types the list returns whatever the target answers, so each is sent twice,
    // once for each answer. That is why every type appears twice in the record.
    for (uint32_t type : {SEL_CLICKED, SEL_DOUBLECLICKED, SEL_TRIPLECLICKED, SEL_COMMAND}) {
        target.answers[type] = 1;
        EXPECT_EQ(list->dispatchMessage(list, fxsel(type, 0), reinterpret_cast<void*>(3)), 1);
        target.answers[type] = 0;
        EXPECT_EQ(list->dispatchMessage(list, fxsel(type, 0), reinterpret_cast<void*>(3)), 0);
    }
    // No answer is set for this type, and the list still reports it as handled.
    EXPECT_EQ(list->dispatchMessage(list, fxsel(SEL_CHANGED, 0), reinterpret_cast<void*>(2)), 1);
    EXPECT_EQ(target.Take(), (Notes{"34 3", "34 3", "35 3", "35 3", "36 3", "36 3", "33 3", "33 3", "38 2"}));
    // This command carries the index in the pointer itself, while ID_SETINTVALUE below takes the
    // address of an integer.
    list->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_SETVALUE), reinterpret_cast<void*>(2));
    EXPECT_EQ(list->getCurrentItem(), 2);
    int32_t value = 4;
    list->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_SETINTVALUE), &value);
    EXPECT_EQ(list->getCurrentItem(), 4);
    // Set to 0 so that the 4 read back can only have been written by the list.
    value = 0;
    list->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_GETINTVALUE), &value);
    EXPECT_EQ(value, 4);
    EXPECT_TRUE(target.Take().empty());  // no notification
}

// The tooltip and the status line ask with SEL_UPDATE; the list answers
// with the text to show.
TEST_F(ListTest, TipAndHelpQueries) {
    FXList* list = MakeList();
    ShowShell();
    struct Asker : FXObject {
        std::u16string text;
        // Takes every message as handled but keeps only the text sent as a string value. It copies
        // the text, so nothing points into the list's data afterwards.
        long onDefault(FXObject*, FXSelector selector, void* data) override {
            if (selector == fxsel(SEL_COMMAND, FXWindow::ID_SETSTRINGVALUE)) {
                const auto* value = static_cast<const FXWString*>(data);
                text.assign(value->getBuffer(), value->length());
            }
            return 1;
        }
    } asker;
    // The result is the list's answer: 1 if it sent a text to the asker, 0 if it has none to show.
    const auto tip = [&] { return list->dispatchMessage(&asker, fxsel(SEL_UPDATE, FXWindow::ID_QUERY_TIP), nullptr); };
    const auto help = [&] { return list->dispatchMessage(&asker, fxsel(SEL_UPDATE, FXWindow::ID_QUERY_HELP), nullptr); };
    // The pointer rests over the third row for the menu pause.
    Move(20, 10 + 2 * RowHeight() + 2);
    // The item under the pointer is known as soon as the pointer moves, but the tip waits until
    // the pause is over.
    EXPECT_EQ(list->getCursorItem(), 2);
    EXPECT_EQ(tip(), 0);
    Wait(app->getMenuPause());
    EXPECT_EQ(tip(), 1);
    EXPECT_EQ(asker.text, u"2");
    // No help text yet; then one.
    EXPECT_EQ(help(), 0);
    list->setHelpText(FXWString(u"Pick one"));
    EXPECT_EQ(help(), 1);
    EXPECT_EQ(asker.text, u"Pick one");
    // Moving on hides the tip until the pointer rests again; auto-select
    // lists give none.
    Move(20, 10 + 3 * RowHeight() + 2);
    EXPECT_EQ(tip(), 0);
    Wait(app->getMenuPause());
    EXPECT_EQ(tip(), 1);
    EXPECT_EQ(asker.text, u"3");
    list->setListStyle(LIST_AUTOSELECT);
    // The pointer has not moved and the tip was available a moment ago, so the new style alone
    // withholds it.
    EXPECT_EQ(tip(), 0);
}

// The look-up text is emptied by the typing interval, and a typed key in
// an empty list is not handled.
TEST_F(ListTest, TypedKeyInAnEmptyListIsNotHandled) {
    FXList* list = MakeList(LIST_EXTENDEDSELECT, 0);
    ShowShell();
    list->setFocus();
    RunPending();
    FXEvent event;
    event.code = 'q';
    event.text = FXWString(u"q");
    // There is no item to look up, so the key is left for someone else to handle.
    EXPECT_EQ(list->dispatchMessage(nullptr, fxsel(SEL_KEYPRESS, 0), &event), 0);
    event.code = 0xff50;  // Home
    // Home counts as handled even in an empty list, unlike a typed character.
    EXPECT_EQ(list->dispatchMessage(nullptr, fxsel(SEL_KEYPRESS, 0), &event), 1);
}

TEST_F(ListTest, DrawsOnlyTheDamagedRows) {
    struct CountingItem : FXListItem {
        using FXListItem::FXListItem;
        // Counts the call and then draws as usual, so the list behaves as it does with plain
        // items.
        void draw(const FXList* list, FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h) const override {
            ++*draws;
            FXListItem::draw(list, dc, x, y, w, h);
        }
        // Points to the test's counter. draw() uses it without a check, so it is set before the
        // item goes into the list.
        int* draws = nullptr;
    };
    FXList* list = MakeList(LIST_EXTENDEDSELECT, 0, 4);
    int draws = 0;
    for (int i = 0; i < 1000; ++i) {
        auto* item = new CountingItem(FXWString(u"row"));
        item->draws = &draws;
        list->appendItem(item);
    }
    ShowShell();
    const int32_t row = RowHeight();
    widgettest::RecordingDC dc(app.get());
    // Showing the shell may already have drawn rows, so counting starts anew here.
    draws = 0;
    // The area runs from y row + 1 to 2 * row: it starts inside row 1 and its last pixel is the
    // first one of row 2.
    list->draw(dc, FXRect(0, row + 1, 50, row));  // rows 1 and 2
    EXPECT_EQ(draws, 2);
    // Scrolled down by 500 rows, the view shows rows 500 to 503, and the other 996 items must not
    // be drawn.
    list->setPosition(0, -500 * row);
    draws = 0;
    list->draw(dc, FXRect(0, 0, 160, 4 * row));
    EXPECT_EQ(draws, 4);
}

}  // namespace list_test
