#pragma once
// The question asked when the disk layer cannot lock a volume for its own
// use: up to six answers, chosen by the high bits of the flags word (its low
// bits are the dialog's window options).
#include <cstdint>

#include "toolkit/wstring.h"
#include "widgets/dialog_box.h"

class FXQDaLockDialog : public FXDialogBox {
    FX_OBJECT_CLASS(FXQDaLockDialog)

public:
    // Answer bits of the flags word, in the order of the buttons.
    enum : uint32_t {
        LOCK_RETRY = 0x10000000,          // answer 1
        LOCK_DISMOUNT_RETRY = 0x08000000, // answer 2
        LOCK_CONTINUE = 0x20000000,       // answer 3
        LOCK_SKIP = 0x40000000,           // answer 3
        LOCK_SKIP_VOLUME = 0x80000000,    // answer 3
        LOCK_LEAVE_OUT = 0x04000000,      // answer 3: an object in use is left out of the run
        LOCK_CANCEL = 0x00100000,         // answer 0
        LOCK_STOP_WRITING = 0x02000000,   // with cancel: it stops a write of its own, not a wipe
    };
    enum : uint32_t { ID_TEXT = 67, ID_ANSWER_CANCEL = 68, ID_ANSWER_LAST = 73 };
    static constexpr int32_t kMaxDefaultWidth = 400;

    // With a text, the text says what keeps the object from being written
    // and the buttons say what it offers (look again, leave it out, stop the
    // wipe, or stop writing), under the title given; without one, the dialog's own text,
    // title and buttons about a volume.
    FXQDaLockDialog(FXWindow* owner, uint32_t flags, const FXWString& text = FXWString(),
                    const FXWString& title = FXWString());

    // The answer: the button's id less 68.
    long onAnswer(FXObject* sender, FXSelector selector, void* data);
    // A link of the text: the dialog's own message to its target.
    long onTextCommand(FXObject* sender, FXSelector selector, void* data);
    int32_t getDefaultWidth() override;

protected:
    FXQDaLockDialog() = default;
};
