/*
 * Keeps an item's texts and icons in one cell per column and works out where they go. Changing a
 * cell marks the item for layout; layout() then runs layoutCell for each column in DETAILS, or for
 * the name column alone in other styles. layoutCell places the icon and has layoutText split the
 * text into lines, with findLineBreak choosing the breaks and fitText shortening what is too wide.
 * The rectangles and lines stay in the cell, relative to the item, and hold good until the next
 * change, so whatever reads them needs a finished layout.
 */
#include "views/icon_item.h"

#include <unicode/brkiter.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "toolkit/app.h"
#include "toolkit/font.h"
#include "toolkit/icon.h"
#include "toolkit/image.h"
#include "views/container_window.h"

FX_CLASS_RECORD(FXQIconItem, FXQBrowserViewItem, nullptr, 0)

namespace {

constexpr char16_t kIconEllipsis[] = u"...";

// Units that may hang off the end of a line: they are neither measured nor drawn.
bool iconItemTrailing(char16_t unit) { return unit == u' ' || unit == u'\n'; }

int32_t iconItemEllipsisWidth(const FXFont* font) { return font->getTextWidth(kIconEllipsis, 3); }

// The cell's row-0 icon for a size, or none.
FXIcon* iconItemMainIcon(const FXQIconItem::cell& c, int32_t size) {
    // A cell gets icon rows when an icon is first set, so an empty list is normal. The size must
    // be 0 to 2, the slots each row has.
    if (c.iconRows.empty() || size < 0 || size > 2) return nullptr;
    return c.iconRows[0].icons[size];
}

// Plain ASCII numbers are read here: the text's own parser made sorting
// 100,000 rows take seconds.
double iconItemNumber(const FXWString& text) {
    const int32_t length = text.length();
    // At most 63 units are taken, which leaves room in the buffer for the terminator.
    if (length > 0 && length < 64) {
        char narrow[64];
        bool plain = true;
        for (int32_t i = 0; i < length && plain; ++i) {
            const char16_t unit = text.charAt(i);
            plain = (unit >= u'0' && unit <= u'9') || unit == u'.' || unit == u'-' || unit == u'+' || unit == u'e' ||
                    unit == u'E';
            narrow[i] = static_cast<char>(unit);
        }
        if (plain) {
            narrow[length] = '\0';
            char* end = nullptr;
            const double value = std::strtod(narrow, &end);
            // strtod must have used up the whole text. "1-2" passes the character test but parsing
            // stops after the 1, so it goes on to the text's own parser, as do empty and long
            // texts.
            if (end == narrow + length) return value;
        }
    }
    return text.toDouble();
}

}  // namespace

// Picks the slot in iconRow::icons: 0 for the row styles, 1 for ICONS, 2 for the others.
int32_t FXQIconItemOwner::iconSizeIndex(uint32_t style) {
    if (style == ICONSTYLE_LIST || style == ICONSTYLE_DETAILS) return 0;
    if (style == ICONSTYLE_ICONS) return 1;
    return 2;
}

FXQIconItem::FXQIconItem() = default;

FXQIconItem::FXQIconItem(FXQContainer* group, FXQBrowserItem* item) : FXQBrowserViewItem(group, item) {}

FXQIconItem::~FXQIconItem() = default;

// Null when the item is in no window or in one that is not an icon owner, so callers test the
// result.
FXQIconItemOwner* FXQIconItem::getOwner() const { return dynamic_cast<FXQIconItemOwner*>(getWindow()); }

bool FXQIconItem::isFocusedSelected() const {
    auto* view = dynamic_cast<FXQBrowserView*>(getWindow());
    auto* self = const_cast<FXQIconItem*>(this);
    return view && view->isElementFocused(self) && view->isElementSelected(self);
}

// Finds the column's cell or makes an empty one. The cells stay sorted by column id: with 0 and 2
// present, asking for 1 stops at 2 and inserts before it. An insertion can move the other cells,
// so do not keep the reference across a call for another column.
FXQIconItem::cell& FXQIconItem::cellFor(int32_t column) {
    // Room for the usual columns at once: growing cell by cell cost a
    // list of 100,000 items three allocations each.
    if (cells.capacity() == 0) cells.reserve(4);
    auto found = std::lower_bound(cells.begin(), cells.end(), column,
                                  [](const std::pair<int32_t, cell>& entry, int32_t id) { return entry.first < id; });
    if (found == cells.end() || found->first != column) found = cells.insert(found, {column, cell()});
    return found->second;
}

