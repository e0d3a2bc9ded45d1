/*
 * Runs the disk editor's dialogs and prints what they hold as text lines that a test can compare.
 * The Run functions turn named options, a disk number or saved settings into a dialog or editor
 * window, let it work, and print the result. The Print functions find live dialogs by walking the
 * root window's children and testing each with dynamic_cast. Disk lookups go through a current
 * disk that da_command sets and da_get_value reads, so each set must come right before its get.
 * RunChoose installs its callbacks before it enters the event loop, since commands and the final
 * report arrive through them.
 */
#include "dedrv_dialogs.h"

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "diskaccess/da_param.h"
#include "diskaccess/disk.h"
#include "diskaccess/front.h"
#include "diskeditor/dialog_kit.h"
#include "diskeditor/dialogs.h"
#include "diskeditor/globals.h"
#include "diskeditor/open_dialog.h"
#include "diskeditor/switcher.h"
#include "diskeditor/window.h"
#include "diskeditor/properties_dialog.h"
#include "diskeditor/search_dialog.h"
#include "diskeditor/search_request.h"
#include "dedrv_open.h"
#include "runtime/number_text.h"
#include "toolkit/app.h"
#include "toolkit/message_types.h"
#include "toolkit/window.h"
#include "widgets/button.h"
#include "widgets/check_button.h"
#include "widgets/combo_box.h"
#include "widgets/text_field.h"

