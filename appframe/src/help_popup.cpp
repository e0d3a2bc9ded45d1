// The help popup: its size from the text (wrapped at 300 pixels), its place
// against a point, the click that closes it, and the application's showHelp.
#include "appframe/help_popup.h"

#include <iterator>

#include "appframe/quorvel_app.h"
#include "appframe/text_view.h"
#include "toolkit/app.h"
#include "toolkit/event.h"
#include "toolkit/help_request.h"
#include "toolkit/layout_hints.h"
#include "toolkit/message_types.h"
#include "widgets/frame.h"
#include "widgets/label.h"

namespace {

// Id 0 covers clicks on the popup itself, ID_TEXT those the text view forwards. Both lead to the
// same handlers, so a click on the text closes the popup just as one on its edge does.
const FXMapEntry kHelpPopupMap[] = {
    fxMapRow(SEL_LEFTBUTTONPRESS, 0, &FXQHelpPopup::onButtonPress),
    fxMapRow(SEL_MIDDLEBUTTONPRESS, 0, &FXQHelpPopup::onButtonPress),
    fxMapRow(SEL_RIGHTBUTTONPRESS, 0, &FXQHelpPopup::onButtonPress),
    fxMapRow(SEL_LEFTBUTTONPRESS, FXQHelpPopup::ID_TEXT, &FXQHelpPopup::onButtonPress),
    fxMapRow(SEL_MIDDLEBUTTONPRESS, FXQHelpPopup::ID_TEXT, &FXQHelpPopup::onButtonPress),
    fxMapRow(SEL_RIGHTBUTTONPRESS, FXQHelpPopup::ID_TEXT, &FXQHelpPopup::onButtonPress),
    fxMapRow(SEL_LEFTBUTTONRELEASE, 0, &FXQHelpPopup::onButtonRelease),
    fxMapRow(SEL_MIDDLEBUTTONRELEASE, 0, &FXQHelpPopup::onButtonRelease),
    fxMapRow(SEL_RIGHTBUTTONRELEASE, 0, &FXQHelpPopup::onButtonRelease),
    fxMapRow(SEL_LEFTBUTTONRELEASE, FXQHelpPopup::ID_TEXT, &FXQHelpPopup::onButtonRelease),
    fxMapRow(SEL_MIDDLEBUTTONRELEASE, FXQHelpPopup::ID_TEXT, &FXQHelpPopup::onButtonRelease),
    fxMapRow(SEL_RIGHTBUTTONRELEASE, FXQHelpPopup::ID_TEXT, &FXQHelpPopup::onButtonRelease),
};

}  // namespace

FX_ABSTRACT_CLASS_RECORD(FXQHelpPopup, FXPopup, kHelpPopupMap, std::size(kHelpPopupMap))

FXQHelpPopup::FXQHelpPopup(FXWindow* owner) : FXPopup(owner, FRAME_LINE) {
    // The popup is the view's target under ID_TEXT, which the second and fourth groups of map rows
    // rely on.
    view_ = new FXQTextView(this, this, ID_TEXT, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXApp* app = getApp();
    view_->setBackColor(app->getTipbackColor());
    view_->setDefaultTextColor(app->getTipforeColor());
}

FXQHelpPopup::~FXQHelpPopup() = default;

void FXQHelpPopup::setText(const FXWString& text) { view_->setText(text); }

// Text wider than kMaxWidth is first wrapped by resizing the view to that width, then the content
// is measured again, so the popup shrinks to the longest wrapped line. If an 800 pixel line wraps
// into lines of at most 280, a border of 1 gives 282.
int32_t FXQHelpPopup::getDefaultWidth() {
    int32_t width = view_->getDefaultWidth();
    if (width > kMaxWidth) {
        view_->resize(kMaxWidth, view_->getDefaultHeight(kMaxWidth));
        width = view_->getContentWidth();
    }
    return width + 2 * border_;
}

// The width given is the outer one, as getDefaultWidth returns it, so both borders come off before
// the text is wrapped and go back on to the height.
int32_t FXQHelpPopup::getDefaultHeight(int32_t width) {
    return view_->getDefaultHeight(width - 2 * border_) + 2 * border_;
}

void FXQHelpPopup::popup(FXWindow* grab_owner, int32_t x, int32_t y, int32_t width, int32_t height) {
    FXPopup::popup(grab_owner, x, y, width, height);
}

// The width must be known first because the wrapped height depends on it. The popup stands above
// the point: with y 500 and height 80 its top is at 420 less kOffset.
void FXQHelpPopup::popupAt(int32_t x, int32_t y) {
    const int32_t width = getDefaultWidth();
    const int32_t height = getDefaultHeight(width);
    popup(nullptr, x - kOffset, y - height - kOffset, width, height);
}

// A press inside is only remembered, and the popup stays until the release. A press elsewhere, or
// one without an event, is left to the base class.
long FXQHelpPopup::onButtonPress(FXObject* sender, FXSelector selector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    if (event && contains(event->root_x, event->root_y)) {
        flags_ |= FLAG_PRESSED;
        return 0;
    }
    return FXPopup::onButtonPress(sender, selector, data);
}

long FXQHelpPopup::onButtonRelease(FXObject*, FXSelector, void*) {
    // A release without a remembered press is ignored, such as that of a button already down when
    // the popup appeared.
    if (!(flags_ & FLAG_PRESSED)) return 0;
    flags_ &= ~FLAG_PRESSED;
    dispatchMessage(this, fxsel(SEL_COMMAND, ID_UNPOST), nullptr);
    return 1;
}

bool FXQuorvelApp::showHelp(const FXHelpRequest& request) {
    // Requests without markup keep the toolkit's own help display.
    if (!(request.flags & HELP_MARKUP)) return FXApp::showHelp(request);
    auto* popup = new FXQHelpPopup(request.shell ? request.shell : getRootWindow());
    popup->setText(FXWString(request.text ? request.text : u""));
    popup->create();
    popup->popupAt(request.x, request.y);
    // This call returns once the popup has gone or the loop was stopped; until then the popup must
    // stay alive, so it is destroyed and deleted only afterwards.
    const bool stopped = runModalWhileShown(popup);
    popup->destroy();
    delete popup;
    return !stopped;
}
