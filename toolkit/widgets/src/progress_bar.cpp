/*
 * Shows how much of a total is done as a horizontal bar, a vertical bar or a dial, with an
 * optional percentage. Values arrive by direct calls or through the message map, and the setters
 * keep progress_ no greater than total_, which the drawing code relies on when it scales. The
 * theme is told of a change of progress first and the bar repaints itself if the theme declines;
 * the theme may also take over the drawing when no number is shown. A total of zero counts as
 * complete throughout.
 */
#include "widgets/progress_bar.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "toolkit/app.h"
#include "toolkit/dc.h"
#include "toolkit/diagnostics.h"
#include "toolkit/font.h"
#include "toolkit/message_types.h"
#include "toolkit/stream.h"
#include "toolkit/theme.h"

namespace {

const FXMapEntry kProgressBarMap[] = {
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETVALUE, &FXProgressBar::onCmdSetValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETINTVALUE, &FXProgressBar::onCmdSetIntValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_GETINTVALUE, &FXProgressBar::onCmdGetIntValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETINTRANGE, &FXProgressBar::onCmdSetIntRange),
};

constexpr int32_t kFullCircle = 23040;  // 64ths of a degree
// Angles start at three o'clock and grow anticlockwise, so a quarter turn, 90 * 64, points
// straight up.
constexpr int32_t kTwelveOClock = 5760;

// The percentage as written on the bar, "42%".
struct PercentText {
    explicit PercentText(int32_t percent) {
        // Sixteen characters are enough for any int32_t: the longest text, "-2147483648%", has
        // twelve.
        char ascii[16];
        length = std::snprintf(ascii, sizeof ascii, "%d%%", percent);
        for (int32_t i = 0; i < length; ++i) text[i] = static_cast<char16_t>(ascii[i]);
    }
    char16_t text[16] = {};
    int32_t length = 0;
};

// The widest text expected on the bar. Measuring it instead of the current number keeps the
// default size steady while the progress runs.
constexpr char16_t kHundredPercent[] = u"100%";

}  // namespace

FX_CLASS_RECORD(FXProgressBar, FXFrame, kProgressBarMap, std::size(kProgressBarMap))

FXProgressBar::FXProgressBar() = default;

FXProgressBar::FXProgressBar(FXWindow* parent, FXObject* target, uint32_t selector, uint32_t options, int32_t x,
                             int32_t y, int32_t w, int32_t h, int32_t padleft, int32_t padright, int32_t padtop,
                             int32_t padbottom)
    : FXFrame(parent, options, x, y, w, h, padleft, padright, padtop, padbottom) {
    target_ = target;
    message_ = selector;
    // For a dial this is the diameter asked for, otherwise the thickness of the bar.
    barsize_ = (options & PROGRESSBAR_DIAL) ? 60 : 5;
    font_ = getApp()->getNormalFont();
    bar_bg_color_ = getApp()->getBackColor();
    back_color_ = bar_bg_color_;
}

// load() reads the fields in this same order, so the two must change together.
void FXProgressBar::save(FXStream& store) const {
    FXFrame::save(store);
    store.save(progress_).save(total_).save(barsize_);
    store.saveObject(font_);
    store.save(bar_bg_color_).save(bar_color_).save(text_color_).save(text_alt_color_);
}

void FXProgressBar::load(FXStream& store) {
    FXFrame::load(store);
    store.load(progress_).load(total_).load(barsize_);
    store.loadObject(font_);
    store.load(bar_bg_color_).load(bar_color_).load(text_color_).load(text_alt_color_);
}

void FXProgressBar::create() {
    FXFrame::create();
    // The font has to exist in the window system before the bar can measure or draw with it.
    if (font_) font_->create();
}

void FXProgressBar::detach() {
    FXFrame::detach();
    if (font_) font_->detach();
}

// The product is formed in long double, because length times progress can exceed 32 bits. The
// result is cut, not rounded: a length of 200 at 1 of 3 gives 66. A zero total gives the full
// length and avoids the division.
int32_t FXProgressBar::filledLength(int32_t length) const {
    if (total_ == 0) return length;
    return static_cast<int32_t>(static_cast<long double>(length) * progress_ / total_);
}

int32_t FXProgressBar::percentage() const {
    if (total_ == 0) return 100;
    // Cut downwards, so 100 appears only when the work is complete: 999 of 1000 still reads 99.
    return static_cast<int32_t>(static_cast<long double>(progress_) * 100 / total_);
}

