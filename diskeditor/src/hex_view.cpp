// The hexadecimal and character dump of the editor's sectors: geometry,
// drawing, cursor moves, typing and repaints.
#include "diskeditor/hex_view.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "diskaccess/disk.h"
#include "diskeditor/dialog_kit.h"
#include "diskeditor/globals.h"
#include "diskeditor/host.h"
#include "diskeditor/sector.h"
#include "diskeditor/switcher.h"
#include "toolkit/app.h"
#include "toolkit/dc.h"
#include "toolkit/event.h"
#include "toolkit/font.h"
#include "toolkit/message_types.h"
#include "widgets/scrollbar.h"

namespace {

// A line is laid out in cells of HexCharWidth(): 7 for the offset, 3 for each byte (two digits and
// a blank), one more blank, then the character column. That column therefore starts at cell 3 *
// bpl + 8, which is cell 56 for 16 bytes a line. positionAt(), pointOf(), lineText() and draw()
// each work from this layout, so a change to it has to be made in all four.
constexpr std::int32_t kOffsetCells = 7;     // "%04X:" and two blanks
constexpr std::int32_t kLineWidthChars = 72;
constexpr std::int32_t kAutoScrollStep = 20;
// The value of char_at() that lineText() and draw() replace with a dot.
constexpr char16_t kUndrawable = 0xFF;

// Red sits in the lowest byte and the top byte is always full, so HexRgb(0, 200, 0) gives
// 0xFF00C800.
constexpr FXColor HexRgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return r | (g << 8) | (b << 16) | 0xFF000000u;
}
constexpr FXColor kGrey = HexRgb(150, 150, 150);
constexpr FXColor kGreen = HexRgb(0, 200, 0);
constexpr FXColor kRed = HexRgb(255, 0, 0);
constexpr FXColor kBlue = HexRgb(0, 0, 255);

const FXMapEntry kHexMap[] = {
    fxMapRow(SEL_MOTION, 0, &fx_de_hex::onMotion),
};

// The fallbacks here and in the two functions below keep the metrics above zero while the globals
// hold none. The geometry divides by them, so a zero must not get through.
std::int32_t HexCharWidth() { return de_char_width > 0 ? de_char_width : 8; }
std::int32_t HexCellWidth() { return de_char_cell_width > 0 ? de_char_cell_width : HexCharWidth(); }
std::int32_t HexLineHeight() { return de_line_height > 0 ? de_line_height : 16; }

bool IsHexDigit(std::uint8_t b) {
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'F') || (b >= 'a' && b <= 'f');
}

// The sectors a paint or a text walks: cached ones as they are, the others
// read into a sector that lives only for the walk.
class SectorWalk {
public:
    explicit SectorWalk(stddisk* disk) : disk_(disk) {}
    // The pointer returned is good only until the next call for another sector, since that call
    // destroys the temporary one. Successive lines of one sector reuse the entry without a new
    // lookup.
    de_sector* At(std::uint64_t sector) {
        if (current_ && current_->sector == sector)
            return current_;
        temporary_.reset();
        current_ = de_cache_find(disk_, sector);
        if (!current_) {
            temporary_ = std::make_unique<de_sector>(disk_, sector);
            current_ = temporary_.get();
        }
        current_->data();
        return current_;
    }

private:
    stddisk* disk_;
    // Points either into the cache or at temporary_, and owns nothing itself.
    de_sector* current_ = nullptr;
    std::unique_ptr<de_sector> temporary_;
};

// The start of the range is in the prev_ fields and its end in sector and offset, as
// selectionRange() fills them. Both ends belong to the range: from sector 5, offset 510 to sector
// 6, offset 1 is four bytes of a 512-byte sector.
bool InRange(const de_position& range, std::uint64_t sector, std::uint32_t offset) {
    const bool after_start = sector > range.prev_sector || (sector == range.prev_sector && offset >= range.prev_offset);
    const bool before_end = sector < range.sector || (sector == range.sector && offset <= range.offset);
    return after_start && before_end;
}

}  // namespace

FX_CLASS_RECORD(fx_de_hex, fx_de_view, kHexMap, sizeof(kHexMap) / sizeof(kHexMap[0]))

fx_de_hex::fx_de_hex(FXWindow* parent, de_switcher* switcher) : fx_de_view(parent, switcher) {}

// ---- geometry