// Looks without adding, unlike cellFor, so const callers can ask about a column the item does not
// have.
const FXQIconItem::cell* FXQIconItem::findCell(int32_t column) const {
    for (const auto& [id, c] : cells)
        if (id == column) return &c;
    return nullptr;
}

void FXQIconItem::create() {
    // Icons set after this point are created by setColumnIcon, which goes by the same flag.
    if (!(flags_ & ELEMENT_CREATED)) {
        for (auto& [id, c] : cells)
            for (iconRow& row : c.iconRows)
                for (FXIcon* icon : row.icons)
                    if (icon) icon->create();
    }
    FXQBrowserViewItem::create();
}

void FXQIconItem::addColumn(int32_t column) {
    if (findCell(column)) return;
    cellFor(column);
    markLayout();
}

// Repaints where the cell was last laid out; a column without a cell is ignored.
void FXQIconItem::updateColumn(int32_t column) {
    const cell* c = findCell(column);
    if (!c) return;
    updateRect(c->textRect);
    updateRect(c->iconRect);
}

void FXQIconItem::setColumnText(int32_t column, const FXWString& text) {
    cell& c = cellFor(column);
    c.text = text;
    // The cached number belongs to the old text; without this, sorting would go on using it.
    c.numberRead = false;
    updateWhole();
    markLayout();
}

// A null icon empties its slot but leaves the rows in place. A negative row or a size outside 0 to
// 2 changes no cell, though the item is still repainted and laid out.
void FXQIconItem::setColumnIcon(int32_t column, int32_t row, FXIcon* icon, int32_t size) {
    if (row >= 0 && size >= 0 && size <= 2) {
        cell& c = cellFor(column);
        if (icon) {
            // Rows grow up to the one asked for: setting row 2 in a cell without icons adds rows 0
            // and 1 as well.
            if (c.iconRows.size() <= static_cast<size_t>(row)) c.iconRows.resize(static_cast<size_t>(row) + 1);
            c.iconRows[static_cast<size_t>(row)].icons[size] = icon;
            if (flags_ & ELEMENT_CREATED) icon->create();
        } else if (static_cast<size_t>(row) < c.iconRows.size()) {
            c.iconRows[static_cast<size_t>(row)].icons[size] = nullptr;
        }
    }
    updateWhole();
    markLayout();
}

// Parses the text on the first call and then answers from the cell until setColumnText changes it,
// so a sort that compares the same row many times parses it once. A column without a cell counts
// as 0.
double FXQIconItem::getColumnNumber(int32_t column) const {
    const cell* c = findCell(column);
    if (!c) return 0;
    if (!c->numberRead) {
        c->number = iconItemNumber(c->text);
        c->numberRead = true;
    }
    return c->number;
}

FXWString FXQIconItem::getColumnText(int32_t column) const {
    const cell* c = findCell(column);
    return c ? c->text : FXWString();
}

bool FXQIconItem::expandsWhenSelected(const FXQIconItemOwner* owner) const {
    if (!owner) owner = getOwner();
    // Relies on the order of the style constants: LIST and DETAILS must not be above DETAILS, and
    // the styles whose labels unfold must be.
    return owner && owner->getViewStyle() > ICONSTYLE_DETAILS;
}

// Finds by bisection the longest start of the text that is narrower than maximum, after setting
// aside room for the dots if asked. On entry width is the full width; on return it is the width of
// what fits. Ten units of 7 pixels with maximum 50 and dots of 9 leave 41, so five units fit and
// width becomes 35. If the full width fits already, nothing changes.
int32_t FXQIconItem::fitText(const char16_t* text, int32_t count, int32_t& width, const FXFont* font,
                             int32_t maximum, bool ellipsis) {
    if (maximum >= width) return count;
    if (ellipsis) maximum -= iconItemEllipsisWidth(font);
    int32_t lo = 0;
    int32_t hi = count;
    while (lo < hi) {
        // Rounded up so that lo = mid always moves on; rounded down, lo = 4 and hi = 5 would loop
        // for ever.
        const int32_t mid = (lo + hi + 1) / 2;
        if (font->getTextWidth(text, mid) < maximum)
            lo = mid;
        else
            hi = mid - 1;
    }
    width = lo > 0 ? font->getTextWidth(text, lo) : 0;
    return lo;
}

