// Drawing icon items: one cell at a time in the list's colours, the row
// of cells in DETAILS, and off screen over the list's background picture.
#include <algorithm>
#include <vector>

#include "toolkit/app.h"
#include "toolkit/clip_region.h"
#include "toolkit/dc_window.h"
#include "toolkit/font.h"
#include "toolkit/icon.h"
#include "toolkit/image.h"
#include "views/container_window.h"
#include "views/icon_item.h"

namespace {

constexpr char16_t kIconPaintEllipsis[] = u"...";
constexpr uint32_t kIconCheckFrames = 12;
// Blend the icon over the dc's background colour.
constexpr uint32_t kIconOverBackground = IMAGE_OPAQUE;

// The label's colours, settled once per cell; in DETAILS back also serves the icon and the rest of
// the cell.
struct IconItemColours {
    FXColor back;
    FXColor text;
};

FXRect iconPaintGrow(const FXRect& r, int32_t by) { return FXRect(r.x - by, r.y - by, r.w + 2 * by, r.h + 2 * by); }

bool iconPaintMeets(const FXRect& a, const FXRect& b) {
    FXRect both = a;
    both *= b;
    return !both.empty();
}

}  // namespace

// Paints one cell from the rectangles and lines that layout stored. The region area starts as the
// clip and loses each part that paints its own background; the remainder is filled at the end.
// withoutBackground skips that fill and draws text without a box, because the picture is already
// underneath.
void FXQIconItem::drawCell(FXDCWindow& dc, int32_t column, const FXRect& rect, bool withoutBackground) {
    FXQIconItemOwner* owner = getOwner();
    FXQContainerWindow* window = getWindow();
    if (!owner || !window) return;
    auto* view = dynamic_cast<FXQBrowserView*>(window);
    const FXQIconStyle& style = owner->getCurrentStyle();
    const uint32_t viewStyle = owner->getViewStyle();
    const bool selected = view && view->isElementSelected(this);
    const bool enabled = !view || view->isElementEnabled(this);
    const bool focused = view && view->isElementFocused(this);
    const bool hot = viewStyle == ICONSTYLE_CATEGORY && owner->getHotElement() == this;
    IconItemColours colours{style.backColor, style.textColor};
    // Selection wins over the disabled colour: a selected, disabled item has the selected text
    // colour.
    if (selected) {
        colours.back = window->hasFocus() ? style.selBackColor : style.selBackColorUnfocused;
        colours.text = window->hasFocus() ? style.selTextColor : style.selTextColorUnfocused;
    } else if (!enabled) {
        colours.text = style.disabledTextColor;
    }
    FXClipRegion clip;
    dc.getClipRegion(clip);
    FXClipRegion area = clip;
    cell& c = cellFor(column);

    if (column == column::kCheckColumn) {
        if (FXImage* picture = owner->getCheckPicture()) {
            const bool checked = view && view->isElementChecked(this);
            // Four frames for unchecked, then four for checked. A checked, disabled item takes 4 +
            // 3 = 7, and a checked, focused one 4 + 1 = 5. Disabled is tested first, so focus does
            // not show on it.
            const int32_t frame = (checked ? 4 : 0) + (!enabled ? 3 : focused ? 1 : 0);
            const int32_t frameHeight = picture->getHeight() / static_cast<int32_t>(kIconCheckFrames);
            // In DETAILS the highlight runs across the whole row; in the other styles it covers
            // the label alone, so the box stands on the plain background.
            dc.setBackground(viewStyle == ICONSTYLE_DETAILS ? colours.back : style.backColor);
            dc.drawImage(c.iconRect, picture, 0, frame * frameHeight);
        }
        area -= FXClipRegion(c.iconRect);
    } else {
        const int32_t size = FXQIconItemOwner::iconSizeIndex(viewStyle);
        // The rows are stacked in the same rectangle, row 0 at the bottom, so their order matters.
        for (size_t row = 0; row < c.iconRows.size(); ++row) {
            FXIcon* icon = c.iconRows[row].icons[size];
            if (!icon || !iconPaintMeets(c.iconRect, rect)) continue;
            const uint32_t options = icon->getOptions();
            // Row 0 alone may bring a background, and not over a picture. A later row drawn that
            // way would hide the icons beneath it.
            if (row == 0 && !withoutBackground)
                icon->setOptions(options | kIconOverBackground);
            else
                icon->setOptions(options & ~kIconOverBackground);
            dc.setBackground(viewStyle == ICONSTYLE_DETAILS ? colours.back : style.backColor);
            if (!enabled)
                dc.drawIconSunken(icon, c.iconRect.x, c.iconRect.y);
            else if (selected || hot)
                dc.drawIconShaded(icon, c.iconRect.x, c.iconRect.y);
            else
                dc.drawIcon(icon, c.iconRect.x, c.iconRect.y);
            // The option was changed on the icon itself, which other cells may also point to, so
            // it is put back after drawing.
            icon->setOptions(options);
        }
        area -= FXClipRegion(c.iconRect);
    }

    FXFont* font = style.itemFont;
    // While the label is being edited its text is left out and its place stays in area, to be
    // cleared with the rest.
    if (column != column::kCheckColumn && font && !c.text.isEmpty() && !owner->isEditingLabel(this, column)) {
        const FXRect label = iconPaintGrow(c.textRect, 2);
        // The label has its own fill below, in its own colour, so it must leave area or the last
        // step would paint over it.
        if (!withoutBackground) area -= FXClipRegion(label);
        if (iconPaintMeets(label, rect)) {
            dc.setTextFont(font);
            // A selected label keeps its coloured box even over the picture.
            const bool transparent = withoutBackground && !selected;
            // When this is false the loop stops after two lines, although layoutText may have
            // stored more.
            const bool showAll = expandsWhenSelected(owner) && focused && selected;
            const int32_t fh = font->getFontHeight();
            const int32_t dots = font->getTextWidth(kIconPaintEllipsis, 3);
            FXClipRegion fill(label);
            fill *= clip;
            int32_t top = c.textRect.y;
            const char16_t* units = c.text.getBuffer();
            for (size_t n = 0; n < c.lines.size(); ++n) {
                const line& ln = c.lines[n];
                int32_t x = c.textRect.x;
                int32_t width = ln.width;
                // The dots go on the line layoutText cut: the one line of the row styles, or the
                // second line elsewhere. An unfolded label shows the whole text and needs none.
                const bool ellipsis = !showAll && (c.cellFlags & cell::kCut) &&
                                      (viewStyle <= ICONSTYLE_DETAILS || n == 1);
                // Each line is centred by itself: 50 pixels in a label 80 wide move 15 to the
                // right. The line with dots stays at the left edge, as its stored width does not
                // count them.
                if (!ellipsis && viewStyle == ICONSTYLE_ICONS) x += (c.textRect.w - ln.width) / 2;
                const int32_t baseline = top + font->getFontAscent();
                dc.setForeground(colours.text);
                dc.setBackground(colours.back);
                const uint32_t count = static_cast<uint32_t>(ln.end - ln.start);
                if (transparent) {
                    dc.drawText(x, baseline, units + ln.start, count);
                    if (ellipsis) dc.drawText(x + ln.width, baseline, kIconPaintEllipsis, 3);
                } else {
                    dc.drawImageText(x, baseline, units + ln.start, count);
                    if (ellipsis) dc.drawImageText(x + ln.width, baseline, kIconPaintEllipsis, 3);
                }
                if (ellipsis) width += dots;
                if (hot) {
                    dc.drawLine(x, baseline + 1, x + width - 1, baseline + 1);
                    // Taken out separately because the underline may fall below the line's own
                    // box, where the fill would wipe it.
                    fill -= FXClipRegion(x, baseline + 1, width, 1);
                }
                fill -= FXClipRegion(x, top, width, fh);
                if (!showAll && n == 1) break;
                top += fh;
            }
            if (!transparent && !fill.isEmpty()) {
                // fill holds the label's margin and the gaps beside its lines. Used as the clip,
                // it lets one rectangle colour them without touching the glyphs. The old clip must
                // come back for the focus rectangle and the last fill.
                dc.setClipRegion(fill);
                dc.setForeground(colours.back);
                dc.fillRectangle(label.x, label.y, label.w, label.h);
                dc.setClipRegion(clip);
            }
            // DETAILS and CATEGORY get their focus rectangle around the whole item in paintCells
            // instead.
            if (focused && viewStyle != ICONSTYLE_DETAILS && viewStyle != ICONSTYLE_CATEGORY) {
                dc.setForeground(colours.text);
                dc.setBackground(colours.back);
                dc.drawStippleRectangle(label.x, label.y, label.w, label.h);
            }
        }
    }

    if (!withoutBackground && !area.isEmpty()) {
        dc.setForeground(viewStyle == ICONSTYLE_DETAILS ? colours.back : style.backColor);
        dc.fillRegion(area);
    }
}

