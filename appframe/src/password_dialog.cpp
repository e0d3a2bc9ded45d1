// The credentials dialog: its window tree, the user-name preset and the
// check that the new password was typed the same twice.
#include "appframe/password_dialog.h"

#include <iterator>

#include "appframe/message_box.h"
#include "runtime/message_catalogue.h"
#include "toolkit/app.h"
#include "toolkit/builtin_pictures.h"
#include "toolkit/layout_hints.h"
#include "toolkit/message_types.h"
#include "widgets/button.h"
#include "widgets/horizontal_frame.h"
#include "widgets/label.h"
#include "widgets/matrix.h"
#include "widgets/mdi_child.h"
#include "widgets/packer.h"
#include "widgets/text_field.h"
#include "widgets/vertical_frame.h"

namespace {

// Only accepting is intercepted, for the comparison of the new passwords; cancelling stays with
// the base class.
const FXMapEntry kPasswordDialogMap[] = {
    fxMapRow(SEL_COMMAND, FXDialogBox::ID_ACCEPT, &FXQPasswordDialog::onAccept),
};

constexpr FXColor kBannerTransparent = 0xFF000000;
// What hasAppString adds: the options of an application that offers help.
constexpr uint32_t kHelpOffered = 0x2000000;
// Filling the column makes the input fields share the width the labels leave over.
constexpr uint32_t kFieldOptions = FRAME_SUNKEN | LAYOUT_FILL_X | LAYOUT_FILL_COLUMN;

// Creates the label before the field, and that order matters: the matrix has two columns, so the
// label lands on the left and the field beside it. The input is masked by TEXTFIELD_PASSWD.
FXTextField* password_field_pair(FXWindow* matrix, int label, int help) {
    new FXLabel(matrix, FXWString(Processor::message_text(label)), nullptr, ICON_BEFORE_TEXT, 0, 0, 0, 0, 2, 2, 2, 2);
    auto* field = new FXTextField(matrix, 0, nullptr, 0, TEXTFIELD_PASSWD | kFieldOptions, 0, 0, 0, 0, 2, 2, 2, 2);
    field->setHelpText(FXWString(Processor::message_text(help)));
    return field;
}

}  // namespace

FX_CLASS_RECORD(FXQPasswordDialog, FXDialogBox, kPasswordDialogMap, std::size(kPasswordDialogMap))