int32_t FXProgressBar::getDefaultWidth() {
    // A horizontal bar asks for no more than 1 here and leaves its length to the layout. The
    // vertical bar and the dial need their thickness, or the number's width if that is greater.
    int32_t w = 1;
    if (options_ & (PROGRESSBAR_VERTICAL | PROGRESSBAR_DIAL)) {
        w = barsize_;
        if ((options_ & PROGRESSBAR_PERCENTAGE) && font_) w = std::max(w, font_->getTextWidth(kHundredPercent, 4));
    }
    return w + padleft_ + padright_ + 2 * border_;
}

int32_t FXProgressBar::getDefaultHeight(int32_t) {
    int32_t h = 1;
    // The dial is tested by itself because it needs a height even if the vertical bit is set as
    // well.
    if (!(options_ & PROGRESSBAR_VERTICAL) || (options_ & PROGRESSBAR_DIAL)) {
        h = barsize_;
        if ((options_ & PROGRESSBAR_PERCENTAGE) && font_) h = std::max(h, font_->getFontHeight() + 6);
    }
    return h + padtop_ + padbottom_ + 2 * border_;
}

// Leaves out the border, which does not depend on the progress.
void FXProgressBar::repaintInside() { invalidate(border_, border_, width_ - 2 * border_, height_ - 2 * border_); }

void FXProgressBar::setProgress(uint32_t value) {
    // Cut first, so a value beyond the total equals a full bar and causes no repaint if the bar is
    // already full.
    value = std::min(value, total_);
    if (value != progress_) {
        FXTheme* theme = getApp()->getTheme();
        // The theme sees the old value still stored.
        if (!theme || !theme->progressChanged(this, value, progress_)) repaintInside();
    }
    progress_ = value;
}

void FXProgressBar::increment(uint32_t amount) {
    if (amount == 0) return;
    // Here the new value is stored before the theme is asked, unlike in setProgress, so the old
    // one is kept to be passed along.
    const uint32_t old = progress_;
    // In 64 bits, so that a large amount never wraps the bar backwards.
    progress_ = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{progress_} + amount, total_));
    FXTheme* theme = getApp()->getTheme();
    if (!theme || !theme->progressChanged(this, progress_, old)) repaintInside();
}

void FXProgressBar::setTotal(uint32_t total) {
    if (total == total_) return;
    // Lowers the progress along with the total, so 80 of 100 becomes 50 of 50 when the total drops
    // to 50.
    if (progress_ > total) progress_ = total;
    total_ = total;
    repaintInside();
}

void FXProgressBar::setBarSize(int32_t size) {
    if (size < 1) fxfatal("%s::setBarSize: zero or negative barsize specified.\n", getClassName());
    if (size == barsize_) return;
    barsize_ = size;
    // The thickness is part of the default size, so the parent has to lay out again.
    recalc();
    invalidateWhole();
}

void FXProgressBar::setFont(FXFont* font) {
    if (!font) fxfatal("%s::setFont: NULL font specified.\n", getClassName());
    if (font == font_) return;
    // Just the pointer changes: the old font is not released and the new one is not created here.
    // create() covers the font that is held when it runs.
    font_ = font;
    recalc();
    invalidateWhole();
}

void FXProgressBar::showNumber() {
    if (options_ & PROGRESSBAR_PERCENTAGE) return;
    options_ |= PROGRESSBAR_PERCENTAGE;
    // The default size makes room for the number, so showing or hiding it needs a new layout as
    // well as a repaint.
    recalc();
    invalidateWhole();
}

void FXProgressBar::hideNumber() {
    if (!(options_ & PROGRESSBAR_PERCENTAGE)) return;
    options_ &= ~PROGRESSBAR_PERCENTAGE;
    recalc();
    invalidateWhole();
}

void FXProgressBar::setBarStyle(uint32_t style) {
    // Replaces the bits within PROGRESSBAR_MASK and keeps the rest, such as the frame style. The
    // style decides which default dimension carries barsize_, hence the recalc.
    const uint32_t options = (style & PROGRESSBAR_MASK) | (options_ & ~PROGRESSBAR_MASK);
    if (options == options_) return;
    options_ = options;
    recalc();
}

void FXProgressBar::setBarColor(FXColor colour) {
    bar_color_ = colour;
    repaintInside();
}

void FXProgressBar::setBarBGColor(FXColor colour) {
    bar_bg_color_ = colour;
    repaintInside();
}

void FXProgressBar::setTextColor(FXColor colour) {
    text_color_ = colour;
    invalidateWhole();
}

void FXProgressBar::setTextAltColor(FXColor colour) {
    text_alt_color_ = colour;
    invalidateWhole();
}

long FXProgressBar::onCmdSetValue(FXObject*, FXSelector, void* data) {
    // The number travels in the pointer value itself; nothing is dereferenced, and null means 0.
    setProgress(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data)));
    return 1;
}

