// The hexadecimal pattern field and its wizard leaf.
#include "algorithm_pattern_field.h"

#include <iterator>

#include "appframe/app_functions.h"
#include "toolkit/message_types.h"

namespace {

// Lets a text field accept nothing but hexadecimal digits and turns such a text into bytes. The
// wizard leaf puts the filtering field in place of its base class's widget, and the conversion
// function works on any text handed to it, independently of the field.
constexpr int32_t kPatternFieldColumns = 512;
constexpr int32_t kPatternFieldPad = 2;

// onVerify is not declared as an override, so this row is what leads SEL_VERIFY to it.
const FXMapEntry kAlgorithmPatternFieldMap[] = {
    fxMapRow(SEL_VERIFY, 0, &AlgorithmPatternField::onVerify),
};

}  // namespace

FX_CLASS_RECORD(AlgorithmPatternField, FXTextField, kAlgorithmPatternFieldMap, std::size(kAlgorithmPatternFieldMap))

AlgorithmPatternField::AlgorithmPatternField(FXWindow* parent, int32_t columns, FXObject* target, uint32_t selector,
                                             uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h,
                                             int32_t pad_left, int32_t pad_right, int32_t pad_top, int32_t pad_bottom)
    : FXTextField(parent, columns, target, selector, options, x, y, w, h, pad_left, pad_right, pad_top,
                  pad_bottom) {}

// The proposed text is changed in place, so the base class check sees the upper-case form: "1f"
// goes on as "1F". One bad character refuses the whole proposal with a return of 1, so a pasted
// "0x1F" fails at the "x".
long AlgorithmPatternField::onVerify(FXObject* sender, FXSelector selector, void* data) {
    if (data) {
        // ASCII only: a digit of another script would show as one number
        // and reach the disk as another.
        for (char16_t* c = static_cast<char16_t*>(data); *c; ++c) {
            if (*c >= u'a' && *c <= u'f') *c = static_cast<char16_t>(*c - u'a' + u'A');
            const bool digit = *c >= u'0' && *c <= u'9';
            const bool letter = *c >= u'A' && *c <= u'F';
            if (!digit && !letter) return 1;
        }
    }
    return FXTextField::onVerify(sender, selector, data);
}

WizardPatternField::WizardPatternField(FXWString* variable, const FXWString& caption, uint32_t options)
    : FXQWizardTextField(variable, kPatternFieldColumns, caption, options) {}

void WizardPatternField::createWidget(FXWindow* parent, FXObject* target, uint32_t id) {
    widget_ = new AlgorithmPatternField(parent, kPatternFieldColumns, target, id, getOptions(), 0, 0, 0, 0,
                                        kPatternFieldPad, kPatternFieldPad, kPatternFieldPad, kPatternFieldPad);
}

std::vector<uint8_t> wiper_pattern_bytes(const FXWString& hex) {
    // Rounds up so that an odd last digit has a byte of its own: 3 digits give (3 + 1) / 2 = 2
    // bytes. The size must be right before the conversion, because hexToBytes gets only a bare
    // pointer and no length.
    std::vector<uint8_t> bytes(static_cast<size_t>((hex.length() + 1) / 2), 0);
    if (bytes.empty()) return {0x00};
    hexToBytes(hex, bytes.data());
    return bytes;
}