// Paints the item's cells into a dc that is either the window or an image already holding the
// picture, as overPicture tells. The caller must have checked owner and window and brought the
// layout up to date. It changes the dc's clip and does not restore it.
void FXQIconItem::paintCells(FXDCWindow& dc, const FXRect& rect, FXClipRegion& region, FXColor back,
                             bool overPicture) {
    FXQIconItemOwner* owner = getOwner();
    FXQContainerWindow* window = getWindow();
    const bool picture = window->hasBackgroundImage();
    auto* view = dynamic_cast<FXQBrowserView*>(window);
    const uint32_t style = owner->getViewStyle();
    // A selected row in DETAILS keeps its highlight from edge to edge.
    const bool transparent = overPicture && !(style == ICONSTYLE_DETAILS && view && view->isElementSelected(this));
    if (style == ICONSTYLE_DETAILS) {
        FXClipRegion remaining;
        dc.getClipRegion(remaining);
        std::vector<int32_t> ids;
        // The check column goes first whatever its id. Cells painted earlier win where columns
        // overlap, since each is taken out of remaining.
        if (findCell(column::kCheckColumn)) ids.push_back(column::kCheckColumn);
        for (const auto& [id, c] : cells)
            if (id != column::kCheckColumn) ids.push_back(id);
        for (int32_t id : ids) {
            int32_t offset = 0;
            int32_t width = 0;
            owner->getColumnGeometry(id, offset, width);
            // A column without width has nothing to show; it is passed over before any region
            // work.
            if (width <= 0 || height_ <= 0) continue;
            const FXRect cellRect(offset, 0, width, height_);
            FXClipRegion piece(cellRect);
            piece *= remaining;
            if (piece.isEmpty()) continue;
            dc.setClipRegion(piece);
            drawCell(dc, id, cellRect, transparent);
            remaining -= FXClipRegion(cellRect);
        }
        // What the columns leave free, such as the space right of the last one. Over the picture
        // it is already painted; otherwise it gets the view's background or the row's colour.
        if (!remaining.isEmpty() && !overPicture) {
            dc.setClipRegion(remaining);
            if (picture) {
                paintViewBackground(dc, rect);
            } else {
                dc.setForeground(back);
                dc.fillRectangle(rect.x, rect.y, rect.w, rect.h);
            }
        }
    } else {
        const bool expanded = expandsWhenSelected(owner) && isFocusedSelected() &&
                              !owner->isEditingLabel(this, column::kNameColumn);
        if (expanded) {
            // The label may reach below the grid cell: neighbours keep off it.
            if (const cell* c = findCell(column::kNameColumn)) {
                FXRect label = iconPaintGrow(c->textRect, 2);
                // textRect is relative to the item, while region uses the coordinates that x_ and
                // y_ are given in.
                label.x += x_;
                label.y += y_;
                region -= FXClipRegion(label);
            }
            dc.setClipRectangle(0, 0, width_, height_);
        }
        drawCell(dc, column::kNameColumn, FXRect(0, 0, width_, height_), transparent);
    }
    if (view && view->isElementFocused(this) && (style == ICONSTYLE_DETAILS || style == ICONSTYLE_CATEGORY)) {
        // The clip may still be the last cell's piece, which would cut the outline down to one
        // column.
        dc.setClipRectangle(0, 0, width_, height_);
        dc.setBackground(owner->getCurrentStyle().backColor);
        dc.setForeground(owner->getCurrentStyle().textColor);
        dc.drawStippleRectangle(0, 0, width_, height_);
    }
}

