// A row of the list view: the layout and drawing of its cells, its height
// and its default cell answers.
#include "views/list_view_item.h"

#include <algorithm>

#include "toolkit/colors.h"
#include "toolkit/dc.h"
#include "toolkit/fit_text.h"
#include "toolkit/font.h"
#include "toolkit/icon.h"
#include "toolkit/image.h"
#include "views/column_header.h"

namespace {

// Space between an icon and the text beside it, and what a cell adds to
// its contents.
constexpr int32_t kCellIconGap = 4;
// Matches the inset of 4 that draw() leaves on each side, so a column set to its natural width
// keeps the full width of the contents for the cell.
constexpr int32_t kCellPadding = 8;
// Cells sit this far inside their column.
constexpr int32_t kCellInset = 4;
// What an icon drawn in a row carries while it is drawn.
constexpr uint32_t kRowIconOption = IMAGE_OPAQUE;

}  // namespace

FX_CLASS_RECORD(FXQListViewItem, FXListItem, nullptr, 0)

FXQListViewItem::FXQListViewItem() : FXListItem(FXWString()) {}

FXQListViewItem::FXQListViewItem(const FXWString& text, FXIcon* icon, uint32_t data, FXQHeader* header)
    : FXListItem(text, icon, data), header_(header) {}

FXQListViewItem::~FXQListViewItem() = default;

// Gives the same text for each column and ignores the width. An empty text returns false, which
// cellLayout() treats as a cell without text.
bool FXQListViewItem::getCellText(int32_t, FXWString& text, int32_t) const {
    text = text_;
    return !text.isEmpty();
}

bool FXQListViewItem::getCellHelp(int32_t, FXWString&) const { return false; }

bool FXQListViewItem::getCellIcon(int32_t, FXIcon*& icon) const {
    icon = icon_;
    return icon != nullptr;
}

// Ignores the column, so by default a sort by any column orders the rows by their own text.
int32_t FXQListViewItem::compare(const FXQListViewItem* other, int32_t) const {
    return FXWString::compare(text_, other->text_);
}

// Works out where a cell's icon and text go, without drawing. The text is measured first, because
// stacking and vertical centring need its height. drawCell() uses the positions,
// computeAutoWidths() the natural width, and the cell tip both the text position and the cut flag.
void FXQListViewItem::cellLayout(cellLayoutRecord& layout, const FXQColumn& column, const FXList* list, int32_t x,
                                 int32_t y, int32_t w, int32_t h) const {
    const uint32_t flags = column.flags;
    FXFont* font = list->getFont();
    // Callers reuse one record for many rows, so an icon or cut mark from the row before must not
    // remain.
    layout = cellLayoutRecord();
    layout.textX = x;
    layout.textY = y;
    layout.textWidth = w;
    FXWString text;
    const bool has_text = getCellText(column.id, text, w) && font;
    int32_t full_width = 0;
    if (has_text) {
        layout.textHeight = font->getFontHeight();
        full_width = font->getTextWidth(text);
    }
    FXIcon* icon = nullptr;
    int32_t iw = 0;
    if (getCellIcon(column.id, icon) && icon) {
        layout.icon = icon;
        iw = icon->getWidth();
        const int32_t ih = icon->getStateHeight();
        if (flags & FXQColumn::kCentreIcon) {
            layout.iconX = x + (w - iw) / 2;
        } else if (flags & FXQColumn::kRightIcon) {
            layout.iconX = x + w - iw;
        } else {
            layout.iconX = x;
            // Only an icon on the left moves the text. In a cell of 100 at x = 0, an icon of 16
            // gives textX 20 and textWidth 80; on the right, the icon sits at 84 and the text
            // stays at 0, with the same width of 80.
            layout.textX += iw + kCellIconGap;
        }
        if (flags & FXQColumn::kIconAbove) {
            // Icon and text are centred as one stack: with a height of 50, an icon of 16 and text
            // of 14, the icon starts 10 down and the text 26 down.
            layout.iconY = y + (h - ih - layout.textHeight) / 2;
            layout.textY = layout.iconY + ih;
            // Takes back the shift a left icon has just made, since the text is now below it.
            layout.textX = x;
        } else {
            layout.iconY = y + (h - ih) / 2;
            layout.textY = y + (h - layout.textHeight) / 2;
            layout.textWidth -= iw + kCellIconGap;
        }
    } else {
        layout.textY = y + (h - layout.textHeight) / 2;
    }
    // Centred text is centred in the whole cell, not in the room beside the icon.
    if (flags & FXQColumn::kCentreText) {
        layout.textX = x;
        layout.textWidth = w;
    }
    if (has_text) {
        if (layout.textWidth > full_width) {
            // With 100 of room and text 60 wide, centring adds 20 and right alignment 40. The
            // width then shrinks to the text, so textX is its true left edge.
            if (flags & FXQColumn::kCentreText)
                layout.textX += (layout.textWidth - full_width) / 2;
            else if (flags & FXQColumn::kRightText)
                layout.textX += layout.textWidth - full_width;
            layout.textWidth = full_width;
            layout.text = text;
        } else if (flags & FXQColumn::kNeverCut) {
            layout.text = text;
        } else {
            // The room is negative when an icon and its gap are wider than the cell.
            int32_t room = std::max(layout.textWidth, 0);
            layout.text = fitText(text, font, room, true, &layout.cut);
            layout.textWidth = room;
        }
    }
    // Does not depend on the box: text of 60 beside an icon of 16 gives 60 + 16 + 4 + 8 = 88,
    // while a centred or stacked icon gives 60 + 8 = 68.
    if (layout.icon && (flags & (FXQColumn::kCentreIcon | FXQColumn::kIconAbove)))
        layout.naturalWidth = std::max(iw, full_width);
    else if (layout.icon)
        layout.naturalWidth = full_width + iw + kCellIconGap;
    else
        layout.naturalWidth = full_width;
    layout.naturalWidth += kCellPadding;
}