FXQPasswordDialog::FXQPasswordDialog(FXWindow* owner, const FXWString& caption, const FXWString& prompt,
                                     uint32_t options)
    : FXDialogBox(owner, caption, options | (owner->getApp()->hasAppString() ? kHelpOffered : 0), 0, 0, 0, 0, 0, 0, 0,
                  0, 4, 4) {
    // If the picture is not built in, the banner stays null and the label is simply empty.
    FXIcon* banner = nullptr;
    if (const FXBuiltinPicture* picture = fxbuiltinpicture("password_banner.png"))
        banner = getApp()->createPNGIcon(picture->data, picture->size, 0, kBannerTransparent);
    new FXLabel(this, FXWString(), banner, ICON_BEFORE_TEXT, 0, 0, 0, 0, 0, 0, 0, 0);
    // Not stretched downwards: the dialog lays its children out against the
    // space still free, so a column filling it would push the buttons out.
    auto* column = new FXVerticalFrame(this, LAYOUT_FILL_X, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
    new FXLabel(column, prompt, nullptr, ICON_BEFORE_TEXT | JUSTIFY_LEFT | LAYOUT_FILL_X | LAYOUT_ZERO_DEFAULT, 0, 0,
                0, 0, 2, 2, 2, 2);
    auto* matrix = new FXMatrix(column, 2, MATRIX_BY_COLUMNS | LAYOUT_FILL_X, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
    // Without this option user_ stays null, which the accessors and the focus code below check
    // for.
    if (options & PASSWORD_USER_NAME) {
        new FXLabel(matrix, FXWString(Processor::message_text(1691)), nullptr, ICON_BEFORE_TEXT, 0, 0, 0, 0, 2, 2,
                    2, 2);
        user_ = new FXTextField(matrix, 0, nullptr, 0, kFieldOptions, 0, 0, 0, 0, 2, 2, 2, 2);
    }
    // password_ exists in both forms. The second and third fields are the new password and its
    // repetition, which onAccept compares; in the short form they stay null and the comparison is
    // skipped.
    if (options & PASSWORD_THREE_FIELDS) {
        password_ = password_field_pair(matrix, 1114, 1280);
        second_ = password_field_pair(matrix, 1093, 1279);
        third_ = password_field_pair(matrix, 1485, 1278);
    } else {
        password_ = password_field_pair(matrix, 1255, 1277);
    }
    auto* buttons = new FXHorizontalFrame(this, uint32_t{PACK_UNIFORM_WIDTH} | LAYOUT_BOTTOM | LAYOUT_RIGHT, 0, 0, 0, 0, 4, 4,
                                          4, 4, 4, 4);
    // The default button sends ID_ACCEPT to this dialog, so it passes through onAccept before the
    // dialog can close.
    auto* ok = new FXButton(buttons, FXWString(Processor::message_text(127)), nullptr, this, ID_ACCEPT,
                            BUTTON_DEFAULT | ICON_BEFORE_TEXT | FRAME_THICK_RAISED, 0, 0, 0, 0, 20, 20, 2, 2);
    ok->setHelpText(FXWString(Processor::message_text(1272)));
    auto* cancel = new FXButton(buttons, FXWString(Processor::message_text(94)), nullptr, this, ID_CANCEL,
                                ICON_BEFORE_TEXT | FRAME_THICK_RAISED, 0, 0, 0, 0, 20, 20, 2, 2);
    cancel->setHelpText(FXWString(Processor::message_text(1268)));
    // The user name gets the first focus as long as it is blank; setUserName moves it once a name
    // is preset.
    if (user_) user_->setInitialWindow(true);
}

FXQPasswordDialog::~FXQPasswordDialog() = default;

// An empty result can mean a blank field or a dialog built without one.
FXWString FXQPasswordDialog::getUserName() const { return user_ ? user_->getText() : FXWString(); }

// With a name preset, typing should begin at the password, so the initial mark moves there. The
// mark is taken off one field before the other gets it, leaving just one marked. Without a user
// field the call does nothing.
void FXQPasswordDialog::setUserName(const FXWString& name) {
    if (!user_) return;
    user_->setText(name);
    if (!name.isEmpty() && password_) {
        user_->setInitialWindow(false);
        password_->setInitialWindow(true);
        // The mark alone concerns the initial focus; this message asks the field to take the focus
        // now.
        password_->dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), nullptr);
    } else {
        // An empty name puts the mark back on the user field, undoing an earlier preset.
        if (password_) password_->setInitialWindow(false);
        user_->setInitialWindow(true);
    }
}

FXWString FXQPasswordDialog::getPassword() const { return password_ ? password_->getText() : FXWString(); }

// Gives the new password of the three-field form. Once onAccept has let the dialog pass, the
// repetition holds the same text.
FXWString FXQPasswordDialog::getSecondPassword() const { return second_ ? second_->getText() : FXWString(); }

long FXQPasswordDialog::onAccept(FXObject* sender, FXSelector selector, void* data) {
    // Two blank fields compare equal and are accepted. The old password plays no part in this
    // check.
    if (second_ && third_ && second_->getText() != third_->getText()) {
        FXQMessageBox::request mismatch;
        mismatch.owner = this;
        // The type is enough for a full box: build takes the title and the OK button from it when
        // the request names none.
        mismatch.flags = MBOX_ERROR;
        mismatch.text = FXWString(Processor::message_text(1092));
        // Called directly, without the detour of execute, because a message handler already runs
        // in GUI context.
        FXQMessageBox::runInGui(mismatch);
        // The message counts as handled and the base class never sees it, so the dialog stays open
        // with the typed text for another try.
        return 1;
    }
    return FXDialogBox::onCmdAccept(sender, selector, data);
}