// Returns how many units belong on the first line, trailing spaces and newline included. It adds
// up the pieces between break opportunities until one no longer fits. With 7-pixel units and
// maximum 50, "aaa bbb ccc" reaches 21, then 49 without the trailing space, then 77, so the answer
// is 8. A maximum of 1 or less turns wrapping off and leaves newlines as the breaks.
int32_t FXQIconItem::findLineBreak(FXApp* app, const FXFont* font, const char16_t* text, int32_t length,
                                   int32_t maximum) {
    icu::BreakIterator* breaks = app ? app->getLineBreakIterator() : nullptr;
    if (!breaks || length <= 0) return std::max(length, 0);
    const FXWString copy(text, length);
    breaks->setText(copy);
    const bool wraps = maximum > 1;
    const int32_t space = font->getTextWidth(u" ", 1);
    int32_t answer = length;
    int32_t sum = 0;
    int32_t p = breaks->first();
    for (int32_t q = breaks->next(); q != icu::BreakIterator::DONE; p = q, q = breaks->next()) {
        if (text[q - 1] == u'\n') {
            int32_t kept = q;
            while (kept > 0 && iconItemTrailing(text[kept - 1])) --kept;
            // If the piece before the newline is itself too wide for this line, it moves down
            // together with its newline.
            answer = (wraps && p > 0 && font->getTextWidth(text, kept) > maximum) ? p : q;
            break;
        }
        sum += font->getTextWidth(text + p, q - p);
        const int32_t used = sum - (text[q - 1] == u' ' ? space : 0);
        // The first piece is accepted however wide it is. Breaking at p = 0 would return 0 and the
        // caller would not get past it; layoutText shortens such a piece itself.
        if (wraps && p > 0 && used > maximum) {
            answer = p;
            break;
        }
    }
    // The shared iterator keeps a reference to its text: leave it on one
    // that outlives this call.
    static const icu::UnicodeString nothing;
    breaks->setText(nothing);
    return answer;
}

// Splits the text into lines and returns the widest width. With stop set, the first line that does
// not fit is cut for the dots and the rest is dropped. Without it, line maxLines is the one cut,
// and the text after the cut is still split into further lines, which the painter shows when the
// item is focused and selected.
int32_t FXQIconItem::layoutText(cell& c, int32_t maximum, int32_t maxLines, bool stop) {
    c.lines.clear();
    c.cellFlags &= ~cell::kCut;
    FXQIconItemOwner* owner = getOwner();
    const FXFont* font = owner ? owner->getItemFont() : nullptr;
    if (!font) return 0;
    FXQContainerWindow* window = getWindow();
    FXApp* app = window ? window->getApp() : nullptr;
    const char16_t* units = c.text.getBuffer();
    const int32_t length = c.text.length();
    int32_t result = 0;
    int32_t start = 0;
    int32_t number = 0;
    while (start < length) {
        const int32_t end =
            maxLines >= 2 ? start + findLineBreak(app, font, units + start, length - start, maximum) : length;
        int32_t trimmed = end;
        while (trimmed > start && iconItemTrailing(units[trimmed - 1])) --trimmed;
        int32_t width = font->getTextWidth(units + start, trimmed - start);
        ++number;
        const bool fits = width <= maximum;
        // An ordinary line is one that needs no dots: either it is not the last permitted one, or
        // it fits and finishes the text.
        if ((number != maxLines && !stop) || (fits && end >= length)) {
            int32_t next = end;
            int32_t stopAt = trimmed;
            if (!fits) {
                int32_t count = fitText(units + start, trimmed - start, width, font, maximum, false);
                // Not even one unit fits: take one anyway so the text moves on.
                if (count == 0) {
                    // A character outside the 16-bit range takes two units, and a line must not
                    // end between them.
                    count = (trimmed - start > 1 && U16_IS_LEAD(units[start])) ? 2 : 1;
                    width = font->getTextWidth(units + start, count);
                }
                stopAt = start + count;
                next = stopAt;
            }
            c.lines.push_back(line{start, stopAt, width});
            result = std::max(result, width);
            start = next;
            continue;
        }
        // Claiming an enormous width makes fitText search even when this line would fit, since
        // room for the dots is needed whenever more text follows.
        int32_t fitted = INT32_MAX;
        int32_t count = fitText(units + start, length - start, fitted, font, maximum, true);
        while (count > 0 && iconItemTrailing(units[start + count - 1])) --count;
        fitted = count > 0 ? font->getTextWidth(units + start, count) : 0;
        c.lines.push_back(line{start, start + count, fitted});
        c.cellFlags |= cell::kCut;
        // The dots count towards the result because the painter adds them after the line. If not
        // one unit fits beside them, the full room is reported.
        result = count > 0 ? std::max(result, fitted + iconItemEllipsisWidth(font)) : maximum;
        if (stop) break;
        start += count;
    }
    return result;
}

