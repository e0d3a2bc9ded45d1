// The colour wheel: mapping points to hue and saturation, rendering the
// disc, and the press, drag and release that pick from it.
#include "widgets/color_wheel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "color_pick.h"
#include "toolkit/app.h"
#include "toolkit/colors.h"
#include "toolkit/dc.h"
#include "toolkit/event.h"
#include "toolkit/image.h"
#include "toolkit/message_types.h"
#include "toolkit/stream.h"

namespace {

using CWheel = FXColorWheel;

const FXMapEntry kColorWheelMap[] = {
    fxMapRow(SEL_MOTION, 0, &CWheel::onMotion),
    fxMapRow(SEL_LEFTBUTTONPRESS, 0, &CWheel::onLeftBtnPress),
    fxMapRow(SEL_LEFTBUTTONRELEASE, 0, &CWheel::onLeftBtnRelease),
    fxMapRow(SEL_UPDATE, FXWindow::ID_QUERY_TIP, &CWheel::onQueryTip),
    fxMapRow(SEL_UPDATE, FXWindow::ID_QUERY_HELP, &CWheel::onQueryHelp),
};

// Options of the disc's image, whose pixels renderDial() rewrites on each change of size or
// brightness.
constexpr uint32_t kWheelImageOptions = IMAGE_KEEP | IMAGE_OWNED | IMAGE_ALPHA;
constexpr int32_t kWheelDefaultDial = 60;
// Keeps the image at a positive size when the window leaves no room for the disc.
constexpr int32_t kWheelSmallestDial = 3;
// The spot's square, its white ring and its black centre.
constexpr int32_t kWheelSpotSquare = 9;
// One pixel smaller on each side than the square, so repainting the square covers the whole spot.
constexpr int32_t kWheelSpotRing = 7;
constexpr int32_t kWheelSpotCore = 5;
// Arc angles count 64ths of a degree.
constexpr int32_t kWheelFullCircle = 360 * 64;

}  // namespace

FX_CLASS_RECORD(FXColorWheel, FXFrame, kColorWheelMap, std::size(kColorWheelMap))

FXColorWheel::FXColorWheel() { flags_ |= FLAG_ENABLED; }

FXColorWheel::FXColorWheel(FXWindow* parent, FXObject* target, uint32_t selector, uint32_t options, int32_t x,
                           int32_t y, int32_t w, int32_t h, int32_t padleft, int32_t padright, int32_t padtop,
                           int32_t padbottom)
    : FXFrame(parent, options, x, y, w, h, padleft, padright, padtop, padbottom) {
    flags_ |= FLAG_ENABLED;
    target_ = target;
    message_ = selector;
    // Starts at the default size; layout() later fits it to the window.
    dial_ = new FXImage(getApp(), nullptr, kWheelImageOptions, kWheelDefaultDial, kWheelDefaultDial);
}

// The wheel owns the image and frees it here.
FXColorWheel::~FXColorWheel() { delete dial_; }

void FXColorWheel::save(FXStream& store) const {
    FXFrame::save(store);
    colorpick::Save(store, dial_, hsv_, tip_, help_);
}

// Reads in the order save() wrote: the frame's part first, then the wheel's own state. A change to
// one must be made in the other.
void FXColorWheel::load(FXStream& store) {
    FXFrame::load(store);
    colorpick::Load(store, dial_, hsv_, tip_, help_);
}

void FXColorWheel::create() {
    FXFrame::create();
    // The pixels are computed before the image is created, so it starts out with the current
    // brightness.
    renderDial();
    dial_->create();
}

void FXColorWheel::detach() {
    FXFrame::detach();
    dial_->detach();
}

// Maps a point in the disc's own coordinates to hue as angle and saturation as distance from the
// centre. With diameter 60, the point (45, 30) has dx = 15 and dy = 0, giving hue 180 and
// saturation 0.5. The result is true for points inside the disc.
bool FXColorWheel::hueSatAt(int32_t diameter, int32_t x, int32_t y, float& hue, float& sat) {
    const float r = static_cast<float>(diameter) * 0.5f;
    const double dx = x - r, dy = y - r;
    const double d = std::sqrt(dx * dx + dy * dy);
    hue = 0.0f;
    sat = 0.0f;
    if (!(d > 0.0)) return false;
    // atan2 gives -180 to 180 degrees; adding 180 moves that to the 0 to 360 range of hsv_[0], so
    // hue 0 lies to the left. placeSpot() takes the 180 off again.
    hue = static_cast<float>(std::atan2(dy, dx) * 180.0 / std::numbers::pi + 180.0);
    if (d < r) {
        sat = static_cast<float>(d / r);
        return true;
    }
    // Outside the disc the hue still follows the angle while saturation stops at 1. A pointer
    // dragged past the rim therefore keeps turning the hue.
    sat = 1.0f;
    return false;
}

