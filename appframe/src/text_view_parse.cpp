// The mark-up of the text view: tags turned into styles and control
// characters, and the parsed text cut into segments at the line-break
// iterator's boundaries.
#include <unicode/brkiter.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "appframe/text_view.h"
#include "toolkit/app.h"
#include "toolkit/keys.h"

namespace {

// What applyTag asks setText to do once the style is changed. kTagUnknown means the tag is not
// consumed and stays as plain text; the other values swallow it, and the positive ones may add one
// control character.
enum TextViewAction : int32_t {
    kTagUnknown = -1,
    kTagNothing = 0,
    kTagLineBreak = 1,
    kTagTab = 2,
    kTagColumn = 3,
};

// The tab point "/tabpoint" restores, and the table pad "/table" restores.
constexpr int32_t kTextViewTabPoint = 8;
constexpr int32_t kTextViewTablePad = 2;
constexpr int32_t kTextViewIndent = 4;

// The character after "<" decides whether a tag may begin, so "a < b", "<3" and "<B>" pass through
// as text.
bool text_view_tag_start(char16_t c) { return (c >= u'a' && c <= u'z') || c == u'/'; }

bool text_view_named(const FXWString& name, const char16_t* a, const char16_t* b = nullptr) {
    return name == a || (b && name == b);
}

}  // namespace

// Takes the first occurrence of name, skips one unit for the "=" after it and reads up to the next
// space or the end. From "width=40 pad=3", asking for pad finds index 9, starts at 13 and returns
// "3". No match gives an empty string, as does a name with nothing behind it.
FXWString FXQTextView::getAttribute(const FXWString& attributes, const char16_t* name) {
    const int32_t at = attributes.indexOf(name);
    if (at < 0) return FXWString();
    const int32_t start = at + static_cast<int32_t>(std::char_traits<char16_t>::length(name)) + 1;
    if (start >= attributes.length()) return FXWString();
    int32_t end = attributes.indexOf(u' ', start);
    if (end < 0) end = attributes.length();
    FXWString value;
    attributes.extract(start, end - start, value);
    return value;
}

uint32_t FXQTextView::attributeNumber(const FXWString& value) {
    bool ok = false;
    const uint32_t number = value.toULong(0, &ok);
    return ok ? number : 0;
}

int32_t FXQTextView::attributeUnits(const FXWString& value) {
    return static_cast<int32_t>(std::min<uint32_t>(attributeNumber(value), kMaxUnits));
}

FXQTextStyle FXQTextView::initialStyle() const {
    FXQTextStyle style;
    style.flags = (options_ & TEXTVIEW_JUSTIFY) ? uint32_t{TEXTSTYLE_JUSTIFY} : 0u;
    return style;
}

// Leaves one entry at position 0, so a lookup for any position finds a style at or before it.
void FXQTextView::resetStyles() {
    styles_.clear();
    style_ = initialStyle();
    styles_.push_back({0, style_});
}

// Several tags at one place share one entry: "<bold><center>" at the start of a text updates entry
// 0 twice. With positions that never decrease, as setText passes them, styles_ stays sorted
// without duplicates.
void FXQTextView::storeStyle(int32_t position) {
    if (!styles_.empty() && styles_.back().position == position)
        styles_.back().style = style_;
    else
        styles_.push_back({position, style_});
}

