#pragma once
// A packer that lays its children out in a grid: the count along one axis
// is fixed, the other follows from the number of children. Every child,
// shown or hidden, has its cell; hidden children leave theirs empty.
#include "widgets/packer.h"

inline constexpr uint32_t MATRIX_BY_ROWS = 0;          // num is the number of rows
inline constexpr uint32_t MATRIX_BY_COLUMNS = 0x20000;  // num is the number of columns

// Layout hints of a matrix's children: the column, or the row, may stretch
// (only when every shown child in it says so).
inline constexpr uint32_t LAYOUT_FILL_COLUMN = 0x1;
inline constexpr uint32_t LAYOUT_FILL_ROW = 0x2;

class FXMatrix : public FXPacker {
    FX_OBJECT_CLASS(FXMatrix)

public:
    // The count along the fixed axis, 1 to 511.
    static constexpr int32_t kMaxCount = 511;

    // n is limited to 1..511.
    FXMatrix(FXWindow* parent, int32_t n = 1, uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t w = 0,
             int32_t h = 0, int32_t padleft = 0, int32_t padright = 0, int32_t padtop = 0, int32_t padbottom = 0,
             int32_t hspacing = 0, int32_t vspacing = 0);

    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;

    long onFocusUp(FXObject*, FXSelector, void*);
    long onFocusDown(FXObject*, FXSelector, void*);
    long onFocusLeft(FXObject*, FXSelector, void*);
    long onFocusRight(FXObject*, FXSelector, void*);

    // Outside 1..511 a programming error; effective only along the fixed axis.
    void setNumRows(int32_t n);
    void setNumColumns(int32_t n);
    // Along the other axis: from the shown children.
    int32_t getNumRows() const;
    int32_t getNumColumns() const;
    void setMatrixStyle(uint32_t style);
    uint32_t getMatrixStyle() const { return options_ & MATRIX_BY_COLUMNS; }
    // None outside the grid.
    FXWindow* childAtRowCol(int32_t row, int32_t column) const;
    int32_t rowOfChild(const FXWindow* child) const;
    int32_t colOfChild(const FXWindow* child) const;

protected:
    FXMatrix() = default;

private:
    bool byColumns() const { return (options_ & MATRIX_BY_COLUMNS) != 0; }
    // The grid of all children: columns and rows.
    void gridSize(int32_t& columns, int32_t& rows) const;
    void cellOf(int32_t index, int32_t& row, int32_t& column) const;
    long stepFocus(FXSelector selector, void* data, int32_t row_step, int32_t column_step);

    int32_t num_ = 1;
};