void FXColorWheel::renderDial() {
    if (!dial_ || !dial_->getData()) return;
    const int32_t w = dial_->getWidth(), h = dial_->getHeight();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            float hue = 0.0f, sat = 0.0f;
            FXColor colour = back_color_;
            // The disc shows every hue and saturation at the one brightness in hsv_[2]; that is
            // why setVal() must render it again while setHue() and setSat() just move the spot.
            if (hueSatAt(w, x, y, hue, sat)) colour = colorpick::Opaque(hue, sat, hsv_[2]);
            dial_->setPixel(x, y, colour);
        }
}

// The inverse of hueSatAt(): hue 180 and saturation 0.5 on a diameter of 60 give x = 15 + 30 +
// 0.5, cut to 45, and y = 30. Must run after each change of hue, saturation or disc size.
void FXColorWheel::placeSpot() {
    const int32_t diameter = dial_ ? dial_->getWidth() : kWheelDefaultDial;
    const double r = diameter * 0.5;
    const double angle = (hsv_[0] - 180.0) * std::numbers::pi / 180.0;
    spot_x_ = static_cast<int32_t>(std::cos(angle) * r * hsv_[1] + r + 0.5);
    spot_y_ = static_cast<int32_t>(std::sin(angle) * r * hsv_[1] + r + 0.5);
}

// Marks the spot's present place for repainting. Callers use it twice, before the move to erase
// the old spot and after it to show the new one.
void FXColorWheel::invalidateSpot() {
    invalidate(dial_x_ + spot_x_ - kWheelSpotSquare / 2, dial_y_ + spot_y_ - kWheelSpotSquare / 2, kWheelSpotSquare,
               kWheelSpotSquare);
}

void FXColorWheel::moveSpot(int32_t x, int32_t y) {
    if (x == spot_x_ && y == spot_y_) return;
    invalidateSpot();
    // Writes straight into hsv_. The return value is not needed, as a point outside the disc still
    // yields a usable colour.
    hueSatAt(dial_ ? dial_->getWidth() : kWheelDefaultDial, x, y, hsv_[0], hsv_[1]);
    // Recomputed from the colour instead of taking x and y, which puts the spot on the rim when
    // the pointer is outside.
    placeSpot();
    invalidateSpot();
}

void FXColorWheel::setHue(float hue) {
    // Both 0 and 360 are kept as they are, though they put the spot at the same place.
    hue = std::clamp(hue, 0.0f, 360.0f);
    if (hue == hsv_[0]) return;
    invalidateSpot();
    hsv_[0] = hue;
    placeSpot();
    invalidateSpot();
}

void FXColorWheel::setSat(float sat) {
    sat = std::clamp(sat, 0.0f, 1.0f);
    if (sat == hsv_[1]) return;
    invalidateSpot();
    hsv_[1] = sat;
    placeSpot();
    invalidateSpot();
}

void FXColorWheel::setVal(float val) {
    val = std::clamp(val, 0.0f, 1.0f);
    if (val == hsv_[2]) return;
    hsv_[2] = val;
    // The pixels come first, then render() passes them on, then the disc's area is repainted.
    renderDial();
    dial_->render();
    invalidate(dial_x_, dial_y_, dial_->getWidth(), dial_->getHeight());
}

void FXColorWheel::layout() {
    const int32_t room_w = width_ - padleft_ - padright_ - 2 * border_;
    const int32_t room_h = height_ - padtop_ - padbottom_ - 2 * border_;
    // The disc is the largest square that fits: room of 100 by 60 gives 60, and the 40 left over
    // is split into 20 on either side.
    const int32_t side = std::max(std::min(room_w, room_h), kWheelSmallestDial);
    // Rendering visits each pixel, so it is skipped when just the position changes.
    if (side != dial_->getWidth()) {
        dial_->resize(side, side);
        renderDial();
        dial_->render();
    }
    dial_x_ = border_ + padleft_ + (room_w - side) / 2;
    dial_y_ = border_ + padtop_ + (room_h - side) / 2;
    // Needed even at an unchanged size, since the spot depends on the diameter and is cheap to
    // place.
    placeSpot();
    flags_ &= ~FLAG_DIRTY;
}

int32_t FXColorWheel::getDefaultWidth() { return padleft_ + padright_ + 2 * border_ + kWheelDefaultDial; }

int32_t FXColorWheel::getDefaultHeight(int32_t) { return padtop_ + padbottom_ + 2 * border_ + kWheelDefaultDial; }

