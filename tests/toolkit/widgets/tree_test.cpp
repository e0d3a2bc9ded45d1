/*
 * Tests the tree list by calling its methods directly and comparing what it returns, what it links
 * and what it tells its target. The fixture builds one small tree of seven items and keeps a
 * pointer to each item. The target turns messages into short notes, which a test takes and so
 * empties before the next step, so each expectation covers only the calls since the last take.
 * Expected pixel positions are worked out from the font height, so they hold for whatever font the
 * fixture has. The last part feeds the tree hand-written stream bytes and broken links to see what
 * loading keeps and what it frees.
 */
#include "widgets/tree_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "control_fixture.h"
#include "note_target.h"
#include "toolkit/font.h"
#include "toolkit/icon.h"
#include "toolkit/stream.h"

namespace tree_test {

constexpr uint32_t kId = 9;

// Each unit is narrowed to a single char, which is exact for the ASCII labels used in these tests;
// a label outside ASCII would not come through unchanged.
std::string Utf8(const FXWString& text) {
    std::string out;
    for (int32_t i = 0; i < text.length(); ++i) out.push_back(static_cast<char>(text[i]));
    return out;
}

// A message without an item reads as "-", so a current item that becomes null shows up as the note
// "38 -". Otherwise the data must point at a live item, because its text is read here.
std::string Name(const void* data) {
    return data ? Utf8(static_cast<const FXTreeItem*>(data)->getText()) : std::string("-");
}

// What the tree tells its target, as "TYPE TEXT" lines.
class Target : public widgettest::NoteTarget {
public:
    Target() : NoteTarget(SEL_ENDDRAG, Name) {}
};

using widgettest::Notes;

// A tree whose items may refuse to expand.
class GuardedTree : public FXTreeList {
    FX_OBJECT_CLASS(GuardedTree)

public:
    using FXTreeList::FXTreeList;
    // The switch is asked first: when it is off the base is never called and the answer is false,
    // which makes expandTree answer false and leaves the item collapsed. When it is on, the base
    // alone decides.
    bool allowExpand(FXTreeItem* item, bool notify) override {
        return allow && FXTreeList::allowExpand(item, notify);
    }
    bool allow = true;
};
FX_CLASS_RECORD(GuardedTree, FXTreeList, nullptr, 0)

class TreeTest : public widgettest::ControlFixture {
protected:
    // A tree at (10, 10) of the shell, 160 wide and `rows` rows high:
    //   a (a1, a2 (a21)), b (b1), c
    FXTreeList* MakeTree(uint32_t options = TREELIST_EXTENDEDSELECT, int32_t rows = 6, bool guarded = false) {
        // The fixed position flags are added to whatever the caller passes, so a test names only
        // the selection mode and the box style.
        options |= LAYOUT_FIX_X | LAYOUT_FIX_Y;
        FXTreeList* tree = guarded ? new GuardedTree(shell, rows, &target, kId, options, 10, 10, 160, 0)
                                   : new FXTreeList(shell, rows, &target, kId, options, 10, 10, 160, 0);
        tree->resize(160, tree->getDefaultHeight());
        // Parents come before their children, as each add needs its parent pointer. The adds do
        // not ask for notification, so the target has heard nothing when this returns, yet a,
        // being the first root, is already current. A second call points these members at the new
        // tree, so a test must be done with the old items by then.
        a = tree->addItemLast(nullptr, FXWString(u"a"));
        a1 = tree->addItemLast(a, FXWString(u"a1"));
        a2 = tree->addItemLast(a, FXWString(u"a2"));
        a21 = tree->addItemLast(a2, FXWString(u"a21"));
        b = tree->addItemLast(nullptr, FXWString(u"b"));
        b1 = tree->addItemLast(b, FXWString(u"b1"));
        c = tree->addItemLast(nullptr, FXWString(u"c"));
        return tree;
    }
    // The height of an item that has text and no icon, the same font height plus 4 that ItemSizes
    // checks. Row n of a tree of such items therefore starts at n * Row().
    int32_t Row() const { return app->getNormalFont()->getFontHeight() + 4; }
    // The walk goes through getBelow, which ignores expansion, so selected items inside collapsed
    // branches are listed too, in depth-first order.
    std::vector<std::string> Selected(const FXTreeList* tree) const {
        std::vector<std::string> names;
        for (FXTreeItem* item = tree->getFirstItem(); item; item = FXTreeList::getBelow(item))
            if (item->isSelected()) names.push_back(Name(item));
        return names;
    }

