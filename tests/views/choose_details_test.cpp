// The choose-details dialog over a real column header: which columns get
// rows and how, moving rows, and what OK and Cancel do to the header and
// to the list that owns it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "toolkit/app.h"
#include "views/choose_details_dialog.h"
#include "views/column_header.h"
#include "views/simple_list.h"
#include "widgets/button.h"
#include "views_fixture.h"

namespace choose_details_test {

using namespace viewstest;

struct ColumnShape {
    const char16_t* key;
    int32_t id;
    uint32_t flags;
};

// The check-mark column, a fixed name, a shown column, one both hidden and
// fixed, another shown and a hidden one.
const ColumnShape kColumns[] = {
    {u"CHECK", FXQColumn::kCheckColumn, FXQColumn::kNotOffered},
    {u"NAME", 0, FXQColumn::kFixed},
    {u"DETAILS", 2, 0},
    {u"FIXED", 3, FXQColumn::kHidden | FXQColumn::kFixed},
    {u"TYPE", 4, 0},
    {u"EXTRA", 5, FXQColumn::kHidden},
};

// What the header tells its target: the message types, in order.
class HeaderHeard : public FXObject {
public:
    long onDefault(FXObject*, FXSelector selector, void*) override {
        types.push_back(fxseltype(selector));
        return 1;
    }
    size_t count(uint32_t type) const {
        size_t n = 0;
        for (uint32_t heard : types) n += heard == type;
        return n;
    }
    std::vector<uint32_t> types;
};

std::string details_utf8(const FXWString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

class ChooseDetailsTest : public ShellFixture {
public:
    void SetUp() override {
        ShellFixture::SetUp();
        BuildHeader();
        Show();
        OpenDialog();
    }
    void BuildHeader() {
        delete dialog;
        dialog = nullptr;
        delete header;
        header = new FXQHeader(shell, &heard, 7);
        for (const ColumnShape& shape : kColumns) {
            FXQColumn record;
            record.id = shape.id;
            record.key = FXWString(shape.key);
            record.caption = FXWString(shape.key);
            record.flags = shape.flags;
            record.width = 50;
            header->appendColumn(record, false);
        }
        header->position(0, 0, 400, 20);
        if (shell->created()) header->create();
    }
    void TearDown() override {
        delete dialog;
        ShellFixture::TearDown();
    }
    void OpenDialog() {
        delete dialog;
        dialog = new FXQChooseDetailsDialog(shell, header);
        dialog->create();
        dialog->show();
        Settle();
        heard.types.clear();
    }
    FXQSimpleList* List() const { return dialog->getColumnList(); }
    // "CAPTION:on|off:enabled|disabled" per row; "*" marks the selection.
    std::string Rows() {
        std::string text;
        FXQBrowser* model = List()->getBrowser();
        for (FXQIconItem* row : dialog->rows()) {
            const FXQBrowserItem* item = row->getBrowserItem();
            std::string caption = details_utf8(row->getColumnText(FXQColumn::kNameColumn));
            // The row's column is the one its caption names.
            const int32_t index = header->findColumn(FXQChooseDetailsDialog::rowColumnId(row));
            EXPECT_GE(index, 0);
            if (index >= 0) {
                EXPECT_EQ(details_utf8(header->getColumn(index)->key), caption);
            }
            text += (text.empty() ? "" : " ") + caption + (model->isChecked(item) ? ":on" : ":off") +
                    (model->isEnabled(item) ? "" : ":disabled") + (model->isSelected(item) ? "*" : "");
        }
        return text;
    }
    // "KEY:shown|hidden" in header order.
    std::string Columns() const {
        std::string text;
        for (int32_t index = 0; index < header->getNumItems(); ++index)
            text += (text.empty() ? "" : ",") + details_utf8(header->getColumn(index)->key) +
                    (header->isColumnHidden(index) ? ":hidden" : ":shown");
        return text;
    }
    FXQIconItem* Row(size_t n) {
        std::vector<FXQIconItem*> all = dialog->rows();
        return n < all.size() ? all[n] : nullptr;
    }
    void Focus(size_t n) {
        List()->setCurrentItem(Row(n), true);
        List()->setItemSelected(Row(n), true, true);
        Settle();
        ASSERT_EQ(List()->getFocusItem(), Row(n));
    }
    void Command(uint32_t id) {
        dialog->dispatchMessage(nullptr, fxsel(SEL_COMMAND, id), nullptr);
        Settle();
    }
    void Tick(size_t n, bool on) { List()->setItemChecked(Row(n), on, true); }

    HeaderHeard heard;
    FXQHeader* header = nullptr;
    FXQChooseDetailsDialog* dialog = nullptr;
};

TEST_F(ChooseDetailsTest, RowsStandForTheColumnsTheUserMayChoose) {
    // No row for the check-mark column nor for the hidden fixed one; the
    // fixed name is a disabled, checked row (current, but a disabled row
    // takes no selection).
    EXPECT_EQ(Rows(), "NAME:on:disabled DETAILS:on TYPE:on EXTRA:off");
    EXPECT_EQ(dialog->getMinWidth(), 300);
    EXPECT_EQ(dialog->getMinHeight(), 350);
    EXPECT_EQ(dialog->getWindowDataOwner(), 1000);
    EXPECT_EQ(dialog->getWindowData(List()), 1275);
    // The test application offers no help: OK and Cancel only.
    int buttons = 0;
    std::vector<FXWindow*> stack{dialog};
    while (!stack.empty()) {
        FXWindow* window = stack.back();
        stack.pop_back();
        if (dynamic_cast<FXButton*>(window)) ++buttons;
        for (FXWindow* child = window->getFirst(); child; child = child->getNext()) stack.push_back(child);
    }
    EXPECT_EQ(buttons, 4);
    EXPECT_EQ(Columns(), "CHECK:shown,NAME:shown,DETAILS:shown,FIXED:hidden,TYPE:shown,EXTRA:hidden");
}

TEST_F(ChooseDetailsTest, MovingRowsSwapsTheirContents) {
    struct Case {
        size_t focus;
        uint32_t command;
        const char* rows;
        size_t focusAfter;
    };
    const Case cases[] = {
        // Up on the first row and Down on the last change nothing.
        {0, FXQChooseDetailsDialog::ID_MOVE_UP, "NAME:on:disabled* DETAILS:on TYPE:on EXTRA:off", 0},
        {3, FXQChooseDetailsDialog::ID_MOVE_DOWN, "NAME:on:disabled DETAILS:on TYPE:on EXTRA:off*", 3},
        // Caption, check mark, enabled state and column move together; the
        // selection stays on the moved column.
        {1, FXQChooseDetailsDialog::ID_MOVE_UP, "DETAILS:on* NAME:on:disabled TYPE:on EXTRA:off", 0},
        {3, FXQChooseDetailsDialog::ID_MOVE_UP, "NAME:on:disabled DETAILS:on EXTRA:off* TYPE:on", 2},
        // The fixed row moves too; it stays current though it takes no
        // selection.
        {0, FXQChooseDetailsDialog::ID_MOVE_DOWN, "DETAILS:on NAME:on:disabled TYPE:on EXTRA:off", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        OpenDialog();
        Focus(c.focus);
        Command(c.command);
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_EQ(List()->getFocusItem(), Row(c.focusAfter));
    }
}

TEST_F(ChooseDetailsTest, CancelLeavesTheHeaderAsItWas) {
    const std::string before = Columns();
    Focus(3);
    Command(FXQChooseDetailsDialog::ID_MOVE_UP);
    Command(FXQChooseDetailsDialog::ID_MOVE_UP);
    Tick(1, true);
    Command(FXDialogBox::ID_CANCEL);
    EXPECT_EQ(Columns(), before);
    EXPECT_EQ(heard.count(SEL_INSERTED) + heard.count(SEL_DELETED) + heard.count(SEL_CHANGED), 0u);
}

TEST_F(ChooseDetailsTest, OkAppliesOrderAndCheckMarks) {
    struct Case {
        const char* name;
        void (*choose)(ChooseDetailsTest&);
        const char* columns;
    };
    const Case cases[] = {
        {"extra shown second, details hidden",
         [](ChooseDetailsTest& t) {
             t.Focus(3);
             t.Command(FXQChooseDetailsDialog::ID_MOVE_UP);
             t.Command(FXQChooseDetailsDialog::ID_MOVE_UP);
             t.Tick(1, true);
             t.Tick(2, false);
         },
         // The hidden fixed column keeps no row: it ends behind the rest.
         "CHECK:shown,NAME:shown,EXTRA:shown,DETAILS:hidden,TYPE:shown,FIXED:hidden"},
        {"every choosable column unticked",
         [](ChooseDetailsTest& t) {
             t.Focus(0);
             t.Command(FXQChooseDetailsDialog::ID_MOVE_DOWN);
             t.Command(FXQChooseDetailsDialog::ID_MOVE_DOWN);
             for (size_t n : {0, 1, 3}) t.Tick(n, false);
         },
         // Only the fixed column stays shown, in the rows' order.
         "CHECK:shown,DETAILS:hidden,TYPE:hidden,NAME:shown,EXTRA:hidden,FIXED:hidden"},
        {"nothing changed", [](ChooseDetailsTest&) {},
         "CHECK:shown,NAME:shown,DETAILS:shown,TYPE:shown,EXTRA:hidden,FIXED:hidden"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuildHeader();
        OpenDialog();
        c.choose(*this);
        Command(FXDialogBox::ID_ACCEPT);
        EXPECT_EQ(Columns(), c.columns);
    }
}

TEST_F(ChooseDetailsTest, ShowingAndHidingIsToldAndANewOrderToo) {
    Tick(3, true);
    Tick(1, false);
    Command(FXDialogBox::ID_ACCEPT);
    EXPECT_EQ(heard.count(SEL_INSERTED), 1u);
    EXPECT_EQ(heard.count(SEL_DELETED), 1u);

    // Only the order changes: the header's target still hears of it, or
    // the list would go on drawing the old order.
    BuildHeader();
    OpenDialog();
    Focus(2);
    Command(FXQChooseDetailsDialog::ID_MOVE_UP);
    Command(FXDialogBox::ID_ACCEPT);
    EXPECT_EQ(Columns(), "CHECK:shown,NAME:shown,TYPE:shown,DETAILS:shown,EXTRA:hidden,FIXED:hidden");
    EXPECT_EQ(heard.count(SEL_INSERTED), 0u);
    EXPECT_EQ(heard.count(SEL_DELETED), 0u);
    EXPECT_GT(heard.count(SEL_CHANGED), 0u);
}

}  // namespace choose_details_test
