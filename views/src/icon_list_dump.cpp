/*
 * Appends a text line to out for each icon item that lies at least partly in sight in the given
 * list; a window of another class adds nothing.
 */
#include "views/icon_list_dump.h"

#include "views/column_header.h"
#include "views/icon_item.h"
#include "views/icon_list.h"
#include "widgets/window_dump.h"

#include <vector>

void IconListDumpRows(const FXWindow* window, int32_t x, int32_t y, std::string* out) {
    auto* list = const_cast<FXQIconList*>(dynamic_cast<const FXQIconList*>(window));
    if (!list) return;
    const FXQHeader* header = list->getHeader();
    // Rows under the shown header are out of sight.
    const int32_t top = header && header->shown() ? header->getY() + header->getHeight() : 0;
    int32_t index = 0;
    // The index also counts elements skipped below, so a dumped number is the place in the whole
    // iteration and gaps are normal.
    for (auto it = list->begin(); !it.isEnd(); list->next(it), ++index) {
        auto* row = dynamic_cast<FXQIconItem*>(it.element());
        if (!row) continue;
        FXPoint corner{0, 0};
        if (!row->toViewPoint(corner)) continue;
        list->toWindowPoint(corner);
        // With top at 20, a row 16 high at y 4 ends at 20 and is left out, while one at y 5 is
        // kept.
        if (corner.y + row->getHeight() <= top || corner.y >= list->getHeight() || corner.x >= list->getWidth() ||
            corner.x + row->getWidth() <= 0)
            continue;
        std::vector<std::string> cells;
        // Hidden columns get no empty cell, so a cell's position is not its column index.
        for (int32_t column = 0; header && column < header->getNumItems(); ++column) {
            if (header->isColumnHidden(column)) continue;
            cells.emplace_back();
            row->getColumnText(header->getColumn(column)->id).toUTF8String(cells.back());
        }
        if (!header || header->getNumItems() == 0) {
            cells.emplace_back();
            row->getColumnText(FXQColumn::kNameColumn).toUTF8String(cells.back());
        }
        const windowdump::DumpedRowState state{list->isElementSelected(row), list->getFocusElement() == row,
                                               !list->isElementEnabled(row)};
        *out += windowdump::RowLine(index, x + corner.x, y + corner.y, row->getWidth(), row->getHeight(), state,
                                    cells);
    }
}