// Expects the caller to have set the row's colours in dc, as draw() does, and leaves the
// foreground as it found it.
void FXQListViewItem::drawCell(const FXQColumn& column, const FXList* list, FXDC& dc, int32_t x, int32_t y,
                               int32_t w, int32_t h) const {
    cellLayoutRecord layout;
    cellLayout(layout, column, list, x, y, w, h);
    const FXColor foreground = dc.getForeground();
    // fillRectangle() paints in the foreground colour, so the background is borrowed for it.
    dc.setForeground(dc.getBackground());
    dc.fillRectangle(x, y, w, h);
    if (layout.icon) {
        const uint32_t options = layout.icon->getOptions();
        layout.icon->setOptions(options | kRowIconOption);
        dc.drawIcon(layout.icon, layout.iconX, layout.iconY);
        // The option was added to the icon object itself, which other rows may share, so the old
        // options go back at once.
        layout.icon->setOptions(options);
    }
    dc.setForeground(foreground);
    if (!layout.text.isEmpty() && list->getFont()) {
        const FXRect outer = dc.getClipRectangleField();
        FXRect inner(static_cast<int16_t>(layout.textX), static_cast<int16_t>(layout.textY),
                     static_cast<int16_t>(layout.textWidth), static_cast<int16_t>(layout.textHeight));
        // The text is limited to its own box as well as to the clip already in force, which is put
        // back after drawing.
        inner *= outer;
        dc.setClipRectangle(inner);
        dc.setTextFont(list->getFont());
        // The y given is the baseline, hence the ascent added to the top of the text.
        dc.drawImageText(layout.textX, layout.textY + list->getFont()->getFontAscent(), layout.text.getBuffer(),
                         static_cast<uint32_t>(layout.text.length()));
        dc.setClipRectangle(outer);
    }
    dc.setForeground(foreground);
}

// Selection outranks the row's own background colour, but a disabled row keeps its greyed text
// even when selected. kListColour means that the row has no colour of its own.
void FXQListViewItem::draw(const FXList* list, FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h) const {
    FXColor background = list->getBackColor();
    if (isSelected())
        background = list->getSelBackColor();
    else if (back_color_ != kListColour)
        background = back_color_;
    FXColor foreground = list->getTextColor();
    if (!isEnabled())
        foreground = fxshadowcolor(list->getBackColor());
    else if (isSelected())
        foreground = list->getSelTextColor();
    else if (text_color_ != kListColour)
        foreground = text_color_;
    dc.setForeground(background);
    dc.fillRectangle(x, y, w, h);
    if (header_) {
        const FXRect outer = dc.getClipRectangleField();
        int32_t left = x;
        for (int32_t i = 0; i < header_->getNumItems(); ++i) {
            const int32_t width = header_->getColumnWidth(i);
            // A column of 8 or less has nothing left between its insets. It is not drawn, but its
            // width still moves the next one along.
            if (width > 2 * kCellInset) {
                FXRect cell(static_cast<int16_t>(left + kCellInset), static_cast<int16_t>(y),
                            static_cast<int16_t>(width - 2 * kCellInset), static_cast<int16_t>(h));
                cell *= outer;
                // Cells outside the area being repainted are skipped.
                if (cell.w > 0 && cell.h > 0) {
                    dc.setClipRectangle(cell);
                    dc.setBackground(background);
                    dc.setForeground(foreground);
                    drawCell(*header_->getColumn(i), list, dc, left + kCellInset, y, width - 2 * kCellInset, h);
                }
            }
            left += width;
        }
        // The cell clip has to go before the focus mark is drawn, as that spans the whole row.
        dc.setClipRectangle(outer);
    }
    if (hasFocus()) drawFocus(list, dc, x, y, w, h);
}

// The height is that of the font or of the tallest icon. A kIconAbove column ends the search and
// adds a text line and 4 more: a font of 14 with an icon of 32 gives 50.
int32_t FXQListViewItem::getHeight(const FXList* list) const {
    const int32_t font_height = list->getFont() ? list->getFont()->getFontHeight() : 0;
    int32_t height = font_height;
    if (!header_) return height;
    for (int32_t i = 0; i < header_->getNumItems(); ++i) {
        const FXQColumn* column = header_->getColumn(i);
        FXIcon* icon = nullptr;
        if (getCellIcon(column->id, icon) && icon) height = std::max(height, icon->getStateHeight());
        if (column->flags & FXQColumn::kIconAbove) return height + font_height + 4;
    }
    return height;
}
