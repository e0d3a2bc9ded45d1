// The arrow button's two looks: borders with a filled triangle (draw) and
// the built-in face with its glyph (drawFace).
#include "toolkit/dc_window.h"
#include "toolkit/image.h"
#include "toolkit/skin.h"
#include "widgets/arrow_button.h"
#include "widgets/label.h"

namespace {

constexpr int32_t kFaceFrames = 4;
// The toolbar glyphs share one picture in groups of four state frames, so its frame height is a
// sixteenth of the picture.
constexpr int32_t kToolbarGlyphFrames = 16;
constexpr int32_t kGlyphFrames = 4;
constexpr int32_t kToolbarGlyphs = 10;

}  // namespace

void FXArrowButton::draw(FXDC& dc, const FXRect&) {
    const bool enabled = isEnabled();
    const bool down = state_ != 0;
    // Together with a sunken or raised frame, the FRAME_GROOVE bit selects the double borders.
    const bool thick = (options_ & FRAME_GROOVE) != 0;
    const int32_t b = border_;
    // Fills inside the border and leaves the b-pixel edge to raised() or sunken(), which follow
    // each call.
    auto interior = [&](FXColor colour) {
        dc.setForeground(colour);
        dc.fillRectangle(b, b, width_ - 2 * b, height_ - 2 * b);
    };
    auto raised = [&] {
        thick ? drawDoubleRaisedRectangle(dc, 0, 0, width_, height_) : drawRaisedRectangle(dc, 0, 0, width_, height_);
    };
    auto sunken = [&] {
        thick ? drawDoubleSunkenRectangle(dc, 0, 0, width_, height_) : drawSunkenRectangle(dc, 0, 0, width_, height_);
    };
    if (options_ & (FRAME_SUNKEN | FRAME_RAISED)) {
        if (options_ & ARROW_TOOLBAR) {
            // A toolbar arrow has a border just while it is hovered or pressed.
            if (underCursor() && enabled && !down) {
                interior(back_color_);
                raised();
            } else if (enabled && down) {
                interior(hilite_color_);
                sunken();
            } else {
                // Covers the border area too, which wipes the edge left by an earlier hover or
                // press.
                dc.setForeground(back_color_);
                dc.fillRectangle(0, 0, width_, height_);
            }
        } else if (enabled && down) {
            interior(hilite_color_);
            sunken();
        } else {
            interior(back_color_);
            raised();
        }
    } else {
        dc.setForeground(enabled && down ? hilite_color_ : back_color_);
        dc.fillRectangle(0, 0, width_, height_);
    }

    // The room left for the arrow once padding and border are taken off both sides.
    int32_t w = width_ - padleft_ - padright_ - 2 * b;
    int32_t h = height_ - padtop_ - padbottom_ - 2 * b;
    int32_t aw = 0, ah = 0;
    if (options_ & (ARROW_UP | ARROW_DOWN)) {
        // An odd width gives the triangle a middle column for its tip, and the cap at 2 * h - 1
        // keeps its height, half the width, inside the room. With w 12 and h 5, w becomes 13 and
        // then 9, so the arrow is 9 wide and 4 high.
        w |= 1;
        if (w > 2 * h - 1) w = 2 * h - 1;
        aw = w;
        ah = w / 2;
    } else if (options_ & (ARROW_LEFT | ARROW_RIGHT)) {
        // The same rule turned on its side: the height is made odd and the width is half of it.
        h |= 1;
        if (h > 2 * w - 1) h = 2 * w - 1;
        ah = h;
        aw = h / 2;
    } else {
        return;
    }
    // Padding counts for the justified sides; a centred arrow is placed in the whole width or
    // height, so uneven padding does not push it off centre.
    int32_t x, y;
    if (options_ & JUSTIFY_LEFT)
        x = padleft_ + b;
    else if (options_ & JUSTIFY_RIGHT)
        x = width_ - aw - padright_ - b;
    else
        x = (width_ - aw) / 2;
    if (options_ & JUSTIFY_TOP)
        y = padtop_ + b;
    else if (options_ & JUSTIFY_BOTTOM)
        y = height_ - ah - padbottom_ - b;
    else
        y = (height_ - ah) / 2;
    // Shifted after the placement, so the pressed look moves the arrow by one pixel whatever the
    // justification.
    if (down) {
        ++x;
        ++y;
    }
    dc.setForeground(enabled ? arrow_color_ : shadow_color_);
    FXPoint points[3];
    // Coordinates are cut to 16 bits, so they have to lie within the range of int16_t.
    auto point = [](int32_t px, int32_t py) { return FXPoint{static_cast<int16_t>(px), static_cast<int16_t>(py)}; };
    if (options_ & ARROW_UP) {
        // With x 3, y 5, aw 9 and ah 4 the corners are (7, 4), (3, 9) and (12, 9).
        points[0] = point(x + aw / 2, y - 1);
        points[1] = point(x, y + ah);
        points[2] = point(x + aw, y + ah);
    } else if (options_ & ARROW_DOWN) {
        // The same numbers give (4, 5), (11, 5) and (7, 9).
        points[0] = point(x + 1, y);
        points[1] = point(x + aw - 1, y);
        points[2] = point(x + aw / 2, y + ah);
    } else if (options_ & ARROW_LEFT) {
        // With x 3, y 5, aw 4 and ah 9 the corners are (7, 5), (7, 13) and the tip (3, 9).
        points[0] = point(x + aw, y);
        points[1] = point(x + aw, y + ah - 1);
        points[2] = point(x, y + ah / 2);
    } else {
        points[0] = point(x, y);
        points[1] = point(x, y + ah - 1);
        points[2] = point(x + aw, y + ah / 2);
    }
    dc.fillPolygon(points, 3);
}

