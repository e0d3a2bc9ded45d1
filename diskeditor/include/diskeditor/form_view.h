#pragma once
// The base of the structure views: the sector under the cursor as a form of
// typed fields in a scroll window, the selection of whole fields with the
// mouse, and the keyboard focus kept on the field under the cursor.
#include <cstdint>
#include <vector>

#include "diskeditor/control.h"
#include "diskeditor/form_choice.h"
#include "diskeditor/form_field.h"
#include "diskeditor/form_text.h"
#include "diskeditor/records.h"
#include "widgets/scroll_window.h"

class de_switcher;
class FXLabel;
class FXMatrix;
struct FXEvent;
class FXVerticalFrame;
class FXHorizontalFrame;

class fx_form_view : public FXScrollWindow, public de_control {
    FX_OBJECT_CLASS(fx_form_view)

public:
    enum : std::uint32_t { ID_FORM = 61, ID_SCROLL_UP = 62, ID_SCROLL_DOWN = 63 };
    static constexpr std::int32_t kAutoScrollMilliseconds = 40;
    static constexpr std::int32_t kAutoScrollStep = 20;

    fx_form_view(FXWindow* parent, de_switcher* switcher);
    ~fx_form_view() override;

    using de_control::position;
    using de_control::startAutoScroll;
    using de_control::stopAutoScroll;

    bool canFocus() const override { return true; }
    void layout() override;

    virtual void refreshForm();
    virtual void repaintFieldSelection();
    virtual void refreshAt(const de_position& at);
    virtual bool noFieldSelection();
    // With a field: scroll it fully into view; with none: focus the field under the cursor.
    virtual void revealField(de_form* field);
    virtual void resetSync();
    virtual void commitFields();
    virtual de_form* firstField();
    virtual de_form* nextField();
    virtual void endFields();
    virtual void rowStartPosition(de_position& out);
    virtual void focusInitialField();

    // de_control
    void repaintView() override { refreshForm(); }
    void refresh() override { repaintFieldSelection(); }
    void repaintAt(const de_position& at) override { refreshAt(at); }
    std::int32_t verticalBarWidth() override;
    bool isSelectionEmpty() override { return noFieldSelection(); }
    void reset() override { resetSync(); }
    void releaseGrab() override;
    FXWindow* window() override { return this; }
    void repaintCursor(bool) override {}
    void repaintCursorEverywhere(bool) override {}
    void showCursor(de_form* origin) override { revealField(origin); }
    void commitInput() override { commitFields(); }
    void selectionRange(de_position& out) override;
    void currentPosition(de_position& out) override { rowStartPosition(out); }

    // Form building, for the constructors of the views.
    fx_byte_field* addByte(FXWindow* parent, std::int32_t offset, const FXWString& text);
    fx_hex_byte_field* addHexByte(FXWindow* parent, std::int32_t offset, const FXWString& text,
                                  de_form** link = nullptr);
    fx_word_field* addWord(FXWindow* parent, std::int32_t offset, const FXWString& text);
    fx_hex_word_field* addHexWord(FXWindow* parent, std::int32_t offset, const FXWString& text);
    fx_dword_field* addDword(FXWindow* parent, std::int32_t offset, const FXWString& text, de_form** link = nullptr);
    fx_hex_dword_field* addHexDword(FXWindow* parent, std::int32_t offset, const FXWString& text,
                                    de_form** link = nullptr);
    fx_qword_field* addQword(FXWindow* parent, std::int32_t offset, const FXWString& text);
    fx_text* addText(FXWindow* parent, std::int32_t offset, std::int32_t length, const FXWString& text);
    fx_logic* addFlag(FXWindow* frame, std::int32_t offset, std::uint8_t mask, const FXWString& text,
                      de_form** link = nullptr);
    // A field built elsewhere joins the form (in list order).
    template <class Field>
    Field* addField(Field* field) {
        fields_.append(field);
        return field;
    }
    FXLabel* addCaption(FXWindow* parent, const FXWString& text);
    FXLabel* addPlainLabel(FXWindow* parent, const FXWString& text);
    FXLabel* addHeader(FXWindow* parent, const FXWString& text);
    FXLabel* addGridHeader(FXWindow* parent, const FXWString& text);
    FXHorizontalFrame* addRow(FXWindow* parent);
    FXMatrix* addMatrix(FXWindow* parent, std::int32_t columns);

    FXVerticalFrame* content() const { return content_; }
    FXLabel* caption() const { return caption_; }
    de_list& fields() { return fields_; }
    de_switcher* switcher() const { return switcher_; }
    // Field focus moves the cursor only while this is set.
    bool cursorFollows() const { return cursor_follows_; }
    bool synchronised() const { return synchronised_; }
    // The field the keyboard focus is in, if any.
    de_form* focusedField();
    // The field whose bytes hold the cursor's offset; none when no field covers it.
    de_form* fieldAtCursor();
    // Whether the field is inside the current mouse selection.
    bool fieldSelected(de_form* field);
    // The widget's top and height in content coordinates.
    void fieldSpan(de_form* field, std::int32_t* top, std::int32_t* height);
    std::int32_t dragAnchor() const { return drag_anchor_; }
    std::int32_t dragCurrent() const { return drag_current_; }

    long onKeyPress(FXObject*, FXSelector, void*);
    long onKeyRelease(FXObject*, FXSelector, void*);
    long onFormPress(FXObject*, FXSelector, void*);
    long onLeftBtnRelease(FXObject*, FXSelector, void*);
    long onMotion(FXObject*, FXSelector, void*);
    long onAutoScrollChore(FXObject*, FXSelector, void*);
    long onScrollUpTimer(FXObject*, FXSelector, void*);
    long onScrollDownTimer(FXObject*, FXSelector, void*);
    long onFocusOut(FXObject*, FXSelector, void*);
    long onUngrabbed(FXObject*, FXSelector, void*);
    long onFocusUpDown(FXObject*, FXSelector, void*);

protected:
    fx_form_view();
    // Gives the field the keyboard focus without moving the cursor, and reveals it.
    void focusQuietly(de_form* field);
    // Focuses the field under the cursor; false when there is none.
    bool focusFieldAtCursor();
    void stepSector(bool forward);
    // Every field of the walk, in its order: the base works on these. It
    // leaves the walk alone, so a caller may be walking the fields.
    std::vector<de_form*> walkedFields();
    virtual void collectFields(std::vector<de_form*>& out);

    de_switcher* switcher_ = nullptr;
    FXVerticalFrame* content_ = nullptr;
    FXLabel* caption_ = nullptr;

private:
    // The pointer's y in content coordinates.
    std::int32_t contentY(const FXEvent* event) const;
    // The first and last selected fields in list order; none when nothing is selected.
    void selectedBounds(de_form** first, de_form** last);

    // The window tree deletes the fields: the list only points at them.
    de_list fields_{false};
    de_list_iterator walk_;
    std::int32_t drag_anchor_ = 0;
    std::int32_t drag_current_ = 0;
    bool synchronised_ = false;
    bool cursor_follows_ = true;
};