    Target target;
    // Plain pointers into the tree, which deletes the items. After a removal the pointers to the
    // removed items dangle and must not be used again.
    FXTreeItem *a = nullptr, *a1 = nullptr, *a2 = nullptr, *a21 = nullptr, *b = nullptr, *b1 = nullptr,
               *c = nullptr;
};

// Programming errors.

using TreeDeathTest = TreeTest;

// gtest runs suites whose names end in DeathTest before the others. Each call dies in a child
// process, so its effects never reach this one and a single tree can serve all the cases.
TEST_F(TreeDeathTest, NullItemsEndWithTheirMessages) {
    FXTreeList* tree = MakeTree();
    // A typed null picks the overload that takes an item; addItemFirst and addItemLast also have
    // one that takes a text.
    FXTreeItem* none = nullptr;
    // The message is a regular expression matched against what the dying process prints, which is
    // why the final dot is escaped.
    const struct {
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[&] { tree->setItemText(none, FXWString()); }, "FXTreeList::setItemText: item is NULL\\."},
        {[&] { tree->getItemText(none); }, "FXTreeList::getItemText: item is NULL\\."},
        {[&] { tree->setItemOpenIcon(none, nullptr); }, "FXTreeList::setItemOpenIcon: item is NULL\\."},
        {[&] { tree->getItemClosedIcon(none); }, "FXTreeList::getItemClosedIcon: item is NULL\\."},
        {[&] { tree->getItemData(none); }, "FXTreeList::getItemData: item is NULL\\."},
        {[&] { tree->isItemSelected(none); }, "FXTreeList::isItemSelected: item is NULL\\."},
        {[&] { tree->isItemLeaf(none); }, "FXTreeList::isItemLeaf: item is NULL\\."},
        {[&] { tree->isItemExpanded(none); }, "FXTreeList::isItemExpanded: item is NULL\\."},
        {[&] { tree->isItemVisible(none); }, "FXTreeList::isItemVisible: item is NULL\\."},
        {[&] { tree->enableItem(none); }, "FXTreeList::enableItem: item is NULL\\."},
        {[&] { tree->selectItem(none); }, "FXTreeList::selectItem: item is NULL\\."},
        {[&] { tree->toggleItem(none); }, "FXTreeList::toggleItem: item is NULL\\."},
        {[&] { tree->openItem(none); }, "FXTreeList::openItem: item is NULL\\."},
        {[&] { tree->closeItem(none); }, "FXTreeList::closeItem: item is NULL\\."},
        {[&] { tree->expandTree(none); }, "FXTreeList::expandTree: tree is NULL\\."},
        {[&] { tree->collapseTree(none); }, "FXTreeList::collapseTree: tree is NULL\\."},
        {[&] { tree->addItemFirst(nullptr, none); }, "FXTreeList::addItemFirst: item is NULL\\."},
        {[&] { tree->addItemLast(a, none); }, "FXTreeList::addItemLast: item is NULL\\."},
        {[&] { tree->addItemAfter(none, FXWString(u"x")); }, "FXTreeList::addItemAfter: other item is NULL\\."},
        {[&] { tree->addItemBefore(a, none); }, "FXTreeList::addItemBefore: item is NULL\\."},
        {[&] { tree->reparentItem(none, a); }, "FXTreeList::reparentItem: item is NULL\\."},
        {[&] { tree->setFont(nullptr); }, "FXTreeList::setFont: NULL font specified\\."},
        // A move under itself or its own descendant would make a cycle.
        {[&] { tree->reparentItem(a, a); }, "FXTreeList::reparentItem: new parent is the item or lies below it\\."},
        {[&] { tree->reparentItem(a, a21); }, "FXTreeList::reparentItem: new parent is the item or lies below it\\."},
    };
    for (const auto& c : cases) EXPECT_DEATH(c.call(), c.message) << c.message;
}

// Structure.

TEST_F(TreeTest, AddingMakesOnlyTheFirstRootCurrentAndNeverOpensIt) {
    auto* tree = new FXTreeList(shell, 4, &target, kId);
    // The last argument asks for notification. The first root gives two notes, the insertion and
    // then the change of current item, but no "45": becoming current by being added does not open
    // an item, whereas setCurrentItem does.
    FXTreeItem* first = tree->addItemLast(nullptr, FXWString(u"first"), nullptr, nullptr, 0, true);
    EXPECT_EQ(tree->getCurrentItem(), first);
    EXPECT_FALSE(first->isOpened());
    EXPECT_EQ(target.Take(), (Notes{"42 first", "38 first"}));
    // Adding under a parent sets the parent's has-items bit. The current item stays on first, so
    // only the insertion is told.
    FXTreeItem* child = tree->addItemFirst(first, FXWString(u"child"), nullptr, nullptr, 0, true);
    EXPECT_TRUE(first->hasItems());
    EXPECT_EQ(tree->getCurrentItem(), first);
    EXPECT_EQ(target.Take(), (Notes{"42 child"}));
    // After and before link beside the other item, under its parent, and
    // touch neither the parent's bit nor the current item.
    FXTreeItem* after = tree->addItemAfter(child, FXWString(u"after"), nullptr, nullptr, 0, true);
    // This add and the next one do not ask for notification, which is why only "42 after" is
    // expected below.
    FXTreeItem* before = tree->addItemBefore(child, FXWString(u"before"));
    tree->addItemLast(nullptr, FXWString(u"second"));
    EXPECT_EQ(target.Take(), (Notes{"42 after"}));
    EXPECT_EQ(before->getParent(), first);
    EXPECT_EQ(first->getFirst(), before);
    EXPECT_EQ(first->getLast(), after);
    EXPECT_EQ(tree->getNumChildren(first), 3);
    // Only roots are counted: first and second give 2, although the tree holds five items by now.
    EXPECT_EQ(tree->getNumItems(), 2);
    EXPECT_EQ(tree->getCurrentItem(), first);
    FXTreeItem* leaf = tree->addItemFirst(nullptr, FXWString(u"zero"));
    FXTreeItem* bare = tree->addItemAfter(leaf, FXWString(u"bare"));
    tree->addItemLast(bare, FXWString(u"x"));
    // The bit is cleared by hand while x is still a child, so that the following insertion beside
    // x would show if it set the bit again.
    bare->setHasItems(false);
    tree->addItemBefore(bare->getFirst(), FXWString(u"y"));
    EXPECT_FALSE(bare->hasItems());
}

TEST_F(TreeTest, RemovingMovesPointersToASiblingNeverToTheParent) {
    FXTreeList* tree = MakeTree();
    // The only child of an expanded parent.
    tree->expandTree(b, true);
    tree->setCurrentItem(b1);
    target.Take();
    tree->removeItem(b1, true);
    // The deletion is told before the change of current item. b1 has no sibling, so the current
    // item becomes null instead of moving up to b.
    EXPECT_EQ(target.Take(), (Notes{"44 b1", "38 -"}));
    EXPECT_EQ(tree->getCurrentItem(), nullptr);
    EXPECT_TRUE(b->isExpanded());
    // Neither the expanded state nor the has-items bit is taken back when the last child goes; b
    // still claims children while it has none.
    EXPECT_TRUE(b->hasItems());
    // Next sibling first, else the previous one, for all three pointers.
    tree->setCurrentItem(a1);
    tree->setAnchorItem(a1);
    tree->removeItem(a1);
    EXPECT_EQ(tree->getCurrentItem(), a2);
    EXPECT_EQ(tree->getAnchorItem(), a2);
    EXPECT_EQ(tree->getExtentItem(), a2);
    tree->setCurrentItem(c);
    // c is the last root and has no next sibling, so the current item falls back to b, the one
    // before it.
    tree->removeItem(c);
    EXPECT_EQ(tree->getCurrentItem(), b);
    // A subtree goes child first; none does nothing.
    target.Take();
    tree->removeItem(a, true);
    EXPECT_EQ(target.Take(), (Notes{"44 a21", "44 a2", "44 a"}));
    tree->removeItem(nullptr, true);
    EXPECT_EQ(tree->getFirstItem(), b);
    EXPECT_EQ(tree->getLastItem(), b);
}

