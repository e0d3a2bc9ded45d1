#pragma once
// A read-only, scrollable view of a text in a small tag mark-up: paragraph
// alignment, bold runs, colours, indents, tab stops, two-column tables,
// no-wrap runs, underlined hot keys and clickable links. The text is cut
// into segments at the application's line-break opportunities, wrapped to
// the view's width, aligned line by line and drawn in its scroll area.
#include <cstdint>
#include <vector>

#include "toolkit/types.h"
#include "toolkit/wstring.h"
#include "widgets/scroll_area.h"

class FXFont;
class FXImage;

// Constructor options of the view.
inline constexpr uint32_t TEXTVIEW_BASECOLOR = 0x100000;  // the application's base colour behind the text
inline constexpr uint32_t TEXTVIEW_JUSTIFY = 0x200000;    // paragraphs start justified

// The control characters the parsed text holds in place of tags.
inline constexpr char16_t TEXTVIEW_LINEFEED = u'\n';
inline constexpr char16_t TEXTVIEW_TAB = u'\t';
inline constexpr char16_t TEXTVIEW_COLUMN = u'\x03';

// A colour word that stands for "the default" in a style.
inline constexpr FXColor TEXTVIEW_DEFAULT_COLOR = 0xFFFFFFFF;

// Bits of a style's flags.
enum : uint32_t {
    TEXTSTYLE_RIGHT = 0x1,
    TEXTSTYLE_CENTER = 0x2,
    TEXTSTYLE_JUSTIFY = 0x4,
    TEXTSTYLE_COLUMN = 0x8,
    TEXTSTYLE_ALIGN_MASK = 0xF,
    TEXTSTYLE_BOLD = 0x20,
    TEXTSTYLE_UNDERLINE = 0x80,
    TEXTSTYLE_FONT_MASK = 0xF0,
    TEXTSTYLE_LINK = 0x100,
    TEXTSTYLE_INDENT = 0x200,
    TEXTSTYLE_NOWRAP = 0x400,
    TEXTSTYLE_TABLE = 0x800,
};

// Bits of a segment's flags.
enum : uint32_t {
    TEXTSEG_FORCED_END = 0x1,  // a line feed ends the line after it (not part of it)
    TEXTSEG_WRAPPED = 0x2,     // wrapping broke the line after it
    TEXTSEG_KEEP = 0x4,        // stays with the next one (a no-wrap run)
    TEXTSEG_BLANK = 0x8,       // ends with a blank: a break and a justification gap
    TEXTSEG_TAB = 0x10,        // a tab stands before it
    TEXTSEG_COLUMN = 0x20,     // a table's second column starts at it
};

// What is in effect from a text position on. Widths are in units, the
// width of "x" in the normal font.
struct FXQTextStyle {
    uint32_t flags = 0;
    FXColor color = TEXTVIEW_DEFAULT_COLOR;      // the view's text colour at drawing time
    FXColor backColor = TEXTVIEW_DEFAULT_COLOR;  // the window's back colour
    int32_t indent = 4;
    int32_t tabPoint = 8;
    int32_t tableWidth = 0;  // 0: sized by the widest first column
    int32_t tablePad = 2;
    int32_t link = 0;        // index into the link targets
};

struct FXQTextSegment {
    int32_t start = 0;
    int32_t end = 0;  // exclusive
    int32_t x = 0;    // left edge in the content, margins included
    int32_t width = 0;
    int32_t trimmedWidth = 0;  // without trailing blanks
    uint32_t flags = 0;
};

struct FXQTextLine {
    int32_t first = 0;  // segment indices, both inclusive
    int32_t last = 0;
};

class FXQTextView : public FXScrollArea {
    FX_OBJECT_CLASS(FXQTextView)

public:
    // The view's own command for a link its target did not take.
    enum : uint32_t { ID_LINK = FXWindow::ID_LAST, ID_LAST_TEXTVIEW };

    // Window flags of the view: the text must be wrapped again, and its
    // segments measured again.
    static constexpr uint32_t FLAG_REWRAP = 0x40;
    static constexpr uint32_t FLAG_REMEASURE = 0x8000;
    // Beyond this many pixels missing per gap a justified line stays ragged.
    static constexpr int32_t kJustifyLimit = 19;
    // The largest indent, tab point, table width or pad a tag sets, in
    // units: already wider than a screen. Descriptions come from files, so
    // larger numbers are cut to it.
    static constexpr int32_t kMaxUnits = 1024;
    // How far right the layout places anything, in pixels: far beyond any
    // screen, with room left to add a segment's width in 32 bits.
    static constexpr int32_t kFarthest = INT32_MAX / 2;

    FXQTextView(FXWindow* parent, FXObject* target = nullptr, uint32_t selector = 0, uint32_t options = 0,
                int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0);
    ~FXQTextView() override;

    // Parses the mark-up; 1, or 0 when the application has no line-break
    // iterator (nothing changes) or a tag is not closed (the view shows an
    // empty text).
    int32_t setText(const FXWString& markup);
    // Used by runs of the default colour; "/textcolor" copies it at parse
    // time. No repaint.
    void setDefaultTextColor(FXColor color) { text_color_ = color; }
    // Copied into links when a text is parsed: set it before setText.
    void setLinkColor(FXColor color) { link_color_ = color; }
    void setMargins(int32_t left, int32_t right, int32_t top, int32_t bottom);

