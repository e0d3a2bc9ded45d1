// The form view: construction, the form builders, the field walk, the
// synchronisation with the cursor, and scrolling a field into view.
#include "diskeditor/form_view.h"

#include <algorithm>

#include "diskeditor/dialog_kit.h"
#include "diskeditor/form_choice.h"
#include "diskeditor/form_text.h"
#include "diskeditor/globals.h"
#include "diskeditor/sector.h"
#include "diskeditor/switcher.h"
#include "toolkit/layout_hints.h"
#include "toolkit/message_types.h"
#include "widgets/horizontal_frame.h"
#include "widgets/label.h"
#include "widgets/matrix.h"
#include "widgets/scrollbar.h"
#include "widgets/vertical_frame.h"

namespace {

constexpr std::int32_t kPartTableKind = 1;
// Far below any form: the scroll window clamps it to the bottom.
constexpr std::int32_t kFormBottom = -1000000;
// Wide enough for the largest decimal value: 255 needs 3 digits, 65535 needs 5, 4294967295 needs
// 10 and 18446744073709551615 needs 20.
constexpr std::int32_t kByteColumns = 4;
constexpr std::int32_t kWordColumns = 6;
constexpr std::int32_t kDwordColumns = 10;
constexpr std::int32_t kQwordColumns = 20;
constexpr std::uint32_t kFormLabelOptions = JUSTIFY_LEFT | LAYOUT_CENTER_Y;
constexpr std::uint32_t kGridHeaderOptions = JUSTIFY_LEFT | LAYOUT_BOTTOM;

// The window that takes the focus for a field: a frame's first member.
FXWindow* FormFocusWindow(de_form* field) {
    if (auto* frame = dynamic_cast<form_frame*>(field))
        return frame->memberWindow();
    return field->widget();
}

// A field at offset 11 with span 2 covers bytes 11 and 12. Span 0 or a negative offset covers
// nothing. The distance is compared rather than an end offset, which could wrap around.
bool FormCovers(de_form* field, std::uint32_t offset) {
    const std::uint32_t span = field->span();
    const std::int32_t start = field->offset();
    return span != 0 && start >= 0 && offset >= static_cast<std::uint32_t>(start) &&
           offset - static_cast<std::uint32_t>(start) < span;
}

// A captioned number field of the given width joins the form.
template <class Field>
Field* FormAddNumber(fx_form_view* view, FXWindow* parent, std::int32_t offset, const FXWString& text,
                     std::int32_t columns, de_form** link) {
    // The caption is created before the field because a matrix places its children in order of
    // creation: caption left, field right.
    view->addCaption(parent, text);
    Field* field = view->addField(new Field(view, offset, parent, 0, columns));
    field->link = link;
    return field;
}

}  // namespace

// Builds no content; de_no_host() stands in where the other constructor passes the switcher as
// host.
fx_form_view::fx_form_view() : de_control(&de_no_host()) {}

// The content frame and the labels send their messages here with ID_FORM, which is how a press on
// them reaches onFormPress. No field is filled yet: layout() does that while synchronised_ is
// false.
fx_form_view::fx_form_view(FXWindow* parent, de_switcher* switcher)
    : FXScrollWindow(parent, LAYOUT_FILL_X | LAYOUT_FILL_Y), de_control(switcher), switcher_(switcher) {
    content_ = de_vframe_with_target(this, this, ID_FORM, 0);
    caption_ = de_label_with_target(content_, FXWString(), this, ID_FORM, kFormLabelOptions);
    caption_->enable();
    // One scroll step is three text lines: 48 pixels at a line height of 16. A metric of zero
    // leaves the bar's own step alone.
    if (verticalScrollbar() && de_line_height > 0)
        verticalScrollbar()->setLine(3 * de_line_height);
    if (horizontalScrollbar() && de_char_width > 0)
        horizontalScrollbar()->setLine(de_char_width);
    enable();
    setFocus();
}

