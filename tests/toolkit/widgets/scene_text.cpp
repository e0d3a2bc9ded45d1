// The text scene: the disk editor's read-only, word-wrapped text with
// several paragraphs and one word longer than its width; "edit", an
// editable text with the focus, the line "beta" selected with its line
// feed and the cursor at the start of "gamma"; and a text that shows its
// control characters, a tab and a character 1.
#include "gallery_log.h"
#include "gallery_scenes.h"
#include "toolkit/composite.h"
#include "widgets/text.h"
#include "widgets/vertical_frame.h"

namespace gallery {
namespace {

constexpr uint32_t kTextSize = LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT;
// The disk editor's text: read-only and word-wrapped.
constexpr uint32_t kEditorTextOptions = 0x305C00;

FXText* FindEdit(FXWindow* window) {
    for (FXWindow* child = window->getFirst(); child; child = child->getNext()) {
        if (auto* text = dynamic_cast<FXText*>(child); text && text->isEditable() && !text->getTextStyle())
            return text;
        if (FXText* found = FindEdit(child)) return found;
    }
    return nullptr;
}

}  // namespace

void BuildText(FXComposite* shell) {
    auto* scene = new FXVerticalFrame(shell, kTextSize, 0, 0, shell->getWidth(), shell->getHeight(), 8, 8, 8, 8,
                                      0, 8);
    auto* editor = new FXText(scene, nullptr, 0, kEditorTextOptions | kTextSize, 0, 0, 400, 130);
    editor->setText(FXWString(
        u"Sector 63 holds the boot record of the first partition.\n"
        u"The partition table lists four entries; the second is empty.\n\n"
        u"Signature: 0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123\n"
        u"The last paragraph wraps at the width of the view, word by word, as the editor shows it."));
    auto* edit = new FXText(scene, nullptr, 0, kTextSize, 0, 0, 400, 150);
    edit->setText(FXWString(u"alpha\nbeta\ngamma"));
    edit->setInitialWindow(true);
    Watch(edit, "edit");
    auto* controls = new FXText(scene, nullptr, 0, TEXT_SHOWCONTROL | kTextSize, 0, 0, 400, 40);
    controls->setText(FXWString(u"a\tb \x01"));
}

// The selection needs a created window.
void ShowText(FXComposite* shell) {
    FXText* edit = FindEdit(shell);
    if (!edit) return;
    edit->setSelection(6, 5);
    edit->setCursorPos(11);
}

}  // namespace gallery