    void create() override;
    void destroy() override;
    void resize(int32_t w, int32_t h) override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    bool canFocus() const override;
    void draw(FXDC& dc, const FXRect& rect) override;
    void position(int32_t x, int32_t y, int32_t w, int32_t h) override;
    int32_t getContentWidth() override;
    int32_t getContentHeight() override;
    // Wraps to the stored width and clears the re-wrap mark.
    virtual void relayout();

    long onMotion(FXObject*, FXSelector, void*);
    long onUpdate(FXObject*, FXSelector, void*);
    long onFocusIn(FXObject*, FXSelector, void*);
    long onFocusOut(FXObject*, FXSelector, void*);
    long onLeftBtnPress(FXObject*, FXSelector, void*);
    long onLeftBtnRelease(FXObject*, FXSelector, void*);
    long onLinkCommand(FXObject*, FXSelector, void*);
    long onKeyPress(FXObject*, FXSelector, void*);
    long onKeyRelease(FXObject*, FXSelector, void*);
    long onHotKeyPress(FXObject*, FXSelector, void*);
    long onHotKeyRelease(FXObject*, FXSelector, void*);
    long onRelayout(FXObject*, FXSelector, void*);

    // What the parser made and the layout placed.
    const FXWString& getText() const { return text_; }
    const std::vector<FXQTextSegment>& getSegments() const { return segments_; }
    const std::vector<FXQTextLine>& getLines() const { return lines_; }
    const std::vector<FXWString>& getLinks() const { return links_; }
    // The style in effect at a text position.
    const FXQTextStyle& styleAt(int32_t position) const;
    FXColor getDefaultTextColor() const { return text_color_; }
    FXColor getLinkColor() const { return link_color_; }
    int32_t getContentTextWidth() const { return content_width_; }
    int32_t getLineCount() const { return line_count_; }
    int32_t getHardLineCount() const { return hard_line_count_; }
    int32_t getWrapWidth() const { return wrap_width_; }
    int32_t getLineHeight() const;
    FXHotKey getHotKey() const { return hot_key_; }
    // The segment under a point of the window, -1 for none.
    int32_t hitSegment(int32_t x, int32_t y) const;
    // The link index under a point of the window, -1 for none.
    int32_t hitLink(int32_t x, int32_t y) const;
    // The value of an attribute in a tag's attribute text: found as the
    // first occurrence of the name, running from one character after it to
    // the next blank; unquoted.
    static FXWString getAttribute(const FXWString& attributes, const char16_t* name);
    // A number as tags write it: unsigned, "0x" hexadecimal, a leading 0
    // octal, anything else 0.
    static uint32_t attributeNumber(const FXWString& value);
    // A width in units as tags write it, cut to kMaxUnits.
    static int32_t attributeUnits(const FXWString& value);

protected:
    FXQTextView();

private:
    struct StyleEntry {
        int32_t position;
        FXQTextStyle style;
    };
    // Parsing.
    FXQTextStyle initialStyle() const;
    void resetStyles();
    void storeStyle(int32_t position);
    // Changes the current style for a tag; the action: 0 none, 1 line
    // break, 2 tab, 3 column; -1 for a name that is no tag.
    int32_t applyTag(const FXWString& name, const FXWString& attributes, bool has_attributes);
    void buildSegments();
    void emitSegment(int32_t start, int32_t end, uint32_t flags);
    void textChanged();
    // Layout.
    size_t styleIndexAt(int32_t position) const;
    FXFont* fontFor(const FXQTextStyle& style) const;
    int32_t unitWidth() const;
    void measure();
    // Walks a segment in parts split where a style differing in the split
    // bits begins (~0: any change); calls part(from, to, style, x, width)
    // with x from the segment's left edge, and answers the whole width.
    template <class Part>
    int32_t walkParts(const FXQTextSegment& segment, uint32_t split, Part&& part) const;
    void wrap(int32_t width);
    void alignLine(int32_t first, int32_t last, int32_t gaps, uint32_t align, int32_t limit);
    void wrapAt(int32_t width);
    // Drawing.
    void drawLine(FXDC& dc, const FXQTextLine& line, int32_t top, bool direct);
    FXColor colorOf(const FXQTextStyle& style) const;
    FXColor backOf(const FXQTextStyle& style) const;
    void setCursorFor(bool over_link);

    FXWString text_;
    std::vector<StyleEntry> styles_;
    FXQTextStyle style_;
    std::vector<FXQTextSegment> segments_;
    std::vector<FXQTextLine> lines_;
    std::vector<FXWString> links_;
    FXFont* normal_font_ = nullptr;
    FXFont* bold_font_ = nullptr;
    FXColor text_color_ = 0xFF000000;
    FXColor link_color_ = 0xFFFF0000;
    int32_t content_width_ = 0;
    int32_t line_count_ = 0;
    int32_t hard_line_count_ = 1;
    int32_t wrap_width_ = 0;
    int32_t margin_left_ = 4;
    int32_t margin_right_ = 4;
    int32_t margin_top_ = 4;
    int32_t margin_bottom_ = 4;
    FXHotKey hot_key_ = 0;
    // The hot key entered at create, removed at destroy.
    FXHotKey registered_hot_key_ = 0;
    // One line of buffered drawing.
    FXImage* line_image_ = nullptr;
};