int32_t FXArrowButton::getFaceFrame() const {
    // The order settles overlapping states: disabled wins over pressed, and pressed over hover.
    if (!isEnabled()) return 3;
    if (state_) return 2;
    return underCursor() ? 1 : 0;
}

void FXArrowButton::drawFace(FXDC& dc, const FXRect& rect) {
    // Without a raised or sunken frame the plain look, arrow included, is painted first and the
    // pictures go over it.
    if (!(options_ & (FRAME_SUNKEN | FRAME_RAISED))) draw(dc, rect);
    // The picture drawing needs an FXDCWindow, so another kind of device context stops here.
    auto* window_dc = dynamic_cast<FXDCWindow*>(&dc);
    if (!window_dc) return;
    const int32_t frame = getFaceFrame();
    int32_t glyph, glyph_frame = frame, face;
    if (options_ & ARROW_TOOLBAR) {
        glyph = kToolbarGlyphs;
        if (options_ & ARROW_LEFT) {
            // Left frames start at 8 and right ones at 12 in the toolbar glyph picture: a hovered
            // right arrow has frame 1 and takes glyph frame 13.
            glyph_frame += 8;
            face = 8;
        } else if (options_ & ARROW_RIGHT) {
            glyph_frame += 12;
            face = 9;
        } else {
            face = 0;
        }
        dc.setBackground(back_color_);
    } else if (options_ & ARROW_DOWN) {
        glyph = 1;
        face = 0;
    } else if (options_ & ARROW_UP) {
        glyph = 3;
        face = 2;
    } else if (options_ & ARROW_LEFT) {
        glyph = 5;
        face = 4;
    } else {
        glyph = 7;
        face = 6;
    }
    if (FXImage* background = skinImage(getApp(), face)) {
        // In a picture 80 pixels high each frame has 20 rows, and the pressed frame 2 starts at
        // row 40.
        const int32_t fh = background->getHeight() / kFaceFrames;
        const FXRect source(0, frame * fh, background->getWidth(), fh);
        const FXRect dest(0, 0, width_, height_);
        if (background->getOptions() & IMAGE_OPAQUE)
            fxdrawskin(*window_dc, dest, background, source, SKIN_ALL);
        else
            fxdrawskinblended(*window_dc, dest, background, source, false);
    }
    if (FXImage* picture = skinImage(getApp(), glyph)) {
        const int32_t frames = glyph == kToolbarGlyphs ? kToolbarGlyphFrames : kGlyphFrames;
        const int32_t gw = picture->getWidth();
        const int32_t gh = picture->getHeight() / frames;
        // The glyph is centred by its own size: one 9 pixels wide in a button of 30 starts at 10.
        window_dc->drawImage(FXRect((width_ - gw) / 2, (height_ - gh) / 2, gw, gh), picture, 0, glyph_frame * gh);
    }
}
