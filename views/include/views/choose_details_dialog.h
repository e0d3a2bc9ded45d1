#pragma once
// Lets the user choose which columns of an icon list are shown and in
// which order: one checked row per column the user may see, buttons that
// move the selected row up and down, and OK that rearranges the header and
// shows or hides its columns. Cancel leaves the header as it was.
#include <cstdint>
#include <vector>

#include "widgets/dialog_box.h"

class FXButton;
class FXQHeader;
class FXQIconItem;
class FXQSimpleList;

class FXQChooseDetailsDialog : public FXDialogBox {
    FX_OBJECT_CLASS(FXQChooseDetailsDialog)

public:
    enum : uint32_t {
        ID_COLUMN_LIST = FXDialogBox::ID_DIALOG_LAST,
        ID_MOVE_UP,
        ID_MOVE_DOWN,
        ID_CHOOSE_DETAILS_LAST,
    };

    // The header outlives the dialog.
    FXQChooseDetailsDialog(FXWindow* owner, FXQHeader* header);
    ~FXQChooseDetailsDialog() override;

    int32_t getMinWidth() override { return 300; }
    int32_t getMinHeight() override { return 350; }

    FXQHeader* getHeader() const { return header; }
    FXQSimpleList* getColumnList() const { return columnList; }
    // The rows in list order.
    std::vector<FXQIconItem*> rows() const;
    // The id of the column a row stands for.
    static int32_t rowColumnId(const FXQIconItem* row);

    long onCmdMoveUp(FXObject*, FXSelector, void*);
    long onCmdMoveDown(FXObject*, FXSelector, void*);
    long onCmdApply(FXObject*, FXSelector, void*);

protected:
    FXQChooseDetailsDialog() = default;
    // Moves the focused row's contents one row towards the step (-1 up, 1
    // down), and the selection with it.
    void moveFocusRow(int step);
    void swapRows(FXQIconItem* one, FXQIconItem* two);

    FXQHeader* header = nullptr;          // not owned
    FXQSimpleList* columnList = nullptr;  // a child window
};