long FXProgressBar::onCmdSetIntValue(FXObject*, FXSelector, void* data) {
    // Here data points to the number, and a null pointer leaves the progress alone though the
    // message still counts as handled.
    if (data) setProgress(static_cast<uint32_t>(*static_cast<const int32_t*>(data)));
    return 1;
}

long FXProgressBar::onCmdGetIntValue(FXObject*, FXSelector, void* data) {
    if (data) *static_cast<int32_t*>(data) = static_cast<int32_t>(progress_);
    return 1;
}

long FXProgressBar::onCmdSetIntRange(FXObject*, FXSelector, void*) { return 1; }

// Drawing.

void FXProgressBar::drawFace(FXDC& dc, const FXRect& rect) {
    // With a percentage the theme is not asked, and the class draws bar and number itself. It also
    // does so when the theme answers false.
    if (!(options_ & PROGRESSBAR_PERCENTAGE)) {
        FXTheme* theme = getApp()->getTheme();
        if (theme && theme->drawProgressBar(dc, this)) return;
    }
    draw(dc, rect);
}

void FXProgressBar::draw(FXDC& dc, const FXRect&) {
    drawFrame(dc, 0, 0, width_, height_);
    if (options_ & PROGRESSBAR_DIAL)
        drawDial(dc);
    else if (options_ & PROGRESSBAR_VERTICAL)
        drawVertical(dc);
    else
        drawHorizontal(dc);
}

void FXProgressBar::drawHorizontal(FXDC& dc) {
    const int32_t b = border_, w = width_, h = height_;
    const int32_t length = w - 2 * b;
    const int32_t f = filledLength(length);
    // The two rectangles meet at b + f and never overlap, so no pixel is painted twice. With w =
    // 104, b = 2 and 42 of 100 done, the bar covers 42 pixels from 2 and the background 58 from
    // 44.
    if (f > 0) {
        dc.setForeground(bar_color_);
        dc.fillRectangle(b, b, f, h - 2 * b);
    }
    if (f < length) {
        dc.setForeground(bar_bg_color_);
        dc.fillRectangle(b + f, b, length - f, h - 2 * b);
    }
    if (!(options_ & PROGRESSBAR_PERCENTAGE) || !font_) return;
    const PercentText percent(percentage());
    // Centred as if it had no percent sign.
    const int32_t tw = font_->getTextWidth(percent.text, percent.length - 1);
    const int32_t th = font_->getFontHeight();
    const int32_t x = (w - tw) / 2;
    // Text is placed by its baseline, so the ascent is added to the top of the centred line.
    const int32_t y = font_->getFontAscent() + (h - th) / 2;
    const int32_t end = b + f;
    dc.setTextFont(font_);
    const uint32_t count = static_cast<uint32_t>(percent.length);
    // The number takes the colour that suits what lies under it. With w = 104 and tw = 20 it
    // starts at 42: a bar ending at 42 or before leaves it on the background, one ending at 62 or
    // later covers it, and anything between splits it.
    if (x >= end) {
        dc.setForeground(text_color_);
        dc.drawText(x, y, percent.text, count);
    } else if (end >= x + tw) {
        dc.setForeground(text_alt_color_);
        dc.drawText(x, y, percent.text, count);
    } else {
        // The end of the bar runs through the text.
        dc.setClipRectangle(b, b, f, h);
        // The same text is drawn twice at the same place, through two clips that share the end of
        // the bar as their edge, so the colour changes in the middle of a glyph if need be.
        dc.setForeground(text_alt_color_);
        dc.drawText(x, y, percent.text, count);
        dc.setClipRectangle(b + f, b, length - f, h);
        dc.setForeground(text_color_);
        dc.drawText(x, y, percent.text, count);
        // Without this, later drawing on the same context would still be cut to the second part.
        dc.clearClipRectangle();
    }
}

