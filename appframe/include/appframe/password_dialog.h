#pragma once
// The credentials dialog: a banner, a prompt, an optional user-name field
// and one password field, or three (old, new and its confirmation) whose
// last two must agree before OK closes it.
#include <cstdint>

#include "toolkit/wstring.h"
#include "widgets/dialog_box.h"

class FXTextField;

// Options of the dialog.
inline constexpr uint32_t PASSWORD_USER_NAME = 0x10000000;
inline constexpr uint32_t PASSWORD_THREE_FIELDS = 0x20000000;

class FXQPasswordDialog : public FXDialogBox {
    FX_OBJECT_CLASS(FXQPasswordDialog)

public:
    FXQPasswordDialog(FXWindow* owner, const FXWString& caption, const FXWString& prompt, uint32_t options);
    ~FXQPasswordDialog() override;

    // Empty without the field.
    FXWString getUserName() const;
    // Fills the user-name field; a name puts the cursor in the password field.
    void setUserName(const FXWString& name);
    FXWString getPassword() const;
    // Empty without three fields.
    FXWString getSecondPassword() const;

    FXTextField* getUserField() const { return user_; }
    FXTextField* getPasswordField() const { return password_; }
    FXTextField* getSecondField() const { return second_; }
    FXTextField* getThirdField() const { return third_; }

    long onAccept(FXObject*, FXSelector, void*);

protected:
    FXQPasswordDialog() = default;

private:
    FXTextField* user_ = nullptr;
    FXTextField* password_ = nullptr;
    FXTextField* second_ = nullptr;
    FXTextField* third_ = nullptr;
};