namespace dedrvdialogs {
namespace {

constexpr int kUsageError = 2;

std::string dialogs_utf8(const FXWString& text) {
    std::string out;
    icu::UnicodeString(text.getBuffer(), text.length()).toUTF8String(out);
    return out;
}

// The first pair with the name wins when an option is given twice. The result points into the
// caller's vector, so it holds only while that vector is unchanged; nullptr means the option is
// absent, which is not the same as an empty value.
const std::string* dialogs_named(const Named& named, const char* name) {
    for (const auto& [key, value] : named)
        if (key == name)
            return &value;
    return nullptr;
}

// Widens each char to one UTF-16 unit, which is enough for decimal digits. Empty text is refused
// before the parser is called, and callers use *out only after a true result.
bool dialogs_number(const std::string& text, std::uint64_t* out) {
    std::u16string wide(text.begin(), text.end());
    return !text.empty() && Processor::parse_number_w(*out, wide.c_str(), 10);
}

void print_rows(const disk_prop_dlg& dialog) {
    for (const auto& [name, value] : dialog.rows())
        std::printf("property %s | %s\n", dialogs_utf8(name).c_str(), dialogs_utf8(value).c_str());
    std::printf("properties-width %d caption-width %d\n", dialog.getWidth(),
                disk_prop_dlg::captionWidth());
}

}  // namespace

void PrintSearchRecord(const de_search_request& record) {
    std::printf("search-record pattern");
    // Stops at the shorter of length and the pattern array, while the length printed afterwards is
    // the record's own figure.
    for (std::uint32_t i = 0; i < record.length && i < record.pattern.size(); ++i)
        std::printf(" %02X", record.pattern[i]);
    std::printf(" length %u ignore-case %u fixed-offset %u offset %u codepage %s text-master %u\n", record.length,
                record.ignore_case, record.fixed_offset, record.offset, record.converterName().c_str(),
                record.text_is_master);
}

// Fills the record first and builds the dialog only once the given options have parsed, so a usage
// error shows no window. The disk must not be null, because its sector size is read without a
// check.
int RunSearchDialog(FXWindow* owner, stddisk* disk, const Named& named, bool match_case) {
    de_search_request record;
    record.ignore_case = match_case ? 0 : 1;
    // The code page goes into the record before --text is handled, because de_search_encode is
    // handed that record.
    if (const std::string* codepage = dialogs_named(named, "--codepage")) {
        record.code_page = de_codepage_by_name(codepage->c_str());
        if (record.code_page < 0)
            return kUsageError;
    }
    // --text wins when --hex is given as well. Only the hex branch sets text_is_master to 0.
    if (const std::string* text = dialogs_named(named, "--text")) {
        std::uint8_t bytes[de_search_request::kMaxPattern];
        std::uint32_t n = 0;
        if (!de_search_encode(record, icu::UnicodeString::fromUTF8(*text), bytes, &n))
            return kUsageError;
        record.setPattern(bytes, n);
    } else if (const std::string* hex = dialogs_named(named, "--hex")) {
        std::vector<std::uint8_t> bytes;
        if (!dedrvopen::hex_bytes(*hex, &bytes) || bytes.size() > de_search_request::kMaxPattern)
            return kUsageError;
        record.setPattern(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        record.text_is_master = 0;
    }
    if (const std::string* at = dialogs_named(named, "--at")) {
        std::uint64_t offset = 0;
        // The offset is narrowed to 32 bits below, so 4294967295 is the largest value taken and
        // 4294967296 is a usage error.
        if (!dialogs_number(*at, &offset) || offset > UINT32_MAX)
            return kUsageError;
        record.fixed_offset = 1;
        record.offset = static_cast<std::uint32_t>(offset);
    }
    de_search_dlg dialog(owner, de_font, de_char_width, &record, disk->sector_size);
    // The dialog object outlives execute, so its fields can still be read for the report. The
    // record is printed whatever the answer was.
    const std::int32_t answer = dialog.execute(PLACEMENT_SCREEN);
    std::printf("answer %d ok %s cursor %u %u text %s offset-field %s %s codepage-box %s items %d\n", answer,
                dialog.acceptable() ? "enabled" : "disabled", dialog.patternField()->cursorByte(),
                dialog.patternField()->cursorNibble(), dialogs_utf8(dialog.textField()->getText()).c_str(),
                (dialog.offsetField()->getFlags() & FLAG_ENABLED) ? "enabled" : "disabled",
                dialogs_utf8(dialog.offsetField()->getText()).c_str(),
                dialogs_utf8(dialog.codePageBox()->getText()).c_str(), dialog.codePageBox()->getNumItems());
    PrintSearchRecord(record);
    return 0;
}

int RunProperties(FXWindow* owner, std::uint64_t disk_number) {
    da_command(DA_DISK_NUMBER, disk_number);
    // Selecting by number and reading DA_DISK back turns the number into a handle; a zero handle
    // ends the call before any dialog is made.
    const da_value handle = da_get_value(DA_DISK);
    if (handle == 0)
        return kUsageError;
    disk_prop_dlg_run(owner, handle);
    return 0;
}

void PrintShownDialogs(FXApp& app) {
    FXWindow* root = app.getRootWindow();
    // Looks only at direct children of the root and does nothing without a root. Hidden dialogs
    // are passed over here, unlike in print_open_dialogs.
    for (FXWindow* window = root ? root->getFirst() : nullptr; window; window = window->getNext()) {
        if (auto* dialog = dynamic_cast<disk_prop_dlg*>(window); dialog && dialog->shown())
            print_rows(*dialog);
        if (auto* search = dynamic_cast<de_search_dlg*>(window); search && search->shown())
            std::printf("search-dialog text %s ok %s match-case %d fixed-offset %d offset-field %s\n",
                        dialogs_utf8(search->textField()->getText()).c_str(),
                        search->acceptable() ? "enabled" : "disabled", search->matchCaseButton()->getCheck(),
                        search->fixedOffsetButton()->getCheck(), dialogs_utf8(search->offsetField()->getText()).c_str());
    }
}

namespace {

// The reverse of the lookup in RunProperties: selects the handle and reads back its number, which
// changes the current disk. Handle 0, nothing chosen, gives 0 and leaves the selection alone.
std::uint64_t choose_disk_number(da_value handle) {
    if (handle == 0)
        return 0;
    da_command(DA_DISK, handle);
    return da_get_value(DA_DISK_NUMBER);
}

// Hidden dialogs are reported too, with shown 0, so a choice can still be read after the dialog
// has left the screen.
void print_open_dialogs(FXApp& app) {
    FXWindow* root = app.getRootWindow();
    for (FXWindow* window = root ? root->getFirst() : nullptr; window; window = window->getNext()) {
        auto* dialog = dynamic_cast<de_open_dlg*>(window);
        if (!dialog)
            continue;
        std::printf("open-dialog shown %d disk %" PRIu64 " first %" PRIu64 " count %" PRIu64
                    " open %s size %d %d default-height %d\n",
                    dialog->shown() ? 1 : 0, choose_disk_number(dialog->chosenDisk()), dialog->chosenFirst(),
                    dialog->chosenCount(), (dialog->openButton()->getFlags() & FLAG_ENABLED) ? "enabled" : "disabled",
                    dialog->getWidth(), dialog->getHeight(), dialog->getDefaultHeight(dialog->getWidth()));
    }
}

// Returns a snapshot, so a caller can delete the windows without walking a sibling list that
// changes under it. The order is that of the root's children, and RunChoose takes the last one as
// the newest.
std::vector<fx_de_window*> editor_windows(FXApp& app) {
    std::vector<fx_de_window*> out;
    FXWindow* root = app.getRootWindow();
    for (FXWindow* window = root ? root->getFirst() : nullptr; window; window = window->getNext())
        if (auto* editor = dynamic_cast<fx_de_window*>(window); editor && editor->created())
            out.push_back(editor);
    return out;
}

}  // namespace

int RunChoose(FXApp& app, bool report, eventsreplay::Replay& replay, std::function<void()>& end_report) {
    // Becomes true only inside end_report. If it is still false when app.run() returns, the
    // program ended the run.
    bool events_ended = false;
    // "command ID" lines go to the newest editor window's panel; its own
    // commands (close, the bar toggles) as ID + 100.
    replay.setCommandSink([&app](int32_t id) {
        const std::vector<fx_de_window*> windows = editor_windows(app);
        if (windows.empty() || !windows.back()->switcher())
            return;
        fx_de_window* window = windows.back();
        FXObject* receiver = window->switcher();
        // For example, ID_CLOSE + 100 reaches the window as ID_CLOSE, while an id outside this
        // range goes to the panel unchanged.
        if (id >= 100 + static_cast<int32_t>(fx_de_window::ID_CLOSE) &&
            id <= 100 + static_cast<int32_t>(fx_de_window::ID_TOGGLE_STATUSBAR)) {
            receiver = window;
            id -= 100;
        }
        receiver->dispatchMessage(nullptr, fxsel(SEL_COMMAND, static_cast<std::uint32_t>(id)), nullptr);
    });
    end_report = [&app, &events_ended, report] {
        events_ended = true;
        print_open_dialogs(app);
        for (fx_de_window* window : editor_windows(app))
            if (report)
                dedrvopen::Report(window);
        std::printf("open-windows %d open-dialogs %d\n", de_open_window_count(), de_open_dialog_count());
        std::fflush(stdout);
    };
    if (!de_open_dialog_run())
        return 1;
    app.run();
    std::printf("run-ended %s\n", events_ended ? "by-events" : "by-program");
    // Nothing has been reported yet in this case, so the report follows the run-ended line; when
    // the events end the run, it comes before that line.
    if (!events_ended) {
        end_report();
        events_ended = false;
    }
    // The closure refers to the local events_ended, so it is emptied now that the run is over.
    end_report = {};
    replay.setCommandSink({});
    for (fx_de_window* window : editor_windows(app)) {
        window->destroy();
        delete window;
    }
    std::fflush(stdout);
    return 0;
}

int RunReopen(FXApp& app, bool report) {
    // A refusal is an ordinary result: it is printed and the status is still 0. An opened window
    // is reported, destroyed and deleted here without entering the event loop.
    const bool opened = de_reopen_last();
    std::printf("reopen %s\n", opened ? "opened" : "refused");
    if (opened) {
        fx_de_window* window = de_reopened_window();
        app.refresh();
        if (report)
            dedrvopen::Report(window);
        window->destroy();
        delete window;
    }
    std::fflush(stdout);
    return 0;
}

}  // namespace dedrvdialogs
