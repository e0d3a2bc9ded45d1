#pragma once
// The colour dialog: a dialog box holding one colour selector, whose OK and
// Cancel buttons accept and cancel it. The selector's SEL_CHANGED and
// SEL_COMMAND go on to the dialog's target with the dialog's id and the
// colour as data.
#include <cstdint>

#include "widgets/dialog_box.h"

class FXColorSelector;

class FXColorDialog : public FXDialogBox {
    FX_OBJECT_CLASS(FXColorDialog)

public:
    enum : uint32_t {
        ID_COLORSELECTOR = FXDialogBox::ID_DIALOG_LAST,  // 67
        ID_LAST,
    };

    // The options get the title bar's decorations added.
    FXColorDialog(FXWindow* owner, const FXWString& title, uint32_t options = 0, int32_t x = 0, int32_t y = 0,
                  int32_t w = 0, int32_t h = 0);
    FXColorDialog(FXApp* app, const FXWString& title, uint32_t options = 0, int32_t x = 0, int32_t y = 0,
                  int32_t w = 0, int32_t h = 0);

    void save(FXStream& store) const override;
    void load(FXStream& store) override;

    void setRGBA(FXColor colour);
    FXColor getRGBA() const;
    void setOpaqueOnly(bool opaque);
    bool isOpaqueOnly() const;
    FXColorSelector* selector() const { return colorbox_; }

    long onChgColor(FXObject*, FXSelector, void*);
    long onCmdColor(FXObject*, FXSelector, void*);

protected:
    FXColorDialog() = default;

private:
    void build();

    FXColorSelector* colorbox_ = nullptr;
};
