/*
 * Draws skin pictures stretched to a rectangle, fills gradients and repeats a strip of pixels
 * sideways. The skin functions copy the corners unscaled and build edges and centre from single
 * sampled pixels, so the middle of a skin is expected to be plain. The blended skin and the
 * gradient can draw into an offscreen image on screens of low depth and then copy it to the target
 * in one step. The drawing functions change the foreground of the caller's context while they work
 * and put it back at the end.
 */
#include "toolkit/skin.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "graphics/screen.h"
#include "toolkit/dc_window.h"
#include "toolkit/image.h"

namespace {

// At or below this depth blending goes through an offscreen image.
constexpr int32_t kOffscreenUpToBits = 16;
// An upper limit on the number of bands; a shorter gradient uses one band per pixel.
constexpr int32_t kMaxGradientSteps = 255;

// A new created image of the size with alpha, for drawing off the screen.
std::unique_ptr<FXImage> offscreen_image(FXApp* app, int32_t width, int32_t height) {
    auto image = std::make_unique<FXImage>(app, nullptr, IMAGE_ALPHA, width, height);
    image->create();
    return image;
}

// Mixes the three low bytes separately and sets the top byte to FF. k = 0 gives from and k = n
// would give to; n must not be 0. Division cuts toward zero: from 200 to 100 with k = 1 and n = 3
// gives 200 - 33 = 167.
FXColor channel_step(FXColor from, FXColor to, int32_t k, int32_t n) {
    FXColor colour = 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8) {
        const int32_t a = static_cast<int32_t>((from >> shift) & 0xFF);
        const int32_t b = static_cast<int32_t>((to >> shift) & 0xFF);
        colour |= static_cast<FXColor>(a + k * (b - a) / n) << shift;
    }
    return colour;
}

}  // namespace

void fxdrawskin(FXDCWindow& dc, const FXRect& dest, FXImage* picture, const FXRect& src, uint32_t parts) {
    if (parts == 0) return;
    // Halving keeps two opposite corners from overlapping in the source or the target. A source 9
    // wide, a picture 20 wide and a target 6 wide give min(4, 10, 3) = 3. If any of them is under
    // 2 pixels, nothing is drawn.
    const int32_t cw = std::min({src.w / 2, picture->getWidth() / 2, dest.w / 2});
    const int32_t ch = std::min({src.h / 2, picture->getHeight() / 2, dest.h / 2});
    if (cw < 1 || ch < 1) return;

    // Alpha resolved against the target's background first.
    std::unique_ptr<FXImage> copy;
    // This pointer does not own anything. It means either the caller's picture or copy, which has
    // to live to the end of the function because pixels and corners are read from it.
    FXImage* source = picture;
    if (picture->getOptions() & IMAGE_ALPHA) {
        copy = std::make_unique<FXImage>(dc.getApp(), nullptr, 0, picture->getWidth(), picture->getHeight());
        copy->create();
        FXDCWindow paint(copy.get());
        paint.setForeground(dc.getBackground());
        paint.fillRectangle(0, 0, picture->getWidth(), picture->getHeight());
        paint.drawImage(picture, 0, 0);
        source = copy.get();
    }
    FXDCWindow read(source);
    const FXColor foreground = dc.getForeground();
    auto copy_corner = [&](int32_t dx, int32_t dy, int32_t sx, int32_t sy) {
        dc.drawImage(FXRect(dx, dy, cw, ch), source, sx, sy);
    };
    // Neither value can be negative, as a corner is at most half the target. Zero means that the
    // corners touch and there is no edge or centre between them.
    const int32_t inner_h = dest.h - 2 * ch;
    const int32_t inner_w = dest.w - 2 * cw;

    if (parts & SKIN_LEFT) {
        // Each column becomes one line in the colour found just below the source's top corner.
        // With dest.y 0, dest.h 20 and ch 4 the lines run from row 4 to row 15, which is the inner
        // height of 12.
        if (inner_h > 0)
            for (int32_t c = 0; c < cw; ++c) {
                dc.setForeground(read.getPixel(src.x + c, src.y + ch));
                dc.drawLine(dest.x + c, dest.y + ch, dest.x + c, dest.y + dest.h - ch - 1);
            }
        // A corner needs both of its sides in parts. Each side's block draws one of the four, so
        // with all sides set no corner is drawn twice.
        if (parts & SKIN_TOP) copy_corner(dest.x, dest.y, src.x, src.y);
    }
    if (parts & SKIN_RIGHT) {
        if (inner_h > 0)
            for (int32_t c = 0; c < cw; ++c) {
                dc.setForeground(read.getPixel(src.x + src.w - cw + c, src.y + ch));
                dc.drawLine(dest.x + dest.w - cw + c, dest.y + ch, dest.x + dest.w - cw + c, dest.y + dest.h - ch - 1);
            }
        if (parts & SKIN_BOTTOM)
            copy_corner(dest.x + dest.w - cw, dest.y + dest.h - ch, src.x + src.w - cw, src.y + src.h - ch);
    }
    if (parts & SKIN_TOP) {
        if (inner_w > 0)
            for (int32_t r = 0; r < ch; ++r) {
                dc.setForeground(read.getPixel(src.x + cw, src.y + r));
                dc.drawLine(dest.x + cw, dest.y + r, dest.x + dest.w - cw - 1, dest.y + r);
            }
        if (parts & SKIN_RIGHT) copy_corner(dest.x + dest.w - cw, dest.y, src.x + src.w - cw, src.y);
    }
    if (parts & SKIN_BOTTOM) {
        if (inner_w > 0)
            for (int32_t r = 0; r < ch; ++r) {
                dc.setForeground(read.getPixel(src.x + cw, src.y + src.h - ch + r));
                dc.drawLine(dest.x + cw, dest.y + dest.h - ch + r, dest.x + dest.w - cw - 1, dest.y + dest.h - ch + r);
            }
        if (parts & SKIN_LEFT) copy_corner(dest.x, dest.y + dest.h - ch, src.x, src.y + src.h - ch);
    }
    if ((parts & SKIN_CENTER) && inner_w > 0 && inner_h > 0) {
        dc.setForeground(read.getPixel(src.x + cw, src.y + ch));
        dc.fillRectangle(dest.x + cw, dest.y + ch, inner_w, inner_h);
    }
    dc.setForeground(foreground);
}

