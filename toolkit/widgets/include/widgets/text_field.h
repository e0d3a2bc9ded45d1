#pragma once
// The single-line text entry: one line of text with a cursor, a selection
// anchor, a blinking I-beam caret and horizontal scrolling; insert and
// overstrike typing, integer, real and length checks, a password mask, the
// primary selection and the clipboard. Its target hears SEL_CHANGED after
// every edit and one SEL_COMMAND when the user commits (Return, or leaving
// the field), each with the text as NUL-terminated UTF-16 characters.
#include <cstdint>

#include "toolkit/wstring.h"
#include "widgets/frame.h"
#include "widgets/label.h"

class FXFont;
struct FXTimer;

// Text-field options, besides the frame's; the justification bits are the
// label's (JUSTIFY_LEFT, JUSTIFY_RIGHT, JUSTIFY_TOP, JUSTIFY_BOTTOM).
inline constexpr uint32_t TEXTFIELD_PASSWD = 0x800000;       // shown and handed out as U+25CF
inline constexpr uint32_t TEXTFIELD_INTEGER = 0x1000000;
inline constexpr uint32_t TEXTFIELD_REAL = 0x2000000;
inline constexpr uint32_t TEXTFIELD_READONLY = 0x4000000;
inline constexpr uint32_t TEXTFIELD_ENTER_ONLY = 0x8000000;  // commits on Return only, not on focus loss
inline constexpr uint32_t TEXTFIELD_LIMITED = 0x10000000;    // no longer than the column count
inline constexpr uint32_t TEXTFIELD_OVERSTRIKE = 0x20000000;
inline constexpr uint32_t TEXTFIELD_NO_FOCUS = 0x40000000;   // never takes the focus
inline constexpr uint32_t TEXTFIELD_NO_CLICK = 0x80000000;   // clicks neither move the cursor nor select
inline constexpr uint32_t TEXTFIELD_STYLE_MASK = 0x3F800000;
inline constexpr uint32_t TEXTFIELD_JUSTIFY_MASK = 0x78000;

// The text field's own bits of the flags word (FLAG_PRESSED is the
// controls' shared one).
inline constexpr uint32_t FLAG_CARET = 0x4000;    // the caret is on the screen
inline constexpr uint32_t FLAG_CHANGED = 0x8000;  // edited since the last command

// What a password field shows for every character.
inline constexpr char16_t kPasswordMask = u'\u25CF';

class FXTextField : public FXFrame {
    FX_OBJECT_CLASS(FXTextField)

public:
    enum : uint32_t {
        ID_CURSOR_HOME = FXWindow::ID_LAST,  // 61
        ID_CURSOR_END,
        ID_CURSOR_RIGHT,
        ID_CURSOR_LEFT,
        ID_MARK,
        ID_EXTEND,
        ID_SELECT_ALL,
        ID_DESELECT_ALL,
        ID_CUT_SEL,
        ID_COPY_SEL,
        ID_PASTE_SEL,
        ID_DELETE_SEL,
        ID_OVERST_STRING,
        ID_INSERT_STRING,
        ID_BACKSPACE,
        ID_DELETE,
        ID_TOGGLE_EDITABLE,
        ID_TOGGLE_OVERSTRIKE,  // 78
        ID_LAST,
    };

    FXTextField(FXWindow* parent, int32_t columns, FXObject* target = nullptr, uint32_t selector = 0,
                uint32_t options = FRAME_SUNKEN, int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0,
                int32_t padleft = 3, int32_t padright = 3, int32_t padtop = 2, int32_t padbottom = 2);
    ~FXTextField() override;

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void create() override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    bool canFocus() const override;
    void setFocus() override;
    void killFocus() override;
    void draw(FXDC& dc, const FXRect& rect) override;
    void enable() override;
    void disable() override;

    long onKeyPress(FXObject*, FXSelector, void*);
    long onKeyRelease(FXObject*, FXSelector, void*);
    long onLeftBtnPress(FXObject*, FXSelector, void*);
    long onLeftBtnRelease(FXObject*, FXSelector, void*);
    long onMiddleBtnPress(FXObject*, FXSelector, void*);
    long onMiddleBtnRelease(FXObject*, FXSelector, void*);
    long onMotion(FXObject*, FXSelector, void*);
    long onFocusIn(FXObject*, FXSelector, void*);
    long onFocusOut(FXObject*, FXSelector, void*);
    long onFocusSelf(FXObject*, FXSelector, void*);
    long onSelectionChanged(FXObject*, FXSelector, void*);
    long onSelectionRequest(FXObject*, FXSelector, void*);
    long onClipboardLost(FXObject*, FXSelector, void*);
    long onClipboardGained(FXObject*, FXSelector, void*);
    long onClipboardRequest(FXObject*, FXSelector, void*);
    long onAutoScroll(FXObject*, FXSelector, void*);
    long onBlink(FXObject*, FXSelector, void*);
    long onVerify(FXObject*, FXSelector, void*);
    long onChanged(FXObject*, FXSelector, void*);
    long onQueryTip(FXObject*, FXSelector, void*);
    long onQueryHelp(FXObject*, FXSelector, void*);
    long onUpdToggleEditable(FXObject*, FXSelector, void*);
    long onUpdToggleOverstrike(FXObject*, FXSelector, void*);
    long onCmdSetValue(FXObject*, FXSelector, void*);
    long onCmdSetIntValue(FXObject*, FXSelector, void*);
    long onCmdSetRealValue(FXObject*, FXSelector, void*);
    long onCmdSetStringValue(FXObject*, FXSelector, void*);
    long onCmdGetIntValue(FXObject*, FXSelector, void*);
    long onCmdGetRealValue(FXObject*, FXSelector, void*);
    long onCmdGetStringValue(FXObject*, FXSelector, void*);
    long onCmdCursorHome(FXObject*, FXSelector, void*);
    long onCmdCursorEnd(FXObject*, FXSelector, void*);
    long onCmdCursorRight(FXObject*, FXSelector, void*);
    long onCmdCursorLeft(FXObject*, FXSelector, void*);
    long onCmdMark(FXObject*, FXSelector, void*);
    long onCmdExtend(FXObject*, FXSelector, void*);
    long onCmdSelectAll(FXObject*, FXSelector, void*);
    long onCmdDeselectAll(FXObject*, FXSelector, void*);
    long onCmdCutSel(FXObject*, FXSelector, void*);
    long onCmdCopySel(FXObject*, FXSelector, void*);
    long onCmdPasteSel(FXObject*, FXSelector, void*);
    long onCmdDeleteSel(FXObject*, FXSelector, void*);
    long onCmdOverstString(FXObject*, FXSelector, void*);
    long onCmdInsertString(FXObject*, FXSelector, void*);
    long onCmdBackspace(FXObject*, FXSelector, void*);
    long onCmdDelete(FXObject*, FXSelector, void*);
    long onCmdToggleEditable(FXObject*, FXSelector, void*);
    long onCmdToggleOverstrike(FXObject*, FXSelector, void*);

