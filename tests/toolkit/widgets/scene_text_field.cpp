// The text-field scene: one field a row, each with a label before it, all
// 220 by 22 pixels: plain; focused with a part selected (the initial
// window); a password; right-justified with a text too long for it,
// scrolled to its beginning; disabled. A click into another field leaves
// the selected one with its unfocused selection's looks.
#include <functional>
#include <utility>

#include "gallery_scenes.h"
#include "toolkit/app.h"
#include "toolkit/composite.h"
#include "toolkit/message_types.h"
#include "widgets/horizontal_frame.h"
#include "widgets/label.h"
#include "widgets/text_field.h"
#include "widgets/vertical_frame.h"

namespace gallery {
namespace {

constexpr uint32_t kFieldSize = LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT;

// Work that needs created windows laid out: run as a chore once the loop
// has settled, then gone.
class AfterSettling : public FXObject {
public:
    explicit AfterSettling(std::function<void()> work) : work_(std::move(work)) {}
    long onDefault(FXObject*, FXSelector selector, void*) override {
        if (fxseltype(selector) != SEL_CHORE) return 0;
        std::function<void()> work = std::move(work_);
        delete this;
        work();
        return 1;
    }

private:
    std::function<void()> work_;
};

FXTextField* TextRow(FXComposite* scene, const char16_t* caption, const char16_t* text, uint32_t options) {
    auto* row = new FXHorizontalFrame(scene, LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0);
    new FXLabel(row, FXWString(caption), nullptr, JUSTIFY_LEFT | kFieldSize, 0, 0, 90, 22);
    auto* field = new FXTextField(row, 20, nullptr, 0, FRAME_SUNKEN | kFieldSize | options, 0, 0, 220, 22);
    field->setText(FXWString(text));
    return field;
}

}  // namespace

void BuildTextField(FXComposite* shell) {
    auto* scene = new FXVerticalFrame(shell, kFieldSize, 0, 0, shell->getWidth(), shell->getHeight(), 8, 8, 8, 8,
                                      0, 8);
    TextRow(scene, u"Plain", u"Plain text", 0);
    FXTextField* selected = TextRow(scene, u"Selected", u"Focused with a selection", 0);
    selected->setInitialWindow(true);
    TextRow(scene, u"Password", u"secret", TEXTFIELD_PASSWD);
    FXTextField* right = TextRow(scene, u"Right", u"The beginning of a text too long for its field ends here",
                                 JUSTIFY_RIGHT);
    FXTextField* disabled = TextRow(scene, u"Disabled", u"Disabled text", 0);
    disabled->disable();
    shell->getApp()->addChore(new AfterSettling([selected, right] {
        right->setCursorPos(0);
        right->makePositionVisible(0);
        selected->setSelection(8, 4);
    }));
}

}  // namespace gallery
