#pragma once
// The multi-line text widget: a gap buffer of UTF-16 units with navigation
// by lines, wrapped rows and words, brace matching and a search over
// collation elements; the text laid out in rows (word-wrapped or not), a
// cache of the visible rows' starts, drawing with the selection, and a
// blinking cursor painted straight on the window.
#include <cstdint>
#include <vector>

#include "toolkit/char_bit_set.h"
#include "toolkit/wstring.h"
#include "widgets/scroll_area.h"

class FXFont;
struct FXTimer;

U_NAMESPACE_BEGIN
class BreakIterator;
U_NAMESPACE_END

// Text options, besides the scroll area's and the layout's.
inline constexpr uint32_t TEXT_READONLY = 0x100000;
inline constexpr uint32_t TEXT_WORDWRAP = 0x200000;
inline constexpr uint32_t TEXT_OVERSTRIKE = 0x400000;
inline constexpr uint32_t TEXT_FIXEDWRAP = 0x800000;    // wrap at the wrap columns, not the viewport
inline constexpr uint32_t TEXT_NO_TABS = 0x1000000;     // indentation by spaces only
inline constexpr uint32_t TEXT_AUTOINDENT = 0x2000000;
inline constexpr uint32_t TEXT_SHOWCONTROL = 0x4000000; // tabs expanded, other controls as "^" and a letter
inline constexpr uint32_t TEXT_CARET_SCROLLABLE = 0x8000000;  // focus and caret only while a bar shows
inline constexpr uint32_t TEXT_NO_SELECTION = 0x10000000;
inline constexpr uint32_t TEXT_STYLE_MASK = 0x7F00000;

// The text's own bit of the flags word: the cursor is on the screen.
inline constexpr uint32_t FLAG_TEXT_CURSOR = 0x4000;
// Edited since the target last heard a command.
inline constexpr uint32_t FLAG_TEXT_CHANGED = 0x8000;

// Styles of a cell between paintRow and paintFragment.
inline constexpr uint32_t TEXT_STYLE_FILL = 0x200;      // past the row's end, or a tab
inline constexpr uint32_t TEXT_STYLE_SELECTED = 0x400;
inline constexpr uint32_t TEXT_STYLE_CONTROL = 0x800;

// What SEL_SELECTED and SEL_DESELECTED carry: the selection's start and
// length.
struct FXTextSelection {
    int32_t pos;
    int32_t n;
};

// What SEL_REPLACED carries: the range replaced and what came instead.
struct FXTextChange {
    int32_t pos;
    int32_t ndel;
    int32_t nins;
};

