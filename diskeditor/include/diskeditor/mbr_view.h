#pragma once
// The partition-table view: a master or extended boot record as a form.
#include "diskeditor/form_view.h"

class fx_de_mbr : public fx_form_view {
public:
    // The type byte of the first entry.
    static constexpr std::int32_t kInitialOffset = 450;

    fx_de_mbr(FXWindow* parent, de_switcher* switcher);
    void focusInitialField() override;

    // Shows the expected checksum of the record in front of the disk signature.
    de_form* checksum_field = nullptr;
};
