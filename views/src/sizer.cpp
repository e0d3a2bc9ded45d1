/*
 * Draws a horizontal slider as a bar in two parts, left and right of the head, each with a
 * formatted label of its share. The base slider does the input handling and keeps the value. Each
 * mapped handler runs the base's handler first and then follow(), which has updateLabels() work
 * out the percentage and rebuild the two cached texts. Drawing only reads those texts, so they
 * have to be brought up to date before a repaint; setValue() takes the same route for calls made
 * in code.
 */
#include "views/sizer.h"

#include <unicode/fmtable.h>
#include <unicode/utypes.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "runtime/message_format.h"
#include "toolkit/app.h"
#include "toolkit/dc.h"
#include "toolkit/font.h"
#include "toolkit/message_types.h"
#include "toolkit/rect.h"

namespace {

// The rows cover the messages through which the base moves the value or changes its range: mouse,
// keys, the repeat timers and the set commands. A message without a row here reaches the base
// without follow() running after it.
const FXMapEntry kSizerMap[] = {
    fxMapRow(SEL_MOTION, 0, &FXQSizer::onFollowMotion),
    fxMapRow(SEL_LEFTBUTTONPRESS, 0, &FXQSizer::onFollowLeftBtnPress),
    fxMapRow(SEL_LEFTBUTTONRELEASE, 0, &FXQSizer::onFollowLeftBtnRelease),
    fxMapRow(SEL_MIDDLEBUTTONPRESS, 0, &FXQSizer::onFollowMiddleBtnPress),
    fxMapRow(SEL_MIDDLEBUTTONRELEASE, 0, &FXQSizer::onFollowMiddleBtnRelease),
    fxMapRow(SEL_KEYPRESS, 0, &FXQSizer::onFollowKeyPress),
    fxMapRow(SEL_TIMEOUT, FXSlider::ID_AUTOINC, &FXQSizer::onFollowAutoInc),
    fxMapRow(SEL_TIMEOUT, FXSlider::ID_AUTODEC, &FXQSizer::onFollowAutoDec),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETVALUE, &FXQSizer::onFollowSetValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETINTVALUE, &FXQSizer::onFollowSetIntValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETREALVALUE, &FXQSizer::onFollowSetRealValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETINTRANGE, &FXQSizer::onFollowSetIntRange),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETREALRANGE, &FXQSizer::onFollowSetRealRange),
};

// Horizontal, no pointed head, the grooved 20-pixel head.
constexpr uint32_t kSizerDroppedOptions = SLIDER_VERTICAL | SLIDER_ARROW_UP | SLIDER_ARROW_DOWN | SLIDER_INSIDE_BAR;
constexpr int32_t kSizerHeadSize = 20;           // the slider's grooved head
constexpr FXColor kSizerSlotColor = 0xFFFF0000;  // opaque blue
constexpr int32_t kSizerRoom = 10;               // above and below the labels' font
constexpr int32_t kSizerTextInset = 2;           // least x of the left label
constexpr int32_t kSizerRightCut = 4;            // the right label stops this far before the edge
constexpr int32_t kSizerSunken = 2;              // the bar's sunken border

// The pattern with two numbers in 64 bits: remainders of a wide range do
// not fit 32.
void sizer_format(FXWString& out, const FXWString& pattern, int64_t a, int64_t b) {
    out.remove();
    const icu::Formattable args[] = {icu::Formattable(static_cast<int64_t>(a)),
                                     icu::Formattable(static_cast<int64_t>(b))};
    UErrorCode error = U_ZERO_ERROR;
    Processor::format_message(pattern, args, 2, out, error);
}

// The part of a rectangle that lies in the area being painted.
FXRect sizer_clip(int32_t x, int32_t y, int32_t w, int32_t h, const FXRect& area) {
    // Without an overlap the size is 0 instead of negative. For x 50 and w 20 against an area from
    // 100 with width 30, left is 100 and right is 70, so the width -30 becomes 0.
    const int32_t left = std::max(x, int32_t{area.x});
    const int32_t top = std::max(y, int32_t{area.y});
    const int32_t right = std::min(x + w, area.x + area.w);
    const int32_t bottom = std::min(y + h, area.y + area.h);
    return FXRect(left, top, std::max(right - left, 0), std::max(bottom - top, 0));
}

}  // namespace

FX_CLASS_RECORD(FXQSizer, FXSlider, kSizerMap, std::size(kSizerMap))

FXQSizer::FXQSizer() : left_pattern_(u"{0}%"), right_pattern_(u"{0}%") {
    options_ |= SLIDER_INSIDE_BAR;
    headsize_ = kSizerHeadSize;
    slot_color_ = kSizerSlotColor;
    followed_value_ = value_;
}