// The open walk, the auto-scroll and the mouse grab end first, so none of them can reach the view
// while the fields are cut loose.
fx_form_view::~fx_form_view() {
    endFields();
    stopAutoScroll();
    if (grabbed())
        ungrab();
    // The window tree deletes the fields after this; no field may show or
    // store through a view that is going away.
    for (de_list_iterator it(fields_); it.valid(); it.next()) {
        auto* field = static_cast<de_form*>(it.element());
        field->link = nullptr;
        if (auto* frame = dynamic_cast<form_frame*>(field))
            frame->set_link(nullptr);
    }
    fields_.clear();
}

// ---- building

FXLabel* fx_form_view::addCaption(FXWindow* parent, const FXWString& text) {
    FXLabel* label = de_label_with_target(parent, text, this, ID_FORM, kFormLabelOptions);
    label->enable();
    return label;
}

FXLabel* fx_form_view::addPlainLabel(FXWindow* parent, const FXWString& text) {
    FXLabel* label = de_label_with_target(parent, text, this, ID_FORM, LAYOUT_CENTER_Y);
    label->enable();
    return label;
}

FXLabel* fx_form_view::addHeader(FXWindow* parent, const FXWString& text) {
    FXLabel* label = de_label_with_target(parent, text, this, ID_FORM, kGridHeaderOptions);
    label->enable();
    return label;
}

FXLabel* fx_form_view::addGridHeader(FXWindow* parent, const FXWString& text) {
    auto* label = new FXLabel(parent, text, nullptr, kGridHeaderOptions, 0, 0, 0, 0, 0, 0, 0, 0);
    label->setTarget(this);
    label->setSelector(ID_FORM);
    label->enable();
    return label;
}

FXHorizontalFrame* fx_form_view::addRow(FXWindow* parent) { return de_hframe_with_target(parent, this, ID_FORM); }

FXMatrix* fx_form_view::addMatrix(FXWindow* parent, std::int32_t columns) {
    return de_matrix_with_target(parent, columns, this, ID_FORM);
}

fx_byte_field* fx_form_view::addByte(FXWindow* parent, std::int32_t offset, const FXWString& text) {
    return FormAddNumber<fx_byte_field>(this, parent, offset, text, kByteColumns, nullptr);
}

fx_hex_byte_field* fx_form_view::addHexByte(FXWindow* parent, std::int32_t offset, const FXWString& text,
                                            de_form** link) {
    return FormAddNumber<fx_hex_byte_field>(this, parent, offset, text, kByteColumns, link);
}

fx_word_field* fx_form_view::addWord(FXWindow* parent, std::int32_t offset, const FXWString& text) {
    return FormAddNumber<fx_word_field>(this, parent, offset, text, kWordColumns, nullptr);
}

fx_hex_word_field* fx_form_view::addHexWord(FXWindow* parent, std::int32_t offset, const FXWString& text) {
    return FormAddNumber<fx_hex_word_field>(this, parent, offset, text, kWordColumns, nullptr);
}

fx_dword_field* fx_form_view::addDword(FXWindow* parent, std::int32_t offset, const FXWString& text,
                                       de_form** link) {
    return FormAddNumber<fx_dword_field>(this, parent, offset, text, kDwordColumns, link);
}

fx_hex_dword_field* fx_form_view::addHexDword(FXWindow* parent, std::int32_t offset, const FXWString& text,
                                              de_form** link) {
    return FormAddNumber<fx_hex_dword_field>(this, parent, offset, text, kDwordColumns, link);
}

fx_qword_field* fx_form_view::addQword(FXWindow* parent, std::int32_t offset, const FXWString& text) {
    return FormAddNumber<fx_qword_field>(this, parent, offset, text, kQwordColumns, nullptr);
}

// The length is both the column count and the number of bytes the field covers.
fx_text* fx_form_view::addText(FXWindow* parent, std::int32_t offset, std::int32_t length, const FXWString& text) {
    addCaption(parent, text);
    return addField(new fx_text(this, offset, parent, length, 0));
}

// The text goes into the control itself, so no caption is created and the flag takes a single
// place in its frame.
fx_logic* fx_form_view::addFlag(FXWindow* frame, std::int32_t offset, std::uint8_t mask, const FXWString& text,
                                de_form** link) {
    auto* field = addField(new fx_logic(this, offset, mask, frame, text, ICON_BEFORE_TEXT | JUSTIFY_LEFT));
    field->link = link;
    return field;
}