void FXProgressBar::drawVertical(FXDC& dc) {
    const int32_t b = border_, w = width_, h = height_;
    const int32_t length = h - 2 * b;
    const int32_t f = filledLength(length);
    // The bar grows from the bottom, so its upper edge moves up: h = 104, b = 2 and f = 30 put it
    // at 72.
    const int32_t top = h - b - f;
    if (f > 0) {
        dc.setForeground(bar_color_);
        dc.fillRectangle(b, top, w - 2 * b, f);
    }
    if (f < length) {
        dc.setForeground(bar_bg_color_);
        dc.fillRectangle(b, b, w - 2 * b, length - f);
    }
    if (!(options_ & PROGRESSBAR_PERCENTAGE) || !font_) return;
    const PercentText percent(percentage());
    const int32_t tw = font_->getTextWidth(percent.text, percent.length);
    const int32_t th = font_->getFontHeight();
    const int32_t x = (w - tw) / 2;
    const int32_t y = font_->getFontAscent() + (h - th) / 2;
    dc.setTextFont(font_);
    const uint32_t count = static_cast<uint32_t>(percent.length);
    // y is the baseline and y - th stands for the upper edge of the text. A baseline above the
    // edge of the bar means background colour, an upper edge below it means bar colour, and
    // otherwise the text is split by clipping as in drawHorizontal.
    if (y < top) {
        dc.setForeground(text_color_);
        dc.drawText(x, y, percent.text, count);
    } else if (y - th <= top) {
        dc.setClipRectangle(b, top, w - 2 * b, f);
        dc.setForeground(text_alt_color_);
        dc.drawText(x, y, percent.text, count);
        dc.setClipRectangle(b, b, w - 2 * b, length - f);
        dc.setForeground(text_color_);
        dc.drawText(x, y, percent.text, count);
        dc.clearClipRectangle();
    } else {
        dc.setForeground(text_alt_color_);
        dc.drawText(x, y, percent.text, count);
    }
}

void FXProgressBar::drawDial(FXDC& dc) {
    const int32_t b = border_, w = width_, h = height_;
    const int32_t cw = w - 2 * b - padleft_ - padright_;
    const int32_t ch = h - 2 * b - padtop_ - padbottom_;
    // The circle takes the smaller side of the space inside border and padding, less one, and is
    // centred in the other direction.
    const int32_t d = std::min(cw, ch) - 1;
    const int32_t x0 = b + padleft_ + (cw - d) / 2;
    const int32_t y0 = b + padtop_ + (ch - d) / 2;
    // Scaled in long double, since the product can exceed 32 bits. A quarter done gives 5760.
    const int32_t angle = total_ == 0
                              ? kFullCircle
                              : static_cast<int32_t>(static_cast<long double>(progress_) * kFullCircle / total_);
    dc.setForeground(base_color_);
    dc.fillRectangle(b, b, w - 2 * b, h - 2 * b);
    if (angle != kFullCircle) {
        dc.setForeground(bar_bg_color_);
        // The remainder runs anticlockwise from the top while the done part runs clockwise, so the
        // two meet at the same point. At a quarter done they sweep 17280 and 5760 and meet at
        // three o'clock.
        dc.fillArc(x0, y0, d, d, kTwelveOClock, kFullCircle - angle);
    }
    if (angle != 0) {
        // Clockwise from twelve o'clock.
        dc.setForeground(bar_color_);
        dc.fillArc(x0, y0, d, d, kTwelveOClock, -angle);
    }
    // The rim is made of arcs in 64ths of a degree. Two eighths of a circle, each shifted by a
    // pixel, thicken the upper left quarter in the border colour.
    dc.setForeground(border_color_);
    dc.drawArc(x0 + 1, y0, d, d, 5760, 2880);
    dc.drawArc(x0, y0 + 1, d, d, 8640, 2880);
    // The same is done for the lower right quarter in the base colour, from 270 to 360 degrees.
    dc.setForeground(base_color_);
    dc.drawArc(x0 - 1, y0, d, d, 17280, 2880);
    dc.drawArc(x0, y0 - 1, d, d, 20160, 2880);
    // The shadow half runs from 45 to 225 degrees and the highlight half from there back to 45,
    // dark at the upper left and light at the lower right, which makes the dial look sunken. Both
    // come last, over the shifted arcs.
    dc.setForeground(shadow_color_);
    dc.drawArc(x0, y0, d, d, 2880, 11520);
    dc.setForeground(hilite_color_);
    dc.drawArc(x0, y0, d, d, 14400, 11520);
    if (!(options_ & PROGRESSBAR_PERCENTAGE) || !font_) return;
    // Only where the text fits inside the dial.
    if (font_->getTextWidth(kHundredPercent, 4) > d * 11 / 16 || font_->getFontHeight() > d / 2) return;
    const PercentText percent(percentage());
    // Measured without the percent sign, so the digits themselves are centred as on the horizontal
    // bar.
    const int32_t tw = font_->getTextWidth(percent.text, percent.length - 1);
    const int32_t x = x0 + d / 2 - tw / 2;
    const int32_t y = y0 + d / 2 + font_->getFontAscent() + 5;
    dc.setTextFont(font_);
    // Combining white with the pixels by exclusive or inverts them, so one drawing of the text
    // stands out against both the done and the remaining part, without clipping.
    dc.setForeground(0xFFFFFFFF);
    dc.setFunction(BLT_SRC_XOR_DST);
    dc.drawText(x, y, percent.text, static_cast<uint32_t>(percent.length));
    // Set back to plain copying, or whatever is drawn next on this context would be inverted too.
    dc.setFunction(BLT_SRC);
}
