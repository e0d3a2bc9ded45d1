// The disk graph view and its boxes.
#include "diskviews/da_graph_view.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <iterator>
#include <memory>
#include <vector>

#include "diskviews/da_browser.h"
#include "diskviews/da_browser_item.h"
#include "diskviews/da_graph_layout.h"
#include "toolkit/app.h"
#include "toolkit/builtin_pictures.h"
#include "toolkit/dc_window.h"
#include "toolkit/event.h"
#include "toolkit/font.h"
#include "toolkit/icon.h"
#include "toolkit/image.h"
#include "toolkit/keys.h"
#include "toolkit/memory.h"
#include "toolkit/png_image.h"
#include "toolkit/png_io.h"
#include "toolkit/skin.h"
#include "toolkit/message_types.h"
#include "views/action_handler.h"
#include "widgets/scrollbar.h"

namespace {

// The low byte is red, as graph_band unpacks it, so this is a dark blue with full alpha.
constexpr FXColor kGraphTextColor = 0xff560000u;
// Shift, Control and the pointer buttons: no tooltip while any is held.
constexpr uint32_t kGraphNoTipState =
    FX_STATE_SHIFT | FX_STATE_CONTROL | FX_STATE_LEFTBUTTON | FX_STATE_MIDDLEBUTTON | FX_STATE_RIGHTBUTTON;
constexpr uint32_t kGraphSpaceModifiers = 4 | 8;
constexpr int32_t kGraphDiskFocusClearance = 3;

// The timeout row carries the id that onMotion passes to addTimeout; without it the tooltip flag
// taken away there would not be given back by the timer.
const FXMapEntry FXQDaGraphViewMap[] = {
    fxMapRow(SEL_MOTION, 0, &FXQDaGraphView::onMotion),
    fxMapRow(SEL_KEYPRESS, 0, &FXQDaGraphView::onKeyPress),
    fxMapRow(SEL_KEYRELEASE, 0, &FXQDaGraphView::onKeyRelease),
    fxMapRow(SEL_UPDATE, FXWindow::ID_QUERY_TIP, &FXQDaGraphView::onQueryTip),
    fxMapRow(SEL_TIMEOUT, FXQDaGraphView::ID_TIP_TIMER, &FXQDaGraphView::onTipTimer),
    fxMapRow(SEL_RELAYOUT, 0, &FXQDaGraphView::onRelayout),
};

// Counts pictures drawn, not paints: a repaint from a box's cached picture leaves it as it is.
uint64_t graph_render_count = 0;

// The pictures and the options they are made with.
struct GraphPictureSpec {
    const char* name;
    uint32_t options;
};
// Indexed by the IMAGE_ constants, so the rows must stand in the order of those constants.
constexpr GraphPictureSpec kGraphPictures[FXQDaBaseGraphView::IMAGE_COUNT] = {
    {"graph_box.png", IMAGE_NODITHER | IMAGE_ALPHA | IMAGE_OPAQUE},
    {"graph_used_bar.png", IMAGE_NODITHER | IMAGE_ALPHA | IMAGE_OPAQUE},
    {"graph_band_mask.png", IMAGE_NODITHER | IMAGE_ALPHA},
    {"graph_band_gloss.png", IMAGE_NODITHER | IMAGE_ALPHA},
    {"graph_disk_box.png", IMAGE_NODITHER | IMAGE_ALPHA | IMAGE_OPAQUE},
    {"graph_mark.png", IMAGE_NODITHER | IMAGE_ALPHA},
    {"graph_check_cross.png", IMAGE_NODITHER | IMAGE_ALPHA},
    {"graph_check_disc.png", IMAGE_NODITHER | IMAGE_ALPHA},
    {"graph_select_bar.png", IMAGE_NODITHER | IMAGE_OPAQUE},
};
// Shared by all graph views of the process. The first view to acquire them fills the array and the
// last to release them empties it; an entry stays null when its built-in picture is not found,
// which is why the drawing helpers test for null.
FXImage* graph_images[FXQDaBaseGraphView::IMAGE_COUNT] = {};
uint32_t graph_image_users = 0;
// The band mask's alpha, row by row: the band is drawn in each box's colour.
constexpr int32_t kGraphMaskSide = 9;
// Stays all zero, and the colour band transparent, when the mask cannot be read or is not 9 by 9.
uint8_t graph_mask_alpha[kGraphMaskSide * kGraphMaskSide] = {};

FXImage* graph_image(uint32_t index) { return graph_images[index]; }

// Draws the picture's band over dest, corners kept, blended by its alpha.
void graph_skin(FXDCWindow& dc, const FXRect& dest, uint32_t index, int32_t band, int32_t bandHeight) {
    FXImage* picture = graph_image(index);
    if (!picture || dest.w <= 0 || dest.h <= 0) return;
    // The picture stacks its states from the top, each bandHeight high: band 2 of the disk box,
    // with a height of 58, starts at row 116.
    fxdrawskinblended(dc, dest, picture, FXRect(0, band * bandHeight, picture->getWidth(), bandHeight), false);
}

// A picture drawn as it is, blended by its alpha.
void graph_put(FXDCWindow& dc, FXImage* picture, int32_t x, int32_t y) {
    if (!picture) return;
    FXBlendOptions blend;
    blend.blend = 1;
    dc.drawImageAlpha(FXRect(x, y, picture->getWidth(), picture->getHeight()), picture, 0, 0, blend);
}

// The colour band: the mask's shape in the box's colour.
void graph_band(FXDCWindow& dc, FXApp* app, const FXRect& dest, FXColor colour) {
    if (!app || dest.w <= 0 || dest.h <= 0) return;
    // Only the colour's three low bytes are used; the alpha comes from the mask. The buffer is
    // declared before the image and so outlives it.
    std::vector<uint8_t> rgba(kGraphMaskSide * kGraphMaskSide * 4);
    for (int32_t i = 0; i < kGraphMaskSide * kGraphMaskSide; ++i) {
        rgba[4 * i] = static_cast<uint8_t>(colour & 0xff);
        rgba[4 * i + 1] = static_cast<uint8_t>((colour >> 8) & 0xff);
        rgba[4 * i + 2] = static_cast<uint8_t>((colour >> 16) & 0xff);
        rgba[4 * i + 3] = graph_mask_alpha[i];
    }
    FXImage tinted(app, rgba.data(), IMAGE_ALPHA | IMAGE_NODITHER, kGraphMaskSide, kGraphMaskSide);
    tinted.create();
    fxdrawskinblended(dc, dest, &tinted, FXRect(0, 0, kGraphMaskSide, kGraphMaskSide), false);
}

// A range test on the kind's number: a kind inserted between the two ends would count as a holder
// too. A null item is treated as kind 0.
bool graph_is_holder(const FXQBrowserItem* item) {
    const uint32_t kind = item ? item->getKind() : 0;
    return kind >= FXQDaBrowserItem::KIND_HOLDER_NEW && kind <= FXQDaBrowserItem::KIND_VOLUME;
}

bool graph_is_disk(const FXQBrowserItem* item) {
    const uint32_t kind = item ? item->getKind() : 0;
    return kind >= FXQDaBrowserItem::KIND_DISK && kind <= FXQDaBrowserItem::KIND_DISK_VOLUMES;
}

// The text cut to `width` pixels with "..." when it does not fit.
FXWString graph_fit_text(const FXFont* font, const FXWString& text, int32_t width) {
    if (!font || font->getTextWidth(text) <= width) return text;
    const FXWString dots(u"...");
    FXWString cut = text;
    // Drops one character at a time until the rest and the dots fit. If nothing fits, the result
    // is the dots alone, even when they are wider than the room; the holder's render takes that
    // result as a sign to draw no text.
    while (!cut.isEmpty()) {
        cut.truncate(cut.length() - 1);
        if (font->getTextWidth(FXWString::concat(cut, dots)) <= width) break;
    }
    return FXWString::concat(cut, dots);
}

// The browser's icons hold their states in square bands, top first.
int32_t graph_icon_band(const FXIcon* icon) {
    if (!icon) return 0;
    // An icon of 16 by 48 holds three states and gives 16; one no taller than it is wide has a
    // single state and gives its full height.
    return icon->getHeight() > icon->getWidth() ? icon->getWidth() : icon->getHeight();
}

bool graph_ends_in_dots(const FXWString& text) { return text.endsWith(FXWString(u"...")); }

void graph_draw_text(FXDCWindow& dc, int32_t x, int32_t y, const FXWString& text) {
    if (!text.isEmpty()) dc.drawText(x, y, text.getBuffer(), static_cast<uint32_t>(text.length()));
}

}  // namespace

