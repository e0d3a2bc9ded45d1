#pragma once
// A group of the icon list: a header line (caption, optional second line,
// optional check box and expand button) over its items, which it places
// in a column, rows or a grid for the list's view style. It draws its
// header with a graded line under the caption and animates collapsing
// and expanding.
#include <cstdint>

#include "toolkit/rect.h"
#include "toolkit/wstring.h"
#include "views/browser_view.h"

class FXFont;
class FXQIconItemOwner;

class FXQIconGroup : public FXQBrowserViewGroup {
    FX_OBJECT_CLASS(FXQIconGroup)

public:
    // Group flags.
    static constexpr uint32_t kChecked = 0x2;
    static constexpr uint32_t kUnchecked = 0x4;
    static constexpr uint32_t kPartlyChecked = 0x8;
    static constexpr uint32_t kCheckBits = 0xe;
    static constexpr uint32_t kCollapsed = 0x10;
    static constexpr uint32_t kExpanded = 0x20;
    static constexpr uint32_t kExpanderBits = 0x30;
    // Parts answered by hitPart.
    static constexpr uint32_t kPartNone = 0;
    static constexpr uint32_t kPartHeader = 1;
    static constexpr uint32_t kPartCheck = 3;
    static constexpr uint32_t kPartExpander = 5;
    // How long an expand or collapse takes.
    static constexpr uint32_t kAnimationMs = 700;
    // The list hears these at the start and the end of an animation.
    static constexpr uint32_t kAnimationStarts = 48;
    static constexpr uint32_t kAnimationEnds = 47;

    // What the animation sleeps through between unchanged steps; tests put
    // one in that moves their clock.
    using sleeper = void (*)(uint32_t microseconds);
    static sleeper setSleeper(sleeper sleep);

    FXQIconGroup();
    // Owns the group item copy.
    FXQIconGroup(FXQBrowserView* list, uint32_t number, FXQBrowserItem* item);
    ~FXQIconGroup() override;

    FXQTerminal* findChildAt(int32_t x, int32_t y) override;
    void create() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    long markLayout() override;
    void layout() override;
    void paint(FXDCWindow& dc, const FXRect& rect, FXClipRegion& region) override;
    void paintBackground(FXDCWindow& dc, const FXRect& rect) override;
    virtual void addColumn(int32_t column);
    virtual void updateColumn(int32_t column);

    void setCaption(const FXWString& text);
    const FXWString& getCaption() const { return caption; }
    void setText(const FXWString& text);
    const FXWString& getText() const { return subCaption; }
    void setFont(FXFont* font);
    // 1 checked, 0 unchecked, 2 partly checked or no check box.
    uint32_t getCheckState() const;
    void setCheckState(uint32_t state);
    // 1 collapsed, 0 expanded, 2 no button.
    uint32_t getExpandState() const;
    void setExpandState(uint32_t state, bool animate);
    int32_t headerHeight(int32_t width);
    // point: group coordinates.
    uint32_t hitPart(const FXPoint& point) const;
    FXFont* captionFont() const;
    FXFont* subCaptionFont() const;
    int32_t widestItem();
    int32_t tallestItem();
    int32_t columnOffset(int32_t column) const;
    int32_t columnWidth(int32_t column) const;

    uint32_t getGroupFlags() const { return groupFlags; }
    const FXRect& getHeaderRect() const { return headerRect; }
    const FXRect& getExpanderRect() const { return expanderRect; }
    const FXRect& getCheckRect() const { return checkRect; }
    const FXRect& getCaptionRect() const { return captionPos; }
    const FXRect& getSubCaptionRect() const { return subCaptionRect; }
    const FXRect& getItemsRect() const { return itemsRect; }

protected:
    FXQIconItemOwner* getOwner() const;
    // The header's parts on the dc; with background unless transparent.
    void drawHeader(FXDCWindow& dc, const FXRect& rect, bool transparent);
    void animate(bool collapsing);

    FXWString caption;
    FXWString subCaption;
    FXFont* font = nullptr;  // not owned
    FXRect headerRect;
    FXRect expanderRect;
    FXRect checkRect;
    FXRect captionPos;  // where the caption goes and its measured size
    FXRect subCaptionRect;
    FXRect itemsRect;
    uint32_t groupFlags = 0;
};
