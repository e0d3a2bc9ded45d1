// The list under the scripted keyboard and pointer: keys and buttons go
// through the application's router as the graphics layer hands them over.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "control_fixture.h"
#include "note_target.h"
#include "toolkit/font.h"
#include "widgets/list.h"

namespace list_input_test {

constexpr uint32_t kId = 3;
constexpr int32_t kSpace = 0x20;

// What the list tells its target, as "TYPE INDEX" lines.
class Target : public widgettest::NoteTarget {
public:
    Target() : NoteTarget(SEL_COLLAPSED, widgettest::ListIndex) {}
};

using widgettest::Notes;

std::vector<int32_t> Selected(const FXList* list) {
    std::vector<int32_t> selected;
    for (int32_t i = 0; i < list->getNumItems(); ++i)
        if (list->isItemSelected(i)) selected.push_back(i);
    return selected;
}

// A list that takes the drag and keeps what the drag told it.
class DraggingList : public FXList {
    FX_OBJECT_CLASS(DraggingList)

public:
    using FXList::FXList;
    long onBeginDrag(FXObject*, FXSelector, void*) {
        drags.push_back(SEL_BEGINDRAG);
        return 1;
    }
    long onDragged(FXObject*, FXSelector, void*) {
        drags.push_back(SEL_DRAGGED);
        return 1;
    }
    long onEndDrag(FXObject*, FXSelector, void*) {
        drags.push_back(SEL_ENDDRAG);
        return 1;
    }
    std::vector<uint32_t> drags;

protected:
    DraggingList() = default;
};

const FXMapEntry kDraggingListMap[] = {
    fxMapRow(SEL_BEGINDRAG, 0, &DraggingList::onBeginDrag),
    fxMapRow(SEL_DRAGGED, 0, &DraggingList::onDragged),
    fxMapRow(SEL_ENDDRAG, 0, &DraggingList::onEndDrag),
};
FX_CLASS_RECORD(DraggingList, FXList, kDraggingListMap, std::size(kDraggingListMap))

class ListInputTest : public widgettest::ControlFixture {
protected:
    // A list at (10, 10), 160 wide, `rows` rows high, of `count` items,
    // with the focus.
    template <class L = FXList>
    L* Shown(uint32_t options, int32_t count = 6, int32_t rows = 8) {
        auto* list = new L(shell, rows, &target, kId, options, 10, 10, 160, 0);
        list->resize(160, list->getDefaultHeight());
        for (int32_t i = 0; i < count; ++i) list->appendItem(FXWString::fromInt(i));
        ShowShell();
        list->setFocus();
        RunPending();
        row_ = list->getItemHeight();
        return list;
    }
    // The screen point of a row of the list.
    int32_t RowY(int32_t index) const { return 10 + index * row_ + row_ / 2; }
    void Stroke(int32_t keysym, int32_t state = 0) {
        Key(true, keysym, state);
        Key(false, keysym, state);
    }
    void ClickRow(int32_t index, int32_t state = 0) {
        Advance(app->getClickSpeed() + 1);  // a single click each time
        Move(30, RowY(index));
        PointerWithState(kGrLeftDown, 30, RowY(index), state);
        PointerWithState(kGrLeftUp, 30, RowY(index), state);
    }
    void PointerWithState(int32_t type, int32_t x, int32_t y, int32_t state) {
        GrEvent raw;
        raw.type = type;
        raw.x = x;
        raw.y = y;
        raw.state = state;
        raw.window = GrWindowAt(x, y, false);
        app->routeEvent(&raw);
        RunPending();
    }