class FXText : public FXScrollArea {
    FX_OBJECT_CLASS(FXText)

public:
    enum : uint32_t {
        ID_CURSOR_TOP = FXWindow::ID_LAST,
        ID_CURSOR_BOTTOM,
        ID_CURSOR_HOME,
        ID_CURSOR_END,
        ID_CURSOR_RIGHT,
        ID_CURSOR_LEFT,
        ID_CURSOR_UP,
        ID_CURSOR_DOWN,
        ID_CURSOR_WORD_LEFT,
        ID_CURSOR_WORD_RIGHT,
        ID_CURSOR_PAGEDOWN,
        ID_CURSOR_PAGEUP,
        ID_CURSOR_SCRNTOP,
        ID_CURSOR_SCRNBTM,
        ID_CURSOR_SCRNCTR,
        ID_CURSOR_PAR_HOME,
        ID_CURSOR_PAR_END,
        ID_SCROLL_UP,
        ID_SCROLL_DOWN,
        ID_MARK,
        ID_EXTEND,
        ID_OVERST_STRING,
        ID_INSERT_STRING,
        ID_INSERT_NEWLINE,
        ID_INSERT_TAB,
        ID_CUT_SEL,
        ID_COPY_SEL,
        ID_PASTE_SEL,
        ID_DELETE_SEL,
        ID_SELECT_CHAR,
        ID_SELECT_WORD,
        ID_SELECT_LINE,
        ID_SELECT_ALL,
        ID_SELECT_MATCHING,
        ID_SELECT_BRACE,
        ID_SELECT_BRACK,
        ID_SELECT_PAREN,
        ID_SELECT_ANG,
        ID_DESELECT_ALL,
        ID_BACKSPACE,
        ID_BACKSPACE_WORD,
        ID_BACKSPACE_BOL,
        ID_DELETE,
        ID_DELETE_WORD,
        ID_DELETE_EOL,
        ID_DELETE_LINE,
        ID_TOGGLE_EDITABLE,
        ID_TOGGLE_OVERSTRIKE,
        ID_CURSOR_ROW,
        ID_CURSOR_COLUMN,
        ID_WRAP_COLUMNS,
        ID_TAB_COLUMNS,
        ID_TEXT_FORE_COLOR,
        ID_TEXT_BACK_COLOR,
        ID_TEXT_SELFORE_COLOR,
        ID_TEXT_SELBACK_COLOR,
        ID_TEXT_CURSOR_COLOR,
        ID_TOGGLE_HARD_TABS,
        ID_TOGGLE_AUTOINDENT,
        ID_CLEAN_INDENT,
        ID_SHIFT_LEFT,
        ID_SHIFT_RIGHT,
        ID_SHIFT_TABLEFT,
        ID_SHIFT_TABRIGHT,
        ID_UPPER_CASE,
        ID_LOWER_CASE,
        ID_GOTO_MATCHING,
        ID_GOTO_SELECTED,
        ID_GOTO_LINE,
        ID_SEARCH_FORW_SEL,
        ID_SEARCH_BACK_SEL,
        ID_SEARCH,
        ID_REPLACE,
        ID_LEFT_BRACE,
        ID_LEFT_BRACK,
        ID_LEFT_PAREN,
        ID_LEFT_ANG,
        ID_RIGHT_BRACE,
        ID_RIGHT_BRACK,
        ID_RIGHT_PAREN,
        ID_RIGHT_ANG,
        ID_LAST,
    };

    // Units of growSelection.
    enum SelectUnit : int32_t { SELECT_CHARS = 0, SELECT_WORDS = 1, SELECT_LINES = 2 };

