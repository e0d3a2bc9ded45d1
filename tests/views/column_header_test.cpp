/*
 * Exercises a list's column header: the record each item keeps, layout and notices when columns
 * are hidden or shown, lookup by id and key, the column menu, and natural widths. All tests but
 * the first start from the same four-column header, whose columns differ in their flags. Menu
 * choices and updates are sent to the header as messages, with the menu command as sender.
 * Outcomes are read back from the header, from the command's state, or from the messages gathered
 * in the target. The target keeps what it gets, so a test clears it just before the step it
 * measures.
 */
#include "views/column_header.h"

#include <gtest/gtest.h>

#include "list_view_fixture.h"
#include "toolkit/icon.h"
#include "widgets/menu_command.h"
#include "widgets/menu_pane.h"

namespace column_header_test {

using listviewtest::Target;

constexpr uint32_t kHeaderId = 7;

// Sets only the fields the tests vary; a test that needs an icon, sort direction, minimum width or
// data sets it on the returned record.
FXQColumn Column(int32_t id, const char16_t* caption, int32_t width, uint32_t flags = 0,
                 const char16_t* key = u"") {
    FXQColumn column;
    column.id = id;
    column.caption = FXWString(caption);
    column.width = width;
    column.flags = flags;
    column.key = FXWString(key);
    return column;
}

class ColumnHeaderTest : public listviewtest::ShellFixture {
protected:
    // Name 100, Size 80 (hidden), Type 60 (fixed), Note 50 (not offered).
    FXQHeader* Header() {
        // The header gets the address of the fixture's target, which therefore has to outlive it.
        // The shown columns take 100 + 60 + 50 = 210 pixels, and even all four take 290, so they
        // fit in the 400.
        auto* header = new FXQHeader(shell, &target, kHeaderId, LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0, 400, 20);
        header->appendColumn(Column(10, u"Name", 100, 0, u"NAME"));
        header->appendColumn(Column(11, u"Size", 80, FXQColumn::kHidden, u"SIZE"));
        header->appendColumn(Column(12, u"Type", 60, FXQColumn::kFixed, u"TYPE"));
        header->appendColumn(Column(13, u"Note", 50, FXQColumn::kNotOffered, u"NOTE"));
        return header;
    }
    // What the header's update gives the command of column i.
    static FXMenuCommand* Command(FXMenuPane* pane, int32_t index) {
        // The index is a position in the header, not in the menu. A column without a command, such
        // as index 3 of the header above, runs the loop to its end and gives null.
        for (FXWindow* child = pane->getFirst(); child; child = child->getNext())
            if (child->getSelector() == FXQHeader::ID_TOGGLE_FIRST + static_cast<uint32_t>(index))
                return dynamic_cast<FXMenuCommand*>(child);
        return nullptr;
    }
    // Passing the command as sender lets the header answer by changing that command's check and
    // enabled state, without the menu being open.
    static void UpdateCommand(FXQHeader* header, FXMenuCommand* command) {
        header->dispatchMessage(command, fxsel(SEL_UPDATE, command->getSelector()), nullptr);
    }
    Target target;
};

// The column record is copied whole into the item, which owns it.
TEST_F(ColumnHeaderTest, ItemsOwnACopyOfTheirRecord) {
    FXQColumn column = Column(5, u"Name", 120, FXQColumn::kStretch | FXQColumn::kSortable, u"NAME");
    column.minWidth = 40;
    column.sortDirection = -1;
    column.data = 77;
    FXQHeaderItem item(column);
    // Changing the source after the item is built shows that the item does not share it: the
    // caption read below is still "Name".
    column.caption = FXWString(u"changed");
    const FXQColumn* copy = item.getColumn();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->id, 5);
    EXPECT_EQ(copy->width, 120);
    EXPECT_EQ(copy->minWidth, 40);
    EXPECT_EQ(copy->caption, FXWString(u"Name"));
    EXPECT_EQ(copy->sortDirection, -1);
    EXPECT_EQ(copy->key, FXWString(u"NAME"));
    EXPECT_EQ(item.getText(), FXWString(u"Name"));
    EXPECT_EQ(item.getSize(), 120);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(item.getData()), 77u);
    // A sort direction in the record does not by itself give the item an arrow.
    EXPECT_EQ(item.getArrowDir(), HEADER_ARROW_NONE);
    // One made by name still has a record to read.
    std::unique_ptr<FXObject> made(FXQHeaderItem::metaClass.makeInstance());
    // The unique_ptr keeps ownership; this pointer only borrows the object to reach the item's own
    // methods.
    auto* blank = dynamic_cast<FXQHeaderItem*>(made.get());
    ASSERT_NE(blank, nullptr);
    ASSERT_NE(blank->getColumn(), nullptr);
    EXPECT_EQ(blank->getColumn()->width, -1);
}