// ---- elements

FX_CLASS_RECORD(FXQDaGraphViewItem, FXQBrowserViewItem, nullptr, 0)
FX_CLASS_RECORD(FXQDaGraphHolderItem, FXQDaGraphViewItem, nullptr, 0)
FX_CLASS_RECORD(FXQDaGraphDiskItem, FXQDaGraphViewItem, nullptr, 0)
FX_CLASS_RECORD(FXQDaGraphViewLine, FXQBrowserViewGroup, nullptr, 0)
FX_CLASS_RECORD(FXQDaGraphView, FXQBrowserView, FXQDaGraphViewMap, std::size(FXQDaGraphViewMap))

FXQDaGraphViewItem::FXQDaGraphViewItem() = default;

FXQDaGraphViewItem::FXQDaGraphViewItem(FXQBrowserViewGroup* line, FXQBrowserItem* item)
    : FXQBrowserViewItem(line, item) {}

FXQDaGraphViewItem::~FXQDaGraphViewItem() { releaseCache(); }

uint64_t FXQDaGraphViewItem::renderCount() { return graph_render_count; }

// Null when the item's window is not a graph view, so callers test it before use.
FXQDaGraphView* FXQDaGraphViewItem::view() const { return dynamic_cast<FXQDaGraphView*>(getWindow()); }

// The cached picture has the size of the box, so a new size drops it while a mere move keeps it.
// The comparison has to come before the base call, which takes over the new size.
void FXQDaGraphViewItem::setGeometry(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (width != width_ || height != height_) releaseCache();
    FXQBrowserViewItem::setGeometry(x, y, width, height);
}

// The colour is part of the cached picture, so that must be dropped before the repaint; otherwise
// picture() would hand out the old one again. An unchanged colour costs nothing.
void FXQDaGraphViewItem::setColor(FXColor color) {
    if (color == color_) return;
    color_ = color;
    releaseCache();
    updateWhole();
}

void FXQDaGraphViewItem::releaseCache() {
    delete cache_;
    cache_ = nullptr;
}

// Returns the box's picture, drawing it on first use and keeping it until releaseCache. The item
// owns it: callers draw it at once and must not delete it. The result is null while the box has no
// area or its view has no application, and callers then skip the drawing.
FXImage* FXQDaGraphViewItem::picture() {
    if (cache_ || width_ <= 0 || height_ <= 0) return cache_;
    FXQDaGraphView* owner = view();
    if (!owner || !owner->getApp()) return nullptr;
    FXApp* app = owner->getApp();
    auto* image = new FXImage(app, nullptr, IMAGE_OWNED, width_, height_);
    image->create();
    {
        // Drawn in full colour first, then copied in with dithering as the
        // pictures read from files are: drawn straight into a screen of 8
        // bits per pixel the skins' gradients fall into bands of palette
        // colours.
        FXImage full(app, nullptr, IMAGE_ALPHA | IMAGE_OWNED, width_, height_);
        // Opaque everywhere: the drawing sets colours only.
        const size_t pixels = static_cast<size_t>(width_) * static_cast<size_t>(height_);
        for (size_t i = 0; i < pixels; ++i) full.getData()[4 * i + 3] = 255;
        full.create();
        render(full);
        // The context and the full-colour image both end with this block, before the finished
        // picture is cached and handed out.
        FXDCWindow dc(image);
        dc.drawImage(&full, 0, 0);
    }
    ++graph_render_count;
    cache_ = image;
    return cache_;
}

