// The tree under the scripted keyboard and pointer, where the gallery's
// log cannot tell: what a key release answers, a target that takes the
// double click, trees that show everything expanded, and drags.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "control_fixture.h"
#include "note_target.h"
#include "toolkit/event.h"
#include "toolkit/keys.h"
#include "toolkit/font.h"
#include "widgets/tree_list.h"

namespace tree_input_test {

constexpr uint32_t kId = 4;

std::string Name(const void* data) {
    if (!data) return "-";
    const FXWString& text = static_cast<const FXTreeItem*>(data)->getText();
    std::string out;
    for (int32_t i = 0; i < text.length(); ++i) out.push_back(static_cast<char>(text[i]));
    return out;
}

// What the tree tells its target, as "TYPE TEXT" lines.
class Target : public widgettest::NoteTarget {
public:
    Target() : NoteTarget(SEL_ENDDRAG, Name) {}
};

using widgettest::Notes;

// A tree that takes the drag and keeps what the drag told it.
class DraggingTree : public FXTreeList {
    FX_OBJECT_CLASS(DraggingTree)

public:
    using FXTreeList::FXTreeList;
    long onBeginDrag(FXObject*, FXSelector, void*) {
        drags.push_back(SEL_BEGINDRAG);
        return 1;
    }
    long onEndDrag(FXObject*, FXSelector, void*) {
        drags.push_back(SEL_ENDDRAG);
        return 1;
    }
    std::vector<uint32_t> drags;
};

const FXMapEntry kDraggingTreeMap[] = {
    fxMapRow(SEL_BEGINDRAG, 0, &DraggingTree::onBeginDrag),
    fxMapRow(SEL_ENDDRAG, 0, &DraggingTree::onEndDrag),
};
FX_CLASS_RECORD(DraggingTree, FXTreeList, kDraggingTreeMap, 2)

class TreeInputTest : public widgettest::ControlFixture {
protected:
    // At (10, 10) of the shell: a (a1, a2), b, c; a is current.
    FXTreeList* MakeTree(uint32_t options = TREELIST_EXTENDEDSELECT) {
        tree = new DraggingTree(shell, 6, &target, kId, options | LAYOUT_FIX_X | LAYOUT_FIX_Y, 10, 10, 160, 0);
        tree->resize(160, tree->getDefaultHeight());
        a = tree->addItemLast(nullptr, FXWString(u"a"));
        a1 = tree->addItemLast(a, FXWString(u"a1"));
        tree->addItemLast(a, FXWString(u"a2"));
        b = tree->addItemLast(nullptr, FXWString(u"b"));
        c = tree->addItemLast(nullptr, FXWString(u"c"));
        ShowShell();
        tree->setFocus();
        tree->dispatchMessage(tree, fxsel(SEL_FOCUSIN, 0), nullptr);
        RunPending();
        target.Take();
        return tree;
    }
    int32_t Row() const { return app->getNormalFont()->getFontHeight() + 4; }
    int32_t RowY(int32_t row) const { return 10 + row * Row() + Row() / 2; }
    // What the tree answers to a key event sent to it directly.
    long Send(uint32_t type, uint32_t code) {
        FXEvent event;
        event.type = static_cast<int32_t>(type);
        event.code = code;
        return tree->dispatchMessage(tree, fxsel(type, 0), &event);
    }