// Works out what to paint and chooses between drawing directly and drawing through an image.
void FXQIconItem::paint(FXDCWindow& dc, const FXRect& rect, FXClipRegion& region) {
    FXQIconItemOwner* owner = getOwner();
    FXQContainerWindow* window = getWindow();
    if (!owner || !window) return;
    // Drawing reads the stored rectangles and lines, so a pending layout has to be done first.
    if (flags_ & ELEMENT_NEEDS_LAYOUT) layout();
    auto* view = dynamic_cast<FXQBrowserView*>(window);
    const FXQIconStyle& style = owner->getCurrentStyle();
    FXColor back = style.backColor;
    if (owner->getViewStyle() == ICONSTYLE_DETAILS && view && view->isElementSelected(this))
        back = window->hasFocus() ? style.selBackColor : style.selBackColorUnfocused;
    const FXRect whole(0, 0, width_, height_);
    // An unfolded label is repainted whole, even if a small part of the item was asked for.
    const FXRect painted = (expandsWhenSelected(owner) && isFocusedSelected()) ? whole : rect;
    FXPoint origin{painted.x, painted.y};
    toViewPoint(origin);
    const FXRect inView(origin.x, origin.y, painted.w, painted.h);
    // The direct way also takes an empty rectangle, so no image of zero size is created.
    if (!window->hasBackgroundImage() || !iconPaintMeets(inView, owner->getBackgroundRect()) || painted.empty()) {
        paintCells(dc, painted, region, back, false);
        return;
    }
    // Over the picture: draw into an image of the painted part, then copy
    // that onto the window in one piece.
    FXImage image(window->getApp(), nullptr, IMAGE_OWNED, painted.w, painted.h);
    image.create();
    {
        FXDCWindow off(&image);
        // First the origin of the view, for the background, then that of the item, for the cells.
        // If item row 5 is view row 105, origins of -105 and -5 put both on image row 0.
        off.setOrigin(-origin.x, -origin.y);
        window->paintBackground(off, inView);
        off.setOrigin(-painted.x, -painted.y);
        off.setClipRectangle(painted);
        FXClipRegion spare(painted);
        paintCells(off, painted, spare, back, true);
    }
    dc.drawImage(&image, painted.x, painted.y);
}