std::uint32_t fx_de_hex::bytesPerLine(std::int32_t width, std::uint32_t sector_size) {
    const std::int64_t cw = HexCharWidth();
    const std::int64_t chw = HexCellWidth();
    // The 8 cells are the offset text and the blank before the characters; two character cells
    // more are held back. With both cell widths at 8, a width of 592 leaves 592 - 64 - 16 = 512,
    // and 512 / 32 gives 16 bytes a line.
    const std::int64_t room = std::int64_t(width) - 8 * cw - 2 * chw;
    // A window too narrow for one byte still shows one a line.
    std::int64_t bpl = room > 0 ? room / (3 * cw + chw) : 1;
    // The result is at least 1, so callers may divide by it, and at most one sector, so a line
    // never holds bytes of two sectors.
    bpl = std::clamp<std::int64_t>(bpl, 1, std::max<std::uint32_t>(sector_size, 1));
    return static_cast<std::uint32_t>(bpl);
}

std::uint32_t fx_de_hex::sectorSize() const { return disk && disk->sector_size ? disk->sector_size : 512; }

std::uint32_t fx_de_hex::bytesPerLine() const { return bytesPerLine(width_, sectorSize()); }

// The division rounds up to count a short last line, and the 1 added is the caption. 512 bytes at
// 16 a line take 33 lines; at 20 a line they take 26 + 1 = 27, the last one holding 12 bytes.
std::uint32_t fx_de_hex::linesPerSector() const {
    const std::uint32_t bpl = bytesPerLine();
    return (sectorSize() + bpl - 1) / bpl + 1;
}

// 72 cells are what 16 bytes a line take up, 4 * 16 + 8.
std::int32_t fx_de_hex::getDefaultWidth() { return kLineWidthChars * HexCharWidth() + verticalBarWidth(); }

std::int32_t fx_de_hex::getContentWidth() {
    return static_cast<std::int32_t>((4 * bytesPerLine() + 8) * HexCharWidth());
}

// The product is worked out in 64 bits because a large disk exceeds 32: ten million sectors of 33
// lines at 16 pixels are 5,280,000,000 pixels.
std::int64_t fx_de_hex::getContentHeightLong() {
    return static_cast<std::int64_t>(sector_count) * linesPerSector() * HexLineHeight();
}

std::int32_t fx_de_hex::verticalBarWidth() {
    if (!verticalScrollbar() || !isVerticalScrollable())
        return 0;
    // Before the first layout the bar is hidden; it shows whenever the
    // sectors do not fit, which is the case for any height yet unset.
    if (verticalScrollbar()->shown() || getContentHeightLong() > std::max(viewport_h_, height_))
        return verticalScrollbar()->getDefaultWidth();
    return 0;
}

// Turns a point of the content, with the scroll position already taken off, into a position, and
// returns true on a caption line. The caller must init or preset out, because nibble and column
// are written only where the point decides them. The sector is not held to last_sector, so a
// caller that can go past the end has to check it, as pageMove() does.
bool fx_de_hex::positionAt(std::int32_t x, std::int64_t y, de_position& out) {
    const std::int64_t lh = HexLineHeight();
    const std::int64_t cw = HexCharWidth();
    const std::int64_t chw = HexCellWidth();
    const std::int64_t lps = linesPerSector();
    const std::int64_t bpl = bytesPerLine();
    const std::int64_t ss = sectorSize();
    const std::int64_t line = y / lh;
    const std::int64_t relative = line / lps;
    out.sector = first_sector + static_cast<std::uint64_t>(relative);
    const std::int64_t in_sector = line - relative * lps;
    const bool caption = in_sector == 0;
    const std::int64_t line_start = caption ? 0 : bpl * (in_sector - 1);
    std::int64_t offset = line_start;
    const std::int64_t column = x < 0 ? 0 : x / cw;
    // A point on the offset text, or left of it, stands for the first byte of the line.
    if (column > kOffsetCells - 1) {
        const std::int64_t c = column - kOffsetCells;
        // The limit leaves out the blank after the last byte: for 16 bytes, cells 0 to 46 are
        // digits and the blanks between them.
        if (c < 3 * bpl - 1) {
            offset += c / 3;
            const std::int64_t remainder = c % 3;
            if (remainder == 1) {
                out.nibble = 1;
            } else if (remainder == 2) {
                // The blank between two bytes is split in the middle: its left half goes to the
                // low digit of the byte before, its right half to the high digit of the byte
                // after. Cell 5 thus gives byte 1 or byte 2.
                if ((x - kOffsetCells * cw) % cw < cw / 2)
                    out.nibble = 1;
                else
                    offset += 1;
            }
        } else {
            // The character column begins at c = 3 * bpl + 1, so k is the index of the character
            // cell, scaled because such a cell may have a width of its own. A negative k is the
            // gap before the column.
            const std::int64_t k = (c - 3 * bpl - 1) * cw / chw;
            if (k < 0) {
                // The first cell of the gap still counts as the last byte's low digit; the rest of
                // it selects the first character of the line.
                if (x - (3 * bpl + 6) * cw < cw) {
                    offset = line_start + bpl - 1;
                    out.nibble = 1;
                } else {
                    out.column = 1;
                }
            } else {
                out.column = 1;
                // A point to the right of the characters takes the last one of the line.
                offset = line_start + std::min(k, bpl - 1);
            }
        }
    }
    // On a short last line the point may lie past the sector's data. At 20 bytes a line the last
    // line starts at 500, so its 15th place would be byte 514 and becomes the low digit of byte
    // 511.
    if (offset >= ss) {
        offset = ss - 1;
        out.nibble = 1;
    }
    if (caption) {
        offset = 0;
        out.nibble = 0;
    }
    out.offset = static_cast<std::uint32_t>(offset);
    return caption;
}

