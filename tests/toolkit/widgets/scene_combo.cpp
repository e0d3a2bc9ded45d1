// The combo-box scene: one combo box a row, each with a label before it,
// all 220 by 24 pixels: "Editable", holding a typed text and appending what
// Return commits; "Disabled", static; "Static", holding four algorithms
// with the third current, its list open below it once the scene is shown.
// The combo boxes are watched as "editable", "disabled" and "static", their
// texts logged.
#include "gallery_log.h"
#include "gallery_scenes.h"
#include "toolkit/composite.h"
#include "toolkit/message_types.h"
#include "widgets/combo_box.h"
#include "widgets/horizontal_frame.h"
#include "widgets/label.h"
#include "widgets/menu_button.h"
#include "widgets/vertical_frame.h"

namespace gallery {
namespace {

constexpr uint32_t kComboSize = LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT;
constexpr uint32_t kComboId = 1;
constexpr int32_t kComboRows = 5;

const char16_t* const kAlgorithms[] = {u"One pass of zeros", u"One pass of random data",
                                       u"US DoD 5220.22-M (3 passes)", u"Gutmann (35 passes)"};

FXComboBox* g_open_combo = nullptr;

FXComboBox* ComboRow(FXComposite* scene, const char16_t* caption, const char* name, uint32_t options) {
    auto* row = new FXHorizontalFrame(scene, LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0);
    new FXLabel(row, FXWString(caption), nullptr, JUSTIFY_LEFT | kComboSize, 0, 0, 90, 24);
    auto* combo = new FXComboBox(row, 20, kComboRows, nullptr, kComboId,
                                 FRAME_THICK_SUNKEN | kComboSize | options, 0, 0, 220, 24);
    for (const char16_t* algorithm : kAlgorithms) combo->appendItem(FXWString(algorithm));
    Watch(combo, name, &TextData);
    return combo;
}

}  // namespace

void BuildCombo(FXComposite* shell) {
    auto* scene = new FXVerticalFrame(shell, kComboSize, 0, 0, shell->getWidth(), shell->getHeight(), 8, 8, 8, 8,
                                      0, 8);
    FXComboBox* editable = ComboRow(scene, u"Editable", "editable", COMBOBOX_INSERT_LAST);
    editable->setText(FXWString(u"Typed text"));
    editable->setInitialWindow(true);
    FXComboBox* disabled = ComboRow(scene, u"Disabled", "disabled", COMBOBOX_STATIC);
    disabled->setCurrentItem(0);
    disabled->disable();
    g_open_combo = ComboRow(scene, u"Static", "static", COMBOBOX_STATIC);
    g_open_combo->setCurrentItem(2);
}

// The pane goes where the laid-out combo box puts it.
void ShowCombo(FXComposite*) {
    if (!g_open_combo) return;
    g_open_combo->getButton()->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_POST), nullptr);
}

}  // namespace gallery
