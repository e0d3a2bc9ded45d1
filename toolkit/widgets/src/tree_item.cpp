// One item of a tree: its links, text, icons, user data and state, its
// size and drawing, and where a point inside it falls.
#include <algorithm>

#include "toolkit/colors.h"
#include "toolkit/dc.h"
#include "toolkit/font.h"
#include "toolkit/icon.h"
#include "toolkit/image.h"
#include "toolkit/stream.h"
#include "widgets/tree_list.h"

namespace {

// Where the icon starts, the gap from it to the text, and what a text box
// adds around the text.
constexpr int32_t kTreeIconX = 2;
constexpr int32_t kTreeTextGap = 8;
constexpr int32_t kTreeTextPad = 4;

// A missing icon measures 0, so callers can take the larger of two icons without testing either.
int32_t tree_icon_width(const FXIcon* icon) { return icon ? icon->getWidth() : 0; }
int32_t tree_icon_height(const FXIcon* icon) { return icon ? icon->getStateHeight() : 0; }

// Without text or a font the width is 0, and the font is never asked.
int32_t tree_text_width(const FXTreeList* list, const FXWString& text) {
    return text.isEmpty() || !list->getFont() ? 0 : list->getFont()->getTextWidth(text);
}

// Draws the icon in the item's state with image option bit 0x10 as asked,
// putting the icon's options back afterwards.
void draw_tree_icon(FXDC& dc, FXIcon* icon, const FXTreeItem& item, int32_t x, int32_t y, bool opaque) {
    // Several items may share one icon object, so the changed option must not outlast this
    // drawing.
    const uint32_t options = icon->getOptions();
    icon->setOptions(opaque ? options | IMAGE_OPAQUE : options & ~IMAGE_OPAQUE);
    if (!item.isEnabled())
        dc.drawIconSunken(icon, x, y);
    else if (item.isSelected())
        dc.drawIconShaded(icon, x, y);
    else
        dc.drawIcon(icon, x, y);
    icon->setOptions(options);
}

}  // namespace

FX_CLASS_RECORD(FXTreeItem, FXObject, nullptr, 0)

FXTreeItem::FXTreeItem(const FXWString& text, FXIcon* openIcon, FXIcon* closedIcon, uint32_t data)
    : text_(text), open_icon_(openIcon), closed_icon_(closedIcon), data_(data) {}

FXTreeItem::~FXTreeItem() {
    // One icon may serve both states: it is deleted once.
    if ((state_ & OPENICONOWNED) && open_icon_) delete open_icon_;
    // A closed icon is skipped just when the open icon's bit has already deleted the same object.
    // If the item owns it through the closed bit alone, it is deleted here.
    if ((state_ & CLOSEDICONOWNED) && closed_icon_ && !((state_ & OPENICONOWNED) && closed_icon_ == open_icon_))
        delete closed_icon_;
    open_icon_ = closed_icon_ = nullptr;
}

// The order of fields must match load exactly. The user data and the overlay icon are not stored.
void FXTreeItem::save(FXStream& store) const {
    FXObject::save(store);
    store.saveObject(prev_);
    store.saveObject(next_);
    store.saveObject(parent_);
    store.saveObject(first_);
    store.saveObject(last_);
    store.saveWString(text_);
    store.saveObject(open_icon_);
    store.saveObject(closed_icon_);
    store.save(state_);
}

// Takes the links as the stream gives them; the tree tests them in linksConsistent before it walks
// its items.
void FXTreeItem::load(FXStream& store) {
    FXObject::load(store);
    store.loadObject(prev_);
    store.loadObject(next_);
    store.loadObject(parent_);
    store.loadObject(first_);
    store.loadObject(last_);
    store.loadWString(text_);
    store.loadObject(open_icon_);
    store.loadObject(closed_icon_);
    store.load(state_);
    // Icons the item deletes have no other owner (one icon may serve both).
    if ((state_ & OPENICONOWNED) && open_icon_ && !store.claim(open_icon_)) {
        store.setError(STREAM_BAD_DATA);
        // Without the bit the destructor leaves the icon alone, so an icon claimed elsewhere is
        // not deleted twice.
        state_ &= ~OPENICONOWNED;
    }
    // A shared icon was claimed just above, and a second claim would look like a second owner. If
    // that first claim failed, the open bit is gone, shared is false, and the closed bit has to
    // pass its own claim.
    const bool shared = (state_ & OPENICONOWNED) && closed_icon_ == open_icon_;
    if ((state_ & CLOSEDICONOWNED) && closed_icon_ && !shared && !store.claim(closed_icon_)) {
        store.setError(STREAM_BAD_DATA);
        state_ &= ~CLOSEDICONOWNED;
    }
}

