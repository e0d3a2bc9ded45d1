/*
 * Opens the disk editor window on a disk, a partition or no target, as a text request asks, feeds
 * it replayed commands and prints its state to stdout as plain lines. Run leads: it resolves the
 * target, checks the options, builds one or two DriverWindow objects, installs a command sink on
 * the replay and an end-of-run report for the caller, then runs the window. The report reads the
 * window through its switcher and adds details that fit the current view: form, directory or hex.
 * Disk lookups work on a selection the disk access layer keeps between calls, so their order
 * matters. The sink and the report closure hold raw window pointers, and Run clears both before it
 * deletes the windows.
 */
#include "dedrv_open.h"

#include "dedrv_dialogs.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "disk/computer.h"
#include "diskaccess/disk.h"
#include "diskaccess/front.h"
#include "diskeditor/dir_view.h"
#include "diskeditor/form_view.h"
#include "diskeditor/globals.h"
#include "diskeditor/hex_view.h"
#include "diskeditor/host.h"
#include "diskeditor/search_request.h"
#include "diskeditor/sector.h"
#include "diskeditor/switcher.h"
#include "diskeditor/window.h"
#include "runtime/number_text.h"
#include "toolkit/app.h"
#include "toolkit/message_types.h"
#include "widgets/button.h"
#include "widgets/combo_box.h"
#include "widgets/label.h"
#include "widgets/menu_pane.h"
#include "widgets/status_bar.h"
#include "widgets/status_line.h"
#include "widgets/toolbar.h"