// ---- the field walk

de_form* fx_form_view::firstField() {
    // firstField and nextField share the one iterator walk_, so a second walk started this way
    // ends the first. Code that calls into fields loops over walkedFields() instead.
    walk_.end();
    walk_.begin(fields_);
    return static_cast<de_form*>(walk_.element());
}

// Continues the walk that firstField opened; with no valid walk it answers null and does not start
// one.
de_form* fx_form_view::nextField() {
    if (!walk_.valid())
        return nullptr;
    walk_.next();
    return static_cast<de_form*>(walk_.element());
}

void fx_form_view::endFields() { walk_.end(); }

// Returns a copy made with a local iterator, so fields that are shown or stored in a loop over it
// may start walks of their own, and walk_ is not touched.
std::vector<de_form*> fx_form_view::walkedFields() {
    std::vector<de_form*> found;
    collectFields(found);
    return found;
}

void fx_form_view::collectFields(std::vector<de_form*>& out) {
    for (de_list_iterator it(fields_); it.valid(); it.next())
        out.push_back(static_cast<de_form*>(it.element()));
}

// ---- showing

void fx_form_view::refreshForm() {
    // Without a disk the caption keeps its text, but the fields are still asked to show
    // themselves. The selection marks come last, on top of the new contents.
    if (caption_ && disk) {
        icu::UnicodeString text;
        de_format_sector_chs(text, *position);
        caption_->setText(FXWString(text));
    }
    for (de_form* field_in_walk : walkedFields())
        field_in_walk->show_form();
    repaintFieldSelection();
}

// Several fields may show the same byte, so the loop does not stop at the first match. Just the
// offset is compared; the caller has to make sure that the position lies in the shown sector.
void fx_form_view::refreshAt(const de_position& at) {
    for (de_form* field : walkedFields()) {
        if (FormCovers(field, at.offset))
            field->show_form();
    }
}

// Fields are stored whether changed or not; an fx_text without a change merely reads its bytes
// again.
void fx_form_view::commitFields() {
    for (de_form* field_in_walk : walkedFields())
        field_in_walk->store();
}

// Zero while the bar is missing or hidden, so the result can go into a width calculation without a
// test.
std::int32_t fx_form_view::verticalBarWidth() {
    FXScrollbar* bar = verticalScrollbar();
    return bar && bar->shown() ? bar->getDefaultWidth() : 0;
}

void fx_form_view::releaseGrab() {
    if (grabbed())
        ungrab();
}

// Marks the form as stale and asks for a layout, which then refills the fields and puts the focus
// back on the field at the cursor.
void fx_form_view::resetSync() {
    synchronised_ = false;
    recalc();
}

// ---- the cursor and the focus

de_form* fx_form_view::fieldAtCursor() {
    // Where fields overlap, the first in list order wins. Null means that no field holds the
    // cursor's byte, and layout() then falls back to the first field.
    for (de_form* field : walkedFields()) {
        if (FormCovers(field, position->offset))
            return field;
    }
    return nullptr;
}

// Follows the focus chain from the view down through its children. A field is also found when the
// focus sits deeper, in a window inside its widget.
de_form* fx_form_view::focusedField() {
    for (de_form* field : walkedFields()) {
        FXWindow* w = field->widget();
        for (FXWindow* f = getFocus(); f && w; f = f->getFocus())
            if (f == w)
                return field;
    }
    return nullptr;
}

void fx_form_view::focusQuietly(de_form* field) {
    if (!field)
        return;
    // Focusing a field leads to de_form_focus_gained, which would move the cursor. Here the focus
    // follows the cursor, not the reverse: with the cursor on byte 12 of a field at 11, it could
    // otherwise jump away from 12.
    cursor_follows_ = false;
    if (FXWindow* w = FormFocusWindow(field))
        w->setFocus();
    cursor_follows_ = true;
    revealField(field);
}

bool fx_form_view::focusFieldAtCursor() {
    de_form* field = fieldAtCursor();
    focusQuietly(field);
    return field != nullptr;
}