// An item counts as its own ancestor, and a null item has none.
bool FXTreeItem::isAncestorOf(const FXTreeItem* item) const {
    for (; item; item = item->parent_)
        if (item == this) return true;
    return false;
}

// Follows the expanded bit, not the opened one. If the icon for that state is missing the other
// one serves, and null comes back when there is neither.
FXIcon* FXTreeItem::shownIcon() const {
    FXIcon* icon = (state_ & EXPANDED) ? open_icon_ : closed_icon_;
    if (!icon) icon = (state_ & EXPANDED) ? closed_icon_ : open_icon_;
    return icon;
}

// The setters here change the item alone. Measuring again and redrawing are up to the tree, as in
// its setItemText, which calls recalc.
void FXTreeItem::setText(const FXWString& text) { text_ = text; }
void FXTreeItem::setOpenIcon(FXIcon* icon) { open_icon_ = icon; }
void FXTreeItem::setOverlayIcon(FXIcon* icon) { overlay_icon_ = icon; }
void FXTreeItem::setClosedIcon(FXIcon* icon) { closed_icon_ = icon; }
void FXTreeItem::setFocus(bool focus) { state_ = focus ? state_ | FOCUS : state_ & ~FOCUS; }
void FXTreeItem::setSelected(bool selected) { state_ = selected ? state_ | SELECTED : state_ & ~SELECTED; }
void FXTreeItem::setOpened(bool opened) { state_ = opened ? state_ | OPENED : state_ & ~OPENED; }
bool FXTreeItem::canExpand() const { return true; }
void FXTreeItem::setExpanded(bool expanded) { state_ = expanded ? state_ | EXPANDED : state_ & ~EXPANDED; }
void FXTreeItem::setBusy(bool busy) { state_ = busy ? state_ | BUSY : state_ & ~BUSY; }
// The stored bit is the reverse, DISABLED, so an item with a clear state is enabled.
void FXTreeItem::setEnabled(bool enabled) { state_ = enabled ? state_ & ~DISABLED : state_ | DISABLED; }
void FXTreeItem::setDraggable(bool draggable) { state_ = draggable ? state_ | DRAGGABLE : state_ & ~DRAGGABLE; }

// Just the two ownership bits are taken from the argument, so a caller cannot disturb the rest of
// the state.
void FXTreeItem::setIconOwned(uint32_t owned) {
    constexpr uint32_t kOwned = OPENICONOWNED | CLOSEDICONOWNED;
    state_ = (state_ & ~kOwned) | (owned & kOwned);
}

// Uses the wider of the two icons, so the width stays the same when the item opens or closes. With
// an icon of 16 and text of 50 the width is 82; without an icon it is 58.
int32_t FXTreeItem::getWidth(const FXTreeList* list) const {
    const int32_t iw = std::max(tree_icon_width(open_icon_), tree_icon_width(closed_icon_));
    if (text_.isEmpty()) return iw + 4;
    const int32_t tw = tree_text_width(list, text_);
    return iw ? tw + iw + 16 : tw + 8;
}

// The taller of the icons and the text line with its 4 pixels of padding. An item with neither has
// height 0 and takes up no room in the tree.
int32_t FXTreeItem::getHeight(const FXTreeList* list) const {
    int32_t h = std::max(tree_icon_height(open_icon_), tree_icon_height(closed_icon_));
    if (!text_.isEmpty() && list->getFont()) h = std::max(h, list->getFont()->getFontHeight() + 4);
    return h;
}

void FXTreeItem::create() {
    if (open_icon_) open_icon_->create();
    if (closed_icon_) closed_icon_->create();
}

void FXTreeItem::detach() {
    if (open_icon_) open_icon_->detach();
    if (closed_icon_) closed_icon_->detach();
}