void fxdrawskinblended(FXDCWindow& dc, const FXRect& dest, FXImage* picture, const FXRect& src, bool offscreen) {
    const int32_t cw = std::min({src.w / 2, picture->getWidth() / 2, dest.w / 2});
    const int32_t ch = std::min({src.h / 2, picture->getHeight() / 2, dest.h / 2});
    if (cw < 1 || ch < 1) return;
    const FXColor foreground = dc.getForeground();

    // The image is declared before its context so that the context is destroyed first.
    std::unique_ptr<FXImage> image;
    std::unique_ptr<FXDCWindow> off;
    FXDCWindow* target = &dc;
    if (offscreen && GrScreen.bits_per_pixel <= kOffscreenUpToBits) {
        image = offscreen_image(dc.getApp(), dest.w, dest.h);
        off = std::make_unique<FXDCWindow>(image.get());
        off->setForeground(dc.getForeground());
        off->setBackground(dc.getBackground());
        // Shifts the origin so that the code below can use the target's coordinates on either
        // surface: dest.x, dest.y falls on the image's 0, 0.
        off->setOrigin(-dest.x, -dest.y);
        target = off.get();
    }
    FXBlendOptions blend;
    blend.blend = (picture->getOptions() & IMAGE_OPAQUE) ? 0 : 1;
    const int32_t x = dest.x, y = dest.y, w = dest.w, h = dest.h;
    // The left and top pieces are one pixel larger than the corner size and the right and bottom
    // ones are one smaller. With w 20 and cw 4 the left piece covers columns 0 to 4 and the right
    // one 17 to 19, which leaves 5 to 16 to the lines below.
    target->drawImageAlpha(FXRect(x, y, cw + 1, ch + 1), picture, src.x, src.y, blend);
    target->drawImageAlpha(FXRect(x + w - cw + 1, y, cw - 1, ch + 1), picture, src.x + src.w - cw + 1, src.y, blend);
    target->drawImageAlpha(FXRect(x + w - cw + 1, y + h - ch + 1, cw - 1, ch - 1), picture, src.x + src.w - cw + 1,
                           src.y + src.h - ch + 1, blend);
    target->drawImageAlpha(FXRect(x, y + h - ch + 1, cw + 1, ch - 1), picture, src.x, src.y + src.h - ch + 1, blend);
    auto row = [&](int32_t r) {
        // The colour is read back from the target, not from the picture, so the edge continues the
        // corner as it looks after blending. The corners must therefore be drawn before the edges.
        target->setForeground(target->getPixel(x + cw, r));
        target->drawLine(x + cw + 1, r, x + w - cw, r);
    };
    for (int32_t r = y; r <= y + ch; ++r) row(r);
    for (int32_t r = y + h - ch + 1; r <= y + h; ++r) row(r);
    auto column = [&](int32_t c) {
        target->setForeground(target->getPixel(c, y + ch));
        target->drawLine(c, y + ch + 1, c, y + h - ch);
    };
    for (int32_t c = x; c <= x + cw; ++c) column(c);
    for (int32_t c = x + w - cw + 1; c <= x + w; ++c) column(c);
    target->setForeground(target->getPixel(x + cw, y + ch));
    target->fillRectangle(x + cw, y + ch, w - 2 * cw + 1, h - 2 * ch + 1);
    if (image) {
        // The context is closed before its image serves as the source of a drawing.
        off.reset();
        FXBlendOptions opaque;
        opaque.constant_alpha = 1;
        opaque.value = 255;
        dc.drawImageAlpha(image.get(), x, y, opaque);
    }
    dc.setForeground(foreground);
}

