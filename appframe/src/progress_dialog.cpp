// The progress interface, the plain progress dialog and the splash.
#include "appframe/progress_dialog.h"

#include <cstdlib>
#include <iterator>

#include "appframe/icon_animation.h"
#include "appframe/quorvel_app.h"
#include "runtime/resources.h"
#include "toolkit/builtin_pictures.h"
#include "toolkit/dc.h"
#include "toolkit/image.h"
#include "toolkit/layout_hints.h"
#include "toolkit/message_types.h"
#include "toolkit/png_image.h"
#include "toolkit/rect.h"
#include "widgets/horizontal_frame.h"
#include "widgets/label.h"
#include "widgets/progress_bar.h"
#include "widgets/vertical_frame.h"

namespace {

const FXMapEntry kProgressDialogMap[] = {
    fxMapRow(SEL_CLOSE, 0, &FXQProgressDialog::onClose),
};

// The window tree's options: the column fills the dialog, the row with the
// animation and the text fills across, the bar has a fixed height.
constexpr uint32_t kProgressColumnOptions = 0xC00;
constexpr uint32_t kProgressRowOptions = 0xC20;
constexpr uint32_t kProgressAnimationOptions = 0x20;
constexpr uint32_t kProgressLabelOptions = 0x108420;
constexpr uint32_t kProgressBarOptions = 0x1600;
constexpr int32_t kProgressBarHeight = 20;
// Images made from PNG data keep their pixels for later drawing.
constexpr uint32_t kProgressStripOptions = 8;
constexpr uint32_t kSplashPictureOptions = 24;
constexpr uint32_t kSplashWindowFlags = FLAG_BUFFERED | FLAG_CHILDLOOKUP;

// Accepts null. A widget that still shows the picture must let go of it before this call, since
// the object is deleted here.
void drop_picture(FXImage* picture) {
    if (!picture) return;
    picture->destroy();
    delete picture;
}

}  // namespace

// ---- the progress interface

FXQProgressBase::FXQProgressBase(FXQuorvelApp* application, uint32_t options)
    : application(application), progressOptions(options) {}

// Handles an animation that the derived class has left in place; FXQProgressDialog clears the
// pointer itself, so for it only the default picture remains. The default is kept out of the first
// branch because it is deleted below whatever the options say, and would otherwise be deleted
// twice.
FXQProgressBase::~FXQProgressBase() {
    if (animation) {
        FXImage* shown = animation->getImage();
        if (shown && shown != defaultPicture && (progressOptions & PROGRESS_OWNS_PICTURE)) {
            animation->setImage(nullptr, 0);
            drop_picture(shown);
        } else if (shown == defaultPicture && shown) {
            animation->setImage(nullptr, 0);
        }
    }
    drop_picture(defaultPicture);
    defaultPicture = nullptr;
}

void FXQProgressBase::setProgress(int32_t value) {
    if (!bar) return;
    // A negative value counts as 0; converted directly, -1 would become 4294967295. Setting
    // progress also makes a hidden bar visible.
    bar->setProgress(value < 0 ? 0u : static_cast<uint32_t>(value));
    bar->show();
    recalcWindow();
}

void FXQProgressBase::showBar() {
    if (!bar) return;
    bar->show();
    recalcWindow();
}

void FXQProgressBase::hideBar() {
    if (!bar) return;
    // The window is recalculated because a hidden bar changes the height the content needs.
    bar->hide();
    recalcWindow();
}

void FXQProgressBase::setText(const FXWString& text) {
    if (!label) return;
    label->setText(text);
    recalcWindow();
}

void FXQProgressBase::setIcon(FXIcon* icon) { setIconWindow(icon); }