// Turns the cell's rectangle into places for its icon and text. The row styles put them side by
// side on one centred line, ICONS puts the text centred below the icon, and tiles put it to the
// right.
void FXQIconItem::layoutCell(int32_t column, const FXRect& rect) {
    cell& c = cellFor(column);
    FXQIconItemOwner* owner = getOwner();
    const FXFont* font = owner ? owner->getItemFont() : nullptr;
    if (!font) {
        // Nothing can be measured without a font; clearing the flag keeps paint from trying again
        // each time.
        flags_ &= ~ELEMENT_NEEDS_LAYOUT;
        return;
    }
    const uint32_t style = owner->getViewStyle();
    const int32_t size = FXQIconItemOwner::iconSizeIndex(style);
    const int32_t fh = font->getFontHeight();
    // In the row styles a moved rectangle repaints where it was and is.
    auto store = [this](FXRect& into, const FXRect& now) {
        if (into == now) return;
        updateRect(into);
        into = now;
        updateRect(into);
    };
    switch (style) {
        case ICONSTYLE_LIST:
        case ICONSTYLE_DETAILS: {
            int32_t x = rect.x + 2;
            int32_t iw = 0;
            int32_t ih = 0;
            bool hasIcon = false;
            if (column == column::kCheckColumn) {
                if (FXImage* picture = owner->getCheckPicture()) {
                    iw = picture->getWidth();
                    ih = picture->getHeight() / 12;
                    hasIcon = true;
                }
            } else if (FXIcon* icon = iconItemMainIcon(c, size)) {
                iw = icon->getWidth();
                ih = icon->getStateHeight();
                hasIcon = true;
            }
            if (hasIcon) {
                // Centred in the row: an icon 16 high in a row of 20 goes to y = 2. With rect.x =
                // 0 and a width of 16, the text then starts at 2 + 16 + 2 = 20.
                store(c.iconRect, FXRect(x, ih > 0 ? (rect.h - ih) / 2 : 0, iw, ih));
                x += iw + 2;
            }
            // A column narrower than its icon leaves no room, not a negative one.
            const int32_t available = std::max(0, rect.x + rect.w - x - 2);
            const int32_t width = layoutText(c, available, 1, true);
            store(c.textRect, FXRect(x, fh > 0 ? (rect.h - fh) / 2 : 0, width, fh));
            break;
        }
        case ICONSTYLE_ICONS: {
            if (FXIcon* icon = iconItemMainIcon(c, size))
                c.iconRect = FXRect(std::max(0, rect.x + (rect.w - icon->getWidth()) / 2), 2, icon->getWidth(),
                                    icon->getStateHeight());
            const int32_t width = layoutText(c, rect.w - 4, 2, false);
            const int32_t lines = static_cast<int32_t>(c.lines.size());
            // Lines beyond the second count while the item is focused and selected. Five lines of
            // 14 take 70 then and 28 otherwise.
            const int32_t height = (lines <= 1 || isFocusedSelected()) ? fh * lines : 2 * fh;
            c.textRect = FXRect(2 + (rect.w - 4 - width) / 2, c.iconRect.y + c.iconRect.h + 2, width, height);
            break;
        }
        case ICONSTYLE_TILES:
        case ICONSTYLE_CATEGORY: {
            if (FXIcon* icon = iconItemMainIcon(c, size))
                c.iconRect = FXRect(rect.x + 2, rect.y + 2, icon->getWidth(), icon->getStateHeight());
            const int32_t x = c.iconRect.x + c.iconRect.w + 4;
            const int32_t width = layoutText(c, rect.w - c.iconRect.x - c.iconRect.w - 6, 2, false);
            const int32_t lines = static_cast<int32_t>(c.lines.size());
            const int32_t height = (lines <= 1 || isFocusedSelected()) ? fh * lines : 2 * fh;
            // A label as tall as the tile starts at the top margin instead of above the tile.
            c.textRect = FXRect(x, height >= rect.h ? 2 : (rect.h - height) / 2, width, height);
            break;
        }
        default:  // thumbnails: the list gives items no size
            break;
    }
    flags_ &= ~ELEMENT_NEEDS_LAYOUT;
}