// Changes the running style_ in place and returns the action for setText, which records the result
// with storeStyle. Styles are not stacked: a closing tag clears its bits or restores a fixed
// default, whatever the opening tag had replaced.
int32_t FXQTextView::applyTag(const FXWString& name, const FXWString& attributes, bool has_attributes) {
    FXQTextStyle& s = style_;
    const uint32_t unaligned = s.flags & ~TEXTSTYLE_ALIGN_MASK;
    if (text_view_named(name, u"left", u"l") || text_view_named(name, u"/left", u"/l") ||
        text_view_named(name, u"/center", u"/c") || text_view_named(name, u"/right", u"/r") ||
        text_view_named(name, u"/width", u"/w")) {
        s.flags = unaligned;
        return kTagLineBreak;
    }
    if (text_view_named(name, u"center", u"c")) {
        s.flags |= TEXTSTYLE_CENTER;
        return kTagLineBreak;
    }
    if (text_view_named(name, u"right", u"r")) {
        s.flags |= TEXTSTYLE_RIGHT;
        return kTagLineBreak;
    }
    if (text_view_named(name, u"width", u"w")) {
        s.flags |= TEXTSTYLE_JUSTIFY;
        return kTagLineBreak;
    }
    if (text_view_named(name, u"bold", u"b")) {
        s.flags |= TEXTSTYLE_BOLD;
        return kTagNothing;
    }
    if (text_view_named(name, u"/bold", u"/b")) {
        s.flags &= ~TEXTSTYLE_BOLD;
        return kTagNothing;
    }
    if (name == u"indent") {
        s.flags |= TEXTSTYLE_INDENT;
        if (has_attributes) {
            const FXWString value = getAttribute(attributes, u"value");
            // "<indent value=3>" sets 3, "<indent foo>" falls back to 4, and a bare "<indent>"
            // keeps the indent already in the style.
            s.indent = value.isEmpty() ? kTextViewIndent : attributeUnits(value);
        }
        return kTagNothing;
    }
    if (name == u"/indent") {
        s.flags &= ~TEXTSTYLE_INDENT;
        return kTagNothing;
    }
    if (name == u"textcolor") {
        if (has_attributes) {
            const FXWString value = getAttribute(attributes, u"value");
            s.color = value.isEmpty() ? text_color_ : attributeNumber(value);
        }
        return kTagNothing;
    }
    if (name == u"/textcolor") {
        s.color = text_color_;
        return kTagNothing;
    }
    if (name == u"tabpoint") {
        if (has_attributes) {
            const FXWString value = getAttribute(attributes, u"value");
            if (!value.isEmpty()) s.tabPoint = attributeUnits(value);
        }
        return kTagNothing;
    }
    if (name == u"/tabpoint") {
        s.tabPoint = kTextViewTabPoint;
        return kTagNothing;
    }
    if (name == u"tab") return kTagTab;
    if (name == u"link") {
        FXWString target = getAttribute(attributes, u"url");
        if (target.isEmpty()) target = getAttribute(attributes, u"verb");
        // Stored even when both attributes are empty, so that s.link below is a valid index into
        // links_ for each link tag.
        links_.push_back(target);
        s.flags |= TEXTSTYLE_LINK | TEXTSTYLE_UNDERLINE;
        s.link = static_cast<int32_t>(links_.size() - 1);
        s.color = link_color_;
        return kTagNothing;
    }
    if (name == u"/link") {
        s.flags &= ~(TEXTSTYLE_LINK | TEXTSTYLE_UNDERLINE);
        s.color = TEXTVIEW_DEFAULT_COLOR;
        return kTagNothing;
    }
    if (name == u"nowrap") {
        s.flags |= TEXTSTYLE_NOWRAP;
        return kTagNothing;
    }
    if (name == u"/nowrap") {
        s.flags &= ~TEXTSTYLE_NOWRAP;
        return kTagNothing;
    }
    if (name == u"hotkey") {
        s.flags |= TEXTSTYLE_UNDERLINE;
        return kTagNothing;
    }
    if (name == u"/hotkey") {
        s.flags &= ~TEXTSTYLE_UNDERLINE;
        return kTagNothing;
    }
    if (name == u"table") {
        s.flags |= TEXTSTYLE_TABLE;
        if (has_attributes) {
            const FXWString width = getAttribute(attributes, u"width");
            if (!width.isEmpty()) s.tableWidth = attributeUnits(width);
            const FXWString pad = getAttribute(attributes, u"pad");
            if (!pad.isEmpty()) s.tablePad = attributeUnits(pad);
        }
        return kTagLineBreak;
    }
    if (name == u"/table") {
        s.flags &= ~TEXTSTYLE_TABLE;
        s.tableWidth = 0;
        s.tablePad = kTextViewTablePad;
        return kTagLineBreak;
    }
    if (name == u"column") {
        s.flags |= TEXTSTYLE_COLUMN;
        return kTagColumn;
    }
    if (name == u"/column") {
        s.flags &= ~TEXTSTYLE_COLUMN;
        return kTagNothing;
    }
    return kTagUnknown;
}

// Returns 1 when the mark-up was parsed and 0 otherwise. Without a line-break iterator the old
// text stays as it was, since the check comes before anything is reset; a tag that is never closed
// empties the view instead. Otherwise text_, styles_ and links_ are rebuilt together, with style
// positions counted in the output, not in the mark-up.
int32_t FXQTextView::setText(const FXWString& markup) {
    FXApp* app = getApp() ? getApp() : FXApp::instance();
    if (!app || !app->getLineBreakIterator()) return 0;
    resetStyles();
    links_.clear();

    const char16_t* in = markup.getBuffer();
    const int32_t n = markup.length();
    std::u16string out;
    out.reserve(static_cast<size_t>(n));
    bool failed = false;
    for (int32_t i = 0; i < n;) {
        const char16_t c = in[i];
        if (c != u'<' || i + 1 >= n || !text_view_tag_start(in[i + 1])) {
            out.push_back(c);
            ++i;
            continue;
        }
        int32_t close = i + 1;
        while (close < n && in[close] != u'>') ++close;
        if (close >= n) {
            failed = true;
            break;
        }
        int32_t name_end = i + 1;
        while (name_end < close && in[name_end] != u' ') ++name_end;
        // For "<indent value=3>" the name is "indent" and the attributes are "value=3"; "<indent
        // >" has a space but nothing after it and counts as having none.
        const FXWString name(in + i + 1, name_end - i - 1);
        const bool has_attributes = name_end + 1 < close;
        const FXWString attributes = has_attributes ? FXWString(in + name_end + 1, close - name_end - 1) : FXWString();
        const int32_t action = applyTag(name, attributes, has_attributes);
        // Just the "<" is copied and the scan goes on right behind it, so a known tag inside an
        // unknown one still works: "<foo <bold>" yields the text "<foo " and then bold.
        if (action == kTagUnknown) {
            out.push_back(c);
            ++i;
            continue;
        }
        // The hot key is the character after the tag; at the very end of
        // the input there is none.
        if (name == u"hotkey" && close + 1 < n) {
            const char16_t label[3] = {u'&', in[close + 1], 0};
            hot_key_ = fxparsehotkey(FXWString(label));
        }
        // The style is stored before a control character is added, so the new style already covers
        // that character.
        storeStyle(static_cast<int32_t>(out.size()));
        // A line tag needs no break at the very start or right behind a line feed: "a<center>b"
        // gives a, line feed, b, while "<center>b" gives just b.
        if (action == kTagLineBreak && i > 0 && in[i - 1] != TEXTVIEW_LINEFEED) out.push_back(TEXTVIEW_LINEFEED);
        if (action == kTagTab) out.push_back(TEXTVIEW_TAB);
        if (action == kTagColumn) out.push_back(TEXTVIEW_COLUMN);
        i = close + 1;
    }
    if (failed) {
        // Nothing of the broken text is kept: the view shows an empty one.
        out.clear();
        resetStyles();
        links_.clear();
    }
    text_ = FXWString(out.data(), static_cast<int32_t>(out.size()));
    buildSegments();
    textChanged();
    return failed ? 0 : 1;
}