// Draws what changes often on top of the cached picture: selection, focus and check mark. A change
// in any of these needs only a repaint, not a new picture.
void FXQDaGraphViewItem::paintMarks(FXDCWindow& dc, int32_t focusInset) {
    FXQDaGraphView* owner = view();
    if (!owner) return;
    const int32_t w = width_, h = height_;
    // The bar is 4 pixels high and leaves one row free below it: in a box of 56 it covers rows 51
    // to 54. The shared image is tested too, as it is null until a view has acquired the pictures.
    if (owner->isElementSelected(this) && graph_image(FXQDaBaseGraphView::IMAGE_SELECT_BAR)) {
        FXImage* bar = graph_image(FXQDaBaseGraphView::IMAGE_SELECT_BAR);
        fxdrawskin(dc, FXRect(0, h - 4 - 1, w, 4), bar, FXRect(0, 0, bar->getWidth(), bar->getHeight()), SKIN_ALL);
    }
    // An inset of 2 gives a rectangle 7 smaller than the box each way; each further pixel of inset
    // takes off 2 more. A disk box 100 wide, with inset 3, gets 100 - 7 - 2 = 91.
    if (owner->isElementFocused(this)) {
        dc.setForeground(0);
        dc.setBackground(owner->getBackColor());
        // The context draws no focus rectangle of its own: a dotted outline.
        dc.drawStippleRectangle(3, focusInset, w - 7 - (focusInset - 2) * 2, h - 7 - (focusInset - 2) * 2);
    }
    if (owner->isElementChecked(this))
        if (FXImage* mark = owner->checkMark()) graph_put(dc, mark, w - mark->getWidth() - 2, 2);
}

FXQDaGraphHolderItem::FXQDaGraphHolderItem() = default;

int32_t FXQDaGraphHolderItem::getDefaultWidth() { return disktools::kGraphMinBoxWidth; }

// The sector count is capped before the cast, so a huge value cannot turn into a negative weight.
// An item that is no holder weighs 0 and gets just the minimum width, unless it is the last in its
// line.
int64_t FXQDaGraphHolderItem::getWeight() {
    const auto* holder = dynamic_cast<const FXQDaHolder*>(browserItem.get());
    return holder ? static_cast<int64_t>(std::min<uint64_t>(holder->sectorCount(), INT64_MAX)) : 0;
}

FXWString FXQDaGraphHolderItem::getTipText() { return disktools::GraphHolderTip(dynamic_cast<FXQDaBrowserItem*>(browserItem.get())); }

// Draws in layers, each over the one before: background, box, colour band, its gloss, the mark,
// the used bar and last the text. An item that is no holder ends up as an empty box with its band.
void FXQDaGraphHolderItem::render(FXImage& image) {
    FXQDaGraphView* owner = view();
    const auto* holder = dynamic_cast<const FXQDaHolder*>(browserItem.get());
    // Read while drawing, so the enabled look becomes part of the cached picture, unlike the marks
    // that paintMarks adds.
    const bool enabled = owner && owner->isElementEnabled(this);
    const int32_t band = enabled ? 0 : 1;
    const int32_t w = width_, h = height_;
    FXDCWindow dc(&image);
    dc.setForeground(owner ? owner->getBackColor() : 0xffffffffu);
    // The skins are blended by their alpha, so the whole area needs a known colour beneath them
    // first.
    dc.fillRectangle(0, 0, w, h);
    graph_skin(dc, FXRect(0, 0, w, h), FXQDaBaseGraphView::IMAGE_BOX, band, 58);
    graph_band(dc, owner ? owner->getApp() : nullptr, FXRect(2, 1, w - 6, 14), color_);
    graph_skin(dc, FXRect(2, 1, w - 6, 14), FXQDaBaseGraphView::IMAGE_BAND_GLOSS, band, 9);
    if (!holder) return;
    const uint32_t kind = holder->getKind();
    const bool partition = kind >= FXQDaBrowserItem::KIND_PRIMARY;
    // The mark is centred in the colour band, which is 14 high and starts at row 1: a mark 10 high
    // lands at (14 - 10) / 2 + 1 = 3.
    if (partition && holder->mark())
        if (FXImage* mark = graph_image(FXQDaBaseGraphView::IMAGE_MARK))
            graph_put(dc, mark, 2, (14 - mark->getHeight()) / 2 + 1);
    // Without the flag the free count is not known, and a bar would show a made-up share. The
    // height test keeps h - 22, the height of the bar, above zero.
    if (partition && (holder->getFlags() & FXQDaBrowserItem::FLAG_FREE_KNOWN)) {
        const int32_t bar = disktools::GraphUsedBarWidth(w, holder->sectorCount(), holder->freeSectors());
        if (bar > 0 && h > 22) graph_skin(dc, FXRect(3, 16, bar, h - 22), FXQDaBaseGraphView::IMAGE_USED_BAR, band, 15);
    }
    FXFont* font = owner ? owner->getFont() : nullptr;
    // The limits match the clip rectangle below, which would otherwise have no width or height.
    if (!font || w <= 12 || h <= 22) return;
    dc.setClipRectangle(6, 19, w - 12, h - 22);
    dc.setTextFont(font);
    dc.setForeground(kGraphTextColor);
    FXWString line1, line2, text;
    // Partitions show label and letter first, then text 8 and text 0 together on the second line.
    // Other holders have neither label nor letter here, so text 0 moves up to the first line.
    if (partition) {
        line1 = disktools::GraphLabelLine(holder->volumeLabel(), holder->letter());
        if (holder->getText(8, text)) line2 = text.append(u"  ");
        FXWString type;
        holder->getText(0, type);
        line2.append(type);
    } else {
        holder->getText(0, line1);
        holder->getText(8, line2);
    }
    const int32_t room = w - 16;
    FXWString fit1 = graph_fit_text(font, line1, room);
    // The letter stands at the end of the line and is the first thing lost in cutting: "Backups
    // (D:)" might become "Back...". In that case the letter alone, "D:", replaces the cut label.
    if (partition && holder->letter() && graph_ends_in_dots(fit1))
        fit1 = FXWString().append(holder->letter()).append(u':');
    const FXWString fit2 = graph_fit_text(font, line2, room);
    const int32_t base = 19 + font->getFontAscent();
    // Dots alone tell the user nothing, so a line cut down to them is left out.
    if (fit1 != FXWString(u"...")) graph_draw_text(dc, 6, base, fit1);
    if (fit2 != FXWString(u"...")) graph_draw_text(dc, 6, base + font->getFontHeight(), fit2);
}

