#pragma once
// The icon list's in-place label editor: a plain text widget that the list
// places over the label being renamed and that tells the list of its
// changes.
#include <cstdint>

#include "widgets/text.h"

class FXQIconListEditFiled : public FXText {
    FX_OBJECT_CLASS(FXQIconListEditFiled)

public:
    // Word wrap, no scroll bars, a thin frame.
    static constexpr uint32_t kOptions = 0x253000;

    FXQIconListEditFiled(FXWindow* parent, FXObject* target, uint32_t selector);
    ~FXQIconListEditFiled() override;

protected:
    FXQIconListEditFiled();
};