    // The contents; no notification.
    void setText(const FXWString& text);
    const FXWString& getText() const { return text_; }
    void setFont(FXFont* font);
    FXFont* getFont() const { return font_; }
    void setTextColor(FXColor colour);
    FXColor getTextColor() const { return text_color_; }
    void setSelBackColor(FXColor colour);
    FXColor getSelBackColor() const { return selback_color_; }
    void setSelTextColor(FXColor colour);
    FXColor getSelTextColor() const { return seltext_color_; }

    void setCursorPos(int32_t position);
    int32_t getCursorPos() const { return cursor_; }
    void setAnchorPos(int32_t position);
    int32_t getAnchorPos() const { return anchor_; }
    // Owns or gives up the primary selection between anchor and position.
    void extendSelection(int32_t position);
    bool killSelection();
    void selectAll();
    void setSelection(int32_t position, int32_t length);
    bool isPosSelected(int32_t position) const;

    void setEditable(bool editable = true);
    bool isEditable() const { return !(options_ & TEXTFIELD_READONLY); }
    void setNumColumns(int32_t count);
    int32_t getNumColumns() const { return columns_; }
    void setTextStyle(uint32_t bits);
    uint32_t getTextStyle() const { return options_ & TEXTFIELD_STYLE_MASK; }
    void setJustify(uint32_t bits);
    uint32_t getJustify() const { return options_ & TEXTFIELD_JUSTIFY_MASK; }
    void setHelpText(const FXWString& text) { help_ = text; }
    const FXWString& getHelpText() const { return help_; }
    void setTipText(const FXWString& text) { tip_ = text; }
    const FXWString& getTipText() const { return tip_; }
    // A pending change becomes one SEL_COMMAND (unless enter only).
    void flushChange();

    // Geometry: window x of a position, position nearest to a window x.
    int32_t getCoordOfPos(int32_t position) const;
    int32_t getPosAt(int32_t x) const;
    bool isPosVisible(int32_t position) const;
    void makePositionVisible(int32_t position);
    int32_t getShift() const { return shift_; }
    // Draws the I-beam (FLAG_CARET) or erases it (0) straight on the window.
    void drawCursor(uint32_t state);
    // The characters [from, to) with the selection's looks.
    void drawTextRange(FXDC& dc, int32_t from, int32_t to);

protected:
    FXTextField();

private:
    static int32_t clampPosition(int32_t position, int32_t length) {
        return position < 0 ? 0 : position > length ? length : position;
    }
    bool password() const { return (options_ & TEXTFIELD_PASSWD) != 0; }
    bool rightJustified() const { return (options_ & JUSTIFY_RIGHT) != 0; }
    int32_t textLeft() const { return border_ + padleft_; }
    int32_t textRight() const { return width_ - border_ - padright_; }
    // Pixel widths: the whole text, the characters [from, to).
    int32_t textWidth() const;
    int32_t rangeWidth(int32_t from, int32_t to) const;
    // What leaves the field: mask characters in a password field.
    FXWString handedOut(int32_t from, int32_t to) const;
    int32_t selectionStart() const { return anchor_ < cursor_ ? anchor_ : cursor_; }
    int32_t selectionEnd() const { return anchor_ < cursor_ ? cursor_ : anchor_; }
    // A SEL_COMMAND with an id to the field itself.
    long command(uint32_t id, void* data = nullptr);
    // True when the field's checks or its target refuse the candidate; a
    // check that rewrites the text in place (upper-casing, say) is kept.
    bool refuses(FXWString& candidate);
    // The text after an edit: flags, layout, cursor, repaint, SEL_CHANGED.
    void edited(int32_t cursor);
    // Sends the target one selector type with the text.
    void notify(uint32_t type);
    void typeText(const FXWString& typed);
    void startBlink();
    void stopBlink();
    void drawFragment(FXDC& dc, int32_t from, int32_t to, int32_t origin, int32_t top, bool transparent);
    void drawCaretLines(FXDC& dc);

    FXWString text_;
    FXFont* font_ = nullptr;
    FXColor text_color_ = 0;
    FXColor selback_color_ = 0;
    FXColor seltext_color_ = 0;
    int32_t cursor_ = 0;
    int32_t anchor_ = 0;
    FXTimer* blink_timer_ = nullptr;
    FXTimer* scroll_timer_ = nullptr;
    int32_t columns_ = 0;
    int32_t shift_ = 0;
    FXWString clipboard_;
    FXWString help_;
    FXWString tip_;
};