void fxfillgradient(FXDCWindow& dc, const FXRect& rect, uint32_t mode) {
    if (rect.w < 1 || rect.h < 1) return;
    const FXColor from = dc.getForeground();
    const FXColor to = dc.getBackground();
    std::unique_ptr<FXImage> image;
    std::unique_ptr<FXDCWindow> off;
    FXDCWindow* target = &dc;
    if (GrScreen.bits_per_pixel <= kOffscreenUpToBits) {
        image = offscreen_image(dc.getApp(), rect.w, rect.h);
        off = std::make_unique<FXDCWindow>(image.get());
        off->setOrigin(-rect.x, -rect.y);
        target = off.get();
    }
    // Bit 0 of mode set stacks the bands from top to bottom; clear, they run from left to right.
    const bool horizontal_bands = (mode & 1) != 0;
    const int32_t length = horizontal_bands ? rect.h : rect.w;
    const int32_t edge = horizontal_bands ? rect.y : rect.x;
    // Since n is at most the length, no step is narrower than a pixel: length 10 gives 10 steps,
    // length 1000 gives 255.
    const int32_t n = std::min(length, kMaxGradientSteps);
    auto band = [&](int32_t from_at, int32_t to_at) {
        if (to_at <= from_at) return;
        if (horizontal_bands)
            target->fillRectangle(rect.x, from_at, rect.w, to_at - from_at);
        else
            target->fillRectangle(from_at, rect.y, to_at - from_at, rect.h);
    };
    int32_t previous = edge;
    for (int32_t k = 0; k < n; ++k) {
        // Computing the boundary from k spreads the rounding: length 1000 in 255 steps gives
        // boundaries 3, 7, 11, so bands are 3 or 4 wide. The product is made in 64 bits so that a
        // long rectangle does not overflow it.
        const int32_t end = edge + static_cast<int32_t>(static_cast<int64_t>(length) * k / n);
        target->setForeground(channel_step(from, to, k, n));
        band(previous, end);
        previous = end;
    }
    // Fills what the loop leaves up to the far edge. For length 1000 the last boundary is 996, so
    // this band is 4 wide.
    target->setForeground(channel_step(from, to, n - 1, n));
    band(previous, edge + length);
    if (image) {
        off.reset();
        FXBlendOptions opaque;
        opaque.constant_alpha = 1;
        opaque.value = 255;
        dc.drawImageAlpha(image.get(), rect.x, rect.y, opaque);
    }
    dc.setForeground(from);
}

void fxrepeatstrip(FXDCWindow& dc, const FXRect& strip, int32_t x, int32_t width) {
    if (width < 1 || strip.w < 1 || strip.h < 1) return;
    const FXColor foreground = dc.getForeground();
    // A strip one pixel wide needs no buffer: each row is read before its own line is drawn, and
    // that line touches no other row.
    if (strip.w < 2) {
        for (int32_t row = strip.y + strip.h - 1; row >= strip.y; --row) {
            dc.setForeground(dc.getPixel(strip.x, row));
            dc.drawLine(x, row, x + width - 1, row);
        }
        dc.setForeground(foreground);
        return;
    }
    // Read whole before drawing: a copy may cover the strip itself.
    std::vector<FXColor> pixels(static_cast<size_t>(strip.w) * strip.h);
    for (int32_t r = 0; r < strip.h; ++r)
        for (int32_t c = 0; c < strip.w; ++c)
            pixels[static_cast<size_t>(r) * strip.w + c] = dc.getPixel(strip.x + c, strip.y + r);
    for (int32_t done = 0; done < width; done += strip.w) {
        // The last copy is cut to fit: a strip 8 wide over a width of 20 is drawn as 8, 8 and 4.
        const int32_t w = std::min<int32_t>(strip.w, width - done);
        for (int32_t r = 0; r < strip.h; ++r) {
            const FXColor* line = &pixels[static_cast<size_t>(r) * strip.w];
            // Runs of one colour as one line.
            for (int32_t c = 0; c < w;) {
                int32_t end = c + 1;
                while (end < w && line[end] == line[c]) ++end;
                dc.setForeground(line[c]);
                dc.drawLine(x + done + c, strip.y + r, x + done + end - 1, strip.y + r);
                c = end;
            }
        }
    }
    dc.setForeground(foreground);
}
