// One row of a list: its text, icon, user data and state, its size and
// drawing, and where a point inside its row falls.
#include <algorithm>

#include "toolkit/colors.h"
#include "toolkit/dc.h"
#include "toolkit/font.h"
#include "toolkit/icon.h"
#include "toolkit/stream.h"
#include "widgets/list.h"

namespace {

// The row's margin before the icon, the gap after it, and the space a
// row adds around its tallest part.
constexpr int32_t kItemMargin = 3;
// It separates icon and text, so getWidth() adds it only when both have a width.
constexpr int32_t kIconGap = 4;
constexpr int32_t kItemPad = 4;
// What the text box adds to the text's size for hit tests.
constexpr int32_t kTextBoxPad = 4;

// A null icon measures 0 here and in icon_height(), so the size sums need no check of their own.
int32_t icon_width(const FXIcon* icon) { return icon ? icon->getWidth() : 0; }
int32_t icon_height(const FXIcon* icon) { return icon ? icon->getStateHeight() : 0; }

// Empty text or a list without a font measures 0, which leaves the icon alone to set the size of
// the row.
int32_t text_width(const FXList* list, const FXWString& text) {
    return text.isEmpty() || !list->getFont() ? 0 : list->getFont()->getTextWidth(text);
}
int32_t text_height(const FXList* list, const FXWString& text) {
    return text.isEmpty() || !list->getFont() ? 0 : list->getFont()->getFontHeight();
}

}  // namespace

FX_CLASS_RECORD(FXListItem, FXObject, nullptr, 0)

FXListItem::FXListItem(const FXWString& text, FXIcon* icon, uint32_t data) : text_(text), icon_(icon), data_(data) {}

// Only an icon marked ICONOWNED is deleted; any other is merely forgotten, since it belongs to
// someone else and may be shared by several rows.
FXListItem::~FXListItem() {
    if (state_ & ICONOWNED) delete icon_;
    icon_ = nullptr;
}

// load() reads these fields back in the same order, so a change here needs the same change there.
// The user data is not written.
void FXListItem::save(FXStream& store) const {
    FXObject::save(store);
    store.saveWString(text_);
    store.saveObject(icon_);
    store.save(state_);
}

// Whether the icon is owned is known only once the state has been read, so the claim comes last.
// If it fails, the bit is cleared, and the destructor will not delete an icon this item has no
// sole right to.
void FXListItem::load(FXStream& store) {
    FXObject::load(store);
    store.loadWString(text_);
    store.loadObject(icon_);
    store.load(state_);
    // An icon the item deletes has no other owner.
    if ((state_ & ICONOWNED) && icon_ && !store.claim(icon_)) {
        store.setError(STREAM_BAD_DATA);
        state_ &= ~ICONOWNED;
    }
}

void FXListItem::setText(const FXWString& text) { text_ = text; }
void FXListItem::setIcon(FXIcon* icon) { icon_ = icon; }

void FXListItem::setFocus(bool focus) { state_ = focus ? state_ | FOCUS : state_ & ~FOCUS; }
void FXListItem::setSelected(bool selected) { state_ = selected ? state_ | SELECTED : state_ & ~SELECTED; }
void FXListItem::setEnabled(bool enabled) { state_ = enabled ? state_ & ~DISABLED : state_ | DISABLED; }
void FXListItem::setDraggable(bool draggable) { state_ = draggable ? state_ | DRAGGABLE : state_ & ~DRAGGABLE; }
// Masking both sides lets the caller change the ownership bits only; focus, selection and the
// other flags survive whatever value is passed.
void FXListItem::setIconOwned(uint32_t owned) { state_ = (state_ & ~ICONOWNED) | (owned & ICONOWNED); }

// With an icon 16 wide and text 50 wide this is 16 + 50 + 4 + 2 * 3 = 76; with the text alone it
// is 50 + 6 = 56.
int32_t FXListItem::getWidth(const FXList* list) const {
    const int32_t iw = icon_width(icon_);
    const int32_t tw = text_width(list, text_);
    return iw + tw + (iw && tw ? kIconGap : 0) + 2 * kItemMargin;
}

