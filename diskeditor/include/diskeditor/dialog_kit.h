#pragma once
// What keeps the editor's dialogs uniform: widget factories with the
// editor's fixed options and paddings, the button rows, the error boxes,
// the progress window runs, the code-page look-ups and the title texts.
#include <cstdint>
#include <functional>
#include <string>

#include <unicode/unistr.h>

#include "toolkit/wstring.h"

class FXWindow;
class FXObject;
class FXLabel;
class FXButton;
class FXTextField;
class FXMatrix;
class FXVerticalFrame;
class FXHorizontalFrame;
class FXMenuTitle;
class FXMenuCommand;
class FXPopup;
class FXIcon;
struct de_position;
class de_progress;

// The file-transfer settings the editor keeps between uses.
struct de_file_request {
    FXWString name;
    std::uint32_t offset = 0;
    std::uint32_t count = 0;
};

void de_set_dialog_owner(FXWindow* owner);
FXWindow* de_dialog_owner();

FXLabel* de_label(FXWindow* parent, const char16_t* text);
FXLabel* de_label(FXWindow* parent, const FXWString& text);
FXLabel* de_label_with_target(FXWindow* parent, const FXWString& text, FXObject* target, std::uint32_t id,
                              std::uint32_t options);
FXButton* de_button(FXWindow* parent, const FXWString& text, FXObject* target, std::uint32_t id,
                    std::uint32_t options);
FXButton* de_tool_button(FXWindow* parent, const FXWString& text, FXIcon* icon, FXObject* target,
                         std::uint32_t id);
FXTextField* de_text_field(FXWindow* parent, std::int32_t columns, FXObject* target, std::uint32_t id,
                           std::uint32_t options);
FXMatrix* de_matrix(FXWindow* parent, std::int32_t columns);
FXMatrix* de_matrix_with_target(FXWindow* parent, std::int32_t columns, FXObject* target, std::uint32_t id);
FXVerticalFrame* de_vframe_with_target(FXWindow* parent, FXObject* target, std::uint32_t id,
                                       std::uint32_t options);
FXHorizontalFrame* de_hframe(FXWindow* parent);
FXHorizontalFrame* de_hframe_with_target(FXWindow* parent, FXObject* target, std::uint32_t id);
FXMenuTitle* de_menu_title(FXWindow* menubar, const FXWString& text, FXPopup* pane);
FXMenuCommand* de_menu_command(FXWindow* pane, const FXWString& text, FXIcon* icon, FXObject* target,
                               std::uint32_t id);
FXIcon* de_png_icon(const void* png, std::size_t size);

// Three buttons in a centred row of one width; the default one (index 0
// to 2) takes the focus and is returned.
FXButton* de_button_row(FXWindow* parent, FXObject* target, std::int32_t default_index, std::int32_t hspacing,
                        std::uint32_t id1, const FXWString& text1, std::uint32_t id2, const FXWString& text2,
                        std::uint32_t id3, const FXWString& text3, std::uint32_t extra_options);
FXButton* de_ok_cancel_help_row(FXWindow* parent, FXObject* target, std::int32_t hspacing, std::uint32_t help_id,
                                std::uint32_t extra_options);

// Error boxes: the text over the owner (none: the application's owner
// window). Each text also reaches the error observer, when one is set.
void de_message_box(FXWindow* owner, const icu::UnicodeString& text);
void de_error_box(const icu::UnicodeString& text);
void de_read_error_box(FXWindow* owner, std::uint64_t sector);
void de_write_error_box(FXWindow* owner, std::uint64_t sector);
// A range operation stopped at a sector it could not write.
void de_range_write_error_box(std::uint64_t sector);
// Sees every error text the editor shows (a driver's report, a test's check).
void de_set_error_observer(std::function<void(const icu::UnicodeString&)> observer);

// The progress window of a long operation: at most one at a time.
void de_progress_begin(const icu::UnicodeString& caption, std::uint8_t* cancel_flag);
void de_progress_step();
void de_progress_count(std::uint64_t number);
void de_progress_end();
de_progress* de_current_progress();
// Called with the step count after each step's events (a driver presses
// Cancel through it at a chosen step).
void de_set_progress_observer(std::function<void(std::uint32_t step)> observer);

std::int32_t de_codepage_by_display_name(const icu::UnicodeString& text);
std::int32_t de_codepage_by_name(const char* name);
std::int32_t de_open_codepage_count(std::int32_t n);
std::string de_default_codepage_name();

// Catalogue 345, and the read-only mark unless the host lets the editor
// edit; forced, the mark is always there.
void de_window_title(icu::UnicodeString& out, bool force_mark);
// The editor window's caption over the disk and its range.
icu::UnicodeString de_window_caption(bool disk_writable, std::uint32_t disk_number, std::uint64_t first,
                                     std::uint64_t count);
// Catalogue 1524: sector and its cylinder, head and sector; "?" for the
// address parts on a disk without geometry.
void de_format_sector_chs(icu::UnicodeString& out, const de_position& position);
icu::UnicodeString de_format_disk_sector(std::uint32_t disk_number, std::uint64_t sector);

void de_offset_to_ancestor(std::int32_t* x, std::int32_t* y, FXWindow* window, FXWindow* ancestor);