// The walk is closed before the focus moves, so it is not left open for whatever the focus change
// sets off.
void fx_form_view::focusInitialField() {
    de_form* field = firstField();
    endFields();
    focusQuietly(field);
}

// Fills the form once after each resetSync(); other layouts just place the windows. The base
// layout comes first, because revealing a field needs the final sizes and positions.
void fx_form_view::layout() {
    FXScrollWindow::layout();
    if (synchronised_)
        return;
    refreshForm();
    showing_cursor = 1;
    // Set before the focus moves, so that a layout set off from here returns early instead of
    // starting over.
    synchronised_ = true;
    if (!focusFieldAtCursor()) {
        if (host && host->hostViewKind() == kPartTableKind)
            setPosition(getXPosition(), kFormBottom);
        focusInitialField();
        if (host)
            host->updateSectorText();
    }
    showing_cursor = 0;
}

// Scrolls just far enough to bring the field into view. Null stands for the field at the cursor;
// this cannot loop, since focusQuietly comes back here only with a real field.
void fx_form_view::revealField(de_form* field) {
    if (!field) {
        focusFieldAtCursor();
        return;
    }
    FXWindow* w = field->widget();
    if (!w)
        return;
    std::int32_t x = 0, y = 0;
    // The sums are relative to the view and include the current scrolling, because scrolling moves
    // the content frame itself.
    for (FXWindow* p = w; p && p != this; p = p->getParent()) {
        x += p->getX();
        y += p->getY();
    }
    const std::int32_t visible_w = getVisibleWidth();
    const std::int32_t visible_h = getVisibleHeight();
    if (visible_w <= 0 || visible_h <= 0)
        return;
    // Scroll positions run from 0 into the negative. In a view 200 high, a field at y 250 with
    // height 20 overshoots by 70, so ny goes from 0 to -70 and the field ends at the lower edge.
    std::int32_t nx = getXPosition(), ny = getYPosition();
    if (x + w->getWidth() > visible_w)
        nx -= x + w->getWidth() - visible_w;
    if (x + (nx - getXPosition()) < 0)
        nx -= x + (nx - getXPosition());
    if (y + w->getHeight() > visible_h)
        ny -= y + w->getHeight() - visible_h;
    // Tested last and against the new position, so the top edge wins when a field is taller than
    // the view: 300 high at y 0 in a view of 200 first gives -100, then 0 again.
    if (y + (ny - getYPosition()) < 0)
        ny -= y + (ny - getYPosition());
    if (nx != getXPosition() || ny != getYPosition())
        setPosition(nx, ny);
}

// ---- the mouse selection

void fx_form_view::fieldSpan(de_form* field, std::int32_t* top, std::int32_t* height) {
    // Sums up to the content frame, not the view, so the result does not change with scrolling and
    // can be compared with the drag positions from contentY(). A field without a widget gives 0
    // and 0.
    FXWindow* w = field->widget();
    std::int32_t y = 0;
    for (FXWindow* p = w; p && p != content_; p = p->getParent())
        y += p->getY();
    *top = y;
    *height = w ? w->getHeight() : 0;
}

// Gives the first and last field in list order that the drag touches, or two nulls without a block
// or a hit. Callers take everything between the two as selected, even a field that the band itself
// misses.
void fx_form_view::selectedBounds(de_form** first, de_form** last) {
    *first = *last = nullptr;
    if (!hasBlock())
        return;
    // A drag may run upwards, so its ends are sorted: from 120 to 40 gives a band of 40 to 120.
    const std::int32_t band_top = std::min(drag_anchor_, drag_current_);
    const std::int32_t band_bottom = std::max(drag_anchor_, drag_current_);
    for (de_form* field : walkedFields()) {
        FXWindow* w = field->widget();
        if (!w || !w->shown())
            continue;
        std::int32_t top = 0, height = 0;
        fieldSpan(field, &top, &height);
        const std::int32_t bottom = top + height;
        // A field from 40 to 60 meets the bands 50 to 55 and 55 to 90, which have an end inside
        // it, and 30 to 70, which encloses it.
        const bool meets = (band_top >= top && band_top <= bottom) || (band_bottom >= top && band_bottom <= bottom) ||
                           (top >= band_top && bottom <= band_bottom);
        if (!meets)
            continue;
        if (!*first)
            *first = field;
        *last = field;
    }
}

