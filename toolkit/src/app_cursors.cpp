// The application's cursors: the wait cursor, the 23 default cursors made
// from the built-in pictures, and showing the wait cursor.
#include <memory>
#include <vector>

#include "graphics/cursor.h"
#include "toolkit/app.h"
#include "toolkit/builtin_pictures.h"
#include "toolkit/cursor.h"
#include "toolkit/diagnostics.h"
#include "toolkit/memory.h"
#include "toolkit/png_cursor.h"
#include "toolkit/png_io.h"
#include "toolkit/window.h"

namespace {

// Builds the application's cursors from a table and switches the screen between them and the wait
// cursor. makeCursors sends each row through make_cursor, which makes a PNG cursor with a
// fall-back shape, a 1-bit cursor from decoded rows, or a plain shape. A nesting count governs the
// wait cursor: beginWaitCursor raises it, endWaitCursor lowers it, and the screen is switched when
// the count leaves zero or returns to it.
enum class Made { Png, Bits, Shape };

struct CursorRow {
    Made made;
    const char* picture;  // none for a built-in shape
    uint32_t shape;       // the fall-back of a PNG cursor
    int32_t hot_x, hot_y;
};

const CursorRow kWaitCursor = {Made::Png, "cursor_wait.png", CURSOR_WATCH, 6, 12};

// A row's position is its index in cursors_ and in the decoded bits alike, so the order matters:
// row 0, the arrow, is also what endWaitCursor shows when no window supplies a cursor.
const CursorRow kCursors[FXApp::kDefaultCursors] = {
    {Made::Png, "cursor_arrow.png", CURSOR_ARROW, 0, 0},
    {Made::Png, "cursor_hand.png", CURSOR_RARROW, 6, 2},
    {Made::Png, "cursor_ibeam.png", CURSOR_IBEAM, 3, 10},
    {Made::Png, "cursor_column.png", CURSOR_LEFTRIGHT, 13, 12},
    {Made::Bits, "cursor_bits_row.png", 0, 11, 11},
    {Made::Bits, "cursor_bits_cross.png", 0, 11, 11},
    {Made::Bits, "cursor_bits_colour.png", 0, 5, 5},
    {Made::Png, "cursor_closed_hand.png", CURSOR_MOVE, 10, 10},
    {Made::Png, "cursor_updown.png", CURSOR_UPDOWN, 6, 11},
    {Made::Png, "cursor_leftright.png", CURSOR_LEFTRIGHT, 12, 8},
    {Made::Png, "cursor_diagonal.png", CURSOR_DIAGONAL_FALLING, 9, 9},
    {Made::Shape, nullptr, CURSOR_DIAGONAL_RISING, 0, 0},
    {Made::Png, "cursor_not_allowed.png", CURSOR_NOT_ALLOWED, 8, 8},
    {Made::Bits, "cursor_bits_text_copy.png", 0, 3, 2},
    {Made::Bits, "cursor_bits_text_move.png", 0, 3, 2},
    {Made::Bits, "cursor_bits_text_link.png", 0, 3, 2},
    {Made::Bits, "cursor_bits_picker.png", 0, 15, 15},
    {Made::Bits, "cursor_bits_up_right.png", 0, 12, 3},
    {Made::Bits, "cursor_bits_up_left.png", 0, 3, 3},
    {Made::Bits, "cursor_bits_down_right.png", 0, 12, 12},
    {Made::Bits, "cursor_bits_down_left.png", 0, 3, 12},
    {Made::Bits, "cursor_bits_magnifier.png", 0, 9, 9},
    {Made::Png, "cursor_busy.png", CURSOR_HOURGLASS, 0, 0},
};

// A two-level picture as 1-bit source (black) and mask (opaque) rows.
struct CursorBits {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> source, mask;
};

// A picture that cannot be decoded gives empty vectors, which make_cursor recognises by the empty
// source.
CursorBits decode_bits(const FXBuiltinPicture& picture) {
    CursorBits bits;
    uint8_t* pixels = nullptr;
    int32_t width = 0, height = 0;
    if (!fxreadpngdata(picture.data, picture.size, &pixels, width, height)) return bits;
    // Bytes per row, rounded up to whole bytes: a width of 17 gives 3.
    const size_t row = static_cast<size_t>(width + 7) / 8;
    bits.width = width;
    bits.height = height;
    bits.source.assign(row * height, 0);
    bits.mask.assign(row * height, 0);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = pixels + (static_cast<size_t>(y) * width + x) * 4;
            // A mostly transparent pixel leaves both bits clear. For the others the first colour
            // channel alone decides between black and white.
            if (p[3] < 128) continue;
            // The lowest bit is the leftmost pixel: x = 10 sets the bit of value 4 in byte 1 of
            // its row.
            const uint8_t bit = static_cast<uint8_t>(1u << (x % 8));
            bits.mask[y * row + x / 8] |= bit;
            if (p[0] < 128) bits.source[y * row + x / 8] |= bit;
        }
    }
    fxfree(&pixels);
    return bits;
}

