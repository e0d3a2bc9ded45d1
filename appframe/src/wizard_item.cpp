/*
 * Builds the widgets of a wizard page from a linked chain of containers, each holding an ordered
 * list of leaves. A constructor threads its container into the chain; later the container is asked
 * for a caption, for a frame to parent its leaves, and for a finishing touch once the leaves
 * exist. The subclasses differ mainly in their option bits, their spacing and the widget
 * createFrame makes. Resets, writes and enabling are passed on to the leaves. The widget pointers
 * kept here are plain observers that forgetWidgets clears, so the chain can outlast the widgets.
 */
#include "appframe/wizard_item.h"

#include <algorithm>
#include <climits>

#include "appframe/text_view.h"
#include "appframe/wizard_subitem.h"
#include "toolkit/app.h"
#include "toolkit/font.h"
#include "widgets/horizontal_frame.h"
#include "widgets/label.h"
#include "widgets/matrix.h"
#include "widgets/scroll_window.h"
#include "widgets/scrollbar.h"
#include "widgets/switcher.h"
#include "widgets/vertical_frame.h"

namespace {

constexpr uint32_t kChooseItemOptions = 0x401;
constexpr uint32_t kHorizontalItemOptions = 0x8c29;
constexpr uint32_t kVerticalItemOptions = 0xc2b;
constexpr uint32_t kSwitcherItemOptions = 0xc2b;
constexpr uint32_t kScrollItemOptions = 0x18c2b;
constexpr uint32_t kMatrixItemOptions = 0x20c29;
// The frame around a scroll item's window, and a scrolling packer's
// content frame.
constexpr uint32_t kScrollItemOuterOptions = 0x3c03;
constexpr uint32_t kPackerContentOptions = 0xc00;
constexpr uint32_t kCaptionViewOptions = 0x340401;
constexpr uint32_t kCaptionLabelOptions = 0x8401;
constexpr int32_t kCaptionLabelPad = 2;
// The height a choose container's leaves share out as spacing.
constexpr int32_t kChooseSpread = 45;

// An ampersand anywhere in the text counts, even a doubled one.
bool wizard_has_hot_key(const FXWString& text) { return text.find(u'&') >= 0; }

}  // namespace

// Links the new container directly behind previous, not at the end of the chain: with A -> C,
// building B behind A gives A -> B -> C. The old successor has to be taken over before previous is
// pointed here, or C would be lost. A null previous starts a chain of its own.
FXQWizardBaseItem::FXQWizardBaseItem(FXQWizardBaseItem* previous, int32_t* variable, const FXWString& caption)
    : variable_(variable), caption_(caption) {
    if (previous) {
        next_ = previous->next_;
        previous->next_ = this;
    }
}

FXQWizardBaseItem::~FXQWizardBaseItem() = default;

// Deletes first and everything behind it. The successor is read before the delete, as a freed
// container can no longer be asked for it. Containers in front of first are not touched, so first
// should be the head.
void FXQWizardBaseItem::deleteChain(FXQWizardBaseItem* first) {
    while (first) {
        FXQWizardBaseItem* next = first->next_;
        delete first;
        first = next;
    }
}

// Sets at most one of the two caption pointers: a label when the text carries a hot key, otherwise
// a text view. An empty caption makes no widget and returns null.
FXWindow* FXQWizardBaseItem::createCaption(FXWindow* parent) {
    if (caption_.isEmpty()) return nullptr;
    if (wizard_has_hot_key(caption_)) {
        caption_label_ = new FXLabel(parent, caption_, nullptr, kCaptionLabelOptions, 0, 0, 0, 0, kCaptionLabelPad,
                                     kCaptionLabelPad, kCaptionLabelPad, kCaptionLabelPad);
        return caption_label_;
    }
    caption_view_ = new FXQTextView(parent, nullptr, 0, kCaptionViewOptions);
    caption_view_->setText(caption_);
    return caption_view_;
}

