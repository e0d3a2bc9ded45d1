/*
 * Plays an image strip whose frames lie side by side, one frame per timeout. setImage works out
 * the frame count and width and calls start, which goes to frame 0 and arms the timer; onTimeout
 * then advances the index, arms the next timeout and asks for a repaint, and draw copies the
 * indexed frame. timer_ is non-null while a timeout is pending, and running_ tells a paused
 * animation, which resume can continue, from a stopped one.
 */
#include "appframe/icon_animation.h"

#include <iterator>

#include "toolkit/app.h"
#include "toolkit/dc_window.h"
#include "toolkit/image.h"
#include "toolkit/message_types.h"

namespace {

const FXMapEntry kIconAnimationMap[] = {
    fxMapRow(SEL_TIMEOUT, FXQIconAnimation::ID_FRAME, &FXQIconAnimation::onTimeout),
    fxMapRow(SEL_COMMAND, FXWindow::ID_HOLDUPDATE, &FXQIconAnimation::onCmdSuspendUpdate),
};

}  // namespace

FX_CLASS_RECORD(FXQIconAnimation, FXWindow, kIconAnimationMap, std::size(kIconAnimationMap))

FXQIconAnimation::FXQIconAnimation() = default;

FXQIconAnimation::FXQIconAnimation(FXWindow* parent, uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h)
    : FXWindow(parent, options, x, y, w, h) {
    setBackColor(getApp()->getBaseColor());
}

FXQIconAnimation::~FXQIconAnimation() {
    // Both steps are needed: an owned image would leak, and a pending timeout would call a deleted
    // object.
    dropImage();
    cancelTimer();
}

void FXQIconAnimation::dropImage() {
    // Without ANIMATION_OWNS_IMAGE the pointer is just forgotten and the image stays the caller's.
    if ((options_ & ANIMATION_OWNS_IMAGE) && image_) {
        image_->destroy();
        delete image_;
    }
    image_ = nullptr;
}

void FXQIconAnimation::armTimer() {
    // At most one timeout is pending, so repeated calls do not speed the animation up.
    if (!timer_) timer_ = getApp()->addTimeout(delay_, this, ID_FRAME);
}

void FXQIconAnimation::cancelTimer() {
    if (timer_) timer_ = getApp()->removeTimeout(timer_);
}

int32_t FXQIconAnimation::getDefaultWidth() { return image_ ? frame_width_ : 0; }

int32_t FXQIconAnimation::getDefaultHeight(int32_t) { return image_ ? frame_height_ : 0; }

void FXQIconAnimation::setImage(FXImage* image, int32_t frames) {
    if (image == image_) return;
    if ((options_ & ANIMATION_OWNS_IMAGE) && image_) {
        dropImage();
        updateWhole();
    }
    image_ = image;
    if (!image_) {
        stop();
        return;
    }
    const int32_t width = image_->getWidth();
    const int32_t height = image_->getHeight();
    int32_t count = 0;
    int32_t frame_width = 0;
    // A positive count divides the width: 320 pixels in 10 frames gives 32 each. Zero means square
    // frames, so a 320 by 32 strip also gives 10. A negative count leaves both values at 0 and
    // ends in the branch for an unusable strip.
    if (frames > 0) {
        count = frames;
        frame_width = width / frames;
    } else if (frames == 0 && height > 0) {
        frame_width = height;
        count = width / height;
    }
    if (count < 1 || frame_width < 1 || height < 1) {
        // No whole frame in the strip: never divide by a zero count.
        dropImage();
        frame_count_ = 0;
        frame_width_ = 0;
        frame_height_ = 0;
        stop();
        updateWhole();
        return;
    }
    image_->create();
    frame_height_ = static_cast<int16_t>(height);
    frame_count_ = count;
    frame_width_ = static_cast<int16_t>(frame_width);
    start();
}

void FXQIconAnimation::start() {
    // Starting again always goes back to frame 0. A single frame counts as running but gets no
    // timer.
    if (!image_ || frame_count_ < 1) return;
    image_->create();
    frame_height_ = static_cast<int16_t>(image_->getHeight());
    frame_index_ = 0;
    frame_width_ = static_cast<int16_t>(image_->getWidth() / frame_count_);
    if (frame_count_ > 1) armTimer();
    running_ = true;
    updateWhole();
}

void FXQIconAnimation::resume() {
    // Continues from the current frame, unlike start, and does nothing after stop.
    if (running_ && frame_count_ > 1) armTimer();
}

void FXQIconAnimation::stop() {
    cancelTimer();
    running_ = false;
}

void FXQIconAnimation::setDelay(int32_t milliseconds) {
    if (milliseconds == 0) milliseconds = kDefaultDelay;
    if (milliseconds == delay_) return;
    delay_ = milliseconds;
    // Only a pending frame moves: a stopped or paused animation stays still.
    const bool was_pending = timer_ != nullptr;
    cancelTimer();
    if (frame_count_ > 1 && was_pending) armTimer();
}

long FXQIconAnimation::onTimeout(FXObject*, FXSelector, void*) {
    // The timeout that fired is spent. Were the handle kept, armTimer would take it as pending and
    // the animation would halt after one step.
    timer_ = nullptr;
    if (frame_count_ > 0) {
        ++frame_index_;
        if (frame_index_ >= frame_count_) frame_index_ = 0;
    }
    if (frame_count_ > 1) armTimer();
    updateWhole();
    return 0;
}

long FXQIconAnimation::onCmdSuspendUpdate(FXObject* sender, FXSelector selector, void* data) {
    if (shown()) {
        // Non-null data lets the animation go on; null cancels the timer but leaves running_ set,
        // so a later resume works.
        if (data)
            resume();
        else
            cancelTimer();
    }
    return FXWindow::onCmdSuspendUpdate(sender, selector, data);
}

void FXQIconAnimation::show() {
    if (!shown()) resume();
    FXWindow::show();
}

void FXQIconAnimation::hide() {
    if (shown()) stop();
    FXWindow::hide();
}

void FXQIconAnimation::draw(FXDC& dc, const FXRect& rect) {
    auto* window_dc = dynamic_cast<FXDCWindow*>(&dc);
    if (image_ && window_dc && frame_count_ > 0) {
        dc.setBackground(getBackColor());
        FXBlendOptions blend;
        blend.blend = (flags_ & FLAG_WINDOWLESS) ? 1 : 0;
        // The source offset selects the frame: width 32 and index 3 start at pixel 96 of the
        // strip.
        window_dc->drawImageAlpha(FXRect(0, 0, frame_width_, frame_height_), image_, frame_width_ * frame_index_, 0,
                                  blend);
        return;
    }
    dc.setForeground(getBackColor());
    dc.fillRectangle(rect.x, rect.y, rect.w, rect.h);
}