void FXQProgressBase::setAnimation(FXImage* picture, int32_t frames, int32_t delay) {
    if (!animation) return;
    if (!picture) {
        // A null picture asks for the default strip, which is made once and kept for later calls.
        // If none can be made, the widget is left as it was.
        if (defaultPicture && animation->getImage() == defaultPicture) return;
        if (!defaultPicture) defaultPicture = createDefaultImage();
        picture = defaultPicture;
        if (!picture) return;
    }
    FXImage* shown = animation->getImage();
    // The same picture again is ignored altogether, so a new frame count or delay passed with it
    // has no effect.
    if (shown == picture) return;
    // Released from the widget before it is deleted.
    animation->setImage(nullptr, 0);
    // A replaced picture is deleted only if the dialog owns its pictures, and never if it is the
    // default, which may be wanted again.
    if (shown && shown != defaultPicture && (progressOptions & PROGRESS_OWNS_PICTURE)) drop_picture(shown);
    animation->show();
    animation->setImage(picture, frames);
    animation->setDelay(delay);
    if (!animation->isRunning()) animation->start();
    recalcWindow();
}

FXImage* FXQProgressBase::createDefaultImage() {
    const FXBuiltinPicture* strip = fxbuiltinpicture("progress_frames.png");
    // The application is null when the owner's application is not an FXQuorvelApp, and then there
    // is no default animation. Otherwise the caller owns the new picture.
    if (!strip || !application) return nullptr;
    auto* picture = new FXPNGImage(application, strip->data, strip->size, kProgressStripOptions, 1, 1);
    picture->create();
    return picture;
}

// ---- the plain progress dialog

FX_ABSTRACT_CLASS_RECORD(FXQProgressDialog, FXDialogBox, kProgressDialogMap, std::size(kProgressDialogMap))