TEST_F(ColumnHeaderTest, HiddenColumnsKeepTheirPlaceAndSize) {
    FXQHeader* header = Header();
    ShowShell();
    // A hidden column takes no room but keeps its size.
    EXPECT_EQ(header->getColumnWidth(1), 0);
    EXPECT_EQ(header->getItemSize(1), 80);
    // Name's 100 plus nothing for the hidden Size puts Type at 100.
    EXPECT_EQ(header->getItemOffset(2), 100);
    // Size's 80 is left out, but Note's 50 counts: not being offered concerns the menu, not the
    // layout.
    EXPECT_EQ(header->getDefaultWidth(), 100 + 60 + 50);
    // This point lies 10 pixels into Type. The answer is 2 and not 1, because the hidden column
    // still holds its index.
    EXPECT_EQ(header->getItemAt(header->getPadLeft() + 100 + 10), 2);

    struct Case {
        const char* what;
        bool show;
        int32_t index;
        bool sends;
        uint32_t type;
    };
    // The rows share one header and depend on their order: the first leaves column 1 shown for the
    // second, and the third leaves column 0 hidden for the fourth.
    const Case cases[] = {
        {"showing a hidden column", true, 1, true, SEL_INSERTED},
        {"showing a shown column", true, 1, false, 0},
        {"hiding a shown column", false, 0, true, SEL_DELETED},
        {"hiding a hidden column", false, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Running pending work settles the layout mark left by the row before; otherwise a call
        // that changes nothing would still find the header dirty.
        RunPending();
        target.got.clear();
        ASSERT_FALSE(header->isDirty());
        if (c.show)
            header->showColumn(c.index, true);
        else
            header->hideColumn(c.index, true);
        // Only a real change marks the header dirty and tells the target; asking for the state a
        // column already has does neither.
        EXPECT_EQ(header->isDirty(), c.sends);
        if (c.sends) {
            ASSERT_EQ(target.got.size(), 1u);
            EXPECT_EQ(target.got[0].type, c.type);
            EXPECT_EQ(target.got[0].id, kHeaderId);
            EXPECT_EQ(target.got[0].data, c.index);
        } else {
            EXPECT_TRUE(target.got.empty());
        }
    }
    // Shown again with the size it had.
    EXPECT_EQ(header->getColumnWidth(1), 80);
    EXPECT_EQ(header->getColumnWidth(0), 0);
    EXPECT_EQ(header->getItemSize(0), 100);
    // Without notify the target hears nothing.
    target.got.clear();
    header->showColumn(0);
    EXPECT_TRUE(target.got.empty());
    EXPECT_EQ(header->getColumnWidth(0), 100);
}

TEST_F(ColumnHeaderTest, ColumnsAreFoundByIdAndExactKey) {
    FXQHeader* header = Header();
    EXPECT_EQ(header->findColumn(12), 2);
    EXPECT_EQ(header->findColumn(99), -1);
    EXPECT_EQ(header->findColumnByKey(FXWString(u"NAME")), 0);
    // A key matches only whole and in the same case, so neither "name" nor "NAM" finds "NAME".
    EXPECT_EQ(header->findColumnByKey(FXWString(u"name")), -1);
    EXPECT_EQ(header->findColumnByKey(FXWString(u"NAM")), -1);
    EXPECT_EQ(header->findColumnByKey(FXWString(u"NOTE")), 3);
    // Exchanged items are still found by id; the menu follows the new order.
    header->exchangeItems(0, 2);
    // The order is now Type, Size, Name, Note, so id 12 moves from index 2 to 0 and id 10 from 0
    // to 2.
    EXPECT_EQ(header->findColumn(12), 0);
    EXPECT_EQ(header->findColumn(10), 2);
    FXMenuPane pane(header);
    ASSERT_TRUE(header->fillColumnMenu(&pane));
    FXMenuCommand* first = Command(&pane, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getText(), FXWString(u"Type"));
    ASSERT_NE(Command(&pane, 2), nullptr);
    EXPECT_EQ(Command(&pane, 2)->getText(), FXWString(u"Name"));
    // The column not offered has no command.
    EXPECT_EQ(Command(&pane, 3), nullptr);
    // Toggling through the command of index 2 hides the Name column.
    target.got.clear();
    header->dispatchMessage(Command(&pane, 2), fxsel(SEL_COMMAND, FXQHeader::ID_TOGGLE_FIRST + 2), nullptr);
    // Looking the column up by id proves that Name was hidden, whatever its position.
    EXPECT_TRUE(header->isColumnHidden(header->findColumn(10)));
    ASSERT_EQ(target.got.size(), 1u);
    EXPECT_EQ(target.got[0].type, static_cast<uint32_t>(SEL_DELETED));
    // The message carries the column's index, 2, and not its id, 10.
    EXPECT_EQ(target.got[0].data, 2);
    header->dispatchMessage(Command(&pane, 2), fxsel(SEL_COMMAND, FXQHeader::ID_TOGGLE_FIRST + 2), nullptr);
    EXPECT_FALSE(header->isColumnHidden(2));
    // The target was not cleared between the two toggles, so the later message is the last one.
    EXPECT_EQ(target.got.back().type, static_cast<uint32_t>(SEL_INSERTED));
}

TEST_F(ColumnHeaderTest, MenuCommandsShowVisibilityAndFixedColumnsStayChecked) {
    FXQHeader* header = Header();
    ShowShell();
    FXMenuPane pane(header);
    ASSERT_TRUE(header->fillColumnMenu(&pane));
    pane.create();
    struct Case {
        int32_t index;
        bool hidden;
        bool checked;
        bool enabled;
    };
    // Each row sets the visibility it needs before the update, so the rows do not depend on their
    // order.
    const Case cases[] = {
        {0, false, true, true},
        {0, true, false, true},
        {1, true, false, true},
        {1, false, true, true},
        {2, false, true, false},
        {2, true, true, false},  // fixed: checked even while hidden
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.index << (c.hidden ? " hidden" : " shown"));
        if (c.hidden)
            header->hideColumn(c.index);
        else
            header->showColumn(c.index);
        FXMenuCommand* command = Command(&pane, c.index);
        ASSERT_NE(command, nullptr);
        UpdateCommand(header, command);
        EXPECT_EQ(command->isChecked(), c.checked);
        // A fixed column's command is disabled as well as checked, while the others can be chosen
        // in either state.
        EXPECT_EQ((command->getFlags() & FLAG_ENABLED) != 0, c.enabled);
    }
}