// First is tested before the field and last after it, so both ends count as selected. Without a
// selection first is null, matches no field, and the answer is false.
bool fx_form_view::fieldSelected(de_form* field) {
    de_form *first = nullptr, *last = nullptr;
    selectedBounds(&first, &last);
    bool inside = false;
    for (de_form* f : walkedFields()) {
        if (f == first)
            inside = true;
        if (f == field)
            return inside;
        if (f == last)
            inside = false;
    }
    return false;
}

// Fields outside the range are unmarked explicitly, so those that a shrinking drag has left lose
// their mark.
void fx_form_view::repaintFieldSelection() {
    de_form *first = nullptr, *last = nullptr;
    selectedBounds(&first, &last);
    bool inside = false;
    for (de_form* field : walkedFields()) {
        if (field == first)
            inside = true;
        inside ? field->mark() : field->unmark();
        if (field == last)
            inside = false;
    }
}

bool fx_form_view::noFieldSelection() {
    de_form *first = nullptr, *last = nullptr;
    selectedBounds(&first, &last);
    return first == nullptr;
}

// Turns the selection into one range from prev_offset to offset, both inclusive and in the
// cursor's sector. Bytes lying between the selected fields fall into it too.
void fx_form_view::selectionRange(de_position& out) {
    out.init(disk);
    out.sector = out.prev_sector = position->sector;
    const std::uint32_t size = position->sectorSize();
    // The start begins high and the end low, so the first field sets both. In a 512-byte sector
    // they begin as 511 and 0; fields at 11 with span 2 and at 13 with span 1 give 11 to 13. With
    // no selected bytes these starting values remain.
    std::uint32_t start = size ? size - 1 : 0, end = 0;
    de_form *first = nullptr, *last = nullptr;
    selectedBounds(&first, &last);
    bool inside = false;
    for (de_form* field : walkedFields()) {
        if (field == first)
            inside = true;
        if (inside && field->span() != 0 && field->offset() >= 0) {
            const auto offset = static_cast<std::uint32_t>(field->offset());
            start = std::min(start, offset);
            end = std::max(end, offset + field->span() - 1);
        }
        if (field == last)
            inside = false;
    }
    out.prev_offset = start;
    out.offset = end;
}

// Finds the fields on the same visual row by their place on screen and takes the smallest offset.
// With no field at the cursor, the result is a plain copy of the position.
void fx_form_view::rowStartPosition(de_position& out) {
    out.copy(*position);
    de_form* field = fieldAtCursor();
    if (!field)
        return;
    std::int32_t row_top = 0, row_height = 0;
    fieldSpan(field, &row_top, &row_height);
    constexpr std::int32_t kRowBand = 10;
    std::int32_t smallest = field->offset();
    for (de_form* f : walkedFields()) {
        // Computed fields answer offset 0: they belong to no bytes.
        if (f->span() == 0)
            continue;
        std::int32_t top = 0, height = 0;
        fieldSpan(f, &top, &height);
        // Fields in one row need not line up exactly: with the cursor's field at top 40, one at 43
        // belongs to the row and one at 60 does not.
        if (top + height >= row_top && top <= row_top + kRowBand)
            smallest = std::min(smallest, f->offset());
    }
    out.offset = static_cast<std::uint32_t>(smallest);
}

// ---- a field took the focus

void de_form_focus_gained(de_form* field) {
    // A null field, or one whose view is not a form view, is ignored.
    auto* view = field ? dynamic_cast<fx_form_view*>(field->view) : nullptr;
    if (!view || !view->position)
        return;
    // Not done while focusQuietly() sets the focus, nor for computed fields, which have no bytes
    // to point at. The view is told through positionChanged in both cases.
    if (view->cursorFollows() && field->span() != 0) {
        de_position target = *view->position;
        const std::int32_t offset = field->cursor_offset();
        if (offset < 0)
            return;
        target.offset = static_cast<std::uint32_t>(offset);
        view->position->moveTo(target);
    }
    view->positionChanged(field);
}