// Icons the item does not own keep their display resources, since others may still be drawing
// them, while create and detach reach both icons regardless of owner.
void FXTreeItem::destroy() {
    if (open_icon_ && (state_ & OPENICONOWNED)) open_icon_->destroy();
    if (closed_icon_ && (state_ & CLOSEDICONOWNED)) closed_icon_->destroy();
}

// Draws with the origin at the item's own corner; the tree's drawRow moves it there first.
void FXTreeItem::draw(const FXTreeList* list, FXDC& dc, int32_t w, int32_t h) const {
    const FXColor back = list->getBackColor();
    FXFont* font = list->getFont();
    FXIcon* icon = shownIcon();
    // The whole box in the back colour first: what the icon and the
    // selection box leave shows it.
    dc.setForeground(back);
    dc.fillRectangle(0, 0, w, h);
    int32_t x = kTreeIconX;
    dc.setBackground(back);
    if (icon) {
        // Centred in the row: a 16 high icon in a 20 high row starts at 2. It is drawn opaque over
        // the back colour set above.
        draw_tree_icon(dc, icon, *this, kTreeIconX, (h - icon->getStateHeight()) / 2, true);
        x = icon->getWidth() + kTreeIconX + kTreeTextGap;
    }
    const bool focused = list->hasFocus();
    if (!text_.isEmpty() && font) {
        // Disabled wins over selected for the text colour, while the ground below still shows the
        // selection.
        FXColor ink = list->getTextColor();
        if (!isEnabled())
            ink = fxshadowcolor(back);
        else if (isSelected())
            ink = focused ? list->getSelTextColor() : list->getInactiveSelTextColor();
        FXColor ground = back;
        if (isSelected()) ground = focused ? list->getSelBackColor() : list->getInactiveSelBackColor();
        const int32_t tw = font->getTextWidth(text_);
        const int32_t th = font->getFontHeight();
        dc.setForeground(ground);
        // The box reaches 3 pixels left of the text and 2 past its right end, hence the 5.
        dc.fillRectangle(x - 3, 0, tw + 5, h);
        dc.setTextFont(font);
        dc.setForeground(ink);
        dc.setBackground(ground);
        dc.drawImageText(x, (h - th) / 2 + font->getFontAscent(), text_.getBuffer(),
                         static_cast<uint32_t>(text_.length()));
        // This is the item's own bit, set for the current item by the tree's onFocusIn and cleared
        // by onFocusOut.
        if (hasFocus()) {
            dc.setForeground(list->getTextColor());
            dc.setBackground(back);
            dc.drawStippleRectangle(x - 3, 0, tw + 5, h);
        }
    }
    // Drawn last and not opaque, so the icon beneath shows through the overlay's transparent
    // parts.
    if (overlay_icon_) draw_tree_icon(dc, overlay_icon_, *this, kTreeIconX, (h - overlay_icon_->getStateHeight()) / 2, false);
}

// Takes a point relative to the item's corner and answers 1 for the icon, 2 for the text and 0 for
// neither. The tree's hitItem adds 3 for the expand box, which lies outside the item.
int32_t FXTreeItem::hitTest(const FXTreeList* list, int32_t x, int32_t y) const {
    const int32_t iw = std::max(tree_icon_width(open_icon_), tree_icon_width(closed_icon_));
    const int32_t ih = std::max(tree_icon_height(open_icon_), tree_icon_height(closed_icon_));
    int32_t tw = 0, th = 0;
    if (!text_.isEmpty() && list->getFont()) {
        tw = tree_text_width(list, text_) + kTreeTextPad;
        th = list->getFont()->getFontHeight() + kTreeTextPad;
    }
    // The smaller of icon and text is centred on the taller one. With an icon 16 high and text 20
    // high, the icon covers y 2 to 17.
    const int32_t mh = std::max(ih, th);
    const int32_t iy = (mh - ih) / 2;
    if (x >= kTreeIconX && x < iw + kTreeIconX && y >= iy && y < iy + ih) return 1;
    // Text starts where draw puts it: at 2 without an icon, or at 26 after an icon 16 wide. The
    // two must change together, or clicks would miss the visible text.
    const int32_t tx = iw ? iw + kTreeIconX + kTreeTextGap : kTreeIconX;
    const int32_t ty = (mh - th) / 2;
    if (x >= tx && x < tx + tw && y >= ty && y < ty + th) return 2;
    return 0;
}