void FXQDaGraphHolderItem::paint(FXDCWindow& dc, const FXRect&, FXClipRegion&) {
    if (FXImage* image = picture()) dc.drawImage(image, 0, 0);
    paintMarks(dc, 2);
}

FXQDaGraphDiskItem::FXQDaGraphDiskItem() = default;

// The texts are read once, from the item as it is on arrival, before createElement calls
// loadBrowserItem. Both createGroup and onFillEmpty therefore load their clone of the disk before
// passing it in.
FXQDaGraphDiskItem::FXQDaGraphDiskItem(FXQBrowserViewGroup* line, FXQBrowserItem* item) : FXQDaGraphViewItem(line, item) {
    const auto* disk = dynamic_cast<const FXQDaBrowserItem*>(item);
    if (!disk) return;
    // A disk of an image computer shows no number.
    if (!(disk->getFlags() & 0x10000000u)) disk->getText(2, text_[0]);
    disk->getText(1, text_[1]);
}

// The icon's width counts towards the box's own width, so a new icon makes the layout stale. It is
// created here only if the view already is. The item does not delete it.
void FXQDaGraphDiskItem::setIcon(FXIcon* icon) {
    icon_ = icon;
    if (icon_ && view() && view()->created()) icon_->create();
    markLayout();
}

// A stale box is laid out first, because that is what adds its own width to the shared maximum.
// The result is that maximum, so it may be wider than this disk needs.
int32_t FXQDaGraphDiskItem::getDefaultWidth() {
    if (flags_ & ELEMENT_NEEDS_LAYOUT) layout();
    return disktools::GraphDiskBoxWidth();
}

// Measures the box: the icon with the first text beside it, and the second text below. Without a
// font or an icon their sizes count as 0.
void FXQDaGraphDiskItem::layout() {
    FXQDaGraphView* owner = view();
    FXFont* font = owner ? owner->getFont() : nullptr;
    const int32_t f = font ? font->getFontHeight() : 0;
    const int32_t iconH = graph_icon_band(icon_);
    const int32_t iconW = icon_ ? icon_->getWidth() : 0;
    textX_ = 5;
    const int32_t a = std::max(f, iconH);
    textY_ = (height_ - (f + a + 9)) / 2;
    // With an icon 32 wide and texts of 10 and 120 pixels, the first line needs 10 + 9 + 32 = 51
    // and the second 120, so the box's own width is 120 + 10 + 3 = 133.
    const int32_t w1 = (font ? font->getTextWidth(text_[0]) : 0) + 9 + iconW;
    const int32_t w2 = font ? font->getTextWidth(text_[1]) : 0;
    // The focus rectangle stands 6 pixels in from the right edge, 3 from
    // the left: 3 more on the right keep both lines as clear of it there as
    // they are on the left.
    ownWidth_ = std::max(w1, w2) + 10 + kGraphDiskFocusClearance;
    disktools::GraphDiskBoxWidth(ownWidth_);
    flags_ &= ~ELEMENT_NEEDS_LAYOUT;
}

FXWString FXQDaGraphDiskItem::getTipText() { return disktools::GraphDiskTip(dynamic_cast<FXQDaBrowserItem*>(browserItem.get())); }

void FXQDaGraphDiskItem::render(FXImage& image) {
    FXQDaGraphView* owner = view();
    const bool enabled = owner && owner->isElementEnabled(this);
    const int32_t w = width_, h = height_;
    FXDCWindow dc(&image);
    dc.setForeground(owner ? owner->getBackColor() : 0xffffffffu);
    dc.fillRectangle(0, 0, w, h);
    // The picture's bands differ from those of the holder box: the disabled state is band 2 here,
    // not band 1.
    graph_skin(dc, FXRect(0, 0, w, h), FXQDaBaseGraphView::IMAGE_DISK_BOX, enabled ? 0 : 2, 58);
    FXFont* font = owner ? owner->getFont() : nullptr;
    if (!font) return;
    dc.setTextFont(font);
    const int32_t f = font->getFontHeight();
    const int32_t iconH = graph_icon_band(icon_);
    const int32_t iconW = icon_ ? icon_->getWidth() : 0;
    const int32_t a = std::max(f, iconH);
    // The box may have been laid out before it had its height.
    textY_ = (h - (f + a + 9)) / 2;
    if (icon_) {
        // The enabled state only (the top band), blended over the skin: the
        // browser's icons blend over a background colour, which this picture
        // has none of.
        FXBlendOptions blend;
        blend.blend = 1;
        dc.drawImageAlpha(FXRect(textX_, textY_ + (a - iconH) / 2, iconW, iconH), icon_, 0, 0, blend);
    }
    dc.setForeground(kGraphTextColor);
    dc.setBackground(owner->getBackColor());
    // The first text is centred against the taller of icon and font: with an icon of 32 and a font
    // of 14 it starts 9 pixels down. The second text starts one pixel below that row, at the left
    // edge of the icon.
    graph_draw_text(dc, textX_ + iconW + 9, textY_ + (a - f) / 2 + font->getFontAscent(), text_[0]);
    graph_draw_text(dc, textX_, textY_ + a + 1 + font->getFontAscent(), text_[1]);
}

void FXQDaGraphDiskItem::paint(FXDCWindow& dc, const FXRect&, FXClipRegion&) {
    if (FXImage* image = picture()) dc.drawImage(image, 0, 0);
    paintMarks(dc, 3);
}

// ---- lines

FXQDaGraphViewLine::FXQDaGraphViewLine() = default;