void fx_de_hex::pointOf(const de_position& p, std::int32_t* x, std::int64_t* y) {
    const std::int64_t cw = HexCharWidth();
    const std::uint32_t bpl = bytesPerLine();
    *y = static_cast<std::int64_t>((p.sector - first_sector) * linesPerSector() + p.offset / bpl + 1) * HexLineHeight();
    if (p.column)
        *x = static_cast<std::int32_t>((p.offset % bpl) * HexCellWidth() + (3 * bpl + 8) * cw);
    else
        *x = static_cast<std::int32_t>(((p.offset % bpl) * 3 + kOffsetCells) * cw + (p.nibble ? cw : 0));
}

// ---- text and drawing

bool fx_de_hex::isSelected(const de_position& range, std::uint64_t sector, std::uint32_t offset) {
    return hasBlock() && InRange(range, sector, offset);
}

// Gives one line, counted from the top of the content, as the text that draw() shows for it.
std::u16string fx_de_hex::lineText(std::int64_t line) {
    de_position p;
    p.init(disk);
    const bool caption = positionAt(0, line * HexLineHeight(), p);
    if (caption) {
        icu::UnicodeString text;
        de_format_sector_chs(text, p);
        return std::u16string(text.getBuffer(), static_cast<std::size_t>(text.length()));
    }
    SectorWalk walk(disk);
    de_sector* entry = walk.At(p.sector);
    const std::uint32_t bpl = bytesPerLine();
    const std::uint32_t ss = sectorSize();
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04X:", p.offset);
    std::u16string out(digits, digits + 5);
    out += u"  ";
    std::u16string chars;
    UConverter* converter = switcher_ ? switcher_->converter() : nullptr;
    for (std::uint32_t i = 0; i < bpl; ++i) {
        const std::uint32_t offset = p.offset + i;
        // Places past the end of the sector are filled with blanks, so the characters of a short
        // line stay under those of the full ones.
        if (offset >= ss) {
            out += u"   ";
            continue;
        }
        char hex[3];
        entry->hex_text(hex, offset);
        out += static_cast<char16_t>(hex[0]);
        out += static_cast<char16_t>(hex[1]);
        out += u' ';
        std::uint32_t start = 0, count = 0;
        bool first = false;
        char16_t c = entry->char_at(offset, converter, &start, &count, &first);
        if (c == kUndrawable)
            c = u'.';
        // A character made of several bytes appears at its first byte and leaves blanks at the
        // others, which keeps one place for each byte.
        chars += first ? c : u' ';
    }
    out += u' ';
    return out + chars;
}