// Decoded once, on first use, and kept: the cursors point into them.
const CursorBits& bits_of(size_t index) {
    static const std::vector<CursorBits> all = [] {
        // One slot per table row, so a row number indexes it directly. Rows of another kind, and
        // pictures that are missing or unreadable, keep an empty slot.
        std::vector<CursorBits> decoded(FXApp::kDefaultCursors);
        for (size_t i = 0; i < decoded.size(); ++i)
            if (kCursors[i].made == Made::Bits)
                if (const FXBuiltinPicture* picture = fxbuiltinpicture(kCursors[i].picture))
                    decoded[i] = decode_bits(*picture);
        return decoded;
    }();
    return all[index];
}

FXCursor* make_cursor(FXApp* app, const CursorRow& row, size_t index) {
    switch (row.made) {
        case Made::Png: {
            const FXBuiltinPicture* picture = fxbuiltinpicture(row.picture);
            return new FXPNGCursor(app, picture ? picture->data : nullptr, picture ? picture->size : 0, row.shape,
                                   row.hot_x, row.hot_y);
        }
        case Made::Bits: {
            const CursorBits& bits = bits_of(index);
            // Without decoded bits the arrow stands in, so the slot in cursors_ is still filled.
            if (bits.source.empty()) return new FXCursor(app, CURSOR_ARROW);
            return new FXCursor(app, bits.source.data(), bits.mask.data(), bits.width, bits.height, row.hot_x,
                                row.hot_y);
        }
        case Made::Shape:
            break;
    }
    return new FXCursor(app, row.shape);
}

void show_cursor(FXCursor* cursor) {
    cursor->create();
    // Without a handle the screen keeps the cursor it has.
    if (cursor->handle()) GrSetCursor(cursor->handle());
}

}  // namespace

void FXApp::makeCursors() {
    // The index matters to Bits rows only; the wait cursor is a PNG row, so its 0 is not used.
    wait_cursor_ = make_cursor(this, kWaitCursor, 0);
    // owned_ keeps the built-in cursor, so setWaitCursor can point wait_cursor_ elsewhere without
    // losing it.
    owned_.emplace_back(wait_cursor_);
    for (size_t i = 0; i < std::size(kCursors); ++i) {
        cursors_[i] = make_cursor(this, kCursors[i], i);
        owned_.emplace_back(cursors_[i]);
    }
}

// Answers the count from before the call. From 0, a count of 2 returns 0 and shows the cursor; the
// next two endWaitCursor calls return 2 and 1, and the second restores the normal cursor.
int32_t FXApp::beginWaitCursor(int32_t count) {
    if (count == 0) return 0;
    const int32_t before = wait_count_;
    if (wait_count_ == 0 && wait_cursor_) show_cursor(wait_cursor_);
    wait_count_ += count;
    return before;
}

int32_t FXApp::endWaitCursor(bool all) {
    if (!screen_open_) fxfatal("%s::endWaitCursor: should open display first.\n", getClassName());
    const int32_t before = wait_count_;
    if (all) {
        wait_count_ = 0;
    } else {
        if (wait_count_ == 0) return 0;
        --wait_count_;
    }
    // The test of the earlier count keeps a call with all set from switching cursors when no wait
    // was in progress.
    if (wait_count_ == 0 && before > 0) {
        if (!wait_cursor_ || !wait_cursor_->handle())
            fxfatal("%s::endWaitCursor: wait cursor not created yet.\n", getClassName());
        FXCursor* cursor = cursor_window_ ? cursor_window_->getDefaultCursor() : nullptr;
        show_cursor(cursor ? cursor : cursors_[0]);
    }
    return before;
}

// The nesting count is left alone. During a wait the new cursor is shown at once, so it must
// already have a handle; otherwise it is shown by the next beginWaitCursor that starts from zero.
void FXApp::setWaitCursor(FXCursor* cursor) {
    if (!screen_open_) fxfatal("%s::setWaitCursor: should open display first.\n", getClassName());
    if (!cursor) fxfatal("%s::setWaitCursor: NULL wait cursor.\n", getClassName());
    wait_cursor_ = cursor;
    if (wait_count_ > 0) {
        if (!cursor->handle()) fxfatal("%s::setWaitCursor: wait cursor not created yet.\n", getClassName());
        GrSetCursor(cursor->handle());
    }
}
