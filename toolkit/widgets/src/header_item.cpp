/*
 * Measures and paints one cell of a header control: an icon, a label and an up or down arrow,
 * placed from left to right. The stored size runs along the header, so it is the cell's width in a
 * horizontal header and its height in a vertical one, while the other dimension is worked out from
 * the contents. getWidth() and draw() use the same margins and icon spacing, so a change in one
 * needs the same change in the other. Font, colours, padding and border come from the header
 * passed to each call.
 */
#include <algorithm>
#include <cstring>

#include "toolkit/dc.h"
#include "toolkit/font.h"
#include "toolkit/icon.h"
#include "toolkit/stream.h"
#include "widgets/header.h"

namespace {

constexpr char16_t kItemDots[] = u"...";
constexpr int32_t kItemDotsLength = 3;
constexpr int32_t kIconSpacing = 4;
constexpr int32_t kArrowSpacing = 8;

int32_t item_text_width(const FXFont* font, const char16_t* text, int32_t length) {
    return font ? font->getTextWidth(text, length) : 0;
}

}  // namespace

FX_CLASS_RECORD(FXHeaderItem, FXObject, nullptr, 0)

FXHeaderItem::FXHeaderItem(const FXWString& text, FXIcon* icon, int32_t size, void* data)
    : label_(text), icon_(icon), size_(size < 0 ? 0 : size), data_(data) {}

FXHeaderItem::~FXHeaderItem() = default;

// load() reads the fields back in this same order, so the two must change together. data_ is not
// written.
void FXHeaderItem::save(FXStream& store) const {
    FXObject::save(store);
    store.saveWString(label_);
    store.saveObject(icon_);
    store.save(size_);
    store.save(arrow_);
}

void FXHeaderItem::load(FXStream& store) {
    FXObject::load(store);
    store.loadWString(label_);
    store.loadObject(icon_);
    store.load(size_);
    store.load(arrow_);
    // The constructor raises a negative size to 0; a size read from a stream gets the same
    // treatment.
    if (size_ < 0) size_ = 0;
}

void FXHeaderItem::setText(const FXWString& text) { label_ = text; }

void FXHeaderItem::setIcon(FXIcon* icon) { icon_ = icon; }

void FXHeaderItem::create() {
    if (icon_) icon_->create();
}

void FXHeaderItem::detach() {
    if (icon_) icon_->detach();
}

// Unlike create() and detach(), this leaves the icon alone, so other users of the same icon are
// not affected.
void FXHeaderItem::destroy() {}

int32_t FXHeaderItem::getWidth(const FXHeader* header) const {
    if (!header->isVertical()) return std::max(size_, 0);
    int32_t w = icon_ ? icon_->getWidth() : 0;
    if (!label_.isEmpty()) {
        w += item_text_width(header->getFont(), label_.getBuffer(), label_.length());
        if (icon_) w += kIconSpacing;
    }
    // The 4 is the two-pixel margin draw() keeps on both sides. With a 16-pixel icon, 50 pixels of
    // text and a border of 2 the result is 16 + 50 + 4 + 4 + 4 = 78, and draw() is then left with
    // exactly 50 for the text.
    return w + 2 * header->getBorderWidth() + 4;
}

int32_t FXHeaderItem::getHeight(const FXHeader* header) const {
    if (header->isVertical()) return size_;
    int32_t h = icon_ ? icon_->getHeight() : 0;
    if (!label_.isEmpty() && header->getFont()) h = std::max(h, header->getFont()->getFontHeight());
    return h + header->getPadTop() + header->getPadBottom() + 2 * header->getBorderWidth();
}

void FXHeaderItem::draw(const FXHeader* header, FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    const int32_t border = header->getBorderWidth();
    FXFont* font = header->getFont();
    dc.setClipRectangle(x, y, w, h);
    // From here on x is where the next part starts and avail is the width still free; each part
    // drawn moves both.
    x += border + 2;
    int32_t avail = w - 2 * border - 4;
    y += border + header->getPadTop();
    h -= header->getPadTop() + header->getPadBottom() + 2 * border;

    // An icon is drawn whole or not at all.
    if (icon_ && avail >= icon_->getWidth()) {
        dc.drawIcon(icon_, x, y + (h - icon_->getHeight()) / 2);
        x += icon_->getWidth();
        avail -= icon_->getWidth();
    }

    if (!label_.isEmpty() && avail > 0 && font) {
        dc.setTextFont(font);
        dc.setForeground(header->getTextColor());
        const int32_t baseline = y + (h - font->getFontHeight()) / 2 + font->getFontAscent();
        if (icon_) {
            x += kIconSpacing;
            avail -= kIconSpacing;
        }
        const char16_t* text = label_.getBuffer();
        const int32_t length = label_.length();
        const int32_t full = item_text_width(font, text, length);
        if (full <= avail) {
            dc.drawText(x, baseline, text, static_cast<uint32_t>(length));
            x += full;
            avail -= full;
        } else {
            // The longest start that leaves room for the dots.
            const int32_t dots = item_text_width(font, kItemDots, kItemDotsLength);
            // Drops characters from the end until the rest fits beside the dots. With 8-pixel
            // characters, dots of 9 and 50 pixels free, k stops at 5, since 40 <= 41; the dots go
            // at x + 40 and one pixel is left.
            int32_t k = length;
            int32_t kw = full;
            for (; k >= 1; --k) {
                kw = item_text_width(font, text, k);
                if (kw <= avail - dots) break;
            }
            if (k >= 1) {
                dc.drawText(x, baseline, text, static_cast<uint32_t>(k));
                dc.drawText(x + kw, baseline, kItemDots, kItemDotsLength);
                x += kw + dots;
                avail -= kw + dots;
            } else if (const int32_t first = item_text_width(font, text, 1); first <= avail) {
                // Not even one character fits beside the dots, so the first one stands alone
                // without them.
                dc.drawText(x, baseline, text, 1);
                x += first;
                avail -= first;
            }
        }
    }

    if (arrow_ != HEADER_ARROW_NONE && font) {
        if (icon_ || !label_.isEmpty()) {
            x += kArrowSpacing;
            avail -= kArrowSpacing;
        }
        // Setting the low bit makes the size odd, which gives the arrow a true middle column. A
        // font height of 16 or 15 gives 13, with six pixels on either side of ax.
        const int32_t s = (font->getFontHeight() - 3) | 1;
        if (s < avail) {
            const int32_t ax = x + s / 2;
            const int32_t top = y + (h - s) / 2;
            const int32_t bottom = top + s;
            const int32_t right = x + s;
            if (arrow_ == HEADER_ARROW_UP) {
                dc.setForeground(header->getHiliteColor());
                dc.drawLine(ax, top, right - 1, bottom);
                dc.drawLine(x, bottom, right, bottom);
                dc.setForeground(header->getShadowColor());
                dc.drawLine(ax, top, x, bottom);
            } else {
                dc.setForeground(header->getHiliteColor());
                dc.drawLine(ax, bottom, right - 1, top);
                dc.setForeground(header->getShadowColor());
                dc.drawLine(ax, bottom, x, top);
                dc.drawLine(x, top, right, top);
            }
        }
    }
    // The clip was set to this cell, and would otherwise cut off whatever is drawn next with the
    // same dc.
    dc.clearClipRectangle();
}
