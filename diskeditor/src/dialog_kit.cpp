/*
 * Builds the widgets, message boxes, progress window and caption texts that the editor's dialogs
 * are put together from. The factories keep padding and option flags in one place and hand back
 * plain pointers, since a widget belongs to the parent it was made in. The error boxes all go
 * through de_message_box, which tells the error observer before it looks for an owner window.
 * Progress runs as begin, then steps and counts, then end, around one shared window and one step
 * counter. The remaining helpers look up code pages and turn disk positions into message texts.
 */
#include "diskeditor/dialog_kit.h"

#include <cstring>

#include "appframe/message_box.h"
#include "appframe/quorvel_app.h"
#include "diskaccess/disk.h"
#include "diskaccess/chs.h"
#include "diskeditor/globals.h"
#include "diskeditor/host.h"
#include "diskeditor/progress.h"
#include "diskeditor/records.h"
#include "runtime/message_catalogue.h"
#include "toolkit/layout_hints.h"
#include "toolkit/png_image.h"
#include "widgets/button.h"
#include "widgets/horizontal_frame.h"
#include "widgets/label.h"
#include "widgets/matrix.h"
#include "widgets/menu_command.h"
#include "widgets/menu_title.h"
#include "widgets/progress_bar.h"
#include "widgets/text_field.h"
#include "widgets/top_window.h"
#include "widgets/vertical_frame.h"

namespace {

// Parent for the error boxes without an owner argument and for the progress window. Null is
// allowed: both then fall back to the application's root window.
FXWindow* dialog_owner = nullptr;
// Non-null only between de_progress_begin and de_progress_end. The other progress functions test
// it to see whether there is a window to update.
de_progress* current_progress = nullptr;
// Counts steps even when no window is shown, so the progress observer gets the same numbers with
// or without an application.
std::uint32_t progress_steps = 0;
std::function<void(const icu::UnicodeString&)> error_observer;
std::function<void(std::uint32_t)> progress_observer;

constexpr std::uint32_t kMenuOptions = 0x4000000;
constexpr std::uint32_t kPngIconOptions = 0x208;
constexpr std::uint32_t kLabelNormal = ICON_BEFORE_TEXT;


}  // namespace

void de_set_dialog_owner(FXWindow* owner) { dialog_owner = owner; }
FXWindow* de_dialog_owner() { return dialog_owner; }

// ---- factories

FXLabel* de_label(FXWindow* parent, const char16_t* text) {
    // A null text becomes an empty label, so callers can pass an optional string straight through.
    return de_label(parent, FXWString(text ? text : u""));
}

FXLabel* de_label(FXWindow* parent, const FXWString& text) {
    return new FXLabel(parent, text, nullptr, kLabelNormal, 0, 0, 0, 0, 2, 2, 2, 2);
}

FXLabel* de_label_with_target(FXWindow* parent, const FXWString& text, FXObject* target, std::uint32_t id,
                              std::uint32_t options) {
    auto* label = new FXLabel(parent, text, nullptr, options, 0, 0, 0, 0, 2, 2, 2, 2);
    // This constructor call has no room for a target and selector, so both are set afterwards.
    // Messages the label sends then reach the target under this id.
    label->setTarget(target);
    label->setSelector(id);
    return label;
}

FXButton* de_button(FXWindow* parent, const FXWString& text, FXObject* target, std::uint32_t id,
                    std::uint32_t options) {
    // The padding arguments run left, right, top, bottom: 30 on each side keeps text buttons wide,
    // while tool buttons use 2 all round.
    return new FXButton(parent, text, nullptr, target, id, options, 0, 0, 0, 0, 30, 30, 2, 2);
}

FXButton* de_tool_button(FXWindow* parent, const FXWString& text, FXIcon* icon, FXObject* target,
                         std::uint32_t id) {
    return new FXButton(parent, text, icon, target, id, BUTTON_TOOLBAR | FRAME_RAISED, 0, 0, 0, 0, 2, 2, 2, 2);
}

FXTextField* de_text_field(FXWindow* parent, std::int32_t columns, FXObject* target, std::uint32_t id,
                           std::uint32_t options) {
    return new FXTextField(parent, columns, target, id, options, 0, 0, 0, 0, 2, 2, 2, 2);
}