FXQDaGraphViewLine::FXQDaGraphViewLine(FXQBrowserView* view, uint32_t number) : FXQBrowserViewGroup(view, number, nullptr) {}

// The least width the line can be shown in: a disk box of 133 and three holders at their 24 pixels
// need 205. The view scrolls sideways when it has less.
int32_t FXQDaGraphViewLine::getDefaultWidth() {
    int32_t width = 0;
    for (FXQTerminal* child : children_) width += child->getDefaultWidth();
    return width;
}

// The flag is set before the base call takes over the new size, and a line that only moves keeps
// its boxes as they are unless a layout was already due.
void FXQDaGraphViewLine::setGeometry(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (width != width_ || height != height_) flags_ |= ELEMENT_NEEDS_LAYOUT;
    FXQBrowserViewGroup::setGeometry(x, y, width, height);
    if (flags_ & ELEMENT_NEEDS_LAYOUT) layout();
}

void FXQDaGraphViewLine::layout() {
    flags_ &= ~ELEMENT_NEEDS_LAYOUT;
    if (children_.empty()) return;
    const int32_t h = height_;
    size_t first = 0;
    int32_t diskWidth = -1;
    // A disk box is looked for only at the head of the line, so it has to be the first child
    // added. It keeps its default width, and the holders share the rest.
    if (graph_is_disk(static_cast<FXQBrowserViewItem*>(children_[0])->getBrowserItem())) {
        diskWidth = children_[0]->getDefaultWidth();
        children_[0]->setGeometry(0, 0, diskWidth, h);
        first = 1;
    }
    std::vector<int64_t> weights;
    // One weight goes in for each remaining child, 0 for any that is not a graph box, so that
    // widths[i] always belongs to children_[first + i].
    for (size_t i = first; i < children_.size(); ++i) {
        auto* box = dynamic_cast<FXQDaGraphViewItem*>(children_[i]);
        weights.push_back(box ? box->getWeight() : 0);
    }
    const std::vector<int32_t> widths = disktools::GraphLineWidths(width_, diskWidth, weights);
    // A line without a disk box has -1 here, which must not shift its first box to the left.
    int32_t x = std::max(diskWidth, 0);
    for (size_t i = 0; i < widths.size(); ++i) {
        children_[first + i]->setGeometry(x, 0, widths[i], h);
        x += widths[i];
    }
}

// ---- the view

FXQBrowserViewItem* FXQDaBaseGraphView::createElement(FXQDaBrowser* browser, FXQBrowserViewGroup* line,
                                                      FXQBrowserItem* item) {
    FXQDaGraphViewItem* element = nullptr;
    if (graph_is_holder(item)) element = new FXQDaGraphHolderItem(line, item);
    else element = new FXQDaGraphDiskItem(line, item);
    // Loading comes before the icon and the colour, since both are looked up from the item. They
    // are taken through getBrowserItem() after the load, not from the pointer passed in.
    element->loadBrowserItem();
    if (browser) {
        element->setIcon(browser->getIcon(element->getBrowserItem(), graph_is_holder(item) ? 0 : 1));
        element->setColor(browser->getKindColor(element->getBrowserItem()));
    }
    return element;
}

// The shared array keeps the image: it is valid only until the last view releases the pictures,
// and callers must not delete it.
FXImage* FXQDaBaseGraphView::sharedImage(uint32_t index) { return index < IMAGE_COUNT ? graph_images[index] : nullptr; }

uint32_t FXQDaBaseGraphView::sharedImageUsers() { return graph_image_users; }

// Each view counts once however often it is created, as holdsImages_ is set on its first call.
// Only the view that raises the count from 0 loads the pictures; a built-in picture that is not
// found is passed over.
void FXQDaBaseGraphView::acquireImages(FXApp* app) {
    if (holdsImages_ || !app) return;
    holdsImages_ = true;
    if (graph_image_users++ > 0) return;
    for (uint32_t i = 0; i < IMAGE_COUNT; ++i) {
        const FXBuiltinPicture* picture = fxbuiltinpicture(kGraphPictures[i].name);
        if (!picture) continue;
        // The selection bar is the view's own; the others are the
        // application's, which may share them.
        graph_images[i] = i == IMAGE_SELECT_BAR
                              ? new FXPNGImage(app, picture->data, picture->size, kGraphPictures[i].options)
                              : app->createPNGImage(picture->data, picture->size, kGraphPictures[i].options);
        if (graph_images[i]) graph_images[i]->create();
        if (i == IMAGE_BAND_MASK) {
            uint8_t* rgba = nullptr;
            int32_t width = 0, height = 0;
            // The mask is read a second time as plain pixels, because graph_band needs its alpha
            // values and not the image made above. Any other size is refused, as the loop copies
            // exactly 81 values.
            if (fxreadpngdata(picture->data, picture->size, &rgba, width, height) && width == kGraphMaskSide &&
                height == kGraphMaskSide)
                for (int32_t p = 0; p < kGraphMaskSide * kGraphMaskSide; ++p) graph_mask_alpha[p] = rgba[4 * p + 3];
            fxfree(&rgba);
        }
    }
}

// The counterpart of acquireImages; a view that holds nothing does not lower the count. Images go
// back the way they came: the selection bar, made with new, is destroyed and deleted here, the
// others are returned to the application. Without an application all are deleted directly.
void FXQDaBaseGraphView::releaseImages(FXApp* app) {
    if (!holdsImages_) return;
    holdsImages_ = false;
    if (graph_image_users == 0 || --graph_image_users > 0) return;
    for (uint32_t i = 0; i < IMAGE_COUNT; ++i) {
        FXImage* image = graph_images[i];
        graph_images[i] = nullptr;
        if (!image) continue;
        if (i == IMAGE_SELECT_BAR || !app) {
            image->destroy();
            delete image;
        } else {
            app->deleteImage(image);
        }
    }
}

FXQDaGraphView::FXQDaGraphView() = default;