// The frame is stored as well as returned, because enable and disable act on frame_ later. An
// override has to set frame_ too, or those calls would reach the leaves only.
FXWindow* FXQWizardBaseItem::createFrame(FXWindow* parent) {
    frame_ = new FXVerticalFrame(parent, frame_options_, 0, 0, 0, 0, pad_left_, pad_right_, pad_top_, pad_bottom_,
                                 h_spacing_, v_spacing_);
    return frame_;
}

// Hook for work that needs the leaves in place; the page calls it after creating them.
void FXQWizardBaseItem::finishFrame(FXWindow*) {}

// Each leaf is reset and written before the next one is touched, so an early leaf is written while
// its later siblings still hold their old state.
void FXQWizardBaseItem::resetValues() {
    for (auto& item : items_) {
        item->reset();
        item->writeValue();
    }
}

// Clears pointers and deletes no frame or caption. Afterwards enable and disable reach only the
// leaves, and setCaption just stores the text until widgets are created again.
void FXQWizardBaseItem::forgetWidgets() {
    for (auto& item : items_) item->forgetWidget();
    frame_ = nullptr;
    caption_label_ = nullptr;
    caption_view_ = nullptr;
}

void FXQWizardBaseItem::enable() {
    if (frame_) frame_->enable();
    for (auto& item : items_) item->enable();
}

void FXQWizardBaseItem::disable() {
    if (frame_) frame_->disable();
    for (auto& item : items_) item->disable();
}

// False covers two cases: no leaf has this value, or the leaf itself reported false. The page uses
// the result to decide whether its target hears of the event.
bool FXQWizardBaseItem::readValue(int32_t value, void* data) {
    FXQWizardBaseSubitem* item = findItem(value);
    return item && item->readValue(data);
}

// All three notices come down to the same read, so the leaf is not told which event it was.
bool FXQWizardBaseItem::onItemUpdate(int32_t value, void* data) { return readValue(value, data); }
bool FXQWizardBaseItem::onItemSelected(int32_t value, void* data) { return readValue(value, data); }
bool FXQWizardBaseItem::onItemDeselected(int32_t value, void* data) { return readValue(value, data); }

void FXQWizardBaseItem::writeValues() {
    for (auto& item : items_) item->writeValue();
}

// Takes ownership of the leaf and returns the one that was last before it, not the new one. The
// first append therefore returns null. A null item adds nothing, which makes appendItem(nullptr) a
// way to ask for the current last leaf.
FXQWizardBaseSubitem* FXQWizardBaseItem::appendItem(FXQWizardBaseSubitem* item) {
    FXQWizardBaseSubitem* last = items_.empty() ? nullptr : items_.back().get();
    if (item) items_.emplace_back(item);
    return last;
}

void FXQWizardBaseItem::setPadding(int32_t left, int32_t right, int32_t top, int32_t bottom) {
    pad_left_ = left;
    pad_right_ = right;
    pad_top_ = top;
    pad_bottom_ = bottom;
}

// Vertical comes first here, while the frame constructors take horizontal first. Both are int32_t,
// so a swapped call compiles without complaint.
void FXQWizardBaseItem::setSpacing(int32_t vertical, int32_t horizontal) {
    v_spacing_ = vertical;
    h_spacing_ = horizontal;
}

// Changes the text of whichever caption widget exists, but not its kind: adding a hot key to text
// shown in a text view does not turn it into a label.
void FXQWizardBaseItem::setCaption(const FXWString& text) {
    caption_ = text;
    if (caption_label_) caption_label_->setText(text);
    if (caption_view_) caption_view_->setText(text);
}

// Returns the first match in list order, so with duplicate values the later leaf cannot be reached
// by value.
FXQWizardBaseSubitem* FXQWizardBaseItem::findItem(int32_t value) const {
    for (const auto& item : items_)
        if (item->getValue() == value) return item.get();
    return nullptr;
}

