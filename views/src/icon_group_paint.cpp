// The icon group's header: check box, expand button, second line, caption
// and the graded line, directly or off screen over a background picture.
#include <algorithm>

#include "toolkit/clip_region.h"
#include "toolkit/dc_window.h"
#include "toolkit/font.h"
#include "toolkit/image.h"
#include "views/container_window.h"
#include "views/icon_group.h"
#include "views/icon_item.h"

namespace {

// The check picture is a vertical strip of this many equal frames, so one frame is a twelfth of
// its height.
constexpr int32_t kHeaderCheckFrames = 12;
constexpr int32_t kHeaderExpanderFrames = 3;
// The graded line runs this far, from blue 200 to the caption background.
constexpr int32_t kHeaderLineLength = 300;
constexpr int32_t kHeaderLineBlue = 200;

// FXColor keeps red in the low byte, then green, then blue, with alpha on top. Red and green climb
// from 0 while blue moves from 200 towards the background's blue. On white, x = 150 gives 150 *
// 255 / 300 = 127 for red and green and 200 + 150 * 55 / 300 = 227 for blue. The arithmetic is
// signed because a background with less than 200 blue makes the difference negative.
FXColor headerLineColour(int32_t x, FXColor back) {
    const int32_t r = static_cast<int32_t>(back & 0xff);
    const int32_t g = static_cast<int32_t>((back >> 8) & 0xff);
    const int32_t b = static_cast<int32_t>((back >> 16) & 0xff);
    const int32_t red = x * r / kHeaderLineLength;
    const int32_t green = x * g / kHeaderLineLength;
    const int32_t blue = kHeaderLineBlue + x * (b - kHeaderLineBlue) / kHeaderLineLength;
    return static_cast<FXColor>(red) | static_cast<FXColor>(green) << 8 | static_cast<FXColor>(blue) << 16 |
           0xff000000u;
}

}  // namespace

// Draws the parts first and clears last. The region fill starts as the visible part of rect, each
// part drawn takes its own rectangle out, and what remains is painted in the background colour in
// one go. A new part must therefore be subtracted too, or the final fill wipes it. With
// transparent set there is no final fill, because the picture is already in the dc.
void FXQIconGroup::drawHeader(FXDCWindow& dc, const FXRect& rect, bool transparent) {
    FXQIconItemOwner* owner = getOwner();
    FXQContainerWindow* window = getOwnerWindow();
    if (!owner || !window) return;
    auto* view = dynamic_cast<FXQBrowserView*>(window);
    const FXQIconStyle& style = owner->getCurrentStyle();
    FXClipRegion clip;
    dc.getClipRegion(clip);
    FXClipRegion fill(rect);
    fill *= clip;

    if (groupFlags & kCheckBits) {
        FXImage* picture = owner->getCheckPicture();
        bool shown = picture != nullptr;
        int32_t variant = 0;
        // A disabled item shows no check box; its rectangle then stays in fill and is cleared with
        // the rest.
        if (groupItem && view) {
            if (!view->isItemEnabled(groupItem.get()))
                shown = false;
            else if (view->isItemSelected(groupItem.get()))
                variant = 1;
        }
        if (shown) {
            // Four frames belong to each check state. State 1 on a selected item gives 1 + 4 * 1 =
            // 5; in a picture 156 high that is source row 5 * 13 = 65.
            const int32_t frame = variant + 4 * static_cast<int32_t>(getCheckState());
            dc.setBackground(style.backColor);
            dc.drawImage(checkRect, picture, 0, frame * (picture->getHeight() / kHeaderCheckFrames));
            fill -= FXClipRegion(checkRect);
        }
    }
    if (groupFlags & kExpanderBits) {
        if (FXImage* picture = owner->getExpanderPicture()) {
            const int32_t frame = (groupFlags & kCollapsed) ? 0 : 1;
            dc.setBackground(style.backColor);
            dc.drawImage(expanderRect, picture, 0, frame * (picture->getHeight() / kHeaderExpanderFrames));
            fill -= FXClipRegion(expanderRect);
        }
    }
    int32_t headerHigh = headerRect.h;
    if (!subCaption.isEmpty()) {
        if (FXFont* subFont = subCaptionFont()) {
            dc.setTextFont(subFont);
            dc.setForeground(style.captionColor);
            dc.setBackground(style.backColor);
            const int32_t baseline = subCaptionRect.y + subFont->getFontAscent();
            const uint32_t count = static_cast<uint32_t>(subCaption.length());
            if (transparent)
                dc.drawText(subCaptionRect.x, baseline, subCaption.getBuffer(), count);
            else
                dc.drawImageText(subCaptionRect.x, baseline, subCaption.getBuffer(), count);
        }
        fill -= FXClipRegion(subCaptionRect);
        // The graded line sits above the second line. With a header 40 high and a second line of
        // 14, headerHigh becomes 24 and the line is drawn at y = 23.
        headerHigh -= subCaptionRect.h + 2;
    }
    FXColor text = style.captionColor;
    FXColor back = style.backColor;
    // The highlight here follows the item's focus, not the window's. The chosen back also tints
    // the graded line and the focus rectangle below.
    const bool itemFocused = groupItem && view && view->isItemFocused(groupItem.get());
    if (groupItem && view && view->isItemSelected(groupItem.get())) {
        back = itemFocused ? style.selBackColor : style.selBackColorUnfocused;
        text = itemFocused ? style.selTextColor : style.selTextColorUnfocused;
    }
    if (FXFont* capFont = captionFont(); capFont && !caption.isEmpty()) {
        dc.setTextFont(capFont);
        dc.setForeground(text);
        dc.setBackground(back);
        const int32_t baseline = captionPos.y + capFont->getFontAscent();
        const uint32_t count = static_cast<uint32_t>(caption.length());
        // drawText sets just the glyphs and lets the picture show through; drawImageText also
        // paints the box behind them.
        if (transparent)
            dc.drawText(captionPos.x, baseline, caption.getBuffer(), count);
        else
            dc.drawImageText(captionPos.x, baseline, caption.getBuffer(), count);
        fill -= FXClipRegion(captionPos);
    }
    if (owner->getViewStyle() != ICONSTYLE_CATEGORY && headerHigh > 0) {
        const int32_t y = headerHigh - 1;
        const int32_t length = std::min<int32_t>(headerRect.w, kHeaderLineLength);
        for (int32_t x = 0; x < length; ++x) {
            dc.setForeground(headerLineColour(x, back));
            dc.drawPoint(x, y);
        }
        fill -= FXClipRegion(0, y, kHeaderLineLength, 1);
    }
    if (!transparent && !fill.isEmpty()) {
        dc.setForeground(style.backColor);
        dc.fillRegion(fill);
    }
    // This rectangle lies one pixel outside the caption, an area the fill above may cover, so it
    // has to come after it.
    if (itemFocused) {
        dc.setForeground(0xff000000u);
        dc.setBackground(back);
        dc.drawStippleRectangle(captionPos.x - 1, captionPos.y - 1, captionPos.w + 2, captionPos.h + 2);
    }
}

