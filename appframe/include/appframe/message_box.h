#pragma once
// Message boxes: a modal dialog with a type picture, a mark-up text, a row
// of buttons chosen by flag bits and, when offered, a check box with which
// the user asks not to see the message again. Callers fill a request and
// run it from any thread; the box runs in GUI context and answers the flag
// of the pressed button.
#include <cstdint>

#include "toolkit/wstring.h"
#include "widgets/dialog_box.h"

class FXHorizontalFrame;
class FXIcon;
class FXQTextView;

// Types of a box (bits 0-2 of a request's flags).
enum : uint32_t {
    MBOX_TYPE_MASK = 0x7,
    MBOX_ERROR = 1,
    MBOX_INFORMATION = 2,
    MBOX_CONFIRMATION = 3,
    MBOX_WARNING = 4,
    MBOX_OFFER_DONTSHOW = 0x8,  // the check box "do not show again"
};

// Button flags, in the order of the row (left to right): OK, Yes, Yes to
// all, Skip, Retry, Ignore, Ignore all, No, Cancel, then four free buttons
// captioned by the request's extra text.
enum : uint32_t {
    MBOX_OK = 0x1,
    MBOX_CANCEL = 0x2,
    MBOX_YES = 0x4,
    MBOX_NO = 0x8,
    MBOX_YES_TO_ALL = 0x10,
    MBOX_SKIP = 0x20,
    MBOX_RETRY = 0x40,
    MBOX_IGNORE = 0x80,
    MBOX_IGNORE_ALL = 0x100,
    MBOX_FREE_1 = 0x200,
    MBOX_FREE_2 = 0x400,
    MBOX_FREE_3 = 0x800,
    MBOX_FREE_4 = 0x1000,
    MBOX_BUTTONS_MASK = 0x1FFF,
    MBOX_DONTSHOW_TICKED = 0x2000,  // in buttons: offer the check box; in answers: it was ticked
    MBOX_DEFAULT_SHIFT = 28,        // bits 28-31: index of the default button in the row
};

class FXQMessageBox : public FXDialogBox {
    FX_OBJECT_CLASS(FXQMessageBox)

public:
    // What a caller fills.
    struct request {
        FXWindow* owner = nullptr;  // required: its application runs the box
        uint32_t flags = 0;         // type and MBOX_OFFER_DONTSHOW
        FXWString text;             // mark-up
        FXWString caption;          // empty: the type's title
        uint32_t buttons = 0;       // button flags and the default index
        FXWString extra;            // captions of the free buttons, tab-separated
        FXWString key;              // under "DontShow"; empty: never suppressed
    };

    static constexpr uint32_t ID_DONTSHOW = 67;
    static constexpr uint32_t ID_BUTTON_BASE = 68;  // a button's id is its flag plus this
    static constexpr uint32_t ID_FIRST_BUTTON = ID_BUTTON_BASE + MBOX_OK;
    static constexpr uint32_t ID_LAST_BUTTON = ID_BUTTON_BASE + MBOX_DONTSHOW_TICKED;
    // No text wider than this makes the box wider, unless its buttons need it.
    static constexpr int32_t kWrapWidth = 450;
    static constexpr int32_t kMinButtonWidth = 80;

    FXQMessageBox(FXWindow* owner, const FXWString& caption, const FXWString& text, uint32_t buttons, FXIcon* icon,
                  uint32_t options, const FXWString& extra, bool offer, const FXWString& key);
    ~FXQMessageBox() override;

    // Picture, title and default buttons by type; a new box, not created.
    static FXQMessageBox* build(FXWindow* owner, uint32_t flags, const FXWString& text, const FXWString& caption,
                                uint32_t buttons, const FXWString& extra, const FXWString& key);
    // From any thread: the pressed button's flag, 2 for Escape or close,
    // plus MBOX_DONTSHOW_TICKED when ticked; 1 unshown when suppressed.
    static uint32_t execute(const request& request);
    // The part of execute that runs in GUI context (no suppression check).
    static uint32_t runInGui(const request& request);
    // The modal run with the wait cursor ended meanwhile.
    int32_t execute(uint32_t placement) override;

    void layout() override;
    int32_t getDefaultWidth() override;
    // Every button of the row as wide as the widest, at least 80.
    virtual void equalizeButtons();

    // A framework message as mark-up: the type letter, the code in eight
    // hexadecimal digits, the heading (bold when a text follows) and the
    // text.
    static FXWString formatText(uint32_t type, uint32_t facility, uint32_t number, const FXWString& heading,
                                const FXWString& text);
    // The settings section of suppressed messages.
    static const char16_t* dontShowSection();

    bool isTicked() const { return ticked_; }
    FXHorizontalFrame* getButtonRow() const { return button_row_; }

    long onDontShow(FXObject*, FXSelector, void*);
    long onButton(FXObject*, FXSelector, void*);
    long onCancel(FXObject*, FXSelector, void*);

protected:
    FXQMessageBox() = default;
    long answer(uint32_t value);
    // A box made lower than its text (placing keeps it on the screen) lets
    // the text scroll in the room the buttons leave; else the text stands whole.
    void fitText();

private:
    FXHorizontalFrame* button_row_ = nullptr;
    FXHorizontalFrame* text_row_ = nullptr;
    FXQTextView* text_view_ = nullptr;
    int32_t full_height_ = 0;  // with the whole text, at the box's width
    bool ticked_ = false;
};
