#pragma once
// The byte-pattern field of the step editor: a one-line field that takes
// hexadecimal digits only, and the wizard leaf that shows it bound to a
// text variable.
#include <cstdint>
#include <vector>

#include "appframe/wizard_subitem.h"
#include "widgets/text_field.h"

class AlgorithmPatternField : public FXTextField {
    FX_OBJECT_CLASS(AlgorithmPatternField)

public:
    AlgorithmPatternField(FXWindow* parent, int32_t columns, FXObject* target = nullptr, uint32_t selector = 0,
                          uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0,
                          int32_t pad_left = 0, int32_t pad_right = 0, int32_t pad_top = 0, int32_t pad_bottom = 0);

    // Upper-cases a to f in the proposed text and refuses any character that
    // is then not 0 to 9 or A to F; the field's own checks follow.
    long onVerify(FXObject* sender, FXSelector selector, void* data);

protected:
    AlgorithmPatternField() = default;
};

class WizardPatternField : public FXQWizardTextField {
public:
    WizardPatternField(FXWString* variable, const FXWString& caption, uint32_t options);
    void createWidget(FXWindow* parent, FXObject* target, uint32_t id) override;
};

// The bytes a hexadecimal text stands for, two digits a byte and an odd
// last digit alone; an empty text is the one byte 0x00.
std::vector<uint8_t> wiper_pattern_bytes(const FXWString& hex);
