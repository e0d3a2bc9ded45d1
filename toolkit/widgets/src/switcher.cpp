/*
 * Lays all children over one another in the same rectangle and shows a single one, the child whose
 * position among its siblings equals current_. Command messages lead to setCurrent, which stores
 * the index, tells the target if asked to and calls recalc; what is visible changes only when
 * layout runs and shows or hides the children. The default size follows the largest child, hidden
 * ones included, so it does not depend on which panel is open.
 */
#include "widgets/switcher.h"

#include <algorithm>
#include <cstdint>

#include "toolkit/dc.h"
#include "toolkit/message_types.h"
#include "toolkit/stream.h"

namespace {

const FXMapEntry kSwitcherMap[] = {
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETVALUE, &FXSwitcher::onCmdSetValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETINTVALUE, &FXSwitcher::onCmdSetIntValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_GETINTVALUE, &FXSwitcher::onCmdGetIntValue),
    fxMapRange(SEL_COMMAND, FXSwitcher::ID_OPEN_FIRST, FXSwitcher::ID_OPEN_LAST, &FXSwitcher::onCmdSelect),
    fxMapRange(SEL_UPDATE, FXSwitcher::ID_OPEN_FIRST, FXSwitcher::ID_OPEN_LAST, &FXSwitcher::onUpdSelect),
};

// Every bit of the update mask.
constexpr uint32_t kAllUpdates = 0xFFFFFFFF;

}  // namespace

FX_CLASS_RECORD(FXSwitcher, FXPacker, kSwitcherMap, std::size(kSwitcherMap))

FXSwitcher::FXSwitcher(FXWindow* parent, uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h,
                       int32_t padleft, int32_t padright, int32_t padtop, int32_t padbottom)
    : FXPacker(parent, options, x, y, w, h, padleft, padright, padtop, padbottom, 0, 0) {}

void FXSwitcher::save(FXStream& store) const {
    FXPacker::save(store);
    store.save(current_);
}

void FXSwitcher::load(FXStream& store) {
    FXPacker::load(store);
    store.load(current_);
}

int32_t FXSwitcher::getDefaultWidth() {
    int32_t widest = 0;
    for (FXWindow* child = first_; child; child = child->getNext()) widest = std::max(widest, child->getDefaultWidth());
    return widest + padleft_ + padright_ + 2 * border_;
}

// Children are asked for their height at the width really left to them, since the one may depend
// on the other: a width of 200 with padding 4 on each side and border 2 leaves 188.
int32_t FXSwitcher::getDefaultHeight(int32_t width) {
    const int32_t inner = width - padleft_ - padright_ - 2 * border_;
    int32_t tallest = 0;
    for (FXWindow* child = first_; child; child = child->getNext())
        tallest = std::max(tallest, child->getDefaultHeight(inner));
    return tallest + padtop_ + padbottom_ + 2 * border_;
}

void FXSwitcher::layout() {
    const int32_t x = border_ + padleft_;
    const int32_t y = border_ + padtop_;
    const int32_t w = width_ - padleft_ - padright_ - 2 * border_;
    const int32_t h = height_ - padtop_ - padbottom_ - 2 * border_;
    int32_t index = 0;
    for (FXWindow* child = first_; child; child = child->getNext(), ++index) {
        child->position(x, y, w, h);
        // An index past the last child matches nothing here, and then every child is hidden.
        if (index == current_)
            child->show();
        else
            child->hide();
    }
    flags_ &= ~FLAG_DIRTY;
}

void FXSwitcher::draw(FXDC& dc, const FXRect& rect) {
    dc.setForeground(back_color_);
    dc.fillRectangle(rect.x, rect.y, rect.w, rect.h);
    drawFrame(dc, 0, 0, width_, height_);
}

// Hidden panels are not brought up to date; the shown one gets every bit.
void FXSwitcher::sendUpdate(uint32_t) {
    if (FXWindow* child = childAtIndex(current_)) child->sendUpdate(kAllUpdates);
}

void FXSwitcher::setCurrent(int32_t index, bool notify) {
    // Choosing the open panel again stops here, before the target is told, so two widgets that set
    // each other come to rest.
    if (index < 0 || index == current_) return;
    current_ = index;
    // current_ already holds the new index at this point, so a target that asks back with
    // ID_GETINTVALUE reads the new value.
    if (notify && target_)
        target_->dispatchMessage(this, fxsel(SEL_COMMAND, message_), reinterpret_cast<void*>(static_cast<intptr_t>(index)));
    recalc();
}

long FXSwitcher::onCmdSetValue(FXObject*, FXSelector, void* data) {
    setCurrent(static_cast<int32_t>(reinterpret_cast<intptr_t>(data)));
    return 1;
}

long FXSwitcher::onCmdSetIntValue(FXObject*, FXSelector, void* data) {
    // Here data must point to an int32_t, while onCmdSetValue takes the index from the pointer
    // value itself.
    setCurrent(*static_cast<int32_t*>(data));
    return 1;
}

long FXSwitcher::onCmdGetIntValue(FXObject*, FXSelector, void* data) {
    *static_cast<int32_t*>(data) = current_;
    return 1;
}

long FXSwitcher::onCmdSelect(FXObject*, FXSelector selector, void*) {
    // The offset within the id range is the child index: ID_OPEN_FIRST + 2 opens child 2.
    setCurrent(static_cast<int32_t>(fxselid(selector) - ID_OPEN_FIRST), true);
    return 1;
}

long FXSwitcher::onUpdSelect(FXObject* sender, FXSelector selector, void* data) {
    const bool current = static_cast<int32_t>(fxselid(selector) - ID_OPEN_FIRST) == current_;
    sender->dispatchMessage(this, fxsel(SEL_COMMAND, current ? FXWindow::ID_CHECK : FXWindow::ID_UNCHECK), data);
    return 1;
}
