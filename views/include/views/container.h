#pragma once
// The light-weight elements a view window lays out, paints, hit-tests and
// scrolls itself, in place of one toolkit window per item: leaves
// (FXQTerminal) and containers of elements (FXQContainer), all rectangles
// in their parent's coordinates.
//
// Three coordinate spaces: element coordinates (from the element's own
// top left), content coordinates (from the root container's) and view
// coordinates (from the view window's: content plus the scroll position).
#include <cstdint>
#include <vector>

#include "toolkit/clip_region.h"
#include "toolkit/object.h"
#include "toolkit/rect.h"
#include "toolkit/shapes.h"

class FXDCWindow;
class FXQContainer;
class FXQContainerWindow;

// An element's rectangle in view coordinates turned for a direction of
// travel, in 32 bits (a long list reaches past 32767 pixels).
struct FXQTurnedSpan {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// Element flags.
enum : uint32_t {
    ELEMENT_NEEDS_LAYOUT = 0x02,
    ELEMENT_CREATED = 0x20,
    // Keeps answering its present height as its default height.
    ELEMENT_ANIMATING = 0x80,
};

// Directions of travel for the directional search.
enum : uint32_t { DIRECTION_LEFT = 0, DIRECTION_RIGHT = 1, DIRECTION_UP = 2, DIRECTION_DOWN = 3 };

// The state of one directional search: rectangles are turned so that the
// direction of travel is towards a smaller top.
struct FXQDirectionSearch {
    // The reference span.
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;
    // The corridor candidates must reach into.
    int32_t low = INT32_MIN;
    int32_t high = INT32_MAX;
    // The best candidate so far.
    int32_t distance = INT32_MAX;
    int32_t bestLeft = INT32_MAX;
};

class FXQTerminal : public FXObject {
    FX_OBJECT_CLASS(FXQTerminal)

public:
    FXQTerminal();
    // Joins the parent's children at once.
    explicit FXQTerminal(FXQContainer* parent);
    // Joins the view's root container.
    explicit FXQTerminal(FXQContainerWindow* view);
    // Leaves the parent, repainting what the element covered.
    ~FXQTerminal() override;
    FXQTerminal(const FXQTerminal&) = delete;
    FXQTerminal& operator=(const FXQTerminal&) = delete;

    // The deepest element at the point (element coordinates); none here.
    virtual FXQTerminal* findChildAt(int32_t x, int32_t y);
    virtual void create();
    virtual void destroy();
    virtual int32_t getDefaultWidth();
    virtual int32_t getDefaultHeight(int32_t width = 0);
    // Repaints the old and the new area when anything moved; lays out when
    // the size changed or a layout is pending.
    virtual void setGeometry(int32_t x, int32_t y, int32_t width, int32_t height);
    virtual void moveBy(int32_t dx, int32_t dy);
    // Marks the element and its parents for layout, once; 0 when it was
    // marked already.
    virtual long markLayout();
    virtual void layout();
    virtual bool isLeaf() const;
    // Element to view coordinates and back; false where the chain ends
    // without reaching a window (the point is then left as it was).
    virtual bool toViewPoint(FXPoint& point) const;
    virtual bool fromViewPoint(FXPoint& point) const;
    // The rectangle (element coordinates) in view coordinates, turned for
    // the direction.
    virtual void getRect(FXRect& rect, uint32_t direction) const;
    // The element's own rectangle, as getRect turns it, without the
    // 16-bit limit.
    FXQTurnedSpan turnedSpan(uint32_t direction) const;
    // Mode 0: true when the element becomes the best candidate. Mode 1:
    // never chosen, narrows the corridor.
    virtual bool matchDirection(FXQDirectionSearch& search, uint32_t direction, uint32_t mode) const;
    virtual bool lessThan(const FXQTerminal* other) const;
    virtual bool greaterThan(const FXQTerminal* other) const;
    // rect: element coordinates; region: what is still to paint, in the
    // parent's coordinates. The drawing origin is the element's top left.
    virtual void paint(FXDCWindow& dc, const FXRect& rect, FXClipRegion& region);
    // The window's background picture under the rectangle, when it has one.
    virtual void paintViewBackground(FXDCWindow& dc, const FXRect& rect);

    // Repaints the rectangle (element coordinates); nothing without a
    // parent.
    void updateRect(const FXRect& rect);
    void updateWhole() { updateRect(FXRect(0, 0, width_, height_)); }
    void setAnimating(bool on);
    // The point in the parent's coordinates.
    bool containsPoint(int32_t x, int32_t y) const;

    FXQContainer* getParent() const { return parent_; }
    int32_t getX() const { return x_; }
    int32_t getY() const { return y_; }
    int32_t getWidth() const { return width_; }
    int32_t getHeight() const { return height_; }
    FXRect getBounds() const { return FXRect(x_, y_, width_, height_); }
    uint32_t getFlags() const { return flags_; }
    void setFlags(uint32_t flags) { flags_ |= flags; }
    void clearFlags(uint32_t flags) { flags_ &= ~flags; }
    // The window the element belongs to, through its parents; none when
    // it is not in a window's tree.
    FXQContainerWindow* getWindow() const;

protected:
    friend class FXQContainer;

    FXQContainer* parent_ = nullptr;
    // 32 bits: a list of a few thousand rows is taller than 32767 pixels.
    // Points and rectangles handed to drawing stay 16-bit; they only ever
    // hold what lies near the window.
    int32_t x_ = 0;
    int32_t y_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    uint32_t flags_ = ELEMENT_NEEDS_LAYOUT;
};

class FXQContainer : public FXQTerminal {
    FX_OBJECT_CLASS(FXQContainer)

public:
    FXQContainer();
    explicit FXQContainer(FXQContainer* parent);
    // A container of the view's root container that the view owns directly.
    explicit FXQContainer(FXQContainerWindow* view);
    // Deletes every child first.
    ~FXQContainer() override;

    FXQTerminal* findChildAt(int32_t x, int32_t y) override;
    void create() override;
    void destroy() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    // Also asks the owner window to lay itself out again.
    long markLayout() override;
    bool isLeaf() const override;
    bool toViewPoint(FXPoint& point) const override;
    bool fromViewPoint(FXPoint& point) const override;
    // Children in list order cover later ones; the background goes only
    // where no child painted.
    void paint(FXDCWindow& dc, const FXRect& rect, FXClipRegion& region) override;
    virtual void paintBackground(FXDCWindow& dc, const FXRect& rect);
    virtual void moveChildren(int32_t dx, int32_t dy);

    void addChild(FXQTerminal* element);
    // Unlinks without deleting.
    void removeChild(FXQTerminal* element);
    void insertAfter(FXQTerminal* existing, FXQTerminal* element);
    void clearChildren();
    size_t countChildren() const { return children_.size(); }
    const std::vector<FXQTerminal*>& getChildren() const { return children_; }
    // The same children in a new order (a sort); anything else is refused.
    bool reorderChildren(const std::vector<FXQTerminal*>& order);
    FXQContainerWindow* getOwnerWindow() const;
    FXQContainerWindow* getOwnWindow() const { return owner_; }

protected:
    friend class FXQContainerWindow;

    std::vector<FXQTerminal*> children_;
    FXQContainerWindow* owner_ = nullptr;
};