namespace dedrvopen {
namespace {

// Run returns this for a target or option it cannot use, before any window has been built, so
// those early returns have nothing to clean up.
constexpr int kUsage = 2;
constexpr std::int32_t kViewerHeight = 450;
constexpr std::int32_t kWindowCommandBase = 100;
// "command 200" sends the next command lines to the other window, and back.
constexpr std::int32_t kSwitchWindowCommand = 200;

std::string open_utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Empty text is refused before the parser sees it, which is what makes a target such as "1:" fail.
// Characters are widened one by one, with no UTF-8 decoding, so this is meant for plain digits.
bool open_number(const std::string& text, std::uint64_t* out) {
    std::u16string wide(text.begin(), text.end());
    return !text.empty() && Processor::parse_number_w(*out, wide.c_str(), 10);
}

// The first entry with the name wins when an option is repeated. The pointer leads into
// request.named, so it is good only while the request lives and stays unchanged; null means the
// option was not given.
const std::string* named(const Request& request, const char* name) {
    for (const auto& [key, value] : request.named)
        if (key == name)
            return &value;
    return nullptr;
}

// The sectors a window shows, as a start and a length. The zero defaults stand for a window
// without a disk.
struct OpenTarget {
    da_value handle = 0;
    std::uint64_t first = 0;
    std::uint64_t count = 0;
};

// As the wiper's disk viewer passes them: a disk from sector 0 with the
// last sector plus one, a partition with its own first sector and size.
bool resolve(const std::string& text, OpenTarget* out) {
    // Succeeds without writing to *out, so a fresh OpenTarget keeps handle 0 and an empty range.
    if (text == "none")
        return true;
    // "2" means the whole of disk 2 and "2:1" means partition 1 on disk 2. Without a colon, find
    // gives npos and substr(0, npos) is the full text. Disk numbers start at 1, so 0 is refused.
    const std::size_t colon = text.find(':');
    std::uint64_t disk_number = 0, partition = 0;
    if (!open_number(text.substr(0, colon), &disk_number) || disk_number == 0)
        return false;
    if (colon != std::string::npos && !open_number(text.substr(colon + 1), &partition))
        return false;
    // Selects the disk; each da_get_value below answers for the current selection, so this has to
    // come before them. A zero handle means there is no such disk.
    da_command(DA_DISK_NUMBER, disk_number);
    out->handle = da_get_value(DA_DISK);
    if (out->handle == 0)
        return false;
    if (colon == std::string::npos) {
        out->first = 0;
        // The last sector is an index, so the count is one more: a last sector of 99 gives 100
        // sectors.
        out->count = da_get_value(DA_LAST_SECTOR) + 1;
        return true;
    }
    // Clearing the selected partition starts the walk from the beginning. Each DA_NEXT_HOLDER then
    // moves the selection on, and a selection of 0 after a step means the holders have run out
    // without a match.
    da_command(DA_PARTITION, 0);
    for (;;) {
        da_command(DA_NEXT_HOLDER, 0);
        if (da_get_value(DA_PARTITION) == 0)
            return false;
        // Holders that are not partitions are stepped over even if their number would match. The
        // first sector and the count must be read now, while the matching holder is still
        // selected.
        if (da_get_value(DA_IS_PARTITION) && da_get_value(DA_PARTITION_NUMBER) == partition) {
            out->first = da_get_value(DA_FIRST_SECTOR);
            out->count = da_get_value(DA_SECTOR_COUNT);
            return true;
        }
    }
}

// The window as the viewer builds it, with what an earlier search and the
// user's resizing would have left.
class DriverWindow : public fx_de_window {
public:
    DriverWindow(FXApp* app, const OpenTarget& t, std::uint64_t sector, std::uint32_t offset, bool automatic)
        : fx_de_window(app, t.handle, t.first, t.count, sector, offset, kAllDecorations, 0, 0, 0, kViewerHeight),
          automatic_(automatic) {}
    // A base constructor cannot reach this override, so the answer counts only for calls made once
    // the window is fully constructed.
    bool startsInHexView() override { return !automatic_; }
    void create() override {
        // The base class goes first, since the pattern and the resizing below work on the switcher
        // and on a window that exists. Without a switcher there is nothing to prepare.
        fx_de_window::create();
        if (!switcher())
            return;
        if (!pattern.empty())
            switcher()->searchRequest().setPattern(pattern.data(), static_cast<std::uint32_t>(pattern.size()));
        // Zero leaves a dimension as it is: width 800 with height 0 changes only the width. The
        // explicit layout places the children at once, so replayed points and the report see the
        // new geometry.
        if (width > 0 || height > 0) {
            resize(width > 0 ? width : getWidth(), height > 0 ? height : getHeight());
            layout();
        }
    }
    // These three are set by the caller between construction and create(), which is the only place
    // that reads them. Later changes have no effect.
    std::vector<std::uint8_t> pattern;
    std::int32_t width = 0;
    std::int32_t height = 0;

private:
    bool automatic_;
};

// Records what a GUI update tells its sender.
class UpdateProbe : public FXObject {
public:
    // An update handler answers by sending ID_ENABLE, ID_DISABLE and the like back to the sender.
    // The class maps no messages of its own, so those answers arrive here. Returning 1 marks them
    // as handled, 0 leaves other messages unhandled.
    long onDefault(FXObject*, FXSelector selector, void*) override {
        if (fxseltype(selector) != SEL_COMMAND)
            return 0;
        switch (fxselid(selector)) {
            case FXWindow::ID_ENABLE: enabled = 1; break;
            case FXWindow::ID_DISABLE: enabled = 0; break;
            case FXWindow::ID_CHECK: checked = 1; break;
            case FXWindow::ID_UNCHECK: checked = 0; break;
            default: return 0;
        }
        return 1;
    }
    // -1 means the handler said nothing, which differs from an explicit disable, 0.
    int enabled = -1;
    int checked = -1;
};

// Prints the command numbers in menu order, with "-" for children whose selector is 0. A null pane
// still gives its line, with the name alone.
void print_pane(const char* name, FXMenuPane* pane) {
    std::printf("menu %s", name);
    for (FXWindow* child = pane ? pane->getFirst() : nullptr; child; child = child->getNext()) {
        if (child->getSelector() != 0)
            std::printf(" %u", child->getSelector());
        else
            std::printf(" -");
    }
    std::printf("\n");
}

// Every cell of the cursor's sector: its point leads back to it; and the
// points the edges of a line give.
void probe_cells(fx_de_hex* hex) {
    de_position cursor;
    hex->currentPosition(cursor);
    std::uint32_t mismatches = 0, cells = 0;
    // Column 0 has two nibble cells for each byte and column 1 has one, so a sector of 512 bytes
    // gives 1536 cells.
    for (std::uint32_t offset = 0; offset < hex->sectorSize(); ++offset)
        for (std::uint8_t column = 0; column < 2; ++column)
            for (std::uint8_t nibble = 0; nibble < (column ? 1 : 2); ++nibble) {
                de_position p;
                p.init(cursor.disk, cursor.sector, offset, column, nibble);
                std::int32_t x = 0;
                std::int64_t y = 0;
                hex->pointOf(p, &x, &y);
                de_position back;
                back.init(cursor.disk);
                // back starts out knowing only the disk, so sector, offset, column and nibble must
                // all come from the point. A point taken for a caption counts as a mismatch too.
                const bool caption = hex->positionAt(x, y, back);
                ++cells;
                if (caption || back.sector != p.sector || back.offset != p.offset || back.column != p.column ||
                    back.nibble != p.nibble)
                    ++mismatches;
            }
    std::printf("cells %u mismatches %u\n", cells, mismatches);
    const std::int32_t cw = de_char_width;
    const std::int64_t lh = de_line_height;
    const std::uint32_t bpl = hex->bytesPerLine();
    // Height of the sector's first line within the scrolled content. With the cursor 2 sectors
    // past first_sector, 33 lines per sector and 16 pixels per line, it is 2 * 33 * 16 = 1056.
    const std::int64_t sector_top = static_cast<std::int64_t>(cursor.sector - hex->first_sector) * hex->linesPerSector() * lh;
    struct Probe {
        const char* name;
        std::int32_t x;
        std::int64_t y;
    };
    // Half a line down hits the middle of the sector's first line, one and a half the middle of
    // the line below it. With 16 bytes per line and characters 8 pixels wide, the last two points
    // have x = 54 * 8 + 1 = 433 and 55 * 8 + 1 = 441, one pixel inside their character cells.
    const Probe probes[] = {
        {"caption", static_cast<std::int32_t>(2 * cw), sector_top + lh / 2},
        {"after-last-byte", static_cast<std::int32_t>((3 * bpl + 6) * cw + 1), sector_top + lh + lh / 2},
        {"between-columns", static_cast<std::int32_t>((3 * bpl + 7) * cw + 1), sector_top + lh + lh / 2},
    };
    for (const Probe& pr : probes) {
        de_position p;
        p.init(cursor.disk);
        const bool caption = hex->positionAt(pr.x, pr.y, p);
        std::printf("probe %s caption %d offset %u column %u nibble %u\n", pr.name, caption ? 1 : 0, p.offset, p.column,
                    p.nibble);
    }
}

// The field's class as the editor names it, most derived first.
const char* form_class(de_form* f) {
// Returns at the first match and prints the class name as written. dynamic_cast also accepts
// derived objects, so a class placed after its base would be reported under the base's name. A
// field type missing from the list falls back to the nearest listed base, or to "de_form".
#define FORM_CLASS_IS(name) \
    if (dynamic_cast<name*>(f)) \
        return #name;
    FORM_CLASS_IS(fx_static_byte)
    FORM_CLASS_IS(fx_short_name_crc)
    FORM_CLASS_IS(fx_hex_byte_field)
    FORM_CLASS_IS(fx_byte_field)
    FORM_CLASS_IS(fx_static_word)
    FORM_CLASS_IS(fx_time)
    FORM_CLASS_IS(fx_date)
    FORM_CLASS_IS(fx_hex_word_field)
    FORM_CLASS_IS(fx_word_field)
    FORM_CLASS_IS(fx_clu_number)
    FORM_CLASS_IS(fx_pack_cylinder)
    FORM_CLASS_IS(fx_pack_head)
    FORM_CLASS_IS(fx_pack_sector)
    FORM_CLASS_IS(fx_hex_dword_field)
    FORM_CLASS_IS(fx_dword_field)
    FORM_CLASS_IS(fx_qword_field)
    FORM_CLASS_IS(fx_sfn)
    FORM_CLASS_IS(fx_lfn)
    FORM_CLASS_IS(fx_text)
    FORM_CLASS_IS(fx_partition_type)
    FORM_CLASS_IS(fx_logic)
    FORM_CLASS_IS(full_partition_type)
    FORM_CLASS_IS(form_frame)
    FORM_CLASS_IS(fx_empty)
    FORM_CLASS_IS(fx_button)
#undef FORM_CLASS_IS
    return "de_form";
}

// What the field shows: a check box 0 or 1, a frame its members joined by
// " | ", a button or placeholder nothing, any other field its text.
std::string form_text(de_form* f) {
    // Members may be frames themselves, so the text is built by recursion. The separator goes
    // before each member but the first: members "a", "b" and "c" give "a | b | c", and an empty
    // member still keeps its place between separators.
    if (auto* frame = dynamic_cast<form_frame*>(f)) {
        std::string joined;
        bool first = true;
        for (de_list_iterator it(frame->members); it.valid(); it.next()) {
            joined += (first ? "" : " | ") + form_text(static_cast<de_form*>(it.element()));
            first = false;
        }
        return joined;
    }
    // Any check state other than 1 is printed as 0.
    if (auto* box = dynamic_cast<fx_logic*>(f))
        return box->getCheck() == 1 ? "1" : "0";
    if (auto* chooser = dynamic_cast<fx_partition_type*>(f))
        return open_utf8(chooser->getText());
    if (auto* field = dynamic_cast<FXTextField*>(f))
        return open_utf8(field->getText());
    return "";
}

void report_form(fx_form_view* form) {
    // firstField and nextField take no iterator: the form keeps the place in the walk. Each loop
    // therefore ends with endFields before the next one starts, and the loop bodies must not start
    // a walk of their own.
    for (de_form* f = form->firstField(); f; f = form->nextField()) {
        const std::string text = form_text(f);
        // The separating space is printed only when there is text, so a field without text leaves
        // no trailing blank.
        std::printf("field %s %d %u%s%s\n", form_class(f), f->offset(), f->span(), text.empty() ? "" : " ",
                    text.c_str());
    }
    form->endFields();
    de_form* focused = form->focusedField();
    // Offset -1 goes with "none", so the line has the same number of parts either way.
    std::printf("form-focus %s %d\n", focused ? form_class(focused) : "none", focused ? focused->offset() : -1);
    std::printf("form-scroll %d %" PRId64 "\n", form->getXPosition(), form->getYPosition());
    std::printf("form-selected");
    for (de_form* f = form->firstField(); f; f = form->nextField())
        if (form->fieldSelected(f))
            std::printf(" %s:%d", form_class(f), f->offset());
    form->endFields();
    std::printf("\n");
    // Where each field is on the screen, for scripts that point at one.
    for (de_form* f = form->firstField(); f; f = form->nextField()) {
        FXWindow* w = f->widget();
        FXPoint at{0, 0};
        // localToRoot converts the point in place, turning the widget's own corner (0, 0) into its
        // place on the screen.
        w->localToRoot(at);
        std::printf("form-place %s %d %d %d %d %d\n", form_class(f), f->offset(), at.x, at.y, w->getWidth(),
                    w->getHeight());
    }
    form->endFields();
    FXPoint origin{0, 0};
    form->localToRoot(origin);
    std::printf("form-view %d %d %d %d\n", origin.x, origin.y, form->getVisibleWidth(), form->getVisibleHeight());
}

// The directory view's choosers (the item each shows, the kind the cached
// sector keeps, where each is on the screen) and how many cells it has built.
void report_dir(fx_de_dir* dir) {
    std::printf("dir-cells-built %u\n", dir->cellsBuilt());
    std::printf("dir-shown-kinds");
    for (std::int32_t e = 0; e < fx_de_dir::kEntries; ++e)
        std::printf(" %d", dir->shownKind(e));
    std::printf("\ndir-chosen-items");
    for (std::int32_t e = 0; e < fx_de_dir::kEntries; ++e)
        std::printf(" %d", dir->chooser(e)->getCurrentItem());
    std::printf("\ndir-cached-kinds");
    // Looked up, not taken: the report leaves the cache as it found it.
    if (de_sector* cached = de_cache_find_position(*dir->position))
        for (std::int32_t kind : cached->entry_kinds)
            std::printf(" %d", kind);
    std::printf("\n");
    for (std::int32_t e = 0; e < fx_de_dir::kEntries; ++e) {
        FXComboBox* chooser = dir->chooser(e);
        FXPoint at{0, 0};
        chooser->localToRoot(at);
        std::printf("dir-chooser %d %d %d %d %d\n", e, at.x, at.y, chooser->getWidth(), chooser->getHeight());
    }
}

void report(fx_de_window* window) {
    de_switcher* s = window ? window->switcher() : nullptr;
    // Covers a null window, one without a switcher and one that is no longer created. All that
    // follows relies on these three conditions.
    if (!s || !window->created()) {
        std::printf("window closed\n");
        return;
    }
    // First, before anything below looks sectors up: each cached sector
    // with its reference count, in cache order.
    std::printf("cache");
    for (de_list_node* node = de_sector_cache().first(); node; node = node->next) {
        const auto* entry = static_cast<const de_sector*>(node->element);
        std::printf(" %" PRIu64 ":%d", static_cast<std::uint64_t>(entry->sector), entry->references);
    }
    std::printf("\n");
    std::printf("title %s\n", open_utf8(window->getTitle()).c_str());
    std::printf("status-sector %s\n", s->statusLine() ? open_utf8(s->statusLine()->getNormalText()).c_str() : "");
    std::printf("status-offset %s\n", s->offsetLabel() ? open_utf8(s->offsetLabel()->getText()).c_str() : "");
    std::printf("status-view %s\n", s->viewLabel() ? open_utf8(s->viewLabel()->getText()).c_str() : "");
    std::printf("view-kind %d auto-kind %d chosen-kind %d\n", s->viewKind(), s->autoViewKind(), s->chosenKind());
    const de_position& p = s->position();
    std::printf("cursor %" PRIu64 " %u column %u nibble %u\n", p.sector, p.offset, p.column, p.nibble);
    de_control* view = s->view();
    // The range is asked for only when there is a block. One de_position then carries both ends:
    // the prev_ fields hold one, sector and offset the other.
    if (view && view->hasBlock()) {
        de_position range;
        view->selectionRange(range);
        std::printf("block %" PRIu64 ":%u %" PRIu64 ":%u\n", range.prev_sector, range.prev_offset, range.sector,
                    range.offset);
    } else {
        std::printf("block none\n");
    }
    std::printf("history %zu\n", s->history().size());
    std::printf("encoding %s\n", s->searchRequest().converterName().c_str());
    dedrvdialogs::PrintSearchRecord(s->searchRequest());
    std::printf("writable %d\n", s->disk() && s->disk()->is_writable() ? 1 : 0);
    // The names go by the index that menuPane takes, so their order matters. If kPanes grows, a
    // name has to be added here, because the extra entries would be null.
    const char* names[fx_de_window::kPanes] = {"file", "edit", "view", "search", "help"};
    for (std::int32_t i = 0; i < fx_de_window::kPanes; ++i)
        print_pane(names[i], window->menuPane(i));
    std::printf("bars %d %d %d\n", window->toolbar()->shown() ? 1 : 0, window->encodingBar()->shown() ? 1 : 0,
                window->statusbar()->shown() ? 1 : 0);
    std::printf("toolbar");
    for (FXWindow* child = window->toolbar()->getFirst(); child; child = child->getNext())
        if (dynamic_cast<FXButton*>(child))
            std::printf(" %u", child->getSelector());
    std::printf("\n");
    std::printf("enabled");
    // Asks the switcher about each command as a toolbar button or menu entry would, with a fresh
    // probe so that no answer carries over. Only an explicit enable is listed. The range relies on
    // ID_UNDO and ID_DISK_PROPERTIES staying the first and last of these commands.
    for (std::uint32_t id = de_switcher::ID_UNDO; id <= de_switcher::ID_DISK_PROPERTIES; ++id) {
        UpdateProbe probe;
        s->dispatchMessage(&probe, fxsel(SEL_UPDATE, id), nullptr);
        if (probe.enabled == 1)
            std::printf(" %u", id);
    }
    std::printf("\n");
    FXPoint origin{0, 0};
    window->localToRoot(origin);
    std::printf("window %d %d %d %d\n", origin.x, origin.y, window->getWidth(), window->getHeight());
    if (auto* form = dynamic_cast<fx_form_view*>(view))
        report_form(form);
    if (auto* dir = dynamic_cast<fx_de_dir*>(view))
        report_dir(dir);
    auto* hex = dynamic_cast<fx_de_hex*>(view);
    // The remaining lines describe the hex view only. dynamic_cast of a null view is null too, so
    // a switcher without a view also stops here.
    if (!hex)
        return;
    FXPoint view_origin{0, 0};
    hex->localToRoot(view_origin);
    std::printf("view %d %d bar %d metrics %d %d %d\n", view_origin.x, view_origin.y, hex->verticalBarWidth(),
                de_char_width, de_line_height, de_char_cell_width);
    std::printf("bpl %u lps %u\n", hex->bytesPerLine(), hex->linesPerSector());
    probe_cells(hex);
    // The fallback keeps the divisions below from dividing by zero while no font metrics are set.
    const std::int64_t lh = de_line_height > 0 ? de_line_height : 16;
    // Scroll positions are zero or negative, so the sign is turned to get the distance from the
    // top of the content.
    const std::int64_t top = -hex->getYPosition();
    const std::int64_t total = static_cast<std::int64_t>(s->sectorCount()) * hex->linesPerSector();
    // Lines that show only in part are included. With top 40, a visible height of 100 and 16
    // pixels per line, it runs from 40 / 16 = 2 to 139 / 16 = 8. The total stops it when the
    // content ends above the bottom of the view.
    for (std::int64_t line = top / lh; line <= (top + hex->getVisibleHeight() - 1) / lh && line < total; ++line) {
        const std::u16string text = hex->lineText(line);
        std::printf("line %s\n", open_utf8(icu::UnicodeString(text.data(), static_cast<int32_t>(text.size()))).c_str());
    }
}

}  // namespace

// Gives other source files access to report, which has internal linkage.
void Report(fx_de_window* window) { report(window); }

int Run(FXApp& app, const Request& request, eventsreplay::Replay& replay, std::function<void()>& end_report) {
    OpenTarget target;
    if (!resolve(request.target, &target)) {
        std::fprintf(stderr, "dedrv: no target %s\n", request.target.c_str());
        return kUsage;
    }
    // Without --sector the cursor starts at the target's first sector, which for a partition is
    // not 0. A width or height of 0 means the window keeps its own.
    std::uint64_t sector = target.first, offset = 0, width = 0;
    if (const std::string* text = named(request, "--sector"))
        if (!open_number(*text, &sector))
            return kUsage;
    // The window takes a 32-bit offset, so larger values are refused here instead of being cut off
    // by the cast below.
    if (const std::string* text = named(request, "--offset"))
        if (!open_number(*text, &offset) || offset > UINT32_MAX)
            return kUsage;
    if (const std::string* text = named(request, "--window-width"))
        if (!open_number(*text, &width) || width > 4096)
            return kUsage;
    std::uint64_t height = 0;
    if (const std::string* text = named(request, "--window-height"))
        if (!open_number(*text, &height) || height > 4096)
            return kUsage;
    std::vector<std::uint8_t> pattern;
    // --find takes the text's bytes as they are and wins over --find-hex when both are given.
    if (const std::string* text = named(request, "--find")) {
        pattern.assign(text->begin(), text->end());
    } else if (const std::string* hex = named(request, "--find-hex")) {
        if (!hex_bytes(*hex, &pattern))
            return kUsage;
    }
    if (pattern.size() > de_search_request::kMaxPattern)
        return kUsage;

    std::uint64_t windows = 1;
    if (const std::string* text = named(request, "--windows"))
        if (!open_number(*text, &windows) || windows < 1 || windows > 2)
            return kUsage;
    // The other window may show another target, from its own place.
    OpenTarget other = target;
    // The second window starts at the first one's place unless told otherwise. --other moves it to
    // its own target's first sector and forces two windows whatever --windows said; --other-sector
    // is read after that, so it has the last word.
    std::uint64_t other_sector = sector, other_offset = offset;
    if (const std::string* text = named(request, "--other")) {
        if (!resolve(*text, &other)) {
            std::fprintf(stderr, "dedrv: no target %s\n", text->c_str());
            return kUsage;
        }
        windows = 2;
        other_sector = other.first;
    }
    if (const std::string* text = named(request, "--other-sector"))
        if (!open_number(*text, &other_sector))
            return kUsage;
    if (const std::string* text = named(request, "--other-offset"))
        if (!open_number(*text, &other_offset) || other_offset > UINT32_MAX)
            return kUsage;
    // An editor window already open before the one run: its panel is the first.
    std::unique_ptr<DriverWindow> earlier;
    if (windows == 2) {
        // This window gets no pattern and no size; those options apply only to the window under
        // test.
        earlier = std::make_unique<DriverWindow>(&app, other, other_sector, static_cast<std::uint32_t>(other_offset),
                                                 request.automatic);
        earlier->create();
    }
    auto* window = new DriverWindow(&app, target, sector, static_cast<std::uint32_t>(offset), request.automatic);
    window->pattern = pattern;
    window->width = static_cast<std::int32_t>(width);
    window->height = static_cast<std::int32_t>(height);
    DriverWindow* earlier_window = earlier.get();
    // Shared because the sink is copied into a std::function: all copies must see the same switch
    // state from one command to the next.
    auto to_earlier = std::make_shared<bool>(false);
    replay.setCommandSink([window, earlier_window, to_earlier](int32_t id) {
        if (id == kSwitchWindowCommand) {
            *to_earlier = earlier_window && !*to_earlier;
            // With a single window the flag stays false, so commands keep going to the only window
            // there is.
            return;
        }
        DriverWindow* addressed = *to_earlier ? earlier_window : window;
        de_switcher* s = addressed->switcher();
        // An earlier command may have closed the window; later commands to it are dropped.
        if (!s || !addressed->created())
            return;
        // The window's own commands (close, the bar toggles) share their
        // numbers with the switcher's: an events file names them plus 100.
        FXObject* receiver = s;
        if (id >= kWindowCommandBase + static_cast<int32_t>(fx_de_window::ID_CLOSE) &&
            id <= kWindowCommandBase + static_cast<int32_t>(fx_de_window::ID_TOGGLE_STATUSBAR)) {
            receiver = addressed;
            id -= kWindowCommandBase;
        }
        receiver->dispatchMessage(nullptr, fxsel(SEL_COMMAND, static_cast<std::uint32_t>(id)), nullptr);
    });
    bool reported = false;
    // The caller can invoke this too, for instance to end a run early, so the flag lets the report
    // print only once; later calls just flush. It refers to a local variable of Run and must not
    // outlive the call.
    end_report = [&reported, window, &request] {
        if (request.report && !reported) {
            reported = true;
            report(window);
        }
        std::fflush(stdout);
    };
    if (request.main_window) {
        app.setMainWindow(window);
        window->create();
        replay.run();
        end_report();
    } else {
        // Runs the window modally and returns its answer. The report comes before the "execute"
        // line, and if the window has closed by then without an earlier report, it says "window
        // closed".
        const std::int32_t answer = window->execute(PLACEMENT_SCREEN);
        end_report();
        std::printf("execute %d\n", answer);
    }
    std::printf("open-windows %d\n", de_open_window_count());
    // Both closures point at the window, and end_report also at the local flag, so they are
    // emptied before the deletions below.
    replay.setCommandSink({});
    end_report = {};
    delete window;
    if (earlier)
        earlier->destroy();
    // The second window is destroyed and freed only after the window under test has gone.
    earlier.reset();
    std::fflush(stdout);
    return 0;
}

// Spaces are dropped before the digits are paired, so "41 42" and "4 142" both give the bytes 0x41
// and 0x42. Empty text and an odd number of digits are refused. Bytes are appended to *out, and
// those read before a bad pair stay there when it returns false.
bool hex_bytes(const std::string& text, std::vector<std::uint8_t>* out) {
    std::string digits;
    for (char c : text)
        if (c != ' ')
            digits.push_back(c);
    if (digits.empty() || digits.size() % 2)
        return false;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        char* end = nullptr;
        const std::string pair = digits.substr(i, 2);
        const long v = std::strtol(pair.c_str(), &end, 16);
        // strtol stops at the first character it cannot use, so anything left of the pair, such as
        // the "g" in "4g", makes the text invalid.
        if (*end)
            return false;
        out->push_back(static_cast<std::uint8_t>(v));
    }
    return true;
}

}  // namespace dedrvopen