TEST_F(TreeTest, RemoveItemsTakesEachSuccessorFirstAndClearEmpties) {
    FXTreeList* tree = MakeTree();
    tree->removeItems(a, b, true);
    // a is current from the start, so its removal, children first, moves the current item to b and
    // tells "38 b". b then goes after its child b1, and the current item moves on to c. Removing
    // a1 or b1 moves nothing, since neither is current.
    EXPECT_EQ(target.Take(), (Notes{"44 a1", "44 a21", "44 a2", "44 a", "38 b", "44 b1", "44 b", "38 c"}));
    EXPECT_EQ(tree->getFirstItem(), c);
    tree->clearItems();
    EXPECT_EQ(tree->getFirstItem(), nullptr);
    EXPECT_EQ(tree->getLastItem(), nullptr);
    EXPECT_EQ(tree->getCurrentItem(), nullptr);
}

// A target that changes the tree while it hears of a removal: the removal
// goes on from the tree as the target left it, never from an item the
// target freed, and every item removed is deleted once.
TEST_F(TreeTest, RemovalHoldsAgainstATargetThatChangesTheTree) {
    struct Case {
        const char* name;
        const char* trigger;  // the note on which the target acts, once
        std::function<void(FXTreeList*)> act;
        std::function<void(FXTreeList*)> remove;
        std::vector<std::string> left;  // depth first afterwards
        int added = 0;
    };
    // The lambdas capture this and not the item pointers, because the table is built before
    // MakeTree fills a, b and c in each round. In the last case a and its three descendants go,
    // then b is found under c and the removal stops, leaving c, b and b1.
    const Case cases[] = {
        {"the next root removed while the first goes", "44 a",
         [this](FXTreeList* t) { t->removeItem(b, true); },
         [](FXTreeList* t) { t->clearItems(true); }, {}},
        {"the last of the range removed", "44 a1",
         [this](FXTreeList* t) { t->removeItem(b, true); },
         [this](FXTreeList* t) { t->removeItems(a, b, true); }, {"c"}},
        {"the parent removed while its child goes", "44 a1",
         [this](FXTreeList* t) { t->removeItem(a, true); },
         [this](FXTreeList* t) { t->removeItems(a, b, true); }, {"c"}},
        {"the parent removed while its child goes alone", "44 a1",
         [this](FXTreeList* t) { t->removeItem(a, true); },
         [this](FXTreeList* t) { t->removeItem(a1, true); }, {"b", "b1", "c"}},
        {"the item itself removed again", "44 b",
         [this](FXTreeList* t) { t->removeItem(b, true); },
         [this](FXTreeList* t) { t->removeItems(b, c, true); }, {"a", "a1", "a2", "a21"}},
        {"a child added to the item that goes", "44 b",
         [this](FXTreeList* t) { t->addItemLast(b, FXWString(u"b2")); },
         [this](FXTreeList* t) { t->removeItem(b, true); }, {"a", "a1", "a2", "a21", "c"}, 1},
        {"the new current item removed", "38 b",
         [this](FXTreeList* t) { t->removeItem(b, true); },
         [this](FXTreeList* t) { t->removeItems(a, c, true); }, {}},
        {"the successor moved under another parent", "44 a",
         [this](FXTreeList* t) { t->reparentItem(b, c); },
         [this](FXTreeList* t) { t->removeItems(a, c, true); }, {"c", "b", "b1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FXTreeList* tree = MakeTree();
        tree->setCurrentItem(a);
        target.Take();
        bool acted = false;
        // The hook runs after the note is stored, so back() is the message being told. acted is
        // set before the change is made because the change can raise further notes, which enter
        // the hook again; set later, the target could act twice.
        target.hook = [&](FXObject*, uint32_t) {
            if (acted || target.notes.back() != c.trigger) return;
            acted = true;
            c.act(tree);
        };
        c.remove(tree);
        // The hook refers to this round's local variables, so it must be gone before they are, and
        // before the tree is deleted.
        target.hook = nullptr;
        // Without this a case would also pass when its trigger never came and the tree was never
        // changed during the removal.
        EXPECT_TRUE(acted);
        std::vector<std::string> left;
        for (FXTreeItem* item = tree->getFirstItem(); item; item = FXTreeList::getBelow(item))
            left.push_back(Name(item));
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(tree->getLastItem() ? tree->getLastItem()->getNext() : nullptr, nullptr);
        int deleted = 0;
        for (const std::string& note : target.Take()) deleted += note.rfind("44 ", 0) == 0;
        // Each of the seven items from MakeTree, plus any added by the target, is either still in
        // the tree or was told deleted once. For the added child: five items are left and b1, b2
        // and b are told, so 3 + 5 = 7 + 1.
        EXPECT_EQ(deleted + static_cast<int>(left.size()), 7 + c.added) << "told twice or not at all";
        delete tree;
    }
}

TEST_F(TreeTest, ReparentAppendsAsTheLastChild) {
    FXTreeList* tree = MakeTree();
    tree->reparentItem(a1, b);
    EXPECT_EQ(b->getLast(), a1);
    EXPECT_EQ(a1->getPrev(), b1);
    EXPECT_EQ(a->getFirst(), a2);
    EXPECT_EQ(a2->getPrev(), nullptr);
    tree->reparentItem(b1, b);  // the same parent: nothing moves
    EXPECT_EQ(b->getFirst(), b1);
    // A null parent stands for the chain of roots. a2 lands after c as the new last root and
    // brings its child a21 along.
    tree->reparentItem(a2, nullptr);
    EXPECT_EQ(tree->getLastItem(), a2);
    EXPECT_EQ(a2->getParent(), nullptr);
    EXPECT_EQ(a2->getFirst(), a21);
    EXPECT_EQ(a->getFirst(), nullptr);
}

TEST_F(TreeTest, BelowAndAboveIgnoreExpansion) {
    FXTreeList* tree = MakeTree();
    std::vector<std::string> down, up;
    // Nothing is expanded here, yet the walk visits all seven items, parents before children.
    // getAbove has to give exactly the reverse; c is a valid start for it because it is the last
    // root and has no children.
    for (FXTreeItem* item = tree->getFirstItem(); item; item = FXTreeList::getBelow(item)) down.push_back(Name(item));
    for (FXTreeItem* item = c; item; item = FXTreeList::getAbove(item)) up.push_back(Name(item));
    EXPECT_EQ(down, (std::vector<std::string>{"a", "a1", "a2", "a21", "b", "b1", "c"}));
    std::reverse(up.begin(), up.end());
    EXPECT_EQ(up, down);
}

// Selection.

TEST_F(TreeTest, SelectionByMode) {
    struct Case {
        uint32_t mode;
        bool select;                   // selectItem's answer on an unselected item
        bool deselect_clears;          // deselectItem clears a selected one
        bool toggle_off;               // toggleItem clears a selected one
        std::vector<std::string> two;  // after selecting a1 and then b
    };
    // Answers and effects are listed apart because they differ. In browse mode deselectItem
    // answers true but the item stays selected. With no mode bit selectItem answers true and
    // selects nothing, so the list of selected items is empty.
    const Case cases[] = {
        {TREELIST_EXTENDEDSELECT, true, true, true, {"a1", "b"}},
        {TREELIST_SINGLESELECT, true, true, true, {"b"}},
        {TREELIST_BROWSESELECT, true, false, false, {"b"}},
        {TREELIST_MULTIPLESELECT, true, true, true, {"a1", "b"}},
        {0, true, false, false, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.mode);
        FXTreeList* tree = MakeTree(k.mode);
        EXPECT_EQ(tree->selectItem(a1), k.select);
        EXPECT_EQ(tree->selectItem(b), k.select);
        EXPECT_EQ(Selected(tree), k.two);
        if (k.mode != 0) {
            // A second selection of the same item changes nothing and answers false.
            EXPECT_FALSE(tree->selectItem(b));
            EXPECT_TRUE(tree->deselectItem(b));
            EXPECT_EQ(b->isSelected(), !k.deselect_clears);
            // Selects b again so that the toggle starts from a selected item in each of these
            // modes, whether or not the deselection above cleared it.
            tree->selectItem(b);
            EXPECT_TRUE(tree->toggleItem(b));
            EXPECT_EQ(b->isSelected(), !k.toggle_off);
        } else {
            EXPECT_FALSE(tree->deselectItem(b));
            EXPECT_TRUE(tree->toggleItem(b));
            EXPECT_FALSE(b->isSelected());
        }
        delete tree;
    }
}

TEST_F(TreeTest, ExtendAndKillReachCollapsedBranches) {
    FXTreeList* tree = MakeTree();
    tree->setAnchorItem(a);
    tree->selectItem(a);
    target.Take();
    // The range runs from the anchor a down to b in depth-first order, so it takes in the hidden
    // a1, a2 and a21. a was already selected and gets no note.
    EXPECT_TRUE(tree->extendSelection(b, true));
    EXPECT_EQ(Selected(tree), (std::vector<std::string>{"a", "a1", "a2", "a21", "b"}));
    EXPECT_EQ(target.Take(), (Notes{"41 a1", "41 a2", "41 a21", "41 b"}));
    EXPECT_EQ(tree->getExtentItem(), b);
    // Back towards the anchor: what lies beyond the item is given up.
    EXPECT_TRUE(tree->extendSelection(a2, true));
    EXPECT_EQ(Selected(tree), (std::vector<std::string>{"a", "a1", "a2"}));
    EXPECT_EQ(target.Take(), (Notes{"40 a21", "40 b"}));
    EXPECT_TRUE(tree->killSelection(true));
    EXPECT_EQ(target.Take(), (Notes{"40 a", "40 a1", "40 a2"}));
    // The answer tells whether anything was deselected; with an empty selection it is false.
    EXPECT_FALSE(tree->killSelection(true));
    EXPECT_FALSE(tree->extendSelection(nullptr));
}

TEST_F(TreeTest, SetCurrentItemClosesTheOldOpensTheNewThenChanges) {
    FXTreeList* tree = MakeTree();
    tree->setCurrentItem(b, true);
    // There is no "46 a" although a was the current item: it became current by being added and was
    // never opened, so there is nothing to close.
    EXPECT_EQ(target.Take(), (Notes{"45 b", "38 b"}));
    tree->setCurrentItem(c, true);
    EXPECT_EQ(target.Take(), (Notes{"46 b", "45 c", "38 c"}));
    EXPECT_FALSE(b->isOpened());
    EXPECT_TRUE(c->isOpened());
    tree->setCurrentItem(c, true);
    EXPECT_TRUE(target.Take().empty());
    // The old tree goes first; the next MakeTree call points b and c at items of the new one.
    delete tree;
    // Browse mode selects an enabled current item, not a disabled one.
    tree = MakeTree(TREELIST_BROWSESELECT);
    tree->disableItem(b);
    tree->setCurrentItem(b);
    EXPECT_FALSE(b->isSelected());
    tree->setCurrentItem(c);
    EXPECT_TRUE(c->isSelected());
}

// Expansion.

TEST_F(TreeTest, ExpandingGoesThroughTheMap) {
    // The cast holds only because the third argument made MakeTree create a GuardedTree.
    auto* tree = static_cast<GuardedTree*>(MakeTree(TREELIST_EXTENDEDSELECT, 6, true));
    // The answer is true although a stays collapsed, so it cannot be taken as proof that the item
    // is now open.
    EXPECT_TRUE(tree->expandTree(a, false));
    EXPECT_FALSE(a->isExpanded());  // without notify the base leaves it
    EXPECT_TRUE(tree->expandTree(a, true));
    EXPECT_TRUE(a->isExpanded());
    EXPECT_EQ(target.Take(), (Notes{"47 a"}));
    EXPECT_FALSE(tree->expandTree(a, true));
    EXPECT_TRUE(tree->collapseTree(a, true));
    EXPECT_EQ(target.Take(), (Notes{"48 a"}));
    EXPECT_FALSE(tree->collapseTree(a, true));
    tree->allow = false;
    EXPECT_FALSE(tree->expandTree(a, true));
    EXPECT_FALSE(a->isExpanded());
    tree->allow = true;
    EXPECT_TRUE(tree->expandAll(nullptr, true));
    // A null start means the whole tree. Only items with children are expanded and told, parents
    // first: a, then a2 inside it, then b. The leaves a1, a21, b1 and c give no note.
    EXPECT_EQ(target.Take(), (Notes{"47 a", "47 a2", "47 b"}));
    // All shown expanded: every item with children counts as expanded.
    FXTreeList* shown = MakeTree(TREELIST_EXTENDEDSELECT | TREELIST_AUTOSELECT);
    EXPECT_TRUE(shown->isItemExpanded(a));
    // In this mode the tree answers true even for c, which has no children, while a's own expanded
    // bit stays clear. isItemExpanded on the tree and isExpanded on the item are therefore not
    // interchangeable.
    EXPECT_TRUE(shown->isItemExpanded(c));
    EXPECT_FALSE(a->isExpanded());
    // Asking for the content height brings the layout up to date, so the height and positions read
    // afterwards are current. Other geometry tests make the same call for this reason.
    shown->getContentHeight();
    EXPECT_EQ(shown->getTreeHeight(), 7 * Row());
}

// Measuring and geometry.

TEST_F(TreeTest, ItemSizes) {
    auto* tree = new FXTreeList(shell, 4);
    FXFont* font = app->getNormalFont();
    const int32_t th = font->getFontHeight();
    FXIcon small(app.get(), nullptr, 0, 0, 12, 10);
    FXIcon tall(app.get(), nullptr, 0, 0, 16, 40);
    // These items live on the stack and are never added to the tree, which is passed only so that
    // they can measure with its font.
    FXTreeItem text(FXWString(u"disk"));
    FXTreeItem icons(FXWString(u"disk"), &small, &tall);
    FXTreeItem bare(FXWString(), &small);
    // The braces matter: with parentheses this line would declare a function instead of an item.
    FXTreeItem none{FXWString()};
    const int32_t tw = font->getTextWidth(FXWString(u"disk"));
    EXPECT_EQ(text.getWidth(tree), tw + 8);
    EXPECT_EQ(text.getHeight(tree), th + 4);
    // Of the two icons, 12 by 10 and 16 by 40, the larger one sets the size: 16 for the icon, 16
    // for the space around, plus the text. The next item shows that the first icon alone counts as
    // well.
    EXPECT_EQ(icons.getWidth(tree), tw + 16 + 16);
    EXPECT_EQ(icons.getHeight(tree), std::max(40, th + 4));
    EXPECT_EQ(bare.getWidth(tree), 12 + 4);
    // Without text the height is the icon's alone, 10, with no extra 4; with neither text nor icon
    // it is 0.
    EXPECT_EQ(bare.getHeight(tree), 10);
    EXPECT_EQ(none.getWidth(tree), 4);
    EXPECT_EQ(none.getHeight(tree), 0);
    // Icon at 2, text at icon width + 10.
    EXPECT_EQ(icons.hitTest(tree, 2, icons.getHeight(tree) / 2), 1);
    // The answers are 1 for the icon, 2 for the text and 0 for neither. One pixel left of the
    // icon's edge at 2 is already outside.
    EXPECT_EQ(icons.hitTest(tree, 1, icons.getHeight(tree) / 2), 0);
    EXPECT_EQ(icons.hitTest(tree, 16 + 10, icons.getHeight(tree) / 2), 2);
    // The text starts at 16 + 10 = 26, so 4 pixels past its width is beyond its right edge.
    EXPECT_EQ(icons.hitTest(tree, 16 + 10 + tw + 4, icons.getHeight(tree) / 2), 0);
    EXPECT_EQ(text.hitTest(tree, 2, th / 2), 2);
}

TEST_F(TreeTest, ChildrenIndentByHalfTheParentsHeightPlusIndent) {
    FXTreeList* tree = MakeTree();
    tree->expandTree(a, true);
    tree->expandTree(a2, true);
    tree->getContentHeight();
    // The 8 is the default indent. a1 is one step in and a21 two; a21 is the fourth row shown, so
    // its y is 3 rows.
    const int32_t step = Row() / 2 + 8;
    EXPECT_EQ(a->getX(), 0);
    EXPECT_EQ(a1->getX(), step);
    EXPECT_EQ(a21->getX(), 2 * step);
    EXPECT_EQ(b->getX(), 0);
    EXPECT_EQ(a21->getY(), 3 * Row());
    EXPECT_EQ(b->getY(), 4 * Row());
    // Six rows, not seven: b is still collapsed, so b1 takes no space.
    EXPECT_EQ(tree->getTreeHeight(), 6 * Row());
    tree->setListStyle(TREELIST_EXTENDEDSELECT | TREELIST_ROOT_BOXES);
    tree->setIndent(12);
    tree->getContentHeight();
    // With root boxes the roots move right to make room for them, by the indent plus 4: 12 + 4 =
    // 16. Children keep their step from the parent, now with the new indent.
    EXPECT_EQ(a->getX(), 16);
    EXPECT_EQ(a1->getX(), 16 + Row() / 2 + 12);
}

TEST_F(TreeTest, RowsVisibilityAndHits) {
    FXTreeList* tree = MakeTree(TREELIST_EXTENDEDSELECT | TREELIST_SHOWS_BOXES | TREELIST_ROOT_BOXES, 3);
    ShowShell();
    const int32_t row = Row();
    EXPECT_EQ(tree->getItemAt(0, row / 2), a);
    EXPECT_EQ(tree->getItemAt(1000, row + 1), b);  // x plays no part
    EXPECT_EQ(tree->getItemAt(0, 3 * row), nullptr);
    EXPECT_EQ(tree->getItemAt(0, -1), nullptr);
    // Only the top counts, and the very top edge is out.
    EXPECT_FALSE(tree->isItemVisible(a));
    EXPECT_TRUE(tree->isItemVisible(b));
    // The box answers 3 from x - indent - 2 to x - indent + 6, within 4
    // pixels of the row's middle; window coordinates.
    const int32_t bx = a->getX() - tree->getIndent();
    const int32_t yc = row / 2;
    EXPECT_EQ(tree->hitItem(a, bx - 2, yc), 3);
    EXPECT_EQ(tree->hitItem(a, bx + 6, yc + 4), 3);
    EXPECT_NE(tree->hitItem(a, bx - 3, yc), 3);
    EXPECT_NE(tree->hitItem(a, bx + 7, yc), 3);
    EXPECT_NE(tree->hitItem(a, bx, yc - 5), 3);
    // The same spot relative to the item, in c's own row, answers 0: the box exists only for items
    // with children.
    EXPECT_EQ(tree->hitItem(c, 3 * 0 + c->getX() - tree->getIndent(), 2 * row + yc), 0);  // no children
    EXPECT_EQ(tree->hitItem(a, a->getX() + 4, yc), 2);
    // hitItem tests the given item alone. The point lies in b's row, so for a it is a miss.
    EXPECT_EQ(tree->hitItem(a, a->getX() + 4, row + yc), 0);  // another row
    EXPECT_EQ(tree->hitItem(nullptr, 0, 0), 0);
}

TEST_F(TreeTest, MakeItemVisibleOpensAncestorsAndScrolls) {
    FXTreeList* tree = MakeTree(TREELIST_EXTENDEDSELECT, 3);
    ShowShell();
    const int32_t row = Row();
    const int32_t view = tree->getVisibleHeight();
    // a21 lies two levels deep in collapsed branches. Both ancestors are expanded, but the target
    // is not told, unlike with expandTree and notification.
    tree->makeItemVisible(a21);
    EXPECT_TRUE(a->isExpanded());
    EXPECT_TRUE(a2->isExpanded());
    EXPECT_TRUE(target.Take().empty());
    // The bottom edge fits the viewport: sy = view - y - h.
    EXPECT_EQ(tree->getYPosition(), view - 3 * row - row);
    // The second item first, then the item; the item's top wins.
    tree->expandTree(b, true);
    // b1 is in row 5 once b is open. Showing it first scrolls down, then showing a scrolls back to
    // the top, so the position ends at 0.
    tree->makeItemVisible(a, b1);
    EXPECT_EQ(tree->getYPosition(), 0);
    tree->makeItemVisible(b1);
    EXPECT_EQ(tree->getYPosition(), view - 5 * row - row);
    const int32_t low = tree->getYPosition();
    tree->makeItemVisible(b1, a);  // the item wins over the second one
    EXPECT_EQ(tree->getYPosition(), low);
}

// Look-up and sorting.

TEST_F(TreeTest, FindItemStaysInTheStartsChain) {
    FXTreeList* tree = MakeTree();
    EXPECT_EQ(tree->findItem(FXWString(u"a2")), nullptr);  // roots only
    EXPECT_EQ(tree->findItem(FXWString(u"b")), b);
    // The start picks the chain: a2's siblings are only a1 and a2, so the root a is not found even
    // with wrapping.
    EXPECT_EQ(tree->findItem(FXWString(u"a"), a2, SEARCH_WRAP), nullptr);
    EXPECT_EQ(tree->findItem(FXWString(u"a1"), a2, SEARCH_WRAP), a1);
    // a1 comes before a2, so a forward search without wrapping misses it.
    EXPECT_EQ(tree->findItem(FXWString(u"a1"), a2, 0), nullptr);
    // The start itself is tested first, so a2 matches the prefix before the search wraps round to
    // a1.
    EXPECT_EQ(tree->findItem(FXWString(u"a"), a2, SEARCH_WRAP | SEARCH_PREFIX), a2);
    EXPECT_EQ(tree->findItem(FXWString(u"A"), nullptr, SEARCH_IGNORECASE), a);
    EXPECT_EQ(tree->findItem(FXWString(u"a"), c, SEARCH_BACKWARD), a);
    EXPECT_EQ(tree->findItem(FXWString(u"c"), b, SEARCH_BACKWARD), nullptr);
    EXPECT_EQ(tree->findItem(FXWString(u"c"), b, SEARCH_BACKWARD | SEARCH_WRAP), c);
    EXPECT_EQ(tree->findItem(FXWString(u"a21"), a21, SEARCH_WRAP | SEARCH_BACKWARD), a21);
    auto* empty = new FXTreeList(shell, 1);
    EXPECT_EQ(empty->findItem(FXWString(u"a")), nullptr);
}

// Sorting by the first character only, so equal keys abound.
int32_t first_letter(const FXTreeItem* x, const FXTreeItem* y, uintptr_t) {
    // Only the sign matters to the sort. Both texts must have a first character, as it is read
    // without a length check.
    return static_cast<int32_t>(x->getText()[0]) - static_cast<int32_t>(y->getText()[0]);
}

TEST_F(TreeTest, SortingIsStableAndMatchesStableSort) {
    auto* tree = new FXTreeList(shell, 4);
    for (const char16_t* text : {u"b", u"B", u"a"}) tree->addItemLast(nullptr, FXWString(text));
    tree->sortItems();
    std::vector<std::string> sorted;
    for (FXTreeItem* item = tree->getFirstItem(); item; item = item->getNext()) sorted.push_back(Name(item));
    // By character code B would come first. The default order does not separate the two by case,
    // and b stays ahead of B, as they were added.
    EXPECT_EQ(sorted, (std::vector<std::string>{"a", "b", "B"}));

    // The fixed seed gives the same labels on each run, so a failure can be repeated.
    std::mt19937 random(7);
    tree->setSortFunc(&first_letter);
    // An empty chain, a single item and small or uneven lengths test the ends of the sort; 1000
    // items over five letters give many equal keys.
    for (int32_t count : {0, 1, 2, 3, 7, 64, 333, 1000}) {
        SCOPED_TRACE(count);
        FXTreeItem* parent = tree->addItemLast(nullptr, FXWString(u"parent"));
        std::vector<FXTreeItem*> items;
        for (int32_t i = 0; i < count; ++i) {
            // A letter and a serial number: equal letters must keep their order.
            const FXWString text =
                FXWString::concatCharFirst(static_cast<char16_t>(u'a' + random() % 5), FXWString::fromInt(i));
            items.push_back(tree->addItemLast(parent, text));
        }
        // Runs: some of the chains are partly sorted already.
        if (count > 10) std::sort(items.begin(), items.begin() + count / 3, [](auto* x, auto* y) {
            return first_letter(x, y, 0) < 0;
        });
        // The chain in the vector's order: each moved out and back to the end.
        for (FXTreeItem* item : items) {
            // Moving an item to the parent it already has does nothing, so it must go out to the
            // roots first for the second call to append it at the end.
            tree->reparentItem(item, nullptr);
            tree->reparentItem(item, parent);
        }
        // Copied from the vector as it stands now, not by serial number: std::sort above is not
        // stable, so equal letters may be out of number order already. The chain has the same
        // order, and stability is measured against that.
        std::vector<FXTreeItem*> expected(items);
        std::stable_sort(expected.begin(), expected.end(),
                         [](const FXTreeItem* x, const FXTreeItem* y) { return first_letter(x, y, 0) < 0; });
        tree->sortChildItems(parent);
        std::vector<FXTreeItem*> got;
        for (FXTreeItem* item = parent->getFirst(); item; item = item->getNext()) got.push_back(item);
        EXPECT_EQ(got, expected);
        EXPECT_EQ(parent->getLast(), expected.empty() ? nullptr : expected.back());
        std::vector<FXTreeItem*> back;
        // Walks the previous links from the end, so a sort that repaired only the next links would
        // fail here.
        for (FXTreeItem* item = parent->getLast(); item; item = item->getPrev()) back.insert(back.begin(), item);
        EXPECT_EQ(back, expected);
        tree->removeItem(parent);
    }
}

TEST_F(TreeTest, SortChildItemsRecalculatesOnlyAnExpandedItem) {
    FXTreeList* tree = MakeTree();
    ShowShell();
    tree->setSortFunc(&FXTreeList::descending);
    // Clears the recalculation flag, so that finding it unset after the sort means the sort did
    // not raise it. a is collapsed, so the order of its children changes nothing on display.
    tree->getContentHeight();
    tree->sortChildItems(a);
    EXPECT_EQ(a->getFirst(), a2);
    EXPECT_FALSE(tree->getFlags() & FLAG_RECALC);
    tree->expandTree(a, true);
    // Expanding a calls for a new layout, so the flag is cleared once more; otherwise the last
    // check could pass without the sort having raised it.
    tree->getContentHeight();
    tree->setSortFunc(&FXTreeList::ascending);
    tree->sortChildItems(a);
    EXPECT_EQ(a->getFirst(), a1);
    EXPECT_TRUE(tree->getFlags() & FLAG_RECALC);
}

// The stream form keeps links, text, icons and state, not the data word.
TEST_F(TreeTest, ItemStreamForm) {
    FXTreeList* tree = MakeTree();
    a->setData(42);
    a->setSelected(true);
    FXMemoryStream out;
    ASSERT_TRUE(out.open(STREAM_SAVE));
    // Saving one item reaches the whole tree, since its links to siblings and children are saved
    // with it; the copy counted below has all seven.
    out.saveObject(a);
    ASSERT_EQ(out.status(), STREAM_OK);
    // The bytes are copied out before the stream is closed, so reading does not depend on the
    // closed stream's buffer.
    const std::vector<uint8_t> bytes(out.data(), out.data() + out.getPosition());
    out.close();
    FXMemoryStream in;
    ASSERT_TRUE(in.open(STREAM_LOAD, const_cast<uint8_t*>(bytes.data()), bytes.size()));
    FXTreeItem* loaded = nullptr;
    in.loadObject(loaded);
    EXPECT_EQ(in.status(), STREAM_OK);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getText(), FXWString(u"a"));
    EXPECT_EQ(loaded->getState() & FXTreeItem::SELECTED, FXTreeItem::SELECTED);
    EXPECT_EQ(loaded->getData(), 0u);
    ASSERT_NE(loaded->getFirst(), nullptr);
    EXPECT_EQ(loaded->getFirst()->getText(), FXWString(u"a1"));
    EXPECT_EQ(loaded->getFirst()->getParent(), loaded);
    ASSERT_NE(loaded->getNext(), nullptr);
    EXPECT_EQ(loaded->getNext()->getText(), FXWString(u"b"));
    in.close();
    // The loaded copy is a whole tree of its own.
    std::vector<FXTreeItem*> copies;
    // The pointers are collected first because getBelow reads the links of the current item, which
    // must not have been deleted yet. No tree list owns these copies, so the test deletes each
    // one.
    for (FXTreeItem* item = loaded; item; item = FXTreeList::getBelow(item)) copies.push_back(item);
    EXPECT_EQ(copies.size(), 7u);
    for (FXTreeItem* item : copies) delete item;
    (void)tree;
    EXPECT_STREQ(FXMetaClass::getMetaClassFromName("FXTreeItem")->getClassName(), "FXTreeItem");
}

}  // namespace tree_test