FXQWizardChooseItem::FXQWizardChooseItem(FXQWizardBaseItem* previous, int32_t* variable, const FXWString& caption)
    : FXQWizardBaseItem(previous, variable, caption) {
    frame_options_ = kChooseItemOptions;
    setPadding(30, 20, 10, 10);
    setSpacing(10, 4);
}

// Replaces the spacing the frame was created with, now that the number of leaves is final. A
// vertical spacing of 0 is respected and left alone.
void FXQWizardChooseItem::finishFrame(FXWindow* frame) {
    auto* packer = dynamic_cast<FXPacker*>(frame);
    if (v_spacing_ == 0 || !packer) return;
    // Integer division over the gaps around the leaves: 2 leaves give 45 / 3 = 15, 3 give 45 / 4 =
    // 11, and from 45 leaves on the result is 0. The + 1 also avoids dividing by zero for an empty
    // container.
    packer->setVSpacing(kChooseSpread / (static_cast<int32_t>(items_.size()) + 1));
}

FXQWizardHorizontalItem::FXQWizardHorizontalItem(FXQWizardBaseItem* previous, int32_t* variable,
                                                 const FXWString& caption)
    : FXQWizardBaseItem(previous, variable, caption) {
    frame_options_ = kHorizontalItemOptions;
}

FXWindow* FXQWizardHorizontalItem::createFrame(FXWindow* parent) {
    frame_ = new FXHorizontalFrame(parent, frame_options_, 0, 0, 0, 0, pad_left_, pad_right_, pad_top_, pad_bottom_,
                                   h_spacing_, v_spacing_);
    return frame_;
}

FXQWizardVerticalItem::FXQWizardVerticalItem(FXQWizardBaseItem* previous, int32_t* variable, const FXWString& caption)
    : FXQWizardBaseItem(previous, variable, caption) {
    frame_options_ = kVerticalItemOptions;
}

FXQWizardSwitcher::FXQWizardSwitcher(FXQWizardBaseItem* previous, int32_t* variable, const FXWString& caption)
    : FXQWizardBaseItem(previous, variable, caption) {
    frame_options_ = kSwitcherItemOptions;
}

// A switcher is given the padding but no spacing, so setSpacing has no effect on this container.
FXWindow* FXQWizardSwitcher::createFrame(FXWindow* parent) {
    frame_ = new FXSwitcher(parent, frame_options_, 0, 0, 0, 0, pad_left_, pad_right_, pad_top_, pad_bottom_);
    return frame_;
}

FXQWizardScrollItem::FXQWizardScrollItem(FXQWizardBaseItem* previous, int32_t* variable, const FXWString& caption)
    : FXQWizardBaseItem(previous, variable, caption) {
    frame_options_ = kScrollItemOptions;
}

// Makes two widgets: an outer frame that carries the padding and spacing, and the scroll window
// inside it. The scroll window is what is stored and returned, so the leaves become its children
// and enable or disable act on it, not on the outer frame.
FXWindow* FXQWizardScrollItem::createFrame(FXWindow* parent) {
    auto* outer = new FXVerticalFrame(parent, kScrollItemOuterOptions, 0, 0, 0, 0, pad_left_, pad_right_, pad_top_,
                                      pad_bottom_, h_spacing_, v_spacing_);
    auto* scroll = new FXScrollWindow(outer, frame_options_);
    // One scroll step is one line of normal text. Without an application or font the scrollbar
    // keeps its own step.
    if (FXFont* font = parent->getApp() ? parent->getApp()->getNormalFont() : nullptr)
        scroll->verticalScrollbar()->setLine(font->getFontHeight());
    frame_ = scroll;
    return frame_;
}

FXQWizardMatrixItem::FXQWizardMatrixItem(FXQWizardBaseItem* previous, int32_t* variable, const FXWString& caption,
                                         int32_t count)
    : FXQWizardBaseItem(previous, variable, caption), count_(count) {
    frame_options_ = kMatrixItemOptions;
}