    Target target;
    FXTreeList* tree = nullptr;
    FXTreeItem *a = nullptr, *a1 = nullptr, *b = nullptr, *c = nullptr;
};

TEST_F(TreeInputTest, ReturnReleaseIsHandledOnlyOnAnExpandedItem) {
    MakeTree();
    EXPECT_EQ(Send(SEL_KEYRELEASE, FX_KEYSYM_RETURN), 0);
    EXPECT_EQ(Send(SEL_KEYPRESS, FX_KEYSYM_RETURN), 1);  // expands a: the command follows
    EXPECT_EQ(target.Take(), (Notes{"35 a", "47 a", "33 a"}));
    EXPECT_EQ(Send(SEL_KEYRELEASE, FX_KEYSYM_RETURN), 1);
    EXPECT_EQ(Send(SEL_KEYRELEASE, FX_KEYSYM_KP_ENTER), 1);
}

TEST_F(TreeInputTest, ATargetThatTakesTheDoubleClickKeepsTheExpansion) {
    MakeTree();
    target.answers[SEL_DOUBLECLICKED] = 1;
    Type(FX_KEYSYM_RETURN);
    EXPECT_EQ(target.Take(), (Notes{"35 a", "33 a"}));
    EXPECT_FALSE(a->isExpanded());
}

TEST_F(TreeInputTest, KeypadPlusAndMinusToggleThroughTheDoubleClick) {
    MakeTree();
    Type(FX_KEYSYM_KP_SUBTRACT);  // a is collapsed: nothing
    EXPECT_TRUE(target.Take().empty());
    Type(FX_KEYSYM_KP_ADD);
    EXPECT_EQ(target.Take(), (Notes{"35 a", "47 a"}));
    Type(FX_KEYSYM_KP_ADD);
    EXPECT_TRUE(target.Take().empty());
    Type(FX_KEYSYM_KP_SUBTRACT);
    EXPECT_EQ(target.Take(), (Notes{"35 a", "48 a"}));
    // Right expands in place, a second Right enters the children.
    Type(FX_KEYSYM_RIGHT);
    EXPECT_TRUE(a->isExpanded());
    EXPECT_EQ(tree->getCurrentItem(), a);
    Type(FX_KEYSYM_RIGHT);
    EXPECT_EQ(tree->getCurrentItem(), a1);
    Type(FX_KEYSYM_LEFT);
    EXPECT_EQ(tree->getCurrentItem(), a);
    Type(FX_KEYSYM_END);
    EXPECT_EQ(tree->getCurrentItem(), c);
    Type(FX_KEYSYM_UP);
    Type(FX_KEYSYM_UP);
    EXPECT_EQ(tree->getCurrentItem()->getText(), FXWString(u"a2"));
}

TEST_F(TreeInputTest, AllShownExpandedSelectsNothingOnPressAndFollowsThePointer) {
    MakeTree(TREELIST_EXTENDEDSELECT | TREELIST_AUTOSELECT);
    // Every item with children shows them: a1 is row 1.
    Move(40, RowY(1));
    EXPECT_EQ(tree->getCurrentItem(), a1);
    Move(40, RowY(3));
    EXPECT_EQ(tree->getCurrentItem(), b);
    Press(40, RowY(4));
    EXPECT_EQ(tree->getCurrentItem(), c);  // the motion before the press
    target.Take();
    Release(40, RowY(4));
    EXPECT_EQ(target.Take(), (Notes{"34 c", "33 c"}));
    EXPECT_FALSE(c->isSelected());
    EXPECT_FALSE(b->isSelected());
}

TEST_F(TreeInputTest, FocusLossDuringADragEndsIt) {
    MakeTree();
    b->setDraggable(true);
    Press(15, RowY(1));  // on the text
    EXPECT_TRUE(b->isSelected());
    Move(15 + app->getDragDelta() + 4, RowY(1));
    auto* dragging = static_cast<DraggingTree*>(tree);
    EXPECT_EQ(dragging->drags, (std::vector<uint32_t>{SEL_BEGINDRAG}));
    target.Take();
    tree->dispatchMessage(tree, fxsel(SEL_FOCUSOUT, 0), nullptr);
    EXPECT_EQ(dragging->drags, (std::vector<uint32_t>{SEL_BEGINDRAG, SEL_ENDDRAG}));
    EXPECT_EQ(tree->getAnchorItem(), nullptr);
    Release(15, RowY(1));
    EXPECT_TRUE(target.Take().empty());  // the press was forgotten
}

}  // namespace tree_input_test