void FXQIconItem::layout() {
    FXQIconItemOwner* owner = getOwner();
    if (owner && owner->getViewStyle() == ICONSTYLE_DETAILS) {
        // The ids are copied first so that no iterator into cells is held while the owner and
        // layoutCell run.
        std::vector<int32_t> ids;
        for (const auto& [id, c] : cells) ids.push_back(id);
        for (int32_t id : ids) {
            int32_t offset = 0;
            int32_t width = 0;
            owner->getColumnGeometry(id, offset, width);
            layoutCell(id, FXRect(offset, 0, width, height_));
        }
    } else {
        layoutCell(column::kNameColumn, FXRect(0, 0, width_, height_));
    }
    // layoutCell clears this too, but an item without cells in DETAILS does not get there.
    flags_ &= ~ELEMENT_NEEDS_LAYOUT;
}

int32_t FXQIconItem::getDefaultWidth() { return getCellWidth(column::kNameColumn); }

// ICONS wraps the text afresh for the given width; the other styles use the lines of the last
// layout. Two lines of 14 and an icon 32 high give 28 + 36 + 6 = 70 in ICONS and max(32, 36) = 36
// otherwise.
int32_t FXQIconItem::getDefaultHeight(int32_t width) {
    cell& c = cellFor(column::kNameColumn);
    FXQIconItemOwner* owner = getOwner();
    const FXFont* font = owner ? owner->getItemFont() : nullptr;
    if (!font) return 0;
    const uint32_t style = owner->getViewStyle();
    if (style == ICONSTYLE_ICONS) layoutText(c, width - 4, 2, false);
    FXIcon* icon = iconItemMainIcon(c, FXQIconItemOwner::iconSizeIndex(style));
    const int32_t iconPart = icon ? icon->getStateHeight() + 4 : 0;
    const int32_t textPart = static_cast<int32_t>(c.lines.size()) * font->getFontHeight();
    if (style == ICONSTYLE_ICONS) return textPart + iconPart + 6;
    return std::max(textPart + 4, iconPart);
}

int32_t FXQIconItem::getCellWidth(int32_t column) {
    FXQIconItemOwner* owner = getOwner();
    if (!owner) return 0;
    if (column == column::kCheckColumn) {
        FXImage* picture = owner->getCheckPicture();
        // The 4 is the 2-pixel margin on either side.
        return (picture ? picture->getWidth() : 0) + 4;
    }
    const FXFont* font = owner->getItemFont();
    const cell* c = findCell(column);
    int32_t width = (font && c ? font->getTextWidth(c->text) : 0) + 9;
    if (c)
        if (FXIcon* icon = iconItemMainIcon(*c, FXQIconItemOwner::iconSizeIndex(owner->getViewStyle())))
            width += icon->getStateHeight() + 2;
    return width;
}

// Gives the room a label may take, where textRect holds the size it does take. It builds on the
// stored icon rectangle and lines, so it needs a finished layout, and it is empty without a cell
// or font.
FXRect FXQIconItem::getTextRect(int32_t column) {
    const cell* c = findCell(column);
    FXQIconItemOwner* owner = getOwner();
    const FXFont* font = owner ? owner->getItemFont() : nullptr;
    if (!c || !font) return FXRect();
    const int32_t fh = font->getFontHeight();
    const FXRect& icon = c->iconRect;
    switch (owner->getViewStyle()) {
        case ICONSTYLE_LIST:
        case ICONSTYLE_DETAILS:
            return FXRect(x_ + icon.x + icon.w + 2, fh > 0 ? (height_ - fh) / 2 : 0, width_ - icon.x - icon.w - 4,
                          fh);
        case ICONSTYLE_ICONS:
            return FXRect(2, icon.y + icon.h + 2, width_ - 4, fh * static_cast<int32_t>(c->lines.size()));
        case ICONSTYLE_TILES:
        case ICONSTYLE_CATEGORY:
            return FXRect(icon.x + icon.w + 4, 2, width_ - icon.x - icon.w - 6, height_ - 2);
        default:
            return FXRect();
    }
}