FXWindow* FXQWizardMatrixItem::createFrame(FXWindow* parent) {
    frame_ = new FXMatrix(parent, count_, frame_options_, 0, 0, 0, 0, pad_left_, pad_right_, pad_top_, pad_bottom_,
                          h_spacing_, v_spacing_);
    return frame_;
}

FXQWizardItemsPacker::FXQWizardItemsPacker(FXQWizardBaseItem* previous, int32_t kind, uint32_t options, int32_t count,
                                           int32_t x, int32_t y, int32_t w, int32_t h, int32_t pad_left,
                                           int32_t pad_right, int32_t pad_top, int32_t pad_bottom, int32_t h_spacing,
                                           int32_t v_spacing)
    : FXQWizardBaseItem(previous, nullptr, FXWString()), count_(count), x_(x), y_(y), w_(w), h_(h) {
    kind_ = kind;
    frame_options_ = options;
    setPadding(pad_left, pad_right, pad_top, pad_bottom);
    // The constructor takes horizontal spacing first and setSpacing takes vertical first, hence
    // the changed order.
    setSpacing(v_spacing, h_spacing);
}

// The returned frame becomes the parent of the containers that follow in the chain, up to the end
// marker. A kind without a case of its own gets a vertical frame.
FXWindow* FXQWizardItemsPacker::createFrame(FXWindow* parent) {
    switch (kind_) {
        case KIND_NEST_HORIZONTAL:
            frame_ = new FXHorizontalFrame(parent, frame_options_, x_, y_, w_, h_, pad_left_, pad_right_, pad_top_,
                                           pad_bottom_, h_spacing_, v_spacing_);
            break;
        case KIND_NEST_MATRIX:
            frame_ = new FXMatrix(parent, count_, frame_options_, x_, y_, w_, h_, pad_left_, pad_right_, pad_top_,
                                  pad_bottom_, h_spacing_, v_spacing_);
            break;
        case KIND_NEST_SCROLL:
            // The options, position and size go to the scroll window, the padding and spacing to
            // the content frame inside it. frame_ is the content frame, so that following
            // containers are stacked in the scrolled area.
            scroll_ = new FXScrollWindow(parent, frame_options_, x_, y_, w_, h_);
            frame_ = new FXVerticalFrame(scroll_, kPackerContentOptions, 0, 0, 0, 0, pad_left_, pad_right_, pad_top_,
                                         pad_bottom_, h_spacing_, v_spacing_);
            break;
        default:
            frame_ = new FXVerticalFrame(parent, frame_options_, x_, y_, w_, h_, pad_left_, pad_right_, pad_top_,
                                         pad_bottom_, h_spacing_, v_spacing_);
            break;
    }
    return frame_;
}

// For a scrolling packer this also sets the scroll step to the height of its shortest child, so
// one step does not skip past a whole child. It must run after the following containers have been
// built into the frame.
void FXQWizardItemsPacker::resetValues() {
    FXQWizardBaseItem::resetValues();
    if (!scroll_ || !frame_) return;
    // A child not laid out yet counts with the height it asks for.
    int32_t smallest = INT_MAX;
    // Children of height 40 and 24 plus one not laid out yet that asks for 18 give a step of 18;
    // taking the third at its current height of 0 would give a step of 0.
    for (FXWindow* child = frame_->getFirst(); child; child = child->getNext()) {
        const int32_t height = child->getHeight() > 0 ? child->getHeight() : child->getDefaultHeight();
        smallest = std::min(smallest, height);
    }
    // Without children the step stays what it was.
    if (smallest != INT_MAX) scroll_->verticalScrollbar()->setLine(smallest);
}

// The base clears frame_, which lies inside scroll_, so both pointers have to go together.
void FXQWizardItemsPacker::forgetWidgets() {
    FXQWizardBaseItem::forgetWidgets();
    scroll_ = nullptr;
}