// Without a background picture, drawHeader gets the whole rect and its final fill clears the area
// around the header as well. With one, the header is painted first and cut out of the clip, and
// the base class paints the rest.
void FXQIconGroup::paintBackground(FXDCWindow& dc, const FXRect& rect) {
    FXQContainerWindow* window = getOwnerWindow();
    FXQIconItemOwner* owner = getOwner();
    if (!window || !owner) return;
    if (!window->hasBackgroundImage()) {
        if (!caption.isEmpty()) {
            drawHeader(dc, rect, false);
        } else {
            dc.setForeground(window->getBackColor());
            dc.fillRectangle(rect.x, rect.y, rect.w, rect.h);
        }
        return;
    }
    FXClipRegion clip;
    dc.getClipRegion(clip);
    FXRect part = rect;
    part *= headerRect;
    if (!caption.isEmpty() && !part.empty()) {
        // The group draws in its own coordinates but the picture is placed in the view's, so the
        // same area is needed in both.
        FXPoint origin{part.x, part.y};
        toViewPoint(origin);
        FXRect inView(origin.x, origin.y, part.w, part.h);
        FXRect meets = inView;
        meets *= owner->getBackgroundRect();
        if (!meets.empty()) {
            FXImage image(window->getApp(), nullptr, IMAGE_OWNED, part.w, part.h);
            image.create();
            {
                FXDCWindow off(&image);
                // The origin is set twice so that both coordinate systems land on pixel 0. If
                // part.y is 20 and that is 220 in the view, the background is painted with origin
                // -220 and the header with -20.
                off.setOrigin(-inView.x, -inView.y);
                window->paintBackground(off, inView);
                off.setOrigin(-part.x, -part.y);
                off.setClipRectangle(part);
                drawHeader(off, part, true);
            }
            dc.drawImage(&image, part.x, part.y);
        } else {
            FXClipRegion inside(part);
            inside *= clip;
            // The picture does not reach this part, so the header is drawn directly, held to part
            // so that its fill stays inside.
            dc.setClipRegion(inside);
            drawHeader(dc, part, false);
        }
        clip -= FXClipRegion(part);
    }
    if (!clip.isEmpty()) {
        // This also replaces the narrower clip that the direct path may have left in the dc.
        dc.setClipRegion(clip);
        FXQBrowserViewGroup::paintBackground(dc, rect);
    }
}