FXQProgressDialog::FXQProgressDialog(FXWindow* owner, const FXWString& caption, uint32_t options, int32_t x,
                                     int32_t y, int32_t w, int32_t h)
    : FXDialogBox(owner, caption, options, x, y, w, h, 0, 0, 0, 0, 4, 4),
      FXQProgressBase(dynamic_cast<FXQuorvelApp*>(owner->getApp()), options) {
    auto* column = new FXVerticalFrame(this, kProgressColumnOptions, 0, 0, 0, 0, 10, 10, 10, 10, 4, 4);
    auto* row = new FXHorizontalFrame(column, kProgressRowOptions, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
    animation = new FXQIconAnimation(row, kProgressAnimationOptions);
    // Hidden until setAnimation() has a picture for it, as the bar below is until progress is set
    // or showBar() is called.
    animation->hide();
    // The caption serves both as the window title and as the first text, until setText() replaces
    // it.
    label = new FXLabel(row, caption, nullptr, kProgressLabelOptions, 0, 0, 0, 0, 2, 2, 2, 2);
    bar = new FXProgressBar(column, nullptr, 0, kProgressBarOptions, 0, 0, 0, kProgressBarHeight, 2, 2, 2, 2);
    bar->hide();
}

// The children (the animation among them) go with the window; the
// interface's destructor only sees that the animation is gone.
FXQProgressDialog::~FXQProgressDialog() {
    if (animation) {
        FXImage* shown = animation->getImage();
        // The widget lets go of the picture before it may be deleted. The default one is left for
        // the interface's destructor, which deletes it.
        animation->setImage(nullptr, 0);
        if (shown && shown != defaultPicture && (progressOptions & PROGRESS_OWNS_PICTURE)) drop_picture(shown);
    }
    animation = nullptr;
    label = nullptr;
    bar = nullptr;
}

void FXQProgressDialog::create() {
    // Falls back to the default strip only when no animation was set beforehand.
    if (animation && !animation->getImage()) setAnimation(nullptr, 0, 0);
    FXTopWindow::create();
}

void FXQProgressDialog::recalc() {
    const int32_t width = getWidth();
    const int32_t height = getDefaultHeight(width);
    // A hidden dialog takes exactly the height its content needs, while a visible one only grows.
    // Shown at 120, it stays so when 100 is needed and becomes 150 when 150 is needed. The width
    // is never changed.
    if (!shown() || height > getHeight()) resize(width, height);
    FXShell::recalc();
}

// These short overrides let the progress interface, which is not a window itself, act on this
// dialog.
void FXQProgressDialog::recalcWindow() { recalc(); }
void FXQProgressDialog::createWindow() { create(); }
void FXQProgressDialog::showWindow() { show(); }
void FXQProgressDialog::hideWindow() { hide(); }
bool FXQProgressDialog::isEnabledWindow() { return (getFlags() & FLAG_ENABLED) != 0; }
bool FXQProgressDialog::isShownWindow() { return shown(); }
void FXQProgressDialog::setIconWindow(FXIcon* icon) { FXTopWindow::setIcon(icon); }

long FXQProgressDialog::onClose(FXObject*, FXSelector, void*) {
    // Does not close or hide the dialog in either case; the option only decides whether the
    // request is reported as handled.
    return (getOptions() & PROGRESS_ANSWER_CLOSE) ? 1 : 0;
}

// ---- the splash

FX_ABSTRACT_CLASS_RECORD(FXQSplashDialog, FXQProgressDialog, nullptr, 0)

FXQSplashDialog::FXQSplashDialog(FXWindow* owner, const FXWString& caption, FXImage* picture, uint32_t options)
    : FXQProgressDialog(owner, caption, options, 0, 0, 0, 0), picture_(picture) {
    flags_ |= kSplashWindowFlags;
}

FXQSplashDialog::~FXQSplashDialog() {
    // The option is read now rather than remembered from construction, because create() sets it
    // when it loads the picture itself.
    if (getOptions() & SPLASH_OWNS_PICTURE) drop_picture(picture_);
    picture_ = nullptr;
}

void FXQSplashDialog::create() {
    if (!picture_) {
        size_t size = 0;
        if (void* data = load_resource("splash.png", &size)) {
            picture_ = new FXPNGImage(getApp(), data, size, kSplashPictureOptions, 1, 1);
            // The buffer is released as soon as the image has been built from it, so the image
            // must not refer to it later.
            std::free(data);
            // From here on destroy() and the destructor treat the loaded picture as the dialog's
            // own.
            options_ |= SPLASH_OWNS_PICTURE;
        }
    }
    if (picture_) picture_->create();
    FXQProgressDialog::create();
}

void FXQSplashDialog::destroy() {
    if (picture_ && (getOptions() & SPLASH_OWNS_PICTURE)) {
        drop_picture(picture_);
        // With the pointer cleared, a later create() loads the picture again. A picture the dialog
        // does not own stays in place.
        picture_ = nullptr;
    }
    FXTopWindow::destroy();
}

int32_t FXQSplashDialog::getDefaultWidth() {
    // The window is as large as its picture; the normal size applies only without one.
    return picture_ ? picture_->getWidth() : FXTopWindow::getDefaultWidth();
}

int32_t FXQSplashDialog::getDefaultHeight(int32_t width) {
    return picture_ ? picture_->getHeight() : FXTopWindow::getDefaultHeight(width);
}

void FXQSplashDialog::layout() {
    // The first child is the column built by the base constructor. It becomes a strip along the
    // bottom over the full width: in a window 300 high, a strip needing 40 starts at 260.
    if (FXWindow* strip = getFirst()) {
        const int32_t height = strip->getDefaultHeight(getWidth());
        strip->position(0, getHeight() - height, getWidth(), height);
    }
    // The base layout is not called, so the dirty mark has to be cleared here.
    flags_ &= ~FLAG_DIRTY;
}

void FXQSplashDialog::draw(FXDC& dc, const FXRect& rect) {
    if (!picture_) {
        FXQProgressDialog::draw(dc, rect);
        return;
    }
    FXRect inside = rect;
    // Drawing is limited to the part of the repaint area that the picture covers. If they do not
    // overlap, nothing is drawn.
    inside.intersect(FXRect(0, 0, picture_->getWidth(), picture_->getHeight()));
    if (inside.empty()) return;
    dc.setClipRectangle(inside);
    dc.drawImage(picture_, 0, 0);
    dc.clearClipRectangle();
}

// With no default picture, setAnimation(nullptr, ...) returns early, so the animation stays hidden
// on the splash unless a picture is given.
FXImage* FXQSplashDialog::createDefaultImage() { return nullptr; }