    FXText(FXWindow* parent, FXObject* target = nullptr, uint32_t selector = 0, uint32_t options = 0,
           int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0);
    ~FXText() override;

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void create() override;
    void detach() override;
    void resize(int32_t width, int32_t height) override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    bool canFocus() const override;
    void setFocus() override;
    void killFocus() override;
    void draw(FXDC& dc, const FXRect& rect) override;
    void enable() override;
    void disable() override;
    void position(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void recalc() override;
    int32_t getContentWidth() override;
    int32_t getContentHeight() override;
    void moveContents(int32_t x, int32_t y) override;

    // The class's own operations.
    virtual void paintFragment(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h, int32_t pos, int32_t n,
                               uint32_t style);
    virtual void paintRow(FXDC& dc, int32_t row, int32_t left, int32_t right, int32_t from_index,
                          int32_t to_index);
    virtual int32_t spliceText(int32_t pos, int32_t n, const FXWString& text);
    virtual bool isCharShown(char16_t c) const;

    long onUpdate(FXObject*, FXSelector, void*);
    long onFocusIn(FXObject*, FXSelector, void*);
    long onFocusOut(FXObject*, FXSelector, void*);
    long onBlink(FXObject*, FXSelector, void*);
    long onKeyPress(FXObject*, FXSelector, void*);
    long onKeyRelease(FXObject*, FXSelector, void*);
    long onQueryHelp(FXObject*, FXSelector, void*);
    long onQueryTip(FXObject*, FXSelector, void*);
    long onCmdSetStringValue(FXObject*, FXSelector, void*);
    long onCmdGetStringValue(FXObject*, FXSelector, void*);
    long onCmdMove(FXObject*, FXSelector, void*);
    long onCmdSelect(FXObject*, FXSelector, void*);
    long onCmdEdit(FXObject*, FXSelector, void*);
    long onCmdTransfer(FXObject*, FXSelector, void*);
    long onCmdSetting(FXObject*, FXSelector, void*);
    long onCmdShift(FXObject*, FXSelector, void*);
    long onCmdCase(FXObject*, FXSelector, void*);
    long onCmdGoto(FXObject*, FXSelector, void*);
    long onCmdSearchSel(FXObject*, FXSelector, void*);
    long onCmdGotoLine(FXObject*, FXSelector, void*);
    long onCmdSearch(FXObject*, FXSelector, void*);
    long onCmdReplace(FXObject*, FXSelector, void*);
    long onCmdBlock(FXObject*, FXSelector, void*);
    long onUpdHaveSelection(FXObject*, FXSelector, void*);
    long onUpdPaste(FXObject*, FXSelector, void*);
    long onUpdToggle(FXObject*, FXSelector, void*);
    long onUpdInteger(FXObject*, FXSelector, void*);
    long onUpdColor(FXObject*, FXSelector, void*);
    long onLeftBtnPress(FXObject*, FXSelector, void*);
    long onLeftBtnRelease(FXObject*, FXSelector, void*);
    long onMiddleBtnPress(FXObject*, FXSelector, void*);
    long onMiddleBtnRelease(FXObject*, FXSelector, void*);
    long onRightBtnPress(FXObject*, FXSelector, void*);
    long onRightBtnRelease(FXObject*, FXSelector, void*);
    long onUngrabbed(FXObject*, FXSelector, void*);
    long onMotion(FXObject*, FXSelector, void*);
    long onAutoScroll(FXObject*, FXSelector, void*);
    long onBeginDrag(FXObject*, FXSelector, void*);
    long onEndDrag(FXObject*, FXSelector, void*);
    long onDragged(FXObject*, FXSelector, void*);
    long onDNDEnter(FXObject*, FXSelector, void*);
    long onDNDLeave(FXObject*, FXSelector, void*);
    long onDNDMotion(FXObject*, FXSelector, void*);
    long onDNDDrop(FXObject*, FXSelector, void*);
    long onDNDRequest(FXObject*, FXSelector, void*);
    long onSelectionGained(FXObject*, FXSelector, void*);
    long onSelectionLost(FXObject*, FXSelector, void*);
    long onSelectionRequest(FXObject*, FXSelector, void*);
    long onClipboardGained(FXObject*, FXSelector, void*);
    long onClipboardLost(FXObject*, FXSelector, void*);
    long onClipboardRequest(FXObject*, FXSelector, void*);

    // The contents. setText notifies nothing and answers the new length.
    int32_t setText(const FXWString& text);
    FXWString getText() const;
    void extractText(FXWString& out, int32_t pos, int32_t n) const;
    int32_t getLength() const { return length_; }
    char16_t getChar(int32_t pos) const { return charAt(pos); }
    // Replaces n characters at pos; a bad range ends the program. With
    // notify the target hears SEL_REPLACED (an FXTextChange) first and
    // SEL_CHANGED (the cursor position) after. Answers the inserted count.
    int32_t replaceText(int32_t pos, int32_t n, const FXWString& text, bool notify = false);
    int32_t insertText(int32_t pos, const FXWString& text, bool notify = false);
    int32_t removeText(int32_t pos, int32_t n, bool notify = false);
    int32_t appendText(const FXWString& text, bool notify = false);
    // Re-indents every line of [start, end) by columns; answers the new
    // text's length.
    int32_t shiftText(int32_t start, int32_t end, int32_t columns, bool notify = false);

    uint32_t getTextStyle() const;
    void setTextStyle(uint32_t style);
    bool isEditable() const { return !(options_ & TEXT_READONLY); }
    void setEditable(bool editable = true);

    // Navigation; positions are clamped to 0..length.
    int32_t lineStartOf(int32_t pos) const;
    int32_t lineEndOf(int32_t pos) const;
    int32_t nextLineStart(int32_t pos, int32_t n = 1) const;
    int32_t prevLineStart(int32_t pos, int32_t n = 1) const;
    int32_t afterLineEnd(int32_t pos) const;
    int32_t rowStartOf(int32_t pos);
    int32_t rowEndOf(int32_t pos);
    int32_t nextRowStart(int32_t pos, int32_t n = 1);
    int32_t prevRowStart(int32_t pos, int32_t n = 1);
    int32_t priorRowStart(int32_t pos);
    int32_t countLineBreaks(int32_t start, int32_t end) const;
    int32_t countRows(int32_t start, int32_t end);
    int32_t wordLeft(int32_t pos);
    int32_t wordRight(int32_t pos);
    int32_t wordStartAt(int32_t pos);
    int32_t wordEndAt(int32_t pos);
    bool isPosSelected(int32_t pos) const;
    // The partner of the brace ch at pos within [lo, hi], -1 when none.
    int32_t matchBrace(int32_t pos, int32_t lo, int32_t hi, char16_t ch, int32_t level = 1) const;
    // The first match at or after start, -1 when none; mode bit 4 ignores
    // case and accents.
    int32_t findText(const FXWString& pattern, int32_t start, uint32_t mode = 0);
    // findText, or with mode bit 1 the nearest match starting at or before
    // start; -1 when none.
    int32_t searchFrom(const FXWString& pattern, int32_t start, uint32_t mode = 0);
    // Shows the cursor at the partner of the brace before it for matchTime.
    void flashMatch();

    // Layout.
    int32_t charWidth(int32_t pos, int32_t indent) const;
    int32_t wrapEnd(int32_t start, int32_t width = 0);
    int32_t measureRows(int32_t start, int32_t end, int32_t& widest, int32_t& height, int32_t width = 0);
    // The row holding pos, counted from the text's start.
    int32_t rowOf(int32_t pos);
    int32_t posToY(int32_t pos);
    int32_t posToX(int32_t pos);
    int32_t posAtPoint(int32_t x, int32_t y);
    int32_t visibleRowOf(int32_t pos, int32_t from = 0) const;
    void showPosition(int32_t pos);
    void setTopRowPos(int32_t pos);
    void setBottomRowPos(int32_t pos);
    void setCenterRowPos(int32_t pos);
    void repaintRange(int32_t a, int32_t b);
    // Draws (FLAG_TEXT_CURSOR) or erases (0) the cursor straight on the window.
    void drawCursor(uint32_t state);

    // Marks. setCursorPos moves the cursor without notification; moveCursor
    // tells the target (SEL_CHANGED with the position) and forgets the
    // preferred column.
    void setCursorPos(int32_t pos);
    void moveCursor(int32_t pos, bool notify = false);
    // The cursor to a row (counted from the text's start) or a column of
    // its row, keeping the preferred column.
    void setCursorRow(int32_t row, bool notify = false);
    void setCursorColumn(int32_t column, bool notify = false);
    int32_t getCursorPos() const { return cursor_pos_; }
    int32_t getCursorRow() const { return cursor_row_; }
    int32_t getCursorColumn() const { return cursor_col_; }
    void setAnchorPos(int32_t pos);
    int32_t getAnchorPos() const { return anchor_pos_; }
    // Grows the selection from the anchor to pos by unit; an empty result
    // gives up the primary selection. Answers whether anything changed.
    bool growSelection(int32_t pos, int32_t unit = SELECT_CHARS, bool notify = false);
    // Gives up the selection; false when the window held none.
    bool dropSelection(bool notify = false);
    bool killSelection(bool notify = false) { return dropSelection(notify); }
    // Selects [pos, pos + n) with the anchor at pos and the cursor at the end.
    bool setSelection(int32_t pos, int32_t n, bool notify = false);
    bool selectAll(bool notify = false);
    int32_t getSelStartPos() const { return sel_start_pos_; }
    int32_t getSelEndPos() const { return sel_end_pos_; }
    int32_t getMouseMode() const { return mouse_mode_; }

    // Rows as the last layout left them.
    int32_t getNumRows() const { return row_count_; }
    int32_t getTopRow() const { return top_row_; }
    int32_t getTopPos() const { return top_pos_; }
    int32_t getVisibleRows() const { return visible_rows_; }
    const std::vector<int32_t>& getRowStarts() const { return row_starts_; }
    int32_t getTextWidth() const { return text_width_; }
    int32_t getTextHeight() const { return text_height_; }
    int32_t getWrapWidth() const { return wrap_width_; }
    int32_t getTabWidth() const { return tab_width_; }
    // The buffer: its size in units and the gap.
    int32_t getBufferSize() const { return static_cast<int32_t>(buffer_.size()); }
    int32_t getGapStart() const { return gap_start_; }
    int32_t getGapEnd() const { return gap_end_; }
    // Throws away the layout and measures the whole text again from the
    // position kept on top.
    void recompute();

    // Setters; each does nothing when the value stays.
    void setFont(FXFont* font);
    FXFont* getFont() const { return font_; }
    void setMarginTop(int32_t pixels);
    void setMarginBottom(int32_t pixels);
    void setMarginLeft(int32_t pixels);
    void setMarginRight(int32_t pixels);
    int32_t getMarginTop() const { return margin_top_; }
    int32_t getMarginBottom() const { return margin_bottom_; }
    int32_t getMarginLeft() const { return margin_left_; }
    int32_t getMarginRight() const { return margin_right_; }
    void setWrapColumns(int32_t columns);
    int32_t getWrapColumns() const { return wrap_columns_; }
    void setTabColumns(int32_t columns);
    int32_t getTabColumns() const { return tab_columns_; }
    void setVisibleRows(int32_t rows);
    int32_t getVisibleRowsHint() const { return visible_rows_hint_; }
    void setVisibleColumns(int32_t columns);
    int32_t getVisibleColumnsHint() const { return visible_columns_hint_; }
    void setTextColor(FXColor colour);
    FXColor getTextColor() const { return text_color_; }
    void setSelBackColor(FXColor colour);
    FXColor getSelBackColor() const { return sel_back_color_; }
    void setSelTextColor(FXColor colour);
    FXColor getSelTextColor() const { return sel_text_color_; }
    void setCursorColor(FXColor colour);
    FXColor getCursorColor() const { return cursor_color_; }
    void setHelpText(const FXWString& text) { help_text_ = text; }
    const FXWString& getHelpText() const { return help_text_; }
    void setTipText(const FXWString& text) { tip_text_ = text; }
    const FXWString& getTipText() const { return tip_text_; }
    void setDelimiters(const FXWString& text) { delimiters_.assign(text); }
    const FXCharBitSet& getDelimiters() const { return delimiters_; }
    void setMatchTime(int32_t microseconds) { match_time_ = microseconds; }
    int32_t getMatchTime() const { return match_time_; }
    bool isModified() const { return modified_ != 0; }
    void setModified(bool modified = true) { modified_ = modified ? 1 : 0; }

protected:
    FXText();

    // The gap buffer.
    char16_t charAt(int32_t pos) const {
        return buffer_[static_cast<size_t>(pos < gap_start_ ? pos : pos + gap_end_ - gap_start_)];
    }
    void moveGap(int32_t pos);
    void sizegap(int32_t n);
    void closeGap();
    // The iterator over the whole text, handed the text again when an edit
    // or another user changed what it holds; none without one.
    icu::BreakIterator* textIterator(icu::BreakIterator* iterator);

    // Layout.
    int32_t fontHeight() const;
    int32_t spaceWidth() const;
    int32_t textWidthOf(const char16_t* chars, int32_t n) const;
    // wrapEnd that also answers the row's width.
    int32_t wrapRow(int32_t start, int32_t width, int32_t& row_width);
    int32_t rowWidth(int32_t start, int32_t end) const;
    int32_t computeVisibleRows(int32_t height) const;
    void fillRowCache(int32_t from, int32_t to);
    void updateAfterEdit(int32_t rs, int32_t new_span, int32_t old_span, int32_t new_rows, int32_t old_rows);
    int32_t rowOfCache(int32_t pos) const;
    void computeCursorRow();
    void updateWidths();
    void repaintRows(int32_t first_row, int32_t last_row);
    void paintCursorLines(FXDC& dc, int32_t xx, int32_t top);
    void clipToText(FXDC& dc) const;
    bool scrollersShown() const;
    // The scroll area's layout with the wrap width and the bars' steps,
    // without painting the window again.
    void layoutBars();

    std::vector<char16_t> buffer_;
    std::vector<int32_t> row_starts_;
    int32_t length_ = 0;
    int32_t row_count_ = 1;
    int32_t visible_rows_ = 20;
    int32_t gap_start_ = 0;
    int32_t gap_end_ = 0;
    int32_t top_pos_ = 0;
    int32_t keep_pos_ = 0;
    int32_t top_row_ = 0;
    int32_t sel_start_pos_ = 0;
    int32_t sel_end_pos_ = 0;
    int32_t anchor_pos_ = 0;
    int32_t cursor_pos_ = 0;
    int32_t cursor_row_ = 0;
    int32_t cursor_col_ = 0;
    int32_t pref_col_ = -1;
    int32_t margin_top_ = 2;
    int32_t margin_bottom_ = 2;
    int32_t margin_left_ = 3;
    int32_t margin_right_ = 3;
    int32_t wrap_width_ = 80;
    int32_t wrap_columns_ = 80;
    int32_t tab_width_ = 8;
    int32_t tab_columns_ = 8;
    FXFont* font_ = nullptr;
    FXColor text_color_ = 0;
    FXColor sel_back_color_ = 0;
    FXColor sel_text_color_ = 0;
    FXColor cursor_color_ = 0;
    FXTimer* blink_timer_ = nullptr;
    int32_t text_width_ = 0;
    int32_t text_height_ = 0;
    FXWString clipped_;
    FXCharBitSet delimiters_;
    int32_t visible_rows_hint_ = 0;
    int32_t visible_columns_hint_ = 0;
    FXWString help_text_;
    FXWString tip_text_;
    int32_t match_time_ = 0;
    uint8_t modified_ = 0;
    // The pointer's mode: 0 none; 1, 2, 3 selecting by characters, words,
    // rows; 4 dragging the contents; 5 dragging text out; 6 middle button
    // down to paste; 7 middle button down in the selection.
    int32_t mouse_mode_ = 0;
    int32_t grab_x_ = 0;
    int32_t grab_y_ = 0;
    // Where the last button press was, for the drag threshold.
    int32_t press_x_ = 0;
    int32_t press_y_ = 0;

    // The pointer's selection step of motion and auto-scrolling.
    void selectTo(int32_t x, int32_t y);
    bool beyondThreshold(int32_t x, int32_t y) const;
    int32_t preferredColumn() const { return pref_col_ >= 0 ? pref_col_ : cursor_col_; }
    void finishEdit();
    void prepareToType();
    // The column of pos counted from its line's start, tabs to their stops.
    int32_t lineColumnOf(int32_t pos) const;
    void overstrike(const FXWString& text);
    void shiftLines(int32_t amount);
    void changeCase(bool upper);
    bool selectBlock(char16_t open, char16_t close);
    // The unmatched brace before pos (open) or from pos on (close), -1 when none.
    int32_t unmatchedBefore(int32_t pos, char16_t open, char16_t close, int32_t level) const;
    int32_t unmatchedAfter(int32_t pos, char16_t open, char16_t close, int32_t level) const;
    // Where a search goes from: the cursor, or past the selection when the
    // cursor lies in it (before it for a backward search).
    int32_t searchStart(bool backward) const;
    int32_t matchedLength(int32_t found, const FXWString& pattern) const;
    // One step of the search and replace dialogs; each beeps when nothing
    // is found and answers whether something was.
    bool searchOnce(const FXWString& pattern, uint32_t mode);
    bool replaceOnce(const FXWString& pattern, const FXWString& replacement, uint32_t mode);
    // Every match from the start, each search going on after the
    // replacement put in; answers how many were replaced.
    int32_t replaceAll(const FXWString& pattern, const FXWString& replacement, uint32_t mode);
    long sendSelf(uint32_t type, void* data);
    long sendCommand(uint32_t id, void* data = nullptr);

private:
    // Which text version the break iterators were last handed.
    uint64_t text_version_ = 1;
    uint64_t line_iterator_version_ = 0;
    uint64_t word_iterator_version_ = 0;
    // Widths of the units 0..255, -1 until asked; cleared with the font.
    mutable int16_t narrow_widths_[256];
    void clearWidths() const;
};