FXQDaGraphView::FXQDaGraphView(FXWindow* parent, FXQDaBrowser* browser, uint32_t options)
    : FXQBrowserView(parent, browser, options) {
    flags_ |= FLAG_ENABLED;
    if (FXApp* app = getApp()) {
        font_ = app->getNormalFont();
        setBackColor(app->getBaseColor());
    }
    crossCheck_ = (options & DAGRAPH_CROSS_CHECK) != 0;
}

// A pending timeout would still call this view after its end, so it is removed first. The pictures
// of the boxes go next, then the view's share in the common images.
FXQDaGraphView::~FXQDaGraphView() {
    if (tipTimer_ && getApp()) getApp()->removeTimeout(tipTimer_);
    releaseCaches();
    releaseImages(getApp());
}

FXQDaBrowser* FXQDaGraphView::daBrowser() const { return dynamic_cast<FXQDaBrowser*>(browser); }

void FXQDaGraphView::create() {
    if (font_) font_->create();
    acquireImages(getApp());
    // Comes after acquireImages, since before it the shared image may still be null. A check mark
    // that is already set is kept.
    if (!checkMark_) checkMark_ = sharedImage(crossCheck_ ? IMAGE_CROSS : IMAGE_DISC);
    FXQBrowserView::create();
}

void FXQDaGraphView::destroy() {
    releaseCaches();
    FXQBrowserView::destroy();
    releaseImages(getApp());
    // Points to a shared image, which the release above may just have freed; create() picks it
    // again.
    checkMark_ = nullptr;
}

// Two rows of text and 28 pixels for band and borders: a font height of 14 gives 56.
int32_t FXQDaGraphView::lineHeight() const { return 2 * (font_ ? font_->getFontHeight() : 0) + 28; }

// The walk over the lines' children also reaches boxes the iterator does not visit. A box met
// twice is no problem: its cache is already null the second time.
void FXQDaGraphView::releaseCaches() {
    for (iterator it = begin(); !it.isEnd(); next(it))
        if (auto* box = dynamic_cast<FXQDaGraphViewItem*>(it.element())) box->releaseCache();
    for (FXQTerminal* line : root_.getChildren())
        for (FXQTerminal* child : static_cast<FXQContainer*>(line)->getChildren())
            if (auto* box = dynamic_cast<FXQDaGraphViewItem*>(child)) box->releaseCache();
}

// The content width is asked for first, and that asks each line for its default width, so stale
// disk boxes have added to the shared maximum before the first line is placed. Placing lines one
// by one without it could leave earlier disk boxes narrower than later ones.
void FXQDaGraphView::layoutLines() {
    const int32_t w = getContentWidth();
    const int32_t h = lineHeight();
    int32_t n = 0;
    for (FXQTerminal* line : root_.getChildren()) line->setGeometry(0, n++ * h, w, h);
}

// Showing or hiding the vertical scrollbar changes the width left for the lines, so a pass in
// which it changed is followed by another. Two passes are the limit: a bar that came and went in
// turn would otherwise loop forever.
void FXQDaGraphView::layout() {
    for (int pass = 0; pass < 2; ++pass) {
        const bool shown = vertical_ && vertical_->shown();
        FXQBrowserView::layout();
        root_.setGeometry(0, 0, getContentWidth(), getContentHeight());
        layoutLines();
        if ((vertical_ && vertical_->shown()) == shown) break;
    }
    // One sideways scroll step is the width of the smallest box.
    if (horizontal_) horizontal_->setLine(disktools::kGraphMinBoxWidth);
}

int32_t FXQDaGraphView::getContentWidth() {
    int32_t w = width_;
    if (vertical_ && vertical_->shown()) w -= vertical_->getDefaultWidth();
    return std::max(w, getDefaultWidth());
}

int32_t FXQDaGraphView::getContentHeight() { return lineHeight() * static_cast<int32_t>(root_.countChildren()); }

int32_t FXQDaGraphView::getDefaultWidth() {
    int32_t widest = 0;
    for (FXQTerminal* line : root_.getChildren()) widest = std::max(widest, line->getDefaultWidth());
    return widest;
}

// The horizontal scrollbar takes its height from the view, so it is added when the lines do not
// fit the width given.
int32_t FXQDaGraphView::getDefaultHeight(int32_t width) {
    int32_t h = getContentHeight();
    if (horizontal_ && getDefaultWidth() > width) h += horizontal_->getDefaultHeight();
    return h;
}

// Only holder boxes take new colours, and setColor drops just the pictures whose colour differs.
// This runs before the base refresh.
void FXQDaGraphView::refresh(uint32_t flags) {
    if ((flags & BROWSER_DISPLAY_CHANGED) && daBrowser()) {
        for (FXQTerminal* line : root_.getChildren())
            for (FXQTerminal* child : static_cast<FXQContainer*>(line)->getChildren()) {
                auto* box = dynamic_cast<FXQDaGraphHolderItem*>(child);
                if (box) box->setColor(daBrowser()->getKindColor(box->getBrowserItem()));
            }
    }
    FXQBrowserView::refresh(flags);
}

// A disk and its holders have the same disk handle, so they get the same number and meet on one
// line. Items of other kinds belong to no group.
uint32_t FXQDaGraphView::getGroupId(const FXQBrowserItem* item) {
    if (graph_is_disk(item) || graph_is_holder(item)) {
        const auto* da = dynamic_cast<const FXQDaBrowserItem*>(item);
        // Handles are 64-bit addresses: a part of one could be another
        // disk's too, so every handle gets a number of its own.
        if (da) {
            // The size is read after the insertion: the first handle gets 1, the next 2, and a
            // known handle keeps the number it has.
            auto [at, added] = groupNumbers_.try_emplace(da->diskHandle(), 0);
            if (added) at->second = static_cast<uint32_t>(groupNumbers_.size());
            return at->second;
        }
    }
    return FXQBrowserViewGroup::kNoGroup;
}