// The caller's vertical, arrow and inside-bar bits are masked out before the inside-bar style is
// put back, so the options cannot turn the bar or give it a pointed head.
FXQSizer::FXQSizer(FXWindow* parent, FXObject* target, uint32_t selector, uint32_t options, int32_t x, int32_t y,
                   int32_t w, int32_t h, int32_t padleft, int32_t padright, int32_t padtop, int32_t padbottom)
    : FXSlider(parent, target, selector, (options & ~kSizerDroppedOptions) | SLIDER_INSIDE_BAR, x, y, w, h, padleft,
               padright, padtop, padbottom),
      left_pattern_(u"{0}%"),
      right_pattern_(u"{0}%") {
    initFields();
}

void FXQSizer::initFields() {
    font_ = getApp()->getNormalFont();
    slot_color_ = kSizerSlotColor;
    followed_value_ = value_;
}

FXQSizer::~FXQSizer() = default;

// An object made by the default constructor, or one given a null font, has no font yet. The
// application's normal font is fetched on first need, and the result is still null when there is
// no application, so callers must test it.
FXFont* FXQSizer::labelFont() {
    if (!font_ && getApp()) font_ = getApp()->getNormalFont();
    return font_;
}

// The width plays no part. A font 16 high gives 26, and without a font the height is the room
// alone, 10.
int32_t FXQSizer::getDefaultHeight(int32_t) {
    FXFont* font = labelFont();
    return (font ? font->getFontHeight() : 0) + kSizerRoom;
}

// The labels are built from value_ as the base left it, not from the argument, so they agree with
// the head if the base stores a different number.
void FXQSizer::setValue(int32_t value) {
    FXSlider::setValue(value);
    followed_value_ = value_;
    updateLabels(value_);
}

void FXQSizer::updateLabels(int32_t value) {
    // In 64 bits, and a range without width reads 0 %: no product wraps and
    // nothing divides by zero.
    const int64_t width = int64_t{high_} - low_;
    // With a range from 0 to 200, scale_ at 100 and a value of 50, this gives 50 * 100 / 200 = 25.
    // The left pattern then gets 25 and 50, the right one 75 and 150.
    const int64_t percent = width > 0 ? int64_t{value} * scale_ / width : 0;
    // The flag makes the first call build the texts even when the percentage happens to equal the
    // initial shown_percent_.
    if (has_shown_percent_ && percent == shown_percent_) return;
    has_shown_percent_ = true;
    shown_percent_ = percent;
    sizer_format(left_text_, left_pattern_, percent, value);
    sizer_format(right_text_, right_pattern_, int64_t{scale_} - percent, int64_t{high_} - value);
    invalidateWhole();
}

void FXQSizer::setLeftPattern(const FXWString& pattern) {
    left_pattern_ = pattern;
    invalidateWhole();
}

void FXQSizer::setRightPattern(const FXWString& pattern) {
    right_pattern_ = pattern;
    invalidateWhole();
}

// The default height depends on the font, hence the recalc as well as the repaint. A null font
// makes labelFont() fall back to the application's normal font.
void FXQSizer::setFont(FXFont* font) {
    if (font == font_) return;
    font_ = font;
    recalc();
    invalidateWhole();
}

void FXQSizer::setTextColor(FXColor colour) {
    if (colour == text_color_) return;
    text_color_ = colour;
    invalidateWhole();
}

// Drawing -------------------------------------------------------------

void FXQSizer::drawFace(FXDC& dc, const FXRect& rect) { draw(dc, rect); }