void FXColorWheel::draw(FXDC& dc, const FXRect&) {
    const int32_t b = border_, a = dial_->getWidth();
    dc.setForeground(back_color_);
    // Four strips fill the background around the disc's square: left and right at full height,
    // above and below at the disc's width. The disc itself is not painted over, which avoids
    // flicker.
    dc.fillRectangle(b, b, dial_x_ - b, height_ - 2 * b);
    dc.fillRectangle(dial_x_ + a, b, width_ - b - dial_x_ - a, height_ - 2 * b);
    dc.fillRectangle(dial_x_, b, a, dial_y_ - b);
    dc.fillRectangle(dial_x_, dial_y_ + a, a, height_ - b - dial_y_ - a);
    dc.drawImage(dial_, dial_x_, dial_y_);
    // A sunken rim: two arcs of each colour, the outer ones shifted out.
    dc.setForeground(border_color_);
    dc.drawArc(dial_x_ + 1, dial_y_, a, a, 90 * 64, 45 * 64);
    dc.drawArc(dial_x_, dial_y_ + 1, a, a, 135 * 64, 45 * 64);
    dc.setForeground(base_color_);
    dc.drawArc(dial_x_ - 1, dial_y_, a, a, 270 * 64, 45 * 64);
    dc.drawArc(dial_x_, dial_y_ - 1, a, a, 315 * 64, 45 * 64);
    dc.setForeground(shadow_color_);
    // Starts at 45 degrees and spans 180; the highlight takes over at 225 and closes the circle.
    dc.drawArc(dial_x_, dial_y_, a, a, 45 * 64, 180 * 64);
    dc.setForeground(hilite_color_);
    dc.drawArc(dial_x_, dial_y_, a, a, 225 * 64, 180 * 64);
    const int32_t ring = kWheelSpotRing / 2;
    dc.setForeground(0xFFFFFFFFu);
    // Drawn after the image and rim, so the spot stays visible at saturation 1. The white ring
    // around the black core shows up on light and dark colours alike.
    dc.fillArc(dial_x_ + spot_x_ - ring, dial_y_ + spot_y_ - ring, kWheelSpotRing, kWheelSpotRing, 0,
               kWheelFullCircle);
    dc.setForeground(0xFF000000u);
    dc.fillArc(dial_x_ + spot_x_ - ring + 1, dial_y_ + spot_y_ - ring + 1, kWheelSpotCore, kWheelSpotCore, 0,
               kWheelFullCircle);
    drawFrame(dc, 0, 0, width_, height_);
}

long FXColorWheel::onMotion(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    flags_ &= ~FLAG_TIP;
    // Motion without a press picks nothing; the flag is set in onLeftBtnPress().
    if (!(flags_ & FLAG_COLOR_PRESSED) || !event) return 0;
    moveSpot(event->win_x - dial_x_, event->win_y - dial_y_);
    forward(SEL_CHANGED, hsv_);
    flags_ |= FLAG_COLOR_CHANGED;
    return 1;
}

long FXColorWheel::onLeftBtnPress(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    flags_ &= ~FLAG_TIP;
    if (!isEnabled()) return 1;
    grab();
    // A target that handles the press replaces the picking: the pressed flag stays unset and later
    // motion is ignored.
    if (forward(SEL_LEFTBUTTONPRESS, data)) return 1;
    if (event) moveSpot(event->win_x - dial_x_, event->win_y - dial_y_);
    forward(SEL_CHANGED, hsv_);
    // Holds off updates during the press, so that they do not work against the user's picking.
    flags_ &= ~FLAG_UPDATE;
    flags_ |= FLAG_COLOR_PRESSED | FLAG_COLOR_CHANGED;
    return 1;
}

long FXColorWheel::onLeftBtnRelease(FXObject*, FXSelector, void* data) {
    // The end of a press is handled in colorpick, which works on this wheel's flags and colour;
    // the lambda lets it reach the target through forward().
    return colorpick::EndPress(*this, flags_, hsv_, data,
                               [this](uint32_t type, void* what) { return forward(type, what); });
}

long FXColorWheel::onQueryTip(FXObject* sender, FXSelector, void*) {
    // Returning 0 leaves the query unanswered when there is no text, the flag is off or nobody
    // asked.
    if (tip_.isEmpty() || !(flags_ & FLAG_TIP) || !sender) return 0;
    sender->dispatchMessage(this, fxsel(SEL_COMMAND, ID_SETSTRINGVALUE), &tip_);
    return 1;
}

long FXColorWheel::onQueryHelp(FXObject* sender, FXSelector, void*) {
    if (help_.isEmpty() || !(flags_ & FLAG_HELP) || !sender) return 0;
    sender->dispatchMessage(this, fxsel(SEL_COMMAND, ID_SETSTRINGVALUE), &help_);
    return 1;
}