void fx_de_hex::draw(FXDC& dc, const FXRect& rect) {
    const FXColor back = getApp()->getBackColor();
    const FXColor fore = getApp()->getForeColor();
    dc.setForeground(back);
    dc.fillRectangle(rect.x, rect.y, rect.w, rect.h);
    // The background is filled before this return, so a view with nothing to show is still
    // cleared.
    if (!disk || sector_count == 0 || !de_font)
        return;
    const std::int64_t lh = HexLineHeight();
    const std::int32_t cw = HexCharWidth();
    const std::int32_t chw = HexCellWidth();
    const std::uint32_t bpl = bytesPerLine();
    const std::uint32_t ss = sectorSize();
    const std::int64_t total_lines = static_cast<std::int64_t>(sector_count) * linesPerSector();
    std::int64_t first_line = (rect.y - pos_y_) / lh;
    std::int64_t last_line = (rect.y + rect.h - pos_y_ - 1) / lh;
    first_line = std::max<std::int64_t>(first_line, 0);
    last_line = std::min<std::int64_t>(last_line, total_lines - 1);
    de_position range;
    selectionRange(range);
    const bool block = hasBlock();
    UConverter* converter = switcher_ ? switcher_->converter() : nullptr;
    FXFont* caption_font = getApp()->getNormalFont();
    SectorWalk walk(disk);
    const std::int32_t x0 = pos_x_;
    const std::int32_t char_x = x0 + static_cast<std::int32_t>((3 * bpl + 8) * cw);

    for (std::int64_t line = first_line; line <= last_line; ++line) {
        const std::int32_t y = static_cast<std::int32_t>(line * lh + pos_y_);
        de_position p;
        p.init(disk);
        if (positionAt(0, line * lh, p)) {
            if (caption_font) {
                icu::UnicodeString text;
                de_format_sector_chs(text, p);
                dc.setTextFont(caption_font);
                dc.setForeground(kGrey);
                dc.drawText(x0, y + caption_font->getFontAscent(), text.getBuffer(),
                            static_cast<std::uint32_t>(text.length()));
            }
            continue;
        }
        de_sector* entry = walk.At(p.sector);
        const bool unreadable = !entry->readable;
        dc.setTextFont(de_font);
        const std::int32_t ascent = de_font->getFontAscent();
        char offset_text[8];
        std::snprintf(offset_text, sizeof offset_text, "%04X:", p.offset);
        const std::u16string offset_wide(offset_text, offset_text + 5);
        dc.setForeground(kGrey);
        dc.drawText(x0, y + ascent, offset_wide.data(), 5);
        for (std::uint32_t i = 0; i < bpl && p.offset + i < ss; ++i) {
            const std::uint32_t offset = p.offset + i;
            const std::int32_t x = x0 + static_cast<std::int32_t>((kOffsetCells + 3 * i) * cw);
            const bool selected = block && InRange(range, p.sector, offset);
            const bool modified = entry->is_modified(offset);
            // Red for an unreadable sector wins over green for a changed byte.
            FXColor digit_colour = unreadable ? kRed : modified ? kGreen : fore;
            FXColor cell_back = back;
            if (selected) {
                cell_back = kBlue;
                // A changed byte keeps its colour inside the block, while the others take the
                // background colour to stand out on blue.
                if (!modified)
                    digit_colour = back;
                // The blank between two selected bytes of a line.
                const bool next_selected = i + 1 < bpl && offset + 1 < ss && InRange(range, p.sector, offset + 1);
                dc.setForeground(kBlue);
                // Filling the blank as well joins neighbouring selected bytes into one bar, which
                // ends after the last digit of the block or line.
                dc.fillRectangle(x, y, (next_selected ? 3 : 2) * cw, static_cast<std::int32_t>(lh));
            }
            char hex[3];
            entry->hex_text(hex, offset);
            const bool cursor_here = !selected && !position->column && position->sector == p.sector &&
                                     position->offset == offset;
            for (std::int32_t d = 0; d < 2; ++d) {
                const char16_t digit = static_cast<char16_t>(hex[d]);
                // Only the digit that the next key would replace is shown inverted.
                const bool inverse = cursor_here && (position->nibble ? d == 1 : d == 0);
                const std::int32_t dx = x + d * cw;
                if (inverse) {
                    dc.setForeground(digit_colour);
                    dc.fillRectangle(dx, y, cw, static_cast<std::int32_t>(lh));
                }
                dc.setForeground(inverse ? cell_back : digit_colour);
                dc.drawText(dx, y + ascent, &digit, 1);
            }
        }
        dc.setTextFont(de_char_font ? de_char_font : de_font);
        const std::int32_t char_ascent = (de_char_font ? de_char_font : de_font)->getFontAscent();
        for (std::uint32_t i = 0; i < bpl && p.offset + i < ss; ++i) {
            const std::uint32_t offset = p.offset + i;
            const std::int32_t x = char_x + static_cast<std::int32_t>(i) * chw;
            const bool selected = block && InRange(range, p.sector, offset);
            const bool modified = entry->is_modified(offset);
            std::uint32_t start = 0, count = 0;
            bool first = false;
            char16_t c = entry->char_at(offset, converter, &start, &count, &first);
            if (c == kUndrawable)
                c = u'.';
            FXColor colour = unreadable ? kRed : modified ? kGreen : fore;
            FXColor cell_back = selected ? kBlue : back;
            if (selected && !modified)
                colour = back;
            // The cursor covers all the cells of a multi-byte character, whichever of its bytes
            // the position names.
            const bool cursor_here = !selected && position->column && position->sector == p.sector &&
                                     position->offset >= start && position->offset < start + count;
            if (cursor_here)
                std::swap(colour, cell_back);
            dc.setForeground(cell_back);
            // The cell is filled even when no character is drawn in it, so the later bytes of a
            // character also show the block and the cursor.
            dc.fillRectangle(x, y, chw, static_cast<std::int32_t>(lh));
            if (first) {
                dc.setForeground(colour);
                dc.drawText(x, y + char_ascent, &c, 1);
            }
        }
    }
    dc.setForeground(fore);
}