    Target target;
    int32_t row_ = 1;
};

TEST_F(ListInputTest, SpacePerModeAndTheAnchor) {
    const struct {
        uint32_t mode;
        std::vector<int32_t> after_one, after_two;  // Space on row 2, then again
    } cases[] = {
        {LIST_EXTENDEDSELECT, {2}, {2}},
        {LIST_SINGLESELECT, {2}, {}},
        {LIST_BROWSESELECT, {2}, {2}},  // the current item is selected by moving there, not by Space
        {LIST_MULTIPLESELECT, {2}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        FXList* list = Shown(c.mode);
        list->setCurrentItem(2);
        list->setAnchorItem(-1);
        target.Take();
        Stroke(kSpace);
        EXPECT_EQ(Selected(list), c.after_one);
        EXPECT_EQ(list->getAnchorItem(), 2);
        const Notes notes = target.Take();
        ASSERT_GE(notes.size(), 2u);
        EXPECT_EQ(notes[notes.size() - 2], "34 2");
        EXPECT_EQ(notes.back(), "33 2");
        if (c.mode == LIST_BROWSESELECT) {
            EXPECT_EQ(notes.size(), 2u);  // nothing selected by the key
        }
        Stroke(kSpace);
        EXPECT_EQ(Selected(list), c.after_two);
        delete list;
    }
}

// A press on a selected item among several keeps the others until the
// release; then only that item stays selected.
TEST_F(ListInputTest, ClickOnASelectedItemKeepsTheOthersUntilTheRelease) {
    FXList* list = Shown(LIST_EXTENDEDSELECT);
    for (int32_t i : {1, 2, 4}) list->selectItem(i);
    Advance(app->getClickSpeed() + 1);
    Press(30, RowY(2));
    EXPECT_EQ(Selected(list), (std::vector<int32_t>{1, 2, 4}));
    EXPECT_EQ(list->getCurrentItem(), 2);
    target.Take();
    Release(30, RowY(2));
    EXPECT_EQ(Selected(list), std::vector<int32_t>{2});
    EXPECT_EQ(target.Take(), (Notes{"40 1", "40 2", "40 4", "41 2", "34 2", "33 2"}));
}

// Losing the focus forgets the anchor: a shift-click then selects only the
// clicked item and makes it the anchor.
TEST_F(ListInputTest, ShiftClickAfterTheFocusLeftSelectsOnlyTheClickedItem) {
    FXList* list = Shown(LIST_EXTENDEDSELECT);
    auto* other = new FXList(shell, 2, nullptr, 0, 0, 200, 10, 60, 40);
    other->create();
    other->show();
    ClickRow(1);
    EXPECT_EQ(list->getAnchorItem(), 1);
    other->setFocus();
    RunPending();
    EXPECT_EQ(list->getAnchorItem(), -1);
    ClickRow(4, FX_STATE_SHIFT);
    EXPECT_EQ(Selected(list), (std::vector<int32_t>{1, 4}));  // 1 was selected before and stays
    EXPECT_EQ(list->getAnchorItem(), 4);
    // With the focus kept, a shift-click extends from that anchor.
    ClickRow(2, FX_STATE_SHIFT);
    EXPECT_EQ(Selected(list), (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST_F(ListInputTest, RightPressOnEmptySpaceClearsTheSelectionQuietly) {
    FXList* list = Shown(LIST_EXTENDEDSELECT, 3);
    list->selectItem(0);
    list->selectItem(2);
    target.Take();
    Move(30, RowY(6));
    Pointer(kGrRightDown, 30, RowY(6));
    Pointer(kGrRightUp, 30, RowY(6));
    EXPECT_TRUE(Selected(list).empty());
    EXPECT_TRUE(target.Take().empty());
    // On an unselected item the press makes it current.
    Move(30, RowY(1));
    Pointer(kGrRightDown, 30, RowY(1));
    Pointer(kGrRightUp, 30, RowY(1));
    EXPECT_EQ(list->getCurrentItem(), 1);
    EXPECT_EQ(target.Take(), (Notes{"38 1"}));
}

// A press on a selected draggable item and a move past the drag distance
// begin the drag; motion and the release reach the subclass.
TEST_F(ListInputTest, DragHandOffToASubclass) {
    auto* list = Shown<DraggingList>(LIST_EXTENDEDSELECT);
    list->retrieveItem(1)->setDraggable(true);
    list->selectItem(1);
    // The press lands on the item's text.
    Advance(app->getClickSpeed() + 1);
    Press(15, RowY(1));
    Move(16, RowY(1));  // within the drag distance
    EXPECT_TRUE(list->drags.empty());
    Move(15 + app->getDragDelta() + 2, RowY(1));
    EXPECT_EQ(list->drags, std::vector<uint32_t>{SEL_BEGINDRAG});
    Move(60, RowY(2));
    Release(60, RowY(2));
    EXPECT_EQ(list->drags, (std::vector<uint32_t>{SEL_BEGINDRAG, SEL_DRAGGED, SEL_ENDDRAG}));
    // An item that is not draggable, or not selected, starts none.
    list->drags.clear();
    Advance(app->getClickSpeed() + 1);
    Press(15, RowY(3));
    Move(15 + app->getDragDelta() + 2, RowY(3));
    Release(15 + app->getDragDelta() + 2, RowY(3));
    EXPECT_TRUE(list->drags.empty());
}

}  // namespace list_input_test
