#include "views/icon_list_dump.h"

#include "views/column_header.h"
#include "views/icon_item.h"
#include "views/icon_list.h"
#include "widgets/window_dump.h"

void IconListDumpRows(const FXWindow* window, int32_t x, int32_t y, std::string* out) {
    auto* list = const_cast<FXQIconList*>(dynamic_cast<const FXQIconList*>(window));
    if (!list) return;
    const FXQHeader* header = list->getHeader();
    // Rows under the shown header are out of sight.
    const int32_t top = header && header->shown() ? header->getY() + header->getHeight() : 0;
    int32_t index = 0;
    for (auto it = list->begin(); !it.isEnd(); list->next(it), ++index) {
        auto* row = dynamic_cast<FXQIconItem*>(it.element());
        if (!row) continue;
        FXPoint corner{0, 0};
        if (!row->toViewPoint(corner)) continue;
        list->toWindowPoint(corner);
        if (corner.y + row->getHeight() <= top || corner.y >= list->getHeight() || corner.x >= list->getWidth() ||
            corner.x + row->getWidth() <= 0)
            continue;
        std::string texts;
        bool first = true;
        for (int32_t column = 0; header && column < header->getNumItems(); ++column) {
            if (header->isColumnHidden(column)) continue;
            std::string cell;
            row->getColumnText(header->getColumn(column)->id).toUTF8String(cell);
            if (!first) texts += '|';
            first = false;
            texts += cell;
        }
        if (!header || header->getNumItems() == 0) row->getColumnText(FXQColumn::kNameColumn).toUTF8String(texts);
        std::string flags;
        if (list->isElementSelected(row)) flags += 's';
        if (list->getFocusElement() == row) flags += 'c';
        if (!list->isElementEnabled(row)) flags += 'd';
        if (flags.empty()) flags = "-";
        *out += "row " + std::to_string(index) + " " + std::to_string(x + corner.x) + " " +
                std::to_string(y + corner.y) + " " + std::to_string(row->getWidth()) + " " +
                std::to_string(row->getHeight()) + " " + flags + " \"" + windowdump::EscapeText(texts) + "\"\n";
    }
}
