#pragma once
// A packer that shows exactly one of its children, all stacked on the same
// area. Buttons or menu entries with the ids ID_OPEN_FIRST.. select panels
// and show themselves checked while theirs is current.
#include "widgets/packer.h"

class FXSwitcher : public FXPacker {
    FX_OBJECT_CLASS(FXSwitcher)

public:
    enum : uint32_t {
        ID_OPEN_FIRST = FXWindow::ID_LAST,       // selects panel 0
        ID_OPEN_LAST = FXWindow::ID_LAST + 100,  // selects panel 100
    };

    FXSwitcher(FXWindow* parent, uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0,
               int32_t padleft = 0, int32_t padright = 0, int32_t padtop = 0, int32_t padbottom = 0);

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    void draw(FXDC& dc, const FXRect& rect) override;
    void sendUpdate(uint32_t mask) override;

    long onCmdSetValue(FXObject*, FXSelector, void*);
    long onCmdSetIntValue(FXObject*, FXSelector, void*);
    long onCmdGetIntValue(FXObject*, FXSelector, void*);
    long onCmdSelect(FXObject*, FXSelector, void*);
    long onUpdSelect(FXObject*, FXSelector, void*);

    // A negative index or the current one changes nothing; an index past the
    // last child hides them all. With notify the target hears of the change.
    void setCurrent(int32_t index, bool notify = false);
    int32_t getCurrent() const { return current_; }

protected:
    FXSwitcher() = default;

private:
    int32_t current_ = 0;
};