// ---- cursor moves

void fx_de_hex::moveBy(bool forward, std::uint64_t n) {
    if (n == 0)
        return;
    // positionChanged() is called only if the position reports a move, so a move refused at the
    // end of the range has no effects.
    const bool moved = forward ? position->advance(n, last_sector) : position->retreat(n, first_sector);
    if (moved)
        positionChanged(nullptr);
}

void fx_de_hex::lineDown() {
    const std::uint32_t bpl = bytesPerLine();
    const std::uint32_t ss = sectorSize();
    const std::uint32_t r = ss % bpl;
    std::uint64_t n = bpl;
    // A short last line needs its own step to keep the cursor in its column. With 512 bytes at 20
    // a line, r is 12 and the last line starts at 500. From 505 the step is 12, to byte 5 of the
    // next sector. From 495 there is no byte below in this sector, so the step is 20 + 12 = 32, to
    // byte 15 of the next.
    if (position->offset + bpl >= ss && r != 0) {
        const bool on_short_line = position->offset >= ss - r;
        n = on_short_line ? r : bpl + r;
    }
    moveBy(true, n);
}

// Mirrors lineDown() across the start of a sector: with r = 12 and 20 bytes a line, byte 5 goes
// back 12 to byte 505, and byte 15 goes back 32 to byte 495, passing over the short line.
void fx_de_hex::lineUp() {
    const std::uint32_t bpl = bytesPerLine();
    const std::uint32_t r = sectorSize() % bpl;
    std::uint64_t n = bpl;
    if (position->offset < bpl && r != 0)
        n = position->offset < r ? r : bpl + r;
    moveBy(false, n);
}

void fx_de_hex::stepRight() {
    if (!position->stepRight(last_sector))
        return;
    // While a block is being extended in the digits, a second step follows, so the cursor moves by
    // bytes and not by single digits.
    const bool whole_bytes = !position->column && ((hasBlock() && shift_held) || block_in_progress);
    if (whole_bytes && !position->stepRight(last_sector))
        return;
    positionChanged(nullptr);
}

void fx_de_hex::stepLeft() {
    if (!position->stepLeft(first_sector))
        return;
    const bool whole_bytes = !position->column && ((hasBlock() && shift_held) || block_in_progress);
    if (whole_bytes && !position->stepLeft(first_sector))
        return;
    positionChanged(nullptr);
}

void fx_de_hex::switchColumn() {
    position->toggleColumn();
    repaintCursor(false);
    repaintCursor(true);
}

void fx_de_hex::revertLeft() {
    stepLeft();
    // Only a cached sector is looked at; one that is not in the cache is not read in for this.
    de_sector* entry = de_cache_find(position->disk, position->sector);
    if (entry) {
        entry->revert_byte(position->offset);
        repaintAt(*position);
    }
}

void fx_de_hex::toSectorEnd() { moveBy(true, sectorSize() - position->offset - 1); }

