// Elements and containers of elements: the tree, geometry, layout marks
// and coordinate conversion.
#include "views/container.h"

#include <algorithm>
#include <iterator>

#include "views/container_window.h"

FX_CLASS_RECORD(FXQTerminal, FXObject, nullptr, 0)
FX_CLASS_RECORD(FXQContainer, FXQTerminal, nullptr, 0)

// ---- FXQTerminal

FXQTerminal::FXQTerminal() = default;

// Joining a parent also hands over ownership: clearChildren deletes the children, so such an
// element has to live on the heap.
FXQTerminal::FXQTerminal(FXQContainer* parent) {
    if (parent) parent->addChild(this);
}

FXQTerminal::FXQTerminal(FXQContainerWindow* view) {
    if (view) view->addElement(this);
}

// Unlinks the element, so it may be deleted directly without leaving a stale pointer in its
// parent. The loop in clearChildren ends only because of this.
FXQTerminal::~FXQTerminal() {
    if (parent_) parent_->removeChild(this);
}

FXQTerminal* FXQTerminal::findChildAt(int32_t, int32_t) { return nullptr; }

void FXQTerminal::create() { flags_ |= ELEMENT_CREATED; }

void FXQTerminal::destroy() {}

int32_t FXQTerminal::getDefaultWidth() { return 1; }

int32_t FXQTerminal::getDefaultHeight(int32_t) { return 1; }

// The old area is repainted before the fields change and the new one after, as updateRect works
// from the current place. A pure move, say x from 10 to 20, repaints twice but calls layout only
// if the element was marked.
void FXQTerminal::setGeometry(int32_t x, int32_t y, int32_t width, int32_t height) {
    const bool resized = width != width_ || height != height_;
    if (resized || x != x_ || y != y_) {
        updateRect(FXRect(0, 0, width_, height_));
        x_ = x;
        y_ = y;
        width_ = width;
        height_ = height;
        updateRect(FXRect(0, 0, width_, height_));
    }
    if (resized || (flags_ & ELEMENT_NEEDS_LAYOUT)) layout();
}

void FXQTerminal::moveBy(int32_t dx, int32_t dy) {
    updateWhole();
    x_ += dx;
    y_ += dy;
    updateWhole();
}

// A mark climbs to the parents until it meets an element already marked. The result is 1 only when
// this call set the mark.
long FXQTerminal::markLayout() {
    if (flags_ & ELEMENT_NEEDS_LAYOUT) return 0;
    if (parent_) parent_->markLayout();
    flags_ |= ELEMENT_NEEDS_LAYOUT;
    return 1;
}

void FXQTerminal::layout() {}

bool FXQTerminal::isLeaf() const { return true; }

// Adds up the places on the way to the root. The sums wrap at 16 bits: 32760 + 20 becomes -32756.
// view_point_32 recovers the true distance from such a result.
bool FXQTerminal::toViewPoint(FXPoint& point) const {
    if (!parent_) return false;
    point.x = static_cast<int16_t>(point.x + x_);
    point.y = static_cast<int16_t>(point.y + y_);
    return parent_->toViewPoint(point);
}

// The outer conversions come first, then this element's own place is taken off. That subtraction
// happens even when the parent reports false, so the point is of use only after true.
bool FXQTerminal::fromViewPoint(FXPoint& point) const {
    if (!parent_) return false;
    const bool reached = parent_->fromViewPoint(point);
    point.x = static_cast<int16_t>(point.x - x_);
    point.y = static_cast<int16_t>(point.y - y_);
    return reached;
}

// std::less gives a consistent order for pointers to unrelated objects, which the plain operator
// does not promise.
bool FXQTerminal::lessThan(const FXQTerminal* other) const { return std::less<const FXQTerminal*>()(this, other); }

bool FXQTerminal::greaterThan(const FXQTerminal* other) const {
    return std::greater<const FXQTerminal*>()(this, other);
}

void FXQTerminal::updateRect(const FXRect& rect) {
    if (!parent_) return;
    FXQContainerWindow* window = parent_->getOwnerWindow();
    if (!window) return;
    FXPoint origin{rect.x, rect.y};
    toViewPoint(origin);
    window->repaintRect(origin.x, origin.y, rect.w, rect.h);
}

void FXQTerminal::setAnimating(bool on) {
    if (on)
        flags_ |= ELEMENT_ANIMATING;
    else
        flags_ &= ~ELEMENT_ANIMATING;
}

// Takes parent coordinates and leaves out the far edges: at x 10 with width 5 it covers 10 to 14,
// so neighbours that touch never both claim a point.
bool FXQTerminal::containsPoint(int32_t x, int32_t y) const {
    return x >= x_ && y >= y_ && x < x_ + width_ && y < y_ + height_;
}

FXQContainerWindow* FXQTerminal::getWindow() const { return parent_ ? parent_->getOwnerWindow() : nullptr; }

// ---- FXQContainer

FXQContainer::FXQContainer() = default;

