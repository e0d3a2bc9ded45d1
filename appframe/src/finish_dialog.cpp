// The finish dialog: banner column, picture, text and its one button.
#include "appframe/finish_dialog.h"

#include "appframe/quorvel_app.h"
#include "appframe/text_view.h"
#include "runtime/message_catalogue.h"
#include "toolkit/icon.h"
#include "toolkit/layout_hints.h"
#include "widgets/button.h"
#include "widgets/horizontal_frame.h"
#include "widgets/label.h"
#include "widgets/vertical_frame.h"

namespace {

// These option words go unchanged to the toolkit constructors below, one for each window of the
// tree.
constexpr uint32_t kFinishDialogOptions = 0xb20000;
constexpr uint32_t kFinishRowOptions = 0x400;
constexpr uint32_t kFinishBannerOptions = 0x3c00;
constexpr uint32_t kFinishContentOptions = 0xc00;
constexpr uint32_t kFinishPictureOptions = 0x100000;
constexpr uint32_t kFinishTextOptions = 0x300480;
constexpr uint32_t kFinishButtonRowOptions = 0x18014;
constexpr uint32_t kFinishButtonOptions = 0x4106000;

// A picture of the application's by name; none when it is missing.
FXIcon* finish_picture(FXApp* app, const char* name) {
    // Loading a picture by name needs FXQuorvelApp, so with any other application object the
    // result is null and the label is built without a picture.
    auto* quorvel = dynamic_cast<FXQuorvelApp*>(app);
    return quorvel ? quorvel->createPNGIcon(name, 0, 0) : nullptr;
}

}  // namespace

FX_CLASS_RECORD(FXQFinishDialog, FXDialogBox, nullptr, 0)

FXQFinishDialog::FXQFinishDialog(FXWindow* owner, const FXWString& caption, const FXWString& text,
                                 FXIcon* banner, bool okButton)
    : FXDialogBox(owner, caption, kFinishDialogOptions, 0, 0, 0, 0, 10, 10, 10, 10, 4, 4) {
    auto* row = new FXHorizontalFrame(this, kFinishRowOptions, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
    // Kept as a member because setBannerColor walks its children later; the content column is
    // needed only while the tree is built.
    bannerColumn = new FXVerticalFrame(row, kFinishBannerOptions, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
    auto* content = new FXVerticalFrame(row, kFinishContentOptions, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
    // A banner passed by the caller wins. With null the application's own banner.png is tried, and
    // if that yields null too the label is still created, so the column keeps its two children.
    if (!banner) banner = finish_picture(getApp(), "banner.png");
    new FXLabel(bannerColumn, FXWString(), banner, 0, 0, 0, 0, 0, 2, 2, 2, 2);
    logo = new FXLabel(bannerColumn, FXWString(), finish_picture(getApp(), "quorvel.png"), 0, 0, 0, 0, 0, 2, 2, 2, 2);
    picture = new FXLabel(content, FXWString(), finish_picture(getApp(), "congratulation.png"),
                          kFinishPictureOptions, 0, 0, 0, 0, 2, 2, 2, 2);
    textView = new FXQTextView(content, nullptr, 0, kFinishTextOptions);
    textView->setText(text);
    buttonRow = new FXHorizontalFrame(content, kFinishButtonRowOptions, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
    // okButton changes the caption alone, message 127 against 110. Either way the button sends
    // ID_ACCEPT to this dialog.
    new FXButton(buttonRow, FXWString(Processor::message_text(okButton ? 127 : 110)), nullptr, this, ID_ACCEPT,
                 kFinishButtonOptions, 0, 0, 0, 0, 20, 20, 2, 2);
}

FXQFinishDialog::~FXQFinishDialog() = default;

void FXQFinishDialog::create() {
    // The base class goes first, so the window tree has been created before the two labels are
    // handed over for fitting.
    FXDialogBox::create();
    // The picture tells least, the logo under the banner next.
    leaveOutUntilItFits({picture, logo});
}

// The labels carry a background colour of their own, so colouring just the column would leave them
// standing out as rectangles. Direct children are reached, nothing deeper.
void FXQFinishDialog::setBannerColor(FXColor colour) {
    bannerColumn->setBackColor(colour);
    for (FXWindow* child = bannerColumn->getFirst(); child; child = child->getNext()) child->setBackColor(colour);
}
