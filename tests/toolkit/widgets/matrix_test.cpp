/*
 * Tests how a grid container places, sizes and steps focus through its children, and how a
 * switcher shows one panel at a time. The layout tests build a parent, add boxes of known size,
 * lay it out at a chosen size and compare child positions with sums worked out by hand. The focus
 * tests share a realized 3 by 3 grid and send it focus messages, reading both the return value and
 * the focused child. The switcher tests send command, value and update messages and use a recorder
 * to see what comes back.
 */
#include "widgets/matrix.h"

#include <gtest/gtest.h>

#include "layout_children.h"
#include "toolkit/message_types.h"
#include "widget_fixture.h"
#include "widgets/switcher.h"

namespace matrix_test {

using widgettest::Box;
using widgettest::FocusBox;

class MatrixTest : public widgettest::WidgetFixture {
protected:
    // Sets the size first, because layout() divides up the size the window has at that moment.
    // Calling it directly lets a test read child geometry on the next line.
    void LayOut(FXWindow* window, int32_t w, int32_t h) {
        window->position(0, 0, w, h);
        window->layout();
    }
};

TEST_F(MatrixTest, ByColumnsFillsRowAfterRow) {
    auto* matrix = Make<FXMatrix>(Root(), 3, MATRIX_BY_COLUMNS, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3);
    std::vector<Box*> boxes;
    // Child i sits in row i / 3, column i % 3. Sizes grow with i, so the last child of each column
    // sets its width: children 6, 4 and 5.
    for (int i = 0; i < 7; ++i) boxes.push_back(new Box(matrix, 0, 10 + i, 5 + i));
    // Columns 16, 14, 15 wide; rows 7, 10, 11 high.
    EXPECT_EQ(matrix->getDefaultWidth(), 16 + 14 + 15 + 2 * 2);
    EXPECT_EQ(matrix->getDefaultHeight(), 7 + 10 + 11 + 2 * 3);
    LayOut(matrix, 200, 200);
    EXPECT_EQ(boxes[6]->getX(), 0);
    EXPECT_EQ(boxes[6]->getY(), 7 + 3 + 10 + 3);
    EXPECT_EQ(boxes[5]->getX(), 16 + 2 + 14 + 2);
    EXPECT_EQ(matrix->rowOfChild(boxes[5]), 1);
    EXPECT_EQ(matrix->colOfChild(boxes[5]), 2);
    EXPECT_EQ(matrix->childAtRowCol(2, 0), boxes[6]);
    // Row 2, column 1 would be child 2 * 3 + 1 = 7, one past the last of the seven.
    EXPECT_EQ(matrix->childAtRowCol(2, 1), nullptr);
    // Column 3 is outside the grid. Without a bounds check the index 0 * 3 + 3 would wrongly give
    // boxes[3], the first child of the next row.
    EXPECT_EQ(matrix->childAtRowCol(0, 3), nullptr);
    EXPECT_EQ(matrix->getNumRows(), 3);
    boxes[1]->hide();
    boxes[4]->hide();
    // The count covers shown children only: five are left, and 5 / 3 rounds up to 2 rows. Cell
    // positions still come from the full child list.
    EXPECT_EQ(matrix->getNumRows(), 2);
    EXPECT_EQ(matrix->getNumColumns(), 3);
    // The hidden children keep their cells: the last one stays in row 2.
    LayOut(matrix, 201, 200);
    EXPECT_EQ(boxes[6]->getY(), 7 + 3 + 10 + 3);
}

TEST_F(MatrixTest, ByRowsFillsColumnAfterColumn) {
    auto* matrix = Make<FXMatrix>(Root(), 2, MATRIX_BY_ROWS);
    std::vector<Box*> boxes;
    for (int i = 0; i < 5; ++i) boxes.push_back(new Box(matrix, 0, 10, 10));
    EXPECT_EQ(matrix->getNumRows(), 2);
    EXPECT_EQ(matrix->getNumColumns(), 3);
    // By rows the index is column * rows + row, here 1 * 2 + 1 = 3.
    EXPECT_EQ(matrix->childAtRowCol(1, 1), boxes[3]);
    // Row 2 does not exist in a two-row grid, though the bare index 0 * 2 + 2 would name a real
    // child.
    EXPECT_EQ(matrix->childAtRowCol(2, 0), nullptr);
    LayOut(matrix, 100, 100);
    EXPECT_EQ(boxes[3]->getX(), 10);
    EXPECT_EQ(boxes[3]->getY(), 10);
    EXPECT_EQ(boxes[4]->getX(), 20);
}

// Three stretchable columns 5 wide with 10 pixels between them all: the
// carry hands the extra pixel to the last.
TEST_F(MatrixTest, StretchableColumnsShareWithCarry) {
    auto* matrix = Make<FXMatrix>(Root(), 3, MATRIX_BY_COLUMNS);
    std::vector<Box*> boxes;
    for (int i = 0; i < 3; ++i) boxes.push_back(new Box(matrix, LAYOUT_FILL_COLUMN | LAYOUT_FILL_X, 5, 5));
    LayOut(matrix, 10, 5);
    // Each column's share is 10 * 5 / 15, or 3 and a third. Two columns round down to 3 and the
    // last gets 4, so the widths add up to exactly 10 and it starts at 6.
    EXPECT_EQ(boxes[0]->getWidth(), 3);
    EXPECT_EQ(boxes[1]->getWidth(), 3);
    EXPECT_EQ(boxes[2]->getWidth(), 4);
    EXPECT_EQ(boxes[2]->getX(), 6);
}

TEST_F(MatrixTest, AColumnStretchesOnlyWhenAllItsChildrenAsk) {
    auto* matrix = Make<FXMatrix>(Root(), 2, MATRIX_BY_COLUMNS);
    auto* a = new Box(matrix, LAYOUT_FILL_COLUMN | LAYOUT_FILL_X, 10, 5);
    auto* b = new Box(matrix, LAYOUT_FILL_COLUMN | LAYOUT_FILL_X, 10, 5);
    new Box(matrix, LAYOUT_FILL_COLUMN, 10, 5);
    auto* d = new Box(matrix, LAYOUT_FILL_X, 10, 5);
    LayOut(matrix, 50, 10);
    // Column 0 holds two children that both ask to stretch. Column 1 keeps its 10 because d lacks
    // LAYOUT_FILL_COLUMN, so column 0 takes the remaining 40.
    EXPECT_EQ(a->getWidth(), 40);
    EXPECT_EQ(b->getWidth(), 10);
    EXPECT_EQ(d->getX(), 40);
    // Hidden, the child that holds its column back no longer counts.
    d->hide();
    LayOut(matrix, 51, 10);
    // Both columns now stretch from equal widths, so 51 splits into 25 and 26, the odd pixel going
    // to the last.
    EXPECT_EQ(a->getWidth(), 25);
    EXPECT_EQ(b->getWidth(), 26);
}

TEST_F(MatrixTest, RowsStretchAndChildrenAlignInTheirCells) {
    auto* matrix = Make<FXMatrix>(Root(), 1, MATRIX_BY_COLUMNS);
    auto* small = new Box(matrix, LAYOUT_FILL_ROW | LAYOUT_CENTER_X | LAYOUT_BOTTOM, 10, 10);
    auto* wide = new Box(matrix, LAYOUT_FILL_ROW | LAYOUT_FILL_Y, 30, 10);
    auto* fixed = new Box(matrix, LAYOUT_FILL_ROW | LAYOUT_FIX_X, 20, 10);
    // The column is 30 wide and does not stretch; the rows share 60.
    LayOut(matrix, 40, 60);
    // Centred in the 30 wide column, not in the 40 wide matrix: (30 - 10) / 2 = 10.
    EXPECT_EQ(small->getX(), 10);
    EXPECT_EQ(small->getY(), 20 - 10);
    EXPECT_EQ(wide->getY(), 20);
    EXPECT_EQ(wide->getHeight(), 20);
    EXPECT_EQ(fixed->getX(), 5);  // both position bits count as centred
    EXPECT_EQ(fixed->getY(), 40);
}

TEST_F(MatrixTest, CountsAreLimited) {
    EXPECT_EQ(Make<FXMatrix>(Root(), 0, MATRIX_BY_COLUMNS)->getNumColumns(), 1);
    // The constructor pulls a count into 1 to 511, whereas the setters end the program on a count
    // outside that range.
    EXPECT_EQ(Make<FXMatrix>(Root(), 600, MATRIX_BY_COLUMNS)->getNumColumns(), 511);
    auto* matrix = Make<FXMatrix>(Root(), 4, MATRIX_BY_ROWS);
    matrix->setNumColumns(7);  // laid out by rows: nothing changes
    EXPECT_EQ(matrix->getNumRows(), 4);
    matrix->setNumRows(511);
    EXPECT_EQ(matrix->getNumRows(), 511);
}

TEST_F(MatrixTest, BadCountsEndTheProgram) {
    // The threadsafe style runs the test binary again for each death check, so the child process
    // does not depend on a fork of one that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto* matrix = Make<FXMatrix>(Root(), 4, MATRIX_BY_ROWS);
    EXPECT_DEATH(matrix->setNumRows(0), "FXMatrix::setNumRows: bad number of rows specified\\.");
    // The range is checked even for the count this matrix ignores: 7 columns had no effect on a
    // matrix by rows, but 512 is fatal.
    EXPECT_DEATH(matrix->setNumColumns(512), "FXMatrix::setNumColumns: bad number of columns specified\\.");
}

// More rows than the old fixed tables held: the tables follow the grid.
TEST_F(MatrixTest, SixHundredChildrenInOneColumn) {
    // The limit of 511 applies to the count given by the caller. The other count follows from the
    // number of children and may exceed it.
    auto* matrix = Make<FXMatrix>(Root(), 1, MATRIX_BY_COLUMNS);
    Box* last = nullptr;
    for (int i = 0; i < 600; ++i) last = new Box(matrix, 0, 3, 2);
    EXPECT_EQ(matrix->getNumRows(), 600);
    EXPECT_EQ(matrix->getDefaultHeight(), 1200);
    LayOut(matrix, 10, 1200);
    // The last row starts at 599 * 2 = 1198.
    EXPECT_EQ(last->getY(), 1198);
    auto* by_rows = Make<FXMatrix>(Root(), 1, MATRIX_BY_ROWS);
    for (int i = 0; i < 600; ++i) last = new Box(by_rows, 0, 2, 3);
    EXPECT_EQ(by_rows->getDefaultWidth(), 1200);
    LayOut(by_rows, 1200, 10);
    EXPECT_EQ(last->getX(), 1198);
}

class MatrixFocusTest : public MatrixTest {
protected:
    // A 3 by 3 grid by columns; the middle of the top row is not focusable.
    void SetUp() override {
        MatrixTest::SetUp();
        matrix = Make<FXMatrix>(Root(), 3, MATRIX_BY_COLUMNS, 0, 0, 90, 90);
        // Cells are numbered row by row, so cells[4] is the centre and cells[1] is right above it.
        // The casts give both branches of the conditional one type.
        for (int i = 0; i < 9; ++i)
            cells[i] = i == 1 ? static_cast<FXWindow*>(new Box(matrix, 0, 10, 10))
                              : static_cast<FXWindow*>(new FocusBox(matrix, 0, 10, 10));
        Realize(matrix);
    }
    // Returns the handler's result: 1 when the focus moved, 0 when no child in that direction
    // could take it.
    long Send(uint32_t type) { return matrix->dispatchMessage(nullptr, fxsel(type, 0), nullptr); }
    FXMatrix* matrix = nullptr;
    FXWindow* cells[9] = {};
};

TEST_F(MatrixFocusTest, StepsByRowAndColumnOverWhatCannotTakeIt) {
    cells[4]->setFocus();
    ASSERT_EQ(matrix->getFocus(), cells[4]);
    // The search stays in its own column and does not turn aside to cells 0 or 2, which could take
    // the focus.
    EXPECT_EQ(Send(SEL_FOCUS_UP), 0);  // above: only the unfocusable cell
    EXPECT_EQ(Send(SEL_FOCUS_LEFT), 1);
    EXPECT_EQ(matrix->getFocus(), cells[3]);
    EXPECT_EQ(Send(SEL_FOCUS_LEFT), 0);
    cells[4]->hide();
    cells[5]->hide();
    EXPECT_EQ(Send(SEL_FOCUS_RIGHT), 0);  // hidden ones are stepped over, then the edge
    EXPECT_EQ(Send(SEL_FOCUS_DOWN), 1);
    EXPECT_EQ(matrix->getFocus(), cells[6]);
    EXPECT_EQ(Send(SEL_FOCUS_UP), 1);
    EXPECT_EQ(matrix->getFocus(), cells[3]);
    EXPECT_EQ(Send(SEL_FOCUS_UP), 1);
    EXPECT_EQ(matrix->getFocus(), cells[0]);
}

TEST_F(MatrixFocusTest, WithoutAFocusChildThePackerWalks) {
    EXPECT_EQ(Send(SEL_FOCUS_LEFT), 1);
    // With no focused cell to step from, a step left enters at the end of the child list.
    EXPECT_EQ(matrix->getFocus(), cells[8]);
}

class SwitcherTest : public widgettest::WidgetFixture {};

TEST_F(SwitcherTest, SelectingByCommandShowsOnePanelAndTellsTheTargetOnce) {
    auto* switcher = Make<FXSwitcher>(Root(), FRAME_SUNKEN, 0, 0, 100, 80, 2, 2, 2, 2);
    std::vector<Box*> panels;
    for (int i = 0; i < 3; ++i) panels.push_back(new Box(switcher, 0, 20 + i, 10 * i));
    toolkittest::Recorder target;
    switcher->setTarget(&target);
    switcher->setSelector(7);
    // The widest panel is 22, plus 2 of padding and 1 of border on each side. The height takes its
    // maximum, 20, from the panels separately.
    EXPECT_EQ(switcher->getDefaultWidth(), 22 + 4 + 2);
    EXPECT_EQ(switcher->getDefaultHeight(), 20 + 4 + 2);
    Realize(switcher);
    EXPECT_TRUE(panels[0]->shown());
    EXPECT_FALSE(panels[1]->shown());

    EXPECT_EQ(switcher->dispatchMessage(nullptr, fxsel(SEL_COMMAND, 63), nullptr), 1);
    RunPending();
    // Panel visibility and geometry are read after a layout, so the new selection has been applied
    // to the children.
    switcher->layout();
    EXPECT_EQ(switcher->getCurrent(), 2);
    EXPECT_FALSE(panels[0]->shown());
    EXPECT_FALSE(panels[1]->shown());
    EXPECT_TRUE(panels[2]->shown());
    EXPECT_EQ(panels[2]->getX(), 3);
    EXPECT_EQ(panels[2]->getWidth(), 100 - 6);
    ASSERT_EQ(target.count(SEL_COMMAND), 1u);
    for (const toolkittest::Received& got : target.received) {
        if (got.type != SEL_COMMAND) continue;  // the update walk asks too
        EXPECT_EQ(got.id, 7u);
        // The panel index travels in the data pointer itself, so it must not be dereferenced.
        EXPECT_EQ(got.data, reinterpret_cast<void*>(2));
    }

    switcher->dispatchMessage(nullptr, fxsel(SEL_COMMAND, 63), nullptr);
    // Selecting the panel that is already current sends no second command.
    EXPECT_EQ(target.count(SEL_COMMAND), 1u);
}

TEST_F(SwitcherTest, ValueMessagesSetAndGetWithoutNotifying) {
    auto* switcher = Make<FXSwitcher>(Root());
    for (int i = 0; i < 3; ++i) new Box(switcher, 0, 10, 10);
    toolkittest::Recorder target;
    switcher->setTarget(&target);
    // ID_SETVALUE carries the number in the pointer itself, while ID_SETINTVALUE below passes the
    // address of an int32_t.
    switcher->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_SETVALUE), reinterpret_cast<void*>(1));
    EXPECT_EQ(switcher->getCurrent(), 1);
    int32_t value = 2;
    switcher->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_SETINTVALUE), &value);
    EXPECT_EQ(switcher->getCurrent(), 2);
    value = -1;
    switcher->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_SETINTVALUE), &value);
    // A negative index is ignored and the current panel stays.
    EXPECT_EQ(switcher->getCurrent(), 2);
    // Cleared so that the 2 read back can only have come from the switcher.
    value = 0;
    switcher->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_GETINTVALUE), &value);
    EXPECT_EQ(value, 2);
    EXPECT_TRUE(target.received.empty());
    // Past the last panel: accepted, and every panel hides.
    switcher->setCurrent(5);
    switcher->layout();
    for (FXWindow* child = switcher->getFirst(); child; child = child->getNext()) EXPECT_FALSE(child->shown());
}

TEST_F(SwitcherTest, UpdateChecksTheButtonOfTheCurrentPanel) {
    auto* switcher = Make<FXSwitcher>(Root());
    for (int i = 0; i < 3; ++i) new Box(switcher, 0, 10, 10);
    switcher->setCurrent(1);
    toolkittest::Recorder button;
    int data = 0;
    // The answer goes to the sender, not to a target: id 62 matches current panel 1 and gets a
    // check, id 61 does not. The data pointer is passed through unchanged.
    switcher->dispatchMessage(&button, fxsel(SEL_UPDATE, 62), &data);
    switcher->dispatchMessage(&button, fxsel(SEL_UPDATE, 61), &data);
    ASSERT_EQ(button.received.size(), 2u);
    EXPECT_EQ(button.received[0].type, SEL_COMMAND);
    EXPECT_EQ(button.received[0].id, FXWindow::ID_CHECK);
    EXPECT_EQ(button.received[0].data, &data);
    EXPECT_EQ(button.received[1].id, FXWindow::ID_UNCHECK);
}

}  // namespace matrix_test
