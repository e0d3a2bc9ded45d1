#pragma once
// A row or column of tab items of which one is current and stands out
// from the others. Buttons or menu entries with the ids ID_OPEN_FIRST..
// open tab n and show themselves checked while it is current.
#include <cstdint>

#include "widgets/packer.h"

// Tab placement among the options: a row on top is 0.
inline constexpr uint32_t TABBOOK_TOPTABS = 0;
inline constexpr uint32_t TABBOOK_BOTTOMTABS = 0x20000;  // far side: bottom of a row, right of a column
inline constexpr uint32_t TABBOOK_SIDEWAYS = 0x40000;    // tabs stacked in a column
inline constexpr uint32_t TABBOOK_LEFTTABS = TABBOOK_SIDEWAYS;
inline constexpr uint32_t TABBOOK_RIGHTTABS = TABBOOK_SIDEWAYS | TABBOOK_BOTTOMTABS;
inline constexpr uint32_t TABBOOK_MASK = TABBOOK_SIDEWAYS | TABBOOK_BOTTOMTABS;

class FXTabBar : public FXPacker {
    FX_OBJECT_CLASS(FXTabBar)

public:
    enum : uint32_t {
        ID_OPEN_ITEM = FXWindow::ID_LAST,  // a tab item asks to become current
        ID_OPEN_FIRST,                     // opens tab 0
        ID_OPEN_LAST = ID_OPEN_FIRST + 100,
        ID_LAST,
    };

    FXTabBar(FXWindow* parent, FXObject* target = nullptr, uint32_t selector = 0, uint32_t options = 0, int32_t x = 0,
             int32_t y = 0, int32_t w = 0, int32_t h = 0, int32_t padleft = 3, int32_t padright = 3,
             int32_t padtop = 2, int32_t padbottom = 2);

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    void draw(FXDC& dc, const FXRect& rect) override;

    // Nothing for a negative index or the current one; otherwise the new
    // index is kept (the next layout may settle on a shown tab before it)
    // and, with notify, the target hears of it.
    virtual void setCurrent(int32_t index, bool notify = false);
    int32_t getCurrent() const { return current_; }

    void setTabStyle(uint32_t style);
    uint32_t getTabStyle() const { return options_ & TABBOOK_MASK; }

    long onFocusNext(FXObject*, FXSelector, void*);
    long onFocusPrev(FXObject*, FXSelector, void*);
    long onFocusUp(FXObject*, FXSelector, void*);
    long onFocusDown(FXObject*, FXSelector, void*);
    long onFocusLeft(FXObject*, FXSelector, void*);
    long onFocusRight(FXObject*, FXSelector, void*);
    long onCmdOpenItem(FXObject*, FXSelector, void*);
    long onCmdSetValue(FXObject*, FXSelector, void*);
    long onCmdSetIntValue(FXObject*, FXSelector, void*);
    long onCmdGetIntValue(FXObject*, FXSelector, void*);
    long onCmdOpen(FXObject*, FXSelector, void*);
    long onUpdOpen(FXObject*, FXSelector, void*);

protected:
    FXTabBar() = default;
    bool sideways() const { return (options_ & TABBOOK_SIDEWAYS) != 0; }
    bool farSide() const { return (options_ & TABBOOK_BOTTOMTABS) != 0; }
    // A tab's width and height under the fixed-size hints.
    static int32_t tabWidth(FXWindow* tab);
    static int32_t tabHeight(FXWindow* tab, int32_t width);

    int32_t current_ = 0;
};