FXMatrix* de_matrix(FXWindow* parent, std::int32_t columns) {
    return new FXMatrix(parent, columns, MATRIX_BY_COLUMNS, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
}

FXMatrix* de_matrix_with_target(FXWindow* parent, std::int32_t columns, FXObject* target, std::uint32_t id) {
    FXMatrix* matrix = de_matrix(parent, columns);
    matrix->setTarget(target);
    matrix->setSelector(id);
    // A plain layout container does not start out enabled, and a disabled window does not pass
    // mouse input to its target. Without this call the target set above would not hear of clicks
    // on the matrix itself.
    matrix->enable();
    return matrix;
}

FXVerticalFrame* de_vframe_with_target(FXWindow* parent, FXObject* target, std::uint32_t id,
                                       std::uint32_t options) {
    auto* frame = new FXVerticalFrame(parent, options, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
    frame->setTarget(target);
    frame->setSelector(id);
    frame->enable();
    return frame;
}

FXHorizontalFrame* de_hframe(FXWindow* parent) {
    return new FXHorizontalFrame(parent, LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
}

FXHorizontalFrame* de_hframe_with_target(FXWindow* parent, FXObject* target, std::uint32_t id) {
    FXHorizontalFrame* frame = de_hframe(parent);
    frame->setTarget(target);
    frame->setSelector(id);
    frame->enable();
    return frame;
}

FXMenuTitle* de_menu_title(FXWindow* menubar, const FXWString& text, FXPopup* pane) {
    return new FXMenuTitle(menubar, text, nullptr, pane, kMenuOptions);
}

FXMenuCommand* de_menu_command(FXWindow* pane, const FXWString& text, FXIcon* icon, FXObject* target,
                               std::uint32_t id) {
    return new FXMenuCommand(pane, text, icon, target, id, kMenuOptions);
}

FXIcon* de_png_icon(const void* png, std::size_t size) {
    return new FXPNGIcon(de_host_app(), png, size, 0, kPngIconOptions, 1, 1);
}

// Makes a centred row of three buttons and returns the default one, already focused. An index
// outside 0 to 2, such as -1, gives a row with no default button, moves no focus and returns null.
FXButton* de_button_row(FXWindow* parent, FXObject* target, std::int32_t default_index, std::int32_t hspacing,
                        std::uint32_t id1, const FXWString& text1, std::uint32_t id2, const FXWString& text2,
                        std::uint32_t id3, const FXWString& text3, std::uint32_t extra_options) {
    // PACK_UNIFORM_WIDTH gives the three buttons the width of the widest. The single 10 is the top
    // padding that sets the row off from the fields above it.
    auto* row = new FXHorizontalFrame(parent, extra_options | LAYOUT_CENTER_X | PACK_UNIFORM_WIDTH, 0, 0, 0, 0, 0, 0,
                                      10, 0, hspacing, 4);
    const std::uint32_t ids[] = {id1, id2, id3};
    // Pointers to the caller's strings, which live until this call returns; the loop needs them no
    // longer than that.
    const FXWString* texts[] = {&text1, &text2, &text3};
    FXButton* chosen = nullptr;
    for (std::int32_t i = 0; i < 3; ++i) {
        std::uint32_t options = FRAME_THICK_RAISED;
        if (i == default_index)
            options |= BUTTON_DEFAULT | BUTTON_INITIAL;
        FXButton* button = de_button(row, *texts[i], target, ids[i], options);
        if (i == default_index)
            chosen = button;
    }
    // Focus is set after the loop, once the whole row exists.
    if (chosen)
        chosen->setFocus();
    return chosen;
}

// Index 0 makes OK the default, so the returned pointer is the OK button. Dialogs keep it to
// enable or disable OK as their fields change.
FXButton* de_ok_cancel_help_row(FXWindow* parent, FXObject* target, std::int32_t hspacing, std::uint32_t help_id,
                                std::uint32_t extra_options) {
    return de_button_row(parent, target, 0, hspacing, FXDialogBox::ID_ACCEPT, FXWString(Processor::message_text(1112)),
                         FXDialogBox::ID_CANCEL, FXWString(Processor::message_text(1758)), help_id,
                         FXWString(Processor::message_text(116)), extra_options);
}

// ---- boxes

void de_set_error_observer(std::function<void(const icu::UnicodeString&)> observer) {
    error_observer = std::move(observer);
}

void de_message_box(FXWindow* owner, const icu::UnicodeString& text) {
    // The observer runs before the owner is settled, so it receives the text even when there is no
    // application and no box can be shown.
    if (error_observer)
        error_observer(text);
    if (!owner && de_host_app())
        owner = de_host_app()->getRootWindow();
    // Still no owner means there is no application or it has no root window. The error then goes
    // no further than the observer.
    if (!owner)
        return;
    // The request is filled field by field and handed over in one call; the box has just an OK
    // button, so its result is not needed.
    FXQMessageBox::request request;
    request.owner = owner;
    request.flags = MBOX_ERROR;
    request.text = FXWString(text);
    request.buttons = MBOX_OK;
    FXQMessageBox::execute(request);
}

void de_error_box(const icu::UnicodeString& text) { de_message_box(dialog_owner, text); }

void de_read_error_box(FXWindow* owner, std::uint64_t sector) {
    de_message_box(owner, Processor::format_message_text(1526, sector));
}

void de_write_error_box(FXWindow* owner, std::uint64_t sector) {
    de_message_box(owner, Processor::format_message_text(1612, sector));
}

// Unlike the two functions above it takes no owner, and so uses the shared dialog_owner.
void de_range_write_error_box(std::uint64_t sector) {
    de_message_box(dialog_owner, Processor::format_message_text(1660, sector));
}

// ---- progress

void de_set_progress_observer(std::function<void(std::uint32_t)> observer) {
    progress_observer = std::move(observer);
}

de_progress* de_current_progress() { return current_progress; }

// Starts a new count and, if an application exists and no progress window is up, opens one. The
// cancel flag is passed on to the window as a pointer, so it has to stay valid until
// de_progress_end.
void de_progress_begin(const icu::UnicodeString& caption, std::uint8_t* cancel_flag) {
    progress_steps = 0;
    FXQuorvelApp* app = de_host_app();
    // The counter has already been reset here. A nested begin therefore restarts the count but
    // keeps the first window, its caption and its cancel flag.
    if (!app || current_progress)
        return;
    FXWindow* owner = dialog_owner ? dialog_owner : app->getRootWindow();
    current_progress = new de_progress(owner, FXWString(caption), cancel_flag);
    current_progress->create();
    current_progress->showPlaced(PLACEMENT_SCREEN);
    // beginModal returns at once instead of running a loop, so the caller goes on with its work
    // while input to other windows is held back. Events are handled only when the progress
    // functions pump them.
    app->beginModal(current_progress);
    // Lets the new window paint itself before the long work starts.
    app->runPendingEvents(nullptr);
}

namespace {

void ProgressEvents() {
    if (FXQuorvelApp* app = de_host_app())
        app->runPendingEvents(nullptr);
}

}  // namespace

// Advances the count by one, shows it and then reports it. The fifth call after a begin sets the
// bar to 5 and passes 5 to the observer.
void de_progress_step() {
    ++progress_steps;
    if (current_progress) {
        current_progress->setProgress(static_cast<int32_t>(progress_steps));
        // The work runs on the thread that also handles events, so without this pump the bar would
        // not repaint and a click on the window would go unnoticed.
        ProgressEvents();
    }
    if (progress_observer)
        progress_observer(progress_steps);
}

// Replaces the window's text with one that carries the number. It leaves the step counter alone,
// and does nothing while no window is open.
void de_progress_count(std::uint64_t number) {
    if (!current_progress)
        return;
    current_progress->setText(FXWString(Processor::format_message_text(1520, number)));
    ProgressEvents();
}

void de_progress_end() {
    if (!current_progress)
        return;
    // The shared pointer is cleared before the window is taken down, so progress calls made from
    // events during the teardown find no window rather than a half-destroyed one.
    de_progress* progress = current_progress;
    current_progress = nullptr;
    FXQuorvelApp* app = de_host_app();
    if (app)
        app->endModal(progress);
    // The modal state ends first, then the window's on-screen resources go, and the object itself
    // is deleted last. The final pump lets the windows underneath repaint.
    progress->destroy();
    delete progress;
    ProgressEvents();
}

// ---- code pages

std::int32_t de_codepage_by_display_name(const icu::UnicodeString& text) {
    const WideStringList& titles = de_codepage_titles();
    const de_string_list& names = de_codepage_names();
    // Titles and names are parallel lists, and the walk stops at the first index where either has
    // no item. An index returned here can therefore be used in both lists.
    for (std::int32_t i = 0; titles.item(i) && names.item(i); ++i)
        if (text == icu::UnicodeString(titles.item(i)))
            return i;
    return -1;
}

std::int32_t de_codepage_by_name(const char* name) {
    const WideStringList& titles = de_codepage_titles();
    const de_string_list& names = de_codepage_names();
    // A null name fails the loop condition at once, so the result is -1 and strcmp is never
    // reached. The match is exact, including case.
    for (std::int32_t i = 0; name && titles.item(i) && names.item(i); ++i)
        if (std::strcmp(names.item(i), name) == 0)
            return i;
    return -1;
}

// Counts those of the first n code pages for which de_converter returns a converter. Zero or a
// negative n gives 0.
std::int32_t de_open_codepage_count(std::int32_t n) {
    std::int32_t open = 0;
    for (std::int32_t i = 0; i < n; ++i)
        if (de_converter(i))
            ++open;
    return open;
}

std::string de_default_codepage_name() { return de_catalogue_bytes(Processor::message_number(324)); }

// ---- texts

void de_window_title(icu::UnicodeString& out, bool force_mark) {
    out = Processor::message_text(345);
    de_specimen* specimen = de_host_specimen();
    // The mark is added when the caller forces it, when there is no specimen, or when the specimen
    // may not be edited. Testing for null first keeps may_edit from being called on nothing.
    if (force_mark || !specimen || !specimen->may_edit()) {
        out += u' ';
        out += Processor::message_text(1427);
    }
}

icu::UnicodeString de_window_caption(bool disk_writable, std::uint32_t disk_number, std::uint64_t first,
                                     std::uint64_t count) {
    icu::UnicodeString prefix;
    de_window_title(prefix, !disk_writable);
    // One sector gets the short text. Otherwise the range is shown with both ends included: first
    // 100 and count 8 read as 100 to 107.
    if (count == 1)
        return Processor::format_message_text(348, prefix, disk_number, first);
    return Processor::format_message_text(349, prefix, disk_number, first, first + count - 1);
}

void de_format_sector_chs(icu::UnicodeString& out, const de_position& position) {
    // A position without a disk gets an all-zero geometry and so takes the same branch as a disk
    // whose geometry is not known.
    const chs_geometry geometry = position.disk ? geometry_of(position.disk) : chs_geometry{0, 0, 0};
    if (geometry.sectors_per_track == 0) {
        // No geometry: the address has no meaning.
        const icu::UnicodeString unknown(u"?");
        out = Processor::format_message_text(1524, position.sector, unknown, unknown, unknown);
        return;
    }
    // Reached only with a non-zero number of sectors per track, by which the usual conversion
    // divides.
    const chs_address address = lba_to_chs(position.sector, geometry);
    out = Processor::format_message_text(1524, position.sector, address.cylinder, address.head, address.sector);
}

icu::UnicodeString de_format_disk_sector(std::uint32_t disk_number, std::uint64_t sector) {
    return Processor::format_message_text(377, disk_number, sector);
}

// Adds to x and y rather than setting them, so the caller supplies the starting point. From 0,0, a
// window at 5,7 inside one at 10,20 gives 15,27 relative to the outer window's owner. If ancestor
// is not on the chain, the sum runs up to the topmost owner.
void de_offset_to_ancestor(std::int32_t* x, std::int32_t* y, FXWindow* window, FXWindow* ancestor) {
    while (window && window != ancestor) {
        *x += window->getX();
        *y += window->getY();
        window = window->getOwner();
    }
}
