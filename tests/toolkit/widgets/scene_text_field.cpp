// The text-field scene: one field a row, each with a label before it, all
// 220 by 22 pixels: plain; focused with a part selected (the initial
// window); a password; right-justified with a text too long for it,
// scrolled to its beginning; disabled. A click into another field leaves
// the selected one with its unfocused selection's looks.
#include <vector>

#include "gallery_scenes.h"
#include "toolkit/composite.h"
#include "widgets/horizontal_frame.h"
#include "widgets/label.h"
#include "widgets/text_field.h"
#include "widgets/vertical_frame.h"

namespace gallery {
namespace {

constexpr uint32_t kFieldSize = LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT;

FXTextField* TextRow(FXComposite* scene, const char16_t* caption, const char16_t* text, uint32_t options) {
    auto* row = new FXHorizontalFrame(scene, LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0);
    new FXLabel(row, FXWString(caption), nullptr, JUSTIFY_LEFT | kFieldSize, 0, 0, 90, 22);
    auto* field = new FXTextField(row, 20, nullptr, 0, FRAME_SUNKEN | kFieldSize | options, 0, 0, 220, 22);
    field->setText(FXWString(text));
    return field;
}

// The fields in the order of their rows.
void CollectFields(FXWindow* window, std::vector<FXTextField*>* fields) {
    for (FXWindow* child = window->getFirst(); child; child = child->getNext()) {
        if (auto* field = dynamic_cast<FXTextField*>(child)) fields->push_back(field);
        CollectFields(child, fields);
    }
}

}  // namespace

void BuildTextField(FXComposite* shell) {
    auto* scene = new FXVerticalFrame(shell, kFieldSize, 0, 0, shell->getWidth(), shell->getHeight(), 8, 8, 8, 8,
                                      0, 8);
    TextRow(scene, u"Plain", u"Plain text", 0);
    FXTextField* selected = TextRow(scene, u"Selected", u"Focused with a selection", 0);
    selected->setInitialWindow(true);
    TextRow(scene, u"Password", u"secret", TEXTFIELD_PASSWD);
    TextRow(scene, u"Right", u"The beginning of a text too long for its field ends here", JUSTIFY_RIGHT);
    FXTextField* disabled = TextRow(scene, u"Disabled", u"Disabled text", 0);
    disabled->disable();
}

// The selection and the scrolling need laid-out windows.
void ShowTextField(FXComposite* shell) {
    std::vector<FXTextField*> fields;
    CollectFields(shell, &fields);
    if (fields.size() < 4) return;
    fields[3]->setCursorPos(0);
    fields[3]->makePositionVisible(0);
    fields[1]->setSelection(8, 4);
}

}  // namespace gallery