// Heads the new line with the box of the item's disk, before any holder is added, as the line's
// layout expects. An item without a parent gives a line with no disk box. The unique_ptr holds the
// clone while it loads, then release() passes it on to the box.
FXQBrowserViewGroup* FXQDaGraphView::createGroup(uint32_t number, const FXQBrowserItem* item) {
    auto* line = new FXQDaGraphViewLine(this, number);
    const auto* da = dynamic_cast<const FXQDaBrowserItem*>(item);
    const FXQDaBrowserItem* parent = da ? da->getParent() : nullptr;
    if (parent) {
        std::unique_ptr<FXQBrowserItem> disk(parent->clone());
        disk->load();
        createElement(daBrowser(), line, disk.release());
    }
    return line;
}

FXQBrowserViewItem* FXQDaGraphView::createItem(FXQBrowserViewGroup* line, FXQBrowserItem* item) {
    return createElement(daBrowser(), line, item);
}

// Disks are not listed as items: their boxes come from createGroup or onFillEmpty.
bool FXQDaGraphView::isItemListed(const FXQBrowserItem* item) { return graph_is_holder(item); }

// A disk smaller than one cylinder has no holder, not even free space: its
// line is the disk box alone, so that it is seen (and can be chosen whole)
// rather than left out.
long FXQDaGraphView::onFillEmpty(const FXQBrowserItem* folder) {
    if (!graph_is_disk(folder)) return 0;
    const uint32_t number = getGroupId(folder);
    // A disk that already has a line keeps it; going on would add a second line with the same
    // number.
    if (findGroup(number)) return 0;
    auto* line = new FXQDaGraphViewLine(this, number);
    std::unique_ptr<FXQBrowserItem> disk(folder->clone());
    disk->load();
    createElement(daBrowser(), line, disk.release());
    updateGroup(line);
    recalc();
    return 1;
}

// A box of unchanged size keeps its picture through setGeometry, so after a change of font or
// colours the old look would stay unless the pictures are dropped first.
long FXQDaGraphView::onRelayout(FXObject* sender, FXSelector selector, void* data) {
    releaseCaches();
    return onBroadcastRelayout(sender, selector, data);
}

// Every move counts as entering the view: the tooltip follows the boxes.
// Onto another box it starts over: without the flag for a moment the
// tooltip hides and forgets it was up, then comes back after its pause
// with this box's text; one that had timed out over the first box would
// else never show again while the pointer stays in the view.
long FXQDaGraphView::onMotion(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    FXApp* app = getApp();
    if (app) app->setCursorWindow(this);
    // The address is kept only to be compared and is not read through, so it does no harm if the
    // box is deleted in the meantime.
    const void* box = event ? elementAt(event->win_x, event->win_y) : nullptr;
    // Coming from empty space does not count, as no tooltip was up there; leaving a box for empty
    // space does.
    const bool another = tipBox_ && box != tipBox_;
    tipBox_ = box;
    // Each move cancels a pending timer. After a change of box the flag thus comes back when the
    // timer runs out, or sooner, on the next move within the same box.
    if (tipTimer_ && app) tipTimer_ = app->removeTimeout(tipTimer_);
    if (event && (event->state & kGraphNoTipState)) {
        // The flag stays as it was while a button or Shift or Control is held.
    } else if (another && app) {
        flags_ &= ~FLAG_TIP;
        tipTimer_ = app->addTimeout(static_cast<int32_t>(app->getMenuPause()), this, ID_TIP_TIMER);
    } else {
        flags_ |= FLAG_TIP;
    }
    flags_ |= FLAG_HELP;
    if (shown() && isEnabled() && target_) target_->dispatchMessage(this, fxsel(SEL_ENTER, message_), data);
    return 1;
}

long FXQDaGraphView::onTipTimer(FXObject*, FXSelector, void*) {
    tipTimer_ = nullptr;
    flags_ |= FLAG_TIP;
    return 1;
}

// Answers with the text of the box under the pointer. Between boxes, or while onMotion or a key
// press has the flag off, it returns 0 and sets no text.
long FXQDaGraphView::onQueryTip(FXObject* sender, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    if (!(flags_ & FLAG_TIP) || !event || !sender || !browserReadable()) return 0;
    auto* box = dynamic_cast<FXQDaGraphViewItem*>(elementAt(event->win_x, event->win_y));
    if (!box) return 0;
    FXWString text = box->getTipText();
    sender->dispatchMessage(this, fxsel(SEL_COMMAND, FXWindow::ID_SETSTRINGVALUE), &text);
    return 1;
}

// Releases of the left and right arrows end here. Others go straight to FXComposite, past the
// handler of FXQBrowserView.
long FXQDaGraphView::onKeyRelease(FXObject* sender, FXSelector selector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    if (event) {
        switch (event->code) {
        case FX_KEYSYM_LEFT:
        case FX_KEYSYM_RIGHT:
        case FX_KEYSYM_KP_LEFT:
        case FX_KEYSYM_KP_RIGHT: return 1;
        default: break;
        }
    }
    return FXComposite::onKeyRelease(sender, selector, data);
}