TEST_F(ColumnHeaderTest, RightClickOpensTheColumnMenuOnlyWhenAColumnIsOffered) {
    FXQHeader* header = Header();
    ShowShell();
    // This half goes through pointer input; the second half sends the release message straight to
    // the header.
    Pointer(kGrRightDown, 30, 10);
    Pointer(kGrRightUp, 30, 10);
    FXMenuPane* pane = header->getColumnMenu();
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->shown());
    int32_t commands = 0;
    for (FXWindow* child = pane->getFirst(); child; child = child->getNext()) ++commands;
    // Name, Size and Type. Size counts although it is hidden, since the menu is where it can be
    // shown again.
    EXPECT_EQ(commands, 3);
    pane->hide();

    // No column offered: no menu, and the old one is gone.
    for (int32_t i = 0; i < header->getNumItems(); ++i) header->getColumn(i)->flags |= FXQColumn::kNotOffered;
    header->dispatchMessage(header, fxsel(SEL_RIGHTBUTTONRELEASE, 0), nullptr);
    EXPECT_EQ(header->getColumnMenu(), nullptr);
}

TEST_F(ColumnHeaderTest, NaturalWidthIsPadsBorderCaptionAndIcon) {
    FXQHeader* header = Header();
    // The part common to every column, whatever its content; the stored widths of 100 and 10 play
    // no part in the sums below.
    const int32_t frame = header->getPadLeft() + header->getPadRight() + 2 * header->getBorderWidth();
    EXPECT_EQ(header->naturalItemWidth(0), frame + TextWidth(u"Name"));
    EXPECT_EQ(header->naturalItemWidth(-1), 0);
    // Four columns have indexes 0 to 3, so 4 is just past the end and gives 0, as -1 does.
    EXPECT_EQ(header->naturalItemWidth(4), 0);
    FXQColumn blank = Column(20, u"", 10);
    EXPECT_EQ(header->naturalItemWidth(header->appendColumn(blank)), frame);
    FXIcon icon(app.get(), nullptr, 0, 0, 16, 16);
    FXQColumn pictured = Column(21, u"Disk", 10);
    pictured.icon = &icon;
    // The icon adds its 16 pixels and a further 4, which neither the plain nor the empty caption
    // above has.
    EXPECT_EQ(header->naturalItemWidth(header->appendColumn(pictured)), frame + TextWidth(u"Disk") + 16 + 4);
}

}  // namespace column_header_test