namespace tree_test {

// An item that can break its own links, as a damaged stream might.
class LooseItem : public FXTreeItem {
public:
    using FXTreeItem::FXTreeItem;
    // Sets one link only and leaves its counterpart as it was, which is how a mismatch is made.
    void pointNextTo(FXTreeItem* next) { next_ = next; }
    void pointParentTo(FXTreeItem* parent) { parent_ = parent; }
};

// A tree item that counts the ones in memory; a stream names its class.
class CountedTreeItem : public FXTreeItem {
    FX_OBJECT_CLASS(CountedTreeItem)
public:
    ~CountedTreeItem() override { --live; }
    // Shared by all instances, so a test must compare with the value it read before loading. The
    // constructor adds one and the destructor takes it off again.
    static inline int live = 0;

protected:
    CountedTreeItem() { ++live; }
};

FX_CLASS_RECORD(CountedTreeItem, FXTreeItem, nullptr, 0)

// A tree list's stream written by hand: the window part with every link
// empty, then the items (each object's class name the first time, a back
// reference after that) and the list's own fields.
class TreeStream {
public:
    // Writes the low byte first: 0x12345678 becomes 78 56 34 12.
    void Word(uint32_t word) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
    }
    void Words(std::initializer_list<uint32_t> words) {
        for (uint32_t word : words) Word(word);
    }
    // The length counts 16-bit units, not bytes, and no terminator follows.
    void Text(const std::u16string& text) {
        Word(static_cast<uint32_t>(text.size()));
        for (char16_t unit : text) bytes.push_back(static_cast<uint8_t>(unit)), bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    // The length includes the closing zero byte, so the 15 characters of CountedTreeItem are
    // announced as 16.
    void New(const std::string& name) {
        Words({static_cast<uint32_t>(name.size() + 1), 0});
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back(0);
    }
    // App, visual, size, seven window links, two cursors, accelerators,
    // target, then selector, place, colour, options and key.
    void Window() {
        Words({0, 0, 200, 100});
        // Eleven empty words: seven links, two cursors, the accelerators and the target.
        for (int i = 0; i < 11; ++i) Word(0);
        Words({7, 1, 2, 0xFFEEDDCC, 0x100000, 1});
    }
    std::vector<uint8_t> bytes;
};

// The high bit marks a back reference and the low bits number the objects in the order the stream
// starts them, so kRef alone means object 0 and kRef | 1 object 1. A zero word is an empty link.
constexpr uint32_t kRef = 0x80000000u;

// A tree whose links do not hold together is dropped: the items the
// stream made go when it closes, and the tree keeps none of them.
TEST_F(TreeTest, ADroppedTreeFreesTheItemsTheStreamMade) {
    for (bool sound : {true, false}) {
        SCOPED_TRACE(sound ? "sound tree" : "child that names no parent");
        TreeStream stream;
        stream.Window();
        // A (object 0) with its child B (object 1), whose parent link is A
        // only in the sound tree.
        stream.New("CountedTreeItem");
        stream.Words({0, 0, 0});  // previous, next, parent
        // A's first child is written in place, in the middle of A's own fields. B's fields must
        // therefore be complete before A goes on with its last child, text and state.
        stream.New("CountedTreeItem");
        stream.Words({0, 0, sound ? kRef : 0u, 0, 0});
        stream.Text(u"B");
        stream.Words({0, 0, 0});
        stream.Word(kRef | 1);  // A's last child
        stream.Text(u"A");
        stream.Words({0, 0, 0});
        // A is both the first and the last root; the other three pointers are left empty.
        stream.Words({kRef, kRef, 0, 0, 0});  // first, last, anchor, current, extent
        stream.Words({1, 2, 3, 4, 50, 60, 5, 8});
        stream.Text(u"help");
        const int before = CountedTreeItem::live;
        FXMemoryStream in;
        in.open(STREAM_LOAD, stream.bytes.data(), stream.bytes.size());
        std::unique_ptr<FXTreeList> tree(static_cast<FXTreeList*>(FXTreeList::metaClass.makeInstance()));
        tree->load(in);
        // Both items are still alive right after loading, in the broken case too, although the
        // tree has already dropped them. They are freed only by the close, which is checked next.
        EXPECT_EQ(CountedTreeItem::live, before + 2);
        EXPECT_EQ(in.status(), sound ? STREAM_OK : STREAM_BAD_DATA);
        EXPECT_EQ(in.close(), sound);
        if (sound) {
            ASSERT_NE(tree->getFirstItem(), nullptr);
            EXPECT_EQ(tree->getFirstItem()->getFirst()->getText(), FXWString(u"B"));
            EXPECT_EQ(CountedTreeItem::live, before + 2) << "the tree owns them";
        } else {
            EXPECT_EQ(tree->getFirstItem(), nullptr);
            EXPECT_EQ(CountedTreeItem::live, before) << "freed with the failed load";
        }
        // In the sound case the tree deletes its two items here; in the other they are gone
        // already, and the count must not fall below its starting value.
        tree.reset();
        EXPECT_EQ(CountedTreeItem::live, before);
    }
}

// Makes the base's link check callable from a test, so that it can be tried on damaged links
// without writing a stream for each.
class CheckedTree : public FXTreeList {
public:
    using FXTreeList::FXTreeList;
    using FXTreeList::linksConsistent;
};

// What load checks before it keeps a tree: no loops, back links and
// parents that match.
TEST_F(TreeTest, LoadedLinksAreCheckedForLoopsAndMismatches) {
    auto* tree = new CheckedTree(shell, 4);
    auto* x = new LooseItem(FXWString(u"x"));
    auto* y = new LooseItem(FXWString(u"y"));
    // The tree takes over both items, so the test does not delete them.
    tree->addItemLast(nullptr, x);
    tree->addItemLast(x, y);
    EXPECT_TRUE(tree->linksConsistent());
    y->pointParentTo(nullptr);
    EXPECT_FALSE(tree->linksConsistent());
    // Each fault is undone before the next is made, so each failure has one cause. The links are
    // whole again at the end, when the check must pass once more.
    y->pointParentTo(x);
    y->pointNextTo(x);  // a loop back to the root
    EXPECT_FALSE(tree->linksConsistent());
    y->pointNextTo(nullptr);
    EXPECT_TRUE(tree->linksConsistent());
}

}  // namespace tree_test