FXQContainer::FXQContainer(FXQContainer* parent) : FXQTerminal(parent) {}

// The base constructor runs first, so addElement sees the object before owner_ is set and while it
// is still only an FXQTerminal.
FXQContainer::FXQContainer(FXQContainerWindow* view) : FXQTerminal(view), owner_(view) {}

// The children go while this container is still linked to its own parent; the base destructor
// unlinks it afterwards.
FXQContainer::~FXQContainer() { clearChildren(); }

// Where children overlap, the earliest in the list wins, which matches paint, where earlier
// children take their area first. The point is shifted into the child's coordinates before the
// search goes deeper.
FXQTerminal* FXQContainer::findChildAt(int32_t x, int32_t y) {
    for (FXQTerminal* child : children_) {
        if (!child->containsPoint(x, y)) continue;
        FXQTerminal* deeper = child->findChildAt(x - child->x_, y - child->y_);
        return deeper ? deeper : child;
    }
    return nullptr;
}

void FXQContainer::create() {
    flags_ |= ELEMENT_CREATED;
    for (FXQTerminal* child : children_) child->create();
}

void FXQContainer::destroy() {
    for (FXQTerminal* child : children_) child->destroy();
    flags_ &= ~ELEMENT_CREATED;
}

int32_t FXQContainer::getDefaultWidth() { return 1; }

int32_t FXQContainer::getDefaultHeight(int32_t) { return 1; }

long FXQContainer::markLayout() {
    const long marked = FXQTerminal::markLayout();
    // Even when already marked: the window must come round to lay it out.
    if (owner_) owner_->recalc();
    return marked;
}

bool FXQContainer::isLeaf() const { return false; }

bool FXQContainer::toViewPoint(FXPoint& point) const {
    if (!parent_ && !owner_) return false;
    point.x = static_cast<int16_t>(point.x + x_);
    point.y = static_cast<int16_t>(point.y + y_);
    if (parent_) return parent_->toViewPoint(point);
    owner_->toWindowPoint(point);
    return true;
}

bool FXQContainer::fromViewPoint(FXPoint& point) const {
    if (!parent_ && !owner_) return false;
    if (parent_) {
        const bool reached = parent_->fromViewPoint(point);
        point.x = static_cast<int16_t>(point.x - x_);
        point.y = static_cast<int16_t>(point.y - y_);
        return reached;
    }
    // The mirror of toViewPoint: the window's conversion was applied last there, so it is undone
    // first here.
    owner_->fromWindowPoint(point);
    point.x = static_cast<int16_t>(point.x - x_);
    point.y = static_cast<int16_t>(point.y - y_);
    return true;
}

void FXQContainer::moveChildren(int32_t dx, int32_t dy) {
    for (FXQTerminal* child : children_) child->moveBy(dx, dy);
}

// The element must not be in another container's list, since only its parent_ is changed here and
// the old list would keep it.
void FXQContainer::addChild(FXQTerminal* element) {
    if (!element) return;
    element->parent_ = this;
    children_.push_back(element);
    markLayout();
}

void FXQContainer::removeChild(FXQTerminal* element) {
    // From the back: clearing deletes the last child first, so that
    // emptying a container of 100,000 elements finds and erases each at once.
    auto found = std::find(children_.rbegin(), children_.rend(), element);
    if (found == children_.rend()) return;
    // Has to come before parent_ is cleared, because updateRect finds the window through the
    // parent.
    element->updateWhole();
    // The base of a reverse iterator lies one past its element. With a, b, c and found at b,
    // found.base() is c, and stepping on first gives b.
    children_.erase(std::next(found).base());
    element->parent_ = nullptr;
    markLayout();
}

// If existing is not a child here, the element is not taken over and stays with the caller.
void FXQContainer::insertAfter(FXQTerminal* existing, FXQTerminal* element) {
    if (!element) return;
    auto found = std::find(children_.begin(), children_.end(), existing);
    if (found == children_.end()) return;
    element->parent_ = this;
    children_.insert(found + 1, element);
    markLayout();
}

void FXQContainer::clearChildren() {
    // Each deletion unlinks the child.
    while (!children_.empty()) delete children_.back();
}

// Accepts only a rearrangement of the present children. Comparing sorted copies also refuses
// duplicates: a, a against a, b has the right size but differs. Nothing is marked for layout, so a
// caller whose places depend on the order must do that itself.
bool FXQContainer::reorderChildren(const std::vector<FXQTerminal*>& order) {
    if (order.size() != children_.size()) return false;
    std::vector<FXQTerminal*> mine(children_), theirs(order);
    std::sort(mine.begin(), mine.end());
    std::sort(theirs.begin(), theirs.end());
    if (mine != theirs) return false;
    children_ = order;
    return true;
}

// Starts with this container and climbs, so only the outermost one needs to hold the window.
FXQContainerWindow* FXQContainer::getOwnerWindow() const {
    for (const FXQContainer* container = this; container; container = container->parent_)
        if (container->owner_) return container->owner_;
    return nullptr;
}