// The frame, the padding and the sunken box are painted first, then the left part, the head and
// the right part inside them. The two parts swap colours: the left one is filled with slot_color_
// under text in text_color_, the right one the other way round, so each label contrasts with its
// ground as long as the two colours differ.
void FXQSizer::draw(FXDC& dc, const FXRect& rect) {
    const int32_t b = border_;
    const int32_t L = padleft_ + b;
    const int32_t T = padtop_ + b;
    const int32_t IW = width_ - 2 * b - padleft_ - padright_;
    const int32_t IH = height_ - 2 * b - padtop_ - padbottom_;
    const int32_t head_end = headpos_ + headsize_;
    FXFont* font = labelFont();

    drawFrame(dc, 0, 0, width_, height_);
    dc.setForeground(back_color_);
    dc.fillRectangle(b, b, width_ - 2 * b, padtop_);
    dc.fillRectangle(b, height_ - b - padbottom_, width_ - 2 * b, padbottom_);
    dc.fillRectangle(b, T, padleft_, IH);
    dc.fillRectangle(width_ - b - padright_, T, padright_, IH);
    drawDoubleSunkenRectangle(dc, L, T, IW, IH);

    int32_t baseline = 0;
    if (font) {
        dc.setTextFont(font);
        baseline = font->getFontAscent() + (IH - font->getFontHeight()) / 2;
    }

    // The left part and its label, cut where the part ends.
    dc.setForeground(slot_color_);
    dc.fillRectangle(L + kSizerSunken, T + kSizerSunken, headpos_, IH - 2 * kSizerSunken);
    if (font && !left_text_.isEmpty()) {
        // The clip is cut down to the area being painted, because setting the label's own
        // rectangle alone would allow drawing outside that area.
        dc.setClipRectangle(sizer_clip(L + kSizerSunken, T + kSizerSunken, headpos_, IH - 2 * kSizerSunken, rect));
        // The label is centred over the left part until it no longer fits. With the head at 100
        // and a text 40 wide, x is 30; with the head at 30 it would be -5, so 2 is used and the
        // clip cuts the end of the text.
        const int32_t x = std::max((headpos_ - font->getTextWidth(left_text_)) / 2, kSizerTextInset);
        dc.setForeground(text_color_);
        dc.drawText(x, baseline, left_text_.getBuffer(), static_cast<uint32_t>(left_text_.length()));
        dc.clearClipRectangle();
    }

    drawSliderHead(dc, headpos_, T + kSizerSunken, headsize_, IH - 2 * kSizerSunken);

    // The right part stops at the sunken border's inside, so that its
    // right edge stays drawn.
    const int32_t right_width = IW - head_end;
    // The limit matters when border and padding are 0. At a width of 200 with the head ending at
    // 120, right_width is 80 but inside_end is 198, so 78 pixels are filled and the sunken edge
    // survives.
    const int32_t inside_end = L + IW - kSizerSunken;
    dc.setForeground(text_color_);
    dc.fillRectangle(head_end, T + kSizerSunken, std::min(right_width, inside_end - head_end), IH - 2 * kSizerSunken);
    if (font && !right_text_.isEmpty()) {
        dc.setClipRectangle(
            sizer_clip(head_end, T + kSizerSunken, right_width - kSizerRightCut, IH - 2 * kSizerSunken, rect));
        // A text wider than the right part starts at the head's end instead of running under the
        // head, and loses its tail to the clip.
        const int32_t x = head_end + std::max((right_width - font->getTextWidth(right_text_)) / 2, 0);
        dc.setForeground(slot_color_);
        dc.drawText(x, baseline, right_text_.getBuffer(), static_cast<uint32_t>(right_text_.length()));
    }
    // The label's narrower clip must not stay in force for whatever is drawn next with this dc.
    dc.setClipRectangle(rect);
}

// Following the slider ------------------------------------------------

long FXQSizer::follow(long handled) {
    // The second test is there for messages that leave the value alone but change what it amounts
    // to. Until labels have been built once, a message that does not move the value leaves them
    // empty, and draw() skips an empty label. The base's result is passed back unchanged.
    if (value_ != followed_value_ || has_shown_percent_) updateLabels(value_);
    followed_value_ = value_;
    return handled;
}

// The base's handler is the argument of follow(), so it has finished, and value_ is current,
// before the labels are compared. The other handlers rely on the same order.
long FXQSizer::onFollowMotion(FXObject* sender, FXSelector selector, void* data) {
    return follow(FXSlider::onMotion(sender, selector, data));
}

long FXQSizer::onFollowLeftBtnPress(FXObject* sender, FXSelector selector, void* data) {
    return follow(FXSlider::onLeftBtnPress(sender, selector, data));
}

long FXQSizer::onFollowLeftBtnRelease(FXObject* sender, FXSelector selector, void* data) {
    return follow(FXSlider::onLeftBtnRelease(sender, selector, data));
}

long FXQSizer::onFollowMiddleBtnPress(FXObject* sender, FXSelector selector, void* data) {
    return follow(FXSlider::onMiddleBtnPress(sender, selector, data));
}

long FXQSizer::onFollowMiddleBtnRelease(FXObject* sender, FXSelector selector, void* data) {
    return follow(FXSlider::onMiddleBtnRelease(sender, selector, data));
}

long FXQSizer::onFollowKeyPress(FXObject* sender, FXSelector selector, void* data) {
    return follow(FXSlider::onKeyPress(sender, selector, data));
}

// While a repeat timer runs, the value moves without a new press, so each tick has to refresh the
// labels too.
long FXQSizer::onFollowAutoInc(FXObject* sender, FXSelector selector, void* data) {
    return follow(FXSlider::onAutoInc(sender, selector, data));
}

long FXQSizer::onFollowAutoDec(FXObject* sender, FXSelector selector, void* data) {
    return follow(FXSlider::onAutoDec(sender, selector, data));
}

long FXQSizer::onFollowSetValue(FXObject* sender, FXSelector selector, void* data) {
    return follow(FXSlider::onCmdSetValue(sender, selector, data));
}

long FXQSizer::onFollowSetIntValue(FXObject* sender, FXSelector selector, void* data) {
    return follow(FXSlider::onCmdSetIntValue(sender, selector, data));
}

long FXQSizer::onFollowSetRealValue(FXObject* sender, FXSelector selector, void* data) {
    return follow(FXSlider::onCmdSetRealValue(sender, selector, data));
}

// A new range can change the percentage while the value stays: 50 is 50 % of 0 to 100 but 25 % of
// 0 to 200. The second test in follow() catches this.
long FXQSizer::onFollowSetIntRange(FXObject* sender, FXSelector selector, void* data) {
    return follow(FXSlider::onCmdSetIntRange(sender, selector, data));
}

long FXQSizer::onFollowSetRealRange(FXObject* sender, FXSelector selector, void* data) {
    return follow(FXSlider::onCmdSetRealRange(sender, selector, data));
}