void fx_de_hex::toSectorStart() { moveBy(false, position->offset); }

void fx_de_hex::toRangeEnd() {
    // save() must come before the assignments, while the fields still hold the place that the
    // cursor is leaving.
    position->save();
    position->sector = last_sector;
    position->offset = sectorSize() - 1;
    positionChanged(nullptr);
}

void fx_de_hex::toRangeStart() {
    position->save();
    position->sector = first_sector;
    position->offset = 0;
    positionChanged(nullptr);
}

void fx_de_hex::pageMove(bool down) {
    const std::int64_t lh = HexLineHeight();
    std::int32_t cx = 0;
    std::int64_t cy = 0;
    pointOf(*position, &cx, &cy);
    // The longest jump is tried first: with a viewport of 480 and lines of 16, that is 464 pixels
    // down or 448 up. Each failed try shortens it by one line, and if none fits the cursor stays
    // where it is.
    std::int64_t d = static_cast<std::int64_t>(viewport_h_) - lh * (down ? 1 : 2);
    while (d > 0) {
        const std::int64_t y = down ? cy + d : cy - d;
        if (y >= 0) {
            de_position candidate = *position;
            candidate.nibble = position->nibble;
            const bool caption = positionAt(cx, y, candidate);
            std::int32_t x = 0;
            std::int64_t unused = 0;
            pointOf(candidate, &x, &unused);
            const bool inside = down ? candidate.sector <= last_sector : candidate.sector >= first_sector;
            // The x test refuses a place on a short line where positionAt() had to fall back to
            // the last byte, so paging keeps the column.
            if (!caption && x == cx && inside) {
                position->moveTo(candidate);
                positionChanged(nullptr);
                return;
            }
        }
        d -= lh;
    }
}

void fx_de_hex::pageDown() { pageMove(true); }

void fx_de_hex::pageUp() { pageMove(false); }

void fx_de_hex::typeByte(std::uint8_t byte) {
    if (!de_may_write(disk))
        return;
    de_sector* entry = de_sector_of(*position);
    std::uint8_t value = byte;
    // In the character column the byte is stored as typed. In the digits it replaces one of the
    // two: with 3F under the cursor and the low digit active, typing A gives 3A.
    if (!position->column) {
        if (!IsHexDigit(byte))
            return;
        char hex[3];
        entry->hex_text(hex, position->offset);
        hex[position->nibble ? 1 : 0] = static_cast<char>(byte);
        value = static_cast<std::uint8_t>(std::strtoul(hex, nullptr, 16));
    }
    if (!entry->may_edit())
        return;
    entry->set_byte(*position, position->offset, value, true);
    // The repaint comes before stepRight(), which moves *position off the byte just changed.
    repaintAt(*position);
    stepRight();
}

// ---- mouse

void fx_de_hex::clickAt(std::int32_t x, std::int32_t y) {
    de_position p;
    p.init(disk);
    positionAt(x - pos_x_, static_cast<std::int64_t>(y) - pos_y_, p);
    // A click on any byte of a multi-byte character goes to its first: for a character in bytes 10
    // to 12, a click on 12 gives 10.
    if (p.column) {
        SectorWalk walk(disk);
        std::uint32_t start = 0, count = 0;
        bool first = false;
        walk.At(p.sector)->char_at(p.offset, switcher_ ? switcher_->converter() : nullptr, &start, &count, &first);
        p.offset = start;
    }
    position->moveTo(p);
    positionChanged(nullptr);
}

long fx_de_hex::onMotion(FXObject* sender, FXSelector selector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    if (!sectorReadable()) {
        clearBlock();
        return 1;
    }
    if (!mouse_selecting || !event)
        return FXScrollArea::onMotion(sender, selector, data);
    // With the pointer above or below the viewport, scrolling goes on by timer without further
    // motion; coming back inside stops it and the cursor follows the pointer again.
    if (event->win_y < 0) {
        startAutoScroll(kAutoScrollStep, this, ID_SCROLL_UP);
    } else if (event->win_y >= viewport_h_) {
        startAutoScroll(kAutoScrollStep, this, ID_SCROLL_DOWN);
    } else {
        stopAutoScroll();
        if (!hasBlock())
            endBlock();
        clickAt(event->win_x, event->win_y);
        repaintView();
    }
    return 1;
}

// ---- repaints and the selection