// Adds one segment, or two when a style begins exactly at its trailing blank. With "ab " at 0 to 3
// and a style starting at 2, it adds 0 to 2 with any carried tab or column mark, then 2 to 3 with
// the forced end if there is one.
void FXQTextView::emitSegment(int32_t start, int32_t end, uint32_t flags) {
    const char16_t* units = text_.getBuffer();
    if (end > start && units[end - 1] == u' ') {
        flags |= TEXTSEG_BLANK;
        // A style that begins at the blank makes the blank a segment of
        // its own, so the run before it ends where the style does.
        const int32_t blank = end - 1;
        if (blank > start) {
            const size_t index = styleIndexAt(blank);
            if (styles_[index].position == blank) {
                segments_.push_back({start, blank, 0, 0, 0, flags & ~TEXTSEG_FORCED_END});
                segments_.push_back({blank, end, 0, 0, 0, flags & TEXTSEG_FORCED_END});
                return;
            }
        }
    }
    segments_.push_back({start, end, 0, 0, 0, flags});
}

// Walks the pieces between break positions, drops line feeds, tab marks and column marks from them
// and turns each into a flag on a neighbouring segment. "a", tab mark, "b", line feed becomes two
// segments: "a" without flags and "b" with TEXTSEG_TAB and TEXTSEG_FORCED_END.
void FXQTextView::buildSegments() {
    segments_.clear();
    lines_.clear();
    hard_line_count_ = 1;
    FXApp* app = getApp() ? getApp() : FXApp::instance();
    icu::BreakIterator* breaks = app ? app->getLineBreakIterator() : nullptr;
    if (!breaks || text_.isEmpty()) {
        line_count_ = hard_line_count_;
        return;
    }
    const char16_t* units = text_.getBuffer();
    breaks->setText(text_);
    // Flag of the last mark seen, waiting for the segment after it. It lives outside the loop
    // because a piece may end with its mark.
    uint32_t carried = 0;
    int32_t p = breaks->first();
    for (int32_t q = breaks->next(); q != icu::BreakIterator::DONE; p = q, q = breaks->next()) {
        int32_t end = q;
        bool forced = false;
        if (end > p && units[end - 1] == TEXTVIEW_LINEFEED) {
            --end;
            forced = true;
        }
        int32_t start = p;
        for (int32_t k = p; k < end; ++k) {
            const char16_t c = units[k];
            if (c != TEXTVIEW_TAB && c != TEXTVIEW_COLUMN) continue;
            // Two marks in a row still give a segment, an empty one, or the first mark would be
            // lost.
            if (k > start || carried) emitSegment(start, k, carried);
            carried = c == TEXTVIEW_TAB ? TEXTSEG_TAB : TEXTSEG_COLUMN;
            start = k + 1;
        }
        if (end > start) {
            emitSegment(start, end, carried | (forced ? uint32_t{TEXTSEG_FORCED_END} : 0u));
            carried = 0;
        } else if (forced) {
            // A line feed resets what a mark would have carried.
            emitSegment(start, end, TEXTSEG_FORCED_END);
            carried = 0;
        }
        if (forced) ++hard_line_count_;
    }
    // The shared iterator keeps a reference to its text: leave it on one
    // that outlives every view.
    static const icu::UnicodeString kNoText;
    breaks->setText(kNoText);
    line_count_ = hard_line_count_;
}

// update only paints what is already marked: a new text of the same size
// (a wizard's next title) would otherwise leave the old one on the screen.
void FXQTextView::textChanged() {
    flags_ |= FLAG_REMEASURE | FLAG_REWRAP;
    recalc();
    invalidate(0, 0, width_, height_);
    update(0, 0, width_, height_);
}