// Any key takes the tooltip away, even in a disabled view. The target may claim the key first;
// then come the keys with fixed actions, and last the arrows. A return of 0 means that the key was
// not used.
long FXQDaGraphView::onKeyPress(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    flags_ &= ~FLAG_TIP;
    if (!event || !isEnabled()) return 0;
    if (target_ && target_->dispatchMessage(this, fxsel(SEL_KEYPRESS, message_), data)) return 1;
    const bool passive = (options_ & BROWSERVIEW_PASSIVE) != 0;
    uint32_t code = event->code;
    // Returns false when there is no handler or the action is not available now, so that the key
    // counts as unused.
    auto run_action = [this](uint32_t action) {
        FXQActionHandler* handler = browserReadable() ? browser->getActionHandler() : nullptr;
        if (!handler || !handler->isActionAvailable(action)) return false;
        handler->performAction(action, nullptr);
        return true;
    };
    // The position is an offset added to the content, so paging down lowers it: from -100 with a
    // page of 200 it goes to -300. Without a scrollbar the page is 0 and nothing moves.
    auto page_scroll = [this](int32_t direction) {
        const int32_t page = vertical_ ? vertical_->getPage() : 0;
        setPosition(pos_x_, pos_y_ - direction * page);
    };
    switch (code) {
    case FX_KEYSYM_SPACE:
    case FX_KEYSYM_KP_SPACE:
        if (FXQBrowserItem* item = getFocusBrowserItem(); item && !(event->state & kGraphSpaceModifiers)) {
            // In check-click mode the model's click only makes the item
            // current: Space checks it the way a pointer click does.
            if (browser->getSelectMode() & SELECT_CHECKCLICK) {
                // The click works on a copy that lives until the dispatch returns, so it does not
                // depend on the focused item staying in place meanwhile.
                std::unique_ptr<FXQBrowserItem> copy = item->copy();
                dispatchMessage(this, fxsel(SEL_CLICKED, 0), copy.get());
            } else {
                browser->clickItem(item, code, event->state, true);
            }
            return 1;
        }
        // Without a focused item, or with one of the modifiers held, Space does the same as
        // Delete.
        return run_action(5) ? 1 : 0;
    case FX_KEYSYM_DELETE:
    case FX_KEYSYM_KP_DELETE: return run_action(5) ? 1 : 0;
    case FX_KEYSYM_INSERT:
    case FX_KEYSYM_KP_INSERT: return run_action(6) ? 1 : 0;
    case FX_KEYSYM_PAGE_UP:
    case FX_KEYSYM_KP_PAGE_UP: page_scroll(-1); return 1;
    case FX_KEYSYM_PAGE_DOWN:
    case FX_KEYSYM_KP_PAGE_DOWN: page_scroll(1); return 1;
    default: break;
    }
    uint32_t direction = 0;
    switch (code) {
    case FX_KEYSYM_LEFT:
    case FX_KEYSYM_KP_LEFT: direction = DIRECTION_LEFT; break;
    case FX_KEYSYM_RIGHT:
    case FX_KEYSYM_KP_RIGHT: direction = DIRECTION_RIGHT; break;
    case FX_KEYSYM_UP:
    case FX_KEYSYM_KP_UP: direction = DIRECTION_UP; break;
    case FX_KEYSYM_DOWN:
    case FX_KEYSYM_KP_DOWN: direction = DIRECTION_DOWN; break;
    default: return 0;
    }
    // A passive view moves no focus: its arrows scroll by a page instead.
    if (passive) {
        if (direction == DIRECTION_UP) page_scroll(-1);
        else if (direction == DIRECTION_DOWN) page_scroll(1);
        else {
            // Left moves towards the end, Right towards the start.
            const int32_t page = horizontal_ ? horizontal_->getPage() : 0;
            setPosition(pos_x_ + (direction == DIRECTION_LEFT ? -page : page), pos_y_);
        }
        return 1;
    }
    // With no focus yet, any arrow starts at the first element. Disabled elements are passed over
    // in the same direction, so the focus can jump across several boxes; if the end is reached
    // first, the focus stays and the key counts as unused.
    iterator found = focusElement ? neighbourOf(focusElement, direction) : begin();
    while (!found.isEnd() && found.element() && !isElementEnabled(found.element()))
        found = neighbourOf(found.element(), direction);
    if (found.isEnd() || !found.element()) return 0;
    activateItem(found.element()->getBrowserItem(), code, event->state);
    return 1;
}

// ---- the window dump

void FXQDaGraphView::dumpBoxes(const FXWindow* window, int32_t x, int32_t y, std::string* out) {
    // A window that is no graph view adds nothing to the output.
    auto* view = dynamic_cast<FXQDaGraphView*>(const_cast<FXWindow*>(window));
    if (!view) return;
    for (FXQTerminal* line : view->root_.getChildren()) {
        // The disk box heads the line and carries the loaded disk.
        const auto& boxes = static_cast<FXQContainer*>(line)->getChildren();
        const auto* head = boxes.empty() ? nullptr : dynamic_cast<FXQBrowserViewItem*>(boxes.front());
        const auto* line_disk = head ? dynamic_cast<const FXQDaDisk*>(head->getBrowserItem()) : nullptr;
        for (FXQTerminal* child : boxes) {
            auto* box = dynamic_cast<FXQDaGraphViewItem*>(child);
            const auto* item = box ? dynamic_cast<const FXQDaBrowserItem*>(box->getBrowserItem()) : nullptr;
            if (!item) continue;
            // Holders take their disk number from the box at the head of the line and report 0 if
            // there is none. A disk box reports 0 for partition and first sector.
            uint32_t disk = 0, partition = 0;
            uint64_t first = 0, count = 0;
            if (const auto* holder = dynamic_cast<const FXQDaHolder*>(item)) {
                if (line_disk) disk = line_disk->number();
                partition = holder->partitionNumber();
                first = holder->firstSector();
                count = holder->sectorCount();
            } else if (const auto* d = dynamic_cast<const FXQDaDisk*>(item)) {
                disk = d->number();
                count = d->sectorCount();
            }
            std::string flags;
            // The letters always come in this order, so a checked and focused box gives "cf". A
            // lone dash stands for none, which keeps the number of fields in a line the same.
            if (view->isElementChecked(box)) flags += 'c';
            if (view->isElementFocused(box)) flags += 'f';
            if (view->isElementSelected(box)) flags += 's';
            if (!view->isElementEnabled(box)) flags += 'd';
            // Appended in place: GCC 12 warns on assigning the literal here.
            if (flags.empty()) flags.push_back('-');
            // Large enough for the longest line: three 10-digit numbers, two of 20 digits and four
            // of 11 characters make about 130 with blanks and flags.
            char text[200];
            // Positions add up the window's origin, the line, the box and the scroll offset: a
            // window at 10 with a box at 133, scrolled by -50, gives 93.
            std::snprintf(text, sizeof text, "box %u %u %u %" PRIu64 " %" PRIu64 " %d %d %d %d %s\n", item->getKind(),
                          disk, partition, first, count, x + line->getX() + box->getX() + view->pos_x_,
                          static_cast<int32_t>(y + line->getY() + box->getY() + view->pos_y_), box->getWidth(),
                          box->getHeight(), flags.c_str());
            *out += text;
        }
    }
}