void fx_de_hex::repaintAt(const de_position& where) {
    de_position p = where;
    if (p.column) {
        SectorWalk walk(disk);
        std::uint32_t start = 0, count = 0;
        bool first = false;
        walk.At(p.sector)->char_at(p.offset, switcher_ ? switcher_->converter() : nullptr, &start, &count, &first);
        p.offset = start;
    }
    std::int32_t x = 0;
    std::int64_t y = 0;
    pointOf(p, &x, &y);
    // pointOf() points at the low digit here; going back one cell makes the repainted area cover
    // the whole byte.
    if (!p.column && p.nibble)
        x -= HexCharWidth();
    const std::int64_t top = y + pos_y_;
    // The test is made in 64 bits, before top is narrowed for invalidate(), as a place far down a
    // large disk would not fit in 32.
    if (top + HexLineHeight() < 0 || top > height_)
        return;
    invalidate(x + pos_x_, static_cast<std::int32_t>(top), 3 * HexCharWidth(),
               static_cast<std::int32_t>(HexLineHeight()));
}

// Repaints the cursor's present place, or with false the one in the prev_ fields, in both columns,
// because each byte is shown twice on its line.
void fx_de_hex::repaintCursor(bool current) {
    de_position p = *position;
    if (!current) {
        p.sector = position->prev_sector;
        p.offset = position->prev_offset;
        p.column = position->prev_column;
        p.nibble = position->prev_nibble;
    }
    repaintAt(p);
    p.column = !p.column;
    repaintAt(p);
}

void fx_de_hex::repaintCursorEverywhere(bool current) {
    repaintCursor(current);
    de_position p = *position;
    if (!current) {
        p.sector = position->prev_sector;
        p.offset = position->prev_offset;
        p.column = position->prev_column;
        p.nibble = position->prev_nibble;
    }
    // The other controls get the position and not a rectangle, since each has its own scroll
    // position and layout.
    de_list_iterator it(de_controllers());
    for (; it.valid(); it.next()) {
        auto* other = static_cast<de_control*>(it.element());
        if (other == this)
            continue;
        other->repaintAt(p);
        de_position twin = p;
        twin.column = !twin.column;
        other->repaintAt(twin);
    }
}

void fx_de_hex::showCursor(de_form*) {
    // Before the first layout the viewport has no height to fit anything in.
    if (sync_pending_)
        return;
    std::int32_t cx = 0;
    std::int64_t cy = 0;
    pointOf(*position, &cx, &cy);
    const std::int64_t lh = HexLineHeight();
    const std::int64_t viewport = viewport_h_;
    // top is the content pixel at the upper edge of the viewport. It moves just far enough to
    // bring the cursor's line fully into view.
    std::int64_t top = -pos_y_;
    if (cy >= top && cy + lh > top + viewport)
        top += cy + lh - (top + viewport);
    else if (cy < top)
        top = cy;
    const std::uint32_t bpl = bytesPerLine();
    const std::uint32_t ss = sectorSize();
    // On the first line of a sector the caption above it is brought into view too.
    if (position->offset < bpl && top > cy - lh)
        top = cy - lh;
    // On the last full line before a short one at the end of the range, the view goes to the end
    // of the content, so the short line shows as well. With 512 bytes at 20 a line, these are
    // offsets 480 to 499.
    const std::uint32_t r = ss % bpl;
    if (position->sector == last_sector && r != 0 && position->offset >= ss - r - bpl && position->offset < ss - r)
        top = getContentHeightLong() - viewport;
    // Content lower than the viewport can make top negative; the limit keeps the view from
    // starting above the first line.
    setPosition(pos_x_, -std::max<std::int64_t>(top, 0));
}

// Puts the two ends in disk order, whichever way the block was drawn: an anchor at sector 7,
// offset 10 with the cursor at sector 6, offset 500 gives a start of 6, 500. It does not ask
// whether a block exists, so callers test hasBlock() themselves.
void fx_de_hex::selectionRange(de_position& out) {
    out.init(disk);
    const bool anchor_first = anchor.sector < position->sector ||
                              (anchor.sector == position->sector && anchor.offset <= position->offset);
    const de_position& start = anchor_first ? anchor : *position;
    const de_position& end = anchor_first ? *position : anchor;
    out.prev_sector = start.sector;
    out.prev_offset = start.offset;
    out.sector = end.sector;
    out.offset = end.offset;
}
