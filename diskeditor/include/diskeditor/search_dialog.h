#pragma once
// The search question: the pattern as text through a code page or as
// hexadecimal bytes (the two entries kept in step), whether case is
// ignored, and whether the pattern must start at one offset in a sector.
#include <cstdint>

#include <unicode/unistr.h>

#include "widgets/dialog_box.h"
#include "widgets/scroll_area.h"

class FXButton;
class FXCheckButton;
class FXComboBox;
class FXFont;
class FXTextField;
struct de_search_request;

// The pattern bytes as hexadecimal digits, 16 a row; edits the record's
// pattern in place and tells its shell window after each edit.
class de_hex_field : public FXScrollArea {
    FX_OBJECT_CLASS(de_hex_field)

public:
    de_hex_field(FXWindow* parent, std::uint32_t id, de_search_request* record, FXFont* font,
                 std::int32_t char_width, std::int32_t rows);

    void draw(FXDC& dc, const FXRect& rect) override;
    bool canFocus() const override { return true; }

    long onLeftBtnPress(FXObject*, FXSelector, void*);
    long onFocusIn(FXObject*, FXSelector, void*);
    long onFocusOut(FXObject*, FXSelector, void*);
    long onKeyPress(FXObject*, FXSelector, void*);

    std::uint32_t capacity() const { return static_cast<std::uint32_t>(rows_) * 16; }
    std::uint32_t cursorByte() const { return cursor_; }
    std::uint8_t cursorNibble() const { return nibble_; }
    void setCursor(std::uint32_t byte, std::uint8_t nibble) {
        cursor_ = byte;
        nibble_ = nibble;
    }
    // The byte and nibble under a point of the field.
    void hitTest(std::int32_t x, std::int32_t y, std::uint32_t* byte, std::uint8_t* nibble) const;
    // The key's edit; false for a key the field does not take.
    bool pressKey(std::uint32_t code);

protected:
    de_hex_field() = default;

private:
    std::uint32_t length() const;
    void moveRight();
    void moveLeft();
    void deleteAtCursor();
    void typeDigit(std::uint8_t value);
    void notice();

    std::int32_t rows_ = 3;
    FXFont* font_ = nullptr;
    std::int32_t char_width_ = 8;
    std::int32_t line_height_ = 16;
    de_search_request* record_ = nullptr;
    std::uint32_t cursor_ = 0;
    std::uint8_t nibble_ = 0;
};

class de_search_dlg : public FXDialogBox {
    FX_OBJECT_CLASS(de_search_dlg)

public:
    enum : std::uint32_t {
        ID_TEXT = 67,
        ID_PATTERN = 68,
        ID_CODEPAGE = 69,
        ID_MATCH_CASE = 70,
        ID_FIXED_OFFSET = 71,
        ID_OFFSET = 72,
        ID_HELP = 73,
    };

    de_search_dlg(FXWindow* owner, FXFont* font, std::int32_t char_width, de_search_request* record,
                  std::uint32_t sector_size);
    void create() override;

    long onTextChanged(FXObject*, FXSelector, void*);
    long onTextVerify(FXObject*, FXSelector, void*);
    long onPatternChanged(FXObject*, FXSelector, void*);
    long onCodePage(FXObject*, FXSelector, void*);
    long onMatchCase(FXObject*, FXSelector, void*);
    long onFixedOffset(FXObject*, FXSelector, void*);
    long onOffsetChanged(FXObject*, FXSelector, void*);
    long onUpdOk(FXObject*, FXSelector, void*);
    long onHelp(FXObject*, FXSelector, void*);

    // What the OK button's update decides.
    bool acceptable() const;

    FXTextField* textField() const { return text_; }
    de_hex_field* patternField() const { return pattern_; }
    FXTextField* offsetField() const { return offset_; }
    FXComboBox* codePageBox() const { return codepage_; }
    FXCheckButton* matchCaseButton() const { return match_case_; }
    FXCheckButton* fixedOffsetButton() const { return fixed_; }
    FXButton* okButton() const { return ok_; }

protected:
    de_search_dlg() = default;

private:
    de_search_request* record_ = nullptr;
    std::uint32_t sector_size_ = 512;
    FXTextField* text_ = nullptr;
    de_hex_field* pattern_ = nullptr;
    FXTextField* offset_ = nullptr;
    FXComboBox* codepage_ = nullptr;
    FXCheckButton* match_case_ = nullptr;
    FXCheckButton* fixed_ = nullptr;
    FXButton* ok_ = nullptr;
    bool offset_parses_ = true;
};

// The text encoded through the record's code page into at most the
// pattern's capacity; false when it would not fit (or no converter).
bool de_search_encode(const de_search_request& record, const icu::UnicodeString& text, std::uint8_t* out,
                      std::uint32_t* length);
// The record's pattern decoded through its code page.
icu::UnicodeString de_search_decode(const de_search_request& record);