// The taller part decides: an icon of 16 beside text of 13 gives 16 + 4 = 20.
int32_t FXListItem::getHeight(const FXList* list) const {
    return std::max(icon_height(icon_), text_height(list, text_)) + kItemPad;
}

void FXListItem::create() {
    if (icon_) icon_->create();
}

void FXListItem::detach() {
    if (icon_) icon_->detach();
}

// Unlike create() and detach(), this spares an icon the item does not own, because other users may
// still be drawing it.
void FXListItem::destroy() {
    if (icon_ && (state_ & ICONOWNED)) icon_->destroy();
}

void FXListItem::drawFocus(const FXList* list, FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h) const {
    dc.setFillStyle(FILL_OPAQUESTIPPLED);
    dc.setStipple(STIPPLE_GRAY, x, y);
    dc.setForeground(list->getTextColor());
    dc.setBackground(list->getBackColor());
    dc.drawRectangle(x + 1, y + 1, w - 3, h - 3);
    // The stipple and fill style are put back because draw() goes on with the same dc. The colours
    // are not, so draw() sets the foreground again before the text.
    dc.setFillStyle(FILL_SOLID);
    dc.setStipple(STIPPLE_NONE, 0, 0);
}

// The background goes first, since it would cover the focus rectangle, icon and text if it were
// filled later.
void FXListItem::draw(const FXList* list, FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h) const {
    FXFont* font = list->getFont();
    dc.setForeground(isSelected() ? list->getSelBackColor() : list->getBackColor());
    dc.fillRectangle(x, y, w, h);
    if (hasFocus()) drawFocus(list, dc, x, y, w, h);
    x += kItemMargin;
    if (icon_) {
        dc.drawIcon(icon_, x, y + (h - icon_height(icon_)) / 2);
        x += icon_width(icon_) + kIconGap;
    }
    if (text_.isEmpty() || !font) return;
    dc.setTextFont(font);
    // Disabled is tested before selected, so a row that is both shows the shadow colour.
    if (!isEnabled())
        dc.setForeground(fxshadowcolor(list->getBackColor()));
    else if (isSelected())
        dc.setForeground(list->getSelTextColor());
    else
        dc.setForeground(list->getTextColor());
    const int32_t th = font->getFontHeight();
    // The y passed is the baseline, hence the ascent: in a row 20 high, a font of height 13 and
    // ascent 10 gives y + 3 + 10.
    dc.drawText(x, y + (h - th) / 2 + font->getFontAscent(), text_.getBuffer(), static_cast<uint32_t>(text_.length()));
}

// Takes a point relative to the row's corner and returns 1 for the icon, 2 for the text and 0 for
// neither. For a 16 by 16 icon and text of 50 by 13, the text box is 54 by 17 and rh is 21; the
// icon then covers x 3 to 18 and y 2 to 17, and the text x 23 to 76 and y 2 to 18.
int32_t FXListItem::hitTest(const FXList* list, int32_t x, int32_t y) const {
    const int32_t iw = icon_width(icon_);
    const int32_t ih = icon_height(icon_);
    int32_t tw = 0, th = 0;
    if (!text_.isEmpty()) {
        tw = text_width(list, text_) + kTextBoxPad;
        th = text_height(list, text_) + kTextBoxPad;
    }
    const int32_t rh = std::max(ih, th) + kItemPad;
    const int32_t iy = (rh - ih) / 2;
    if (x >= kItemMargin && x < kItemMargin + iw && y >= iy && y < iy + ih) return 1;
    const int32_t tx = icon_ ? iw + kItemMargin + kIconGap : kItemMargin;
    const int32_t ty = (rh - th) / 2;
    if (x >= tx && x < tx + tw && y >= ty && y < ty + th) return 2;
    return 0;
}
