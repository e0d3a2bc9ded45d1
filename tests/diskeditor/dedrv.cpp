// dedrv: the disk editor's range operations and dialogs, hosted by an
// application on a framebuffer in memory, on the devices named in
// WIPER_DISKS and nothing else.
//
//   dedrv [OPTIONS] list
//   dedrv [OPTIONS] search TARGET (--text T [--codepage C] | --hex H) [--case] [--at OFF] [--from S:O]
//   dedrv [OPTIONS] fill TARGET FROM TO BYTE
//   dedrv [OPTIONS] to-file|from-file TARGET FROM COUNT FILE [--file-offset N]
//   dedrv [OPTIONS] dialog goto TARGET [--sector N]
//   dedrv [OPTIONS] dialog save TARGET --changed S,S...
//   dedrv [OPTIONS] dialog help CODE
//   dedrv [OPTIONS] dialog search TARGET [--text T | --hex H] [--codepage C] [--case] [--at OFF]
//   dedrv [OPTIONS] dialog properties DISK
//   dedrv [OPTIONS] choose
//   dedrv [OPTIONS] reopen
//   dedrv [OPTIONS] scene scrolllong [--area-style HEX]
//   dedrv [OPTIONS] bytes TARGET SECTOR:OFFSET COUNT
//   dedrv [OPTIONS] edit TARGET SECTOR:OFFSET BYTE
//   dedrv [OPTIONS] open TARGET [--sector N] [--offset N] [--auto] [--find TEXT | --find-hex HEX] [--window-width PX]
//       [--window-height PX]
//
// OPTIONS: --bpp --size --out --events --dump as in the galleries; --edit
// (the host grants editing; by default it grants nothing, like the
// wiper's), --main, --report, --cancel-after N.
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unicode/ucnv.h>

#include "appframe/quorvel_app.h"
#include "appframe/quorvel_registry.h"
#include "disk/computer.h"
#include "disk/discovery.h"
#include "diskaccess/da_init.h"
#include "diskaccess/disk.h"
#include "diskaccess/front.h"
#include "diskeditor/dialog_kit.h"
#include "diskeditor/dialogs.h"
#include "diskeditor/globals.h"
#include "diskeditor/host.h"
#include "diskeditor/progress.h"
#include "diskeditor/range_ops.h"
#include "diskeditor/search_request.h"
#include "diskeditor/sector.h"
#include "diskviews/da_graph_view.h"
#include "dedrv_dialogs.h"
#include "dedrv_open.h"
#include "dedrv_scroll_scene.h"
#include "widgets/events_file.h"
#include "front/fs_info.h"
#include "gallery_driver.h"
#include "graphics/platform.h"
#include "graphics/screen.h"
#include "graphics/test_console.h"
#include "named_disks.h"
#include "runtime/number_text.h"
#include "toolkit/font.h"
#include "toolkit/message_types.h"
#include "toolkit/platform.h"
#include "toolkit/theme.h"
#include "toolkit/window.h"
#include "widgets/button.h"
#include "widgets/root_desktop.h"
#include "widgets/text_field.h"
#include "widgets/top_window.h"
#include "widgets/window_dump.h"

namespace {

// Status 1 is for work that was tried and did not succeed, such as a fill that reports not-done or
// a picture that cannot be written. Finding nothing in a search is an answer, not a failure, and
// exits with 0.
constexpr int kExitFailed = 1;
// Status 2 is for a command line that cannot be carried out, which includes a target that
// find_target does not find. A command function only returns it; main then prints the usage text.
constexpr int kExitUsage = 2;
// 2000 steps of 1000 microseconds let dedrv_keycode wait about two seconds for a key before it
// gives up.
constexpr int kKeycodeWaitSteps = 2000;
constexpr useconds_t kKeycodeWaitMicroseconds = 1000;

// Goes to stdout for --help and to stderr on a usage error, so the output of a command that went
// wrong holds no usage text.
const char kUsage[] =
    "usage: dedrv [OPTIONS] COMMAND ...\n"
    "  list\n"
    "      the disks and partitions, numbered as wipedrv numbers them\n"
    "  search TARGET (--text T [--codepage C] | --hex H) [--case] [--at OFF] [--from S:O]\n"
    "      prints \"found SECTOR OFFSET\" or \"not-found SECTOR OFFSET\" (where it stopped);\n"
    "      case is ignored unless --case; --at OFF finds the pattern only at that\n"
    "      offset inside a sector; C is a converter name of the editor's list\n"
    "  fill TARGET FROM TO BYTE\n"
    "  to-file TARGET FROM COUNT FILE [--file-offset N]\n"
    "  from-file TARGET FROM COUNT FILE [--file-offset N]\n"
    "      FROM and TO are SECTOR:OFFSET on the disk, both ends included; a\n"
    "      fill inside one sector changes only the editor's cache\n"
    "  dialog goto TARGET [--sector N]    prints the answer, the four fields and OK's state\n"
    "  dialog save TARGET --changed S,S...  with --edit, edits those sectors first\n"
    "  dialog help CODE\n"
    "  dialog search TARGET [--text T | --hex H] [--codepage C] [--case] [--at OFF]\n"
    "      the search dialog over a record an earlier search left so; prints the\n"
    "      answer, OK's state, the fields and the record when the events end\n"
    "  dialog properties DISK\n"
    "      the disk's properties; their rows print when the events end\n"
    "  bytes TARGET SECTOR:OFFSET COUNT\n"
    "      prints \"bytes\" and the bytes as the hex view shows them (\"??\" where\n"
    "      the sector cannot be read), all in one sector\n"
    "  edit TARGET SECTOR:OFFSET BYTE\n"
    "      sets the byte in the cache and writes the sector back; prints \"edit\n"
    "      written\", \"edit not-written\" or \"edit refused\" (the sector cannot be\n"
    "      edited: unreadable, or the host or the disk allows no writes)\n"
    "  scene scrolllong [--area-style HEX]\n"
    "      the 64-bit scroll bars and a scroll area 2^40 pixels tall; needs no\n"
    "      disks; HEX replaces the area's scroll options; with --report the\n"
    "      bars' messages as they come and, after the events, each bar's range,\n"
    "      page, position and thumb and the area's offsets; the key g takes the\n"
    "      pointer grab away from a bar\n"
    "  open TARGET [--sector N] [--offset N] [--auto] [--find TEXT | --find-hex HEX]\n"
    "       [--window-width PX] [--window-height PX]\n"
    "      the editor window as the wiper's disk viewer builds it (hex first\n"
    "      unless --auto), run modally, or as the main window with --main;\n"
    "      TARGET none names no disk; --find leaves a pattern for search again;\n"
    "      events files may hold \"command ID\" lines (the switcher's commands;\n"
    "      the window's own close and bar toggles as 165 to 168); --report\n"
    "      prints the window's state when the events end and execute's answer\n"
    "      (over a structure view, \"field CLASS OFFSET SPAN TEXT\" a field;\n"
    "      over the FAT directory view also the cells built so far, each\n"
    "      entry's shown kind, chooser item and cached kind, and each\n"
    "      chooser's place as \"dir-chooser ENTRY X Y W H\");\n"
    "      --windows 2 opens another editor window first; --other TARGET opens\n"
    "      it on TARGET (at --other-sector N, --other-offset N), and \"command\n"
    "      200\" sends the next command lines to it, and again back\n"
    "  choose\n"
    "      the open dialog as the editor's host starts it (with --main, as its\n"
    "      main window), then the application's run with the events; prints\n"
    "      each open dialog's choice and, with --report, each editor window when\n"
    "      the events end, and \"run-ended by-program\" or \"run-ended by-events\";\n"
    "      \"command ID\" lines reach the newest editor window as in open\n"
    "  reopen\n"
    "      reopens the range the settings keep; prints \"reopen opened\" (and\n"
    "      with --report the window) or \"reopen refused\"\n"
    "TARGET is DISK[:PARTITION] as list numbers them.\n"
    "OPTIONS: --bpp 8|16|32 --size WxH --out FILE.png --events FILE --dump --plain (as the\n"
    "galleries), --edit (the host grants editing), --main (the editor is the main\n"
    "window), --report (progress steps and the cache's changed sectors), and\n"
    "--cancel-after N (Cancel is pressed at progress step N; the picture, if\n"
    "asked, is taken then), --close-after N (the progress window's close box\n"
    "is pressed at step N), --settings FILE (the settings file read at start\n"
    "and written at the end).\n"
    "Works only on the devices or image files named in WIPER_DISKS (a scene needs none).\n";

// What parse_driver_options makes of the command line. The options meant for the gallery driver
// are kept as text and parsed a second time by its own parser in main.
struct DriverOptions {
    bool edit = false;
    bool main_window = false;
    bool report = false;
    // Compared with the step numbers the progress observer receives; 0 means that Cancel is not
    // pressed. close_after works the same way.
    std::uint64_t cancel_after = 0;
    std::uint64_t close_after = 0;
    std::vector<std::string> display;  // for the gallery driver
    // words[0] is the command and is there whenever parse_driver_options returned true;
    // split_words sorts the rest.
    std::vector<std::string> words;    // the command
    // Empty when no --out was given. The display list then holds "-" for the gallery parser, so
    // this field, not display.out, tells whether a picture is wanted.
    std::string out;
    std::string settings;
};

// The host's answers to the editor's two questions. The editor holds a pointer to this object from
// de_set_host until de_release_host, so main sets both fields before the first call and keeps the
// object alive until the second.
class DedrvSpecimen : public de_specimen {
public:
    bool may_edit() override { return edit; }
    bool is_main_window() override { return main_window; }
    bool edit = false;
    bool main_window = false;
};

// A registry that differs from its base only in where its settings file lies: the path given on
// the command line replaces the one the base would work out.
class DedrvRegistry : public FXQRegistry {
public:
    explicit DedrvRegistry(const std::string& path)
        : FXQRegistry(FXWString(u"dedrv"), FXWString(u"dedrv")), path_(FXWString::fromUTF8(path)) {}
    FXWString settingsPath() override { return path_; }

private:
    FXWString path_;
};

class DedrvApp : public FXQuorvelApp {
public:
    // An empty settings name means that --settings was not given, and the base class then chooses
    // the registry.
    explicit DedrvApp(bool plain, std::string settings = {})
        : FXQuorvelApp(FXWString(u"dedrv"), FXWString(u"dedrv")), plain_(plain), settings_(std::move(settings)) {}
    // --settings: the settings file is the one named.
    FXRegistry* createRegistry() override {
        return settings_.empty() ? FXQuorvelApp::createRegistry() : new DedrvRegistry(settings_);
    }
    // --plain: the classic look at every depth, as in the galleries.
    void createTheme(int32_t width, int32_t height, int32_t depth) override {
        // The base call has to come first: it sets up its own theme, which is then replaced. With
        // the order reversed, the base would put its theme over the plain one.
        FXQuorvelApp::createTheme(width, height, depth);
        if (!plain_)
            return;
        setTheme(std::make_unique<FXTheme>());
        FXWindow::setPaintHook(FXWindow::PAINT_DRAW);
    }

private:
    bool plain_;
    std::string settings_;
};

// Widens the text char by char for the parser, which takes UTF-16, and reads it in base 10. Empty
// text is refused before the parser sees it, so "1:" or ":5" is no valid target or place.
bool dedrv_number(const std::string& text, std::uint64_t* out) {
    std::u16string wide(text.begin(), text.end());
    return !text.empty() && Processor::parse_number_w(*out, wide.c_str(), 10);
}

// The sectors a command works on, counted from the start of the disk even for a partition. Both
// first and last belong to the range.
struct TargetRange {
    stddisk* disk = nullptr;
    std::uint64_t first = 0;
    std::uint64_t last = 0;
};

// Selects the disk, and with a colon the partition, in the shared state behind da_command and
// da_get_value, and leaves that state where the search ended. "2:1" is partition 1 of disk 2; "2"
// is the whole of disk 2. On failure out may already hold the disk and its full range, so callers
// use it only after true.
bool find_target(const std::string& text, TargetRange* out) {
    const std::size_t colon = text.find(':');
    std::uint64_t disk_number = 0, partition = 0;
    // Without a colon substr(0, npos) is the whole text, so both forms of a target take this path.
    // Disk numbers start at 1.
    if (!dedrv_number(text.substr(0, colon), &disk_number) || disk_number == 0)
        return false;
    if (colon != std::string::npos && !dedrv_number(text.substr(colon + 1), &partition))
        return false;
    da_command(DA_DISK_NUMBER, disk_number);
    if (da_get_value(DA_DISK) == 0)
        return false;
    out->disk = da_find_disk(da_get_value(DA_DISK));
    if (!out->disk)
        return false;
    out->first = 0;
    out->last = out->disk->last_sector;
    if (colon == std::string::npos)
        return true;
    // Partition 0 stands before the first holder, so the first DA_NEXT_HOLDER lands on the first
    // one. The walk ends when DA_PARTITION reads 0 again, and by then the wanted number was not on
    // the disk.
    da_command(DA_PARTITION, 0);
    for (;;) {
        da_command(DA_NEXT_HOLDER, 0);
        if (da_get_value(DA_PARTITION) == 0)
            return false;
        // The walk also stops at holders that are not partitions; they are passed over even if
        // their number would match.
        if (da_get_value(DA_IS_PARTITION) && da_get_value(DA_PARTITION_NUMBER) == partition) {
            out->first = da_get_value(DA_FIRST_SECTOR);
            // The last sector is included, hence the minus one: a partition at sector 2048 with
            // 100 sectors ends at 2147.
            out->last = out->first + da_get_value(DA_SECTOR_COUNT) - 1;
            return true;
        }
    }
}

// Reads "SECTOR:OFFSET", so "12:34" gives sector 12 and offset 34. Neither number is held against
// the size of the disk; run_bytes and run_edit do that themselves. The sector may already be
// stored when the offset turns out to be bad, so the outputs count only after true.
bool parse_place(const std::string& text, std::uint64_t* sector, std::uint32_t* offset) {
    const std::size_t colon = text.find(':');
    std::uint64_t o = 0;
    if (colon == std::string::npos || !dedrv_number(text.substr(0, colon), sector) ||
        !dedrv_number(text.substr(colon + 1), &o) || o > UINT32_MAX)
        return false;
    *offset = static_cast<std::uint32_t>(o);
    return true;
}

std::string dedrv_utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Two nested walks over the same shared state: disks outside, the holders of the current disk
// inside. Both start from 0 and end when the state reads 0 again.
int list_disks() {
    da_command(DA_DISK, 0);
    for (;;) {
        da_command(DA_NEXT_DISK, 0);
        const da_value handle = da_get_value(DA_DISK);
        if (handle == 0)
            break;
        const std::uint64_t number = da_get_value(DA_DISK_NUMBER);
        // The handle can be known to the walk without a stddisk behind it; the line is still
        // printed then, with "?" for the path and zeros for what only the stddisk knows.
        stddisk* disk = da_find_disk(handle);
        // DA_LAST_SECTOR is a sector number, so the count is one more: a last sector of 2047 means
        // 2048 sectors.
        std::printf("disk %" PRIu64 " %s sector-size %u sectors %" PRIu64 " writable %d\n", number,
                    disk ? disk->device_path.c_str() : "?", disk ? disk->sector_size : 0u,
                    std::uint64_t(da_get_value(DA_LAST_SECTOR) + 1), disk && disk->is_writable() ? 1 : 0);
        da_command(DA_PARTITION, 0);
        for (;;) {
            da_command(DA_NEXT_HOLDER, 0);
            if (da_get_value(DA_PARTITION) == 0)
                break;
            if (!da_get_value(DA_IS_PARTITION))
                continue;
            std::printf("partition %" PRIu64 ":%" PRIu64 " first %" PRIu64 " count %" PRIu64 "\n", number,
                        std::uint64_t(da_get_value(DA_PARTITION_NUMBER)), std::uint64_t(da_get_value(DA_FIRST_SECTOR)),
                        std::uint64_t(da_get_value(DA_SECTOR_COUNT)));
        }
        // The inner walk has moved the shared state. Selecting the disk again by its saved handle
        // makes the next DA_NEXT_DISK go on from here.
        da_command(DA_DISK, handle);
    }
    return 0;
}

// The words after the command: positional ones, and --name VALUE pairs.
struct CommandWords {
    std::vector<std::string> positional;
    // Kept in the order given. If a name is given twice, find returns the first value.
    std::vector<std::pair<std::string, std::string>> named;
    std::vector<std::string> flags;
    // Null when the option was not given. The pointer leads into the named list, so it holds only
    // as long as this object lives unchanged.
    const std::string* find(const char* name) const {
        for (const auto& [key, value] : named)
            if (key == name)
                return &value;
        return nullptr;
    }
    bool has(const char* flag) const {
        for (const auto& f : flags)
            if (f == flag)
                return true;
        return false;
    }
};

// Sorts the words from index from on. For "1 --text AB --case" the result is the positional word
// 1, the pair --text and AB, and the flag --case. The names are not checked here, so a misspelt
// option becomes a pair that no command asks for.
CommandWords split_words(const std::vector<std::string>& words, std::size_t from) {
    CommandWords out;
    for (std::size_t i = from; i < words.size(); ++i) {
        const std::string& w = words[i];
        // These two take no value. They have to be tested before the general case, which would
        // swallow the next word.
        if (w == "--case" || w == "--auto") {
            out.flags.push_back(w);
        } else if (w.rfind("--", 0) == 0 && i + 1 < words.size()) {
            // The next word is taken as the value whatever it looks like. An option at the very
            // end has none and falls through to the positional words, where the count checks of
            // commands such as search turn it into a usage error.
            out.named.emplace_back(w, words[++i]);
        } else {
            out.positional.push_back(w);
        }
    }
    return out;
}

// Builds a search request from the words, runs it from the start place to the end of the target
// and prints where it ended. Both outcomes return 0, so a script has to read the printed word, not
// the status.
int run_search(const CommandWords& w) {
    TargetRange target;
    if (w.positional.size() != 1 || !find_target(w.positional[0], &target))
        return kExitUsage;
    de_search_request request;
    request.ignore_case = !w.has("--case");
    const std::string* codepage = w.find("--codepage");
    const std::string codepage_name = codepage ? *codepage : de_default_codepage_name();
    request.code_page = de_codepage_by_name(codepage_name.c_str());
    // A negative index means that the name is not in the editor's list.
    if (request.code_page < 0) {
        std::fprintf(stderr, "dedrv: no code page %s\n", codepage_name.c_str());
        return kExitUsage;
    }
    std::vector<std::uint8_t> pattern;
    // --text is looked at first, so --hex is ignored when both are given. One of them is required.
    if (const std::string* text = w.find("--text")) {
        UConverter* converter = de_converter(request.code_page);
        if (!converter)
            return kExitFailed;
        const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(*text);
        char bytes[de_search_request::kMaxPattern];
        UErrorCode status = U_ZERO_ERROR;
        // A result that fills the buffer without leaving room for the terminator is only a warning
        // to ICU, not a failure, so the next line tests for it as well as for errors such as
        // overflow. n does not count the terminator, and the pattern is made from exactly n bytes.
        const int32_t n = ucnv_fromUChars(converter, bytes, sizeof bytes, unicode.getBuffer(), unicode.length(), &status);
        if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING) {
            std::fprintf(stderr, "dedrv: the text does not fit 48 bytes of the code page\n");
            return kExitUsage;
        }
        pattern.assign(bytes, bytes + n);
    } else if (const std::string* hex = w.find("--hex")) {
        // Hex bytes go into the pattern as they are, without a converter, so their length is
        // checked here against the same limit.
        if (!dedrvopen::hex_bytes(*hex, &pattern) || pattern.size() > de_search_request::kMaxPattern)
            return kExitUsage;
    } else {
        return kExitUsage;
    }
    request.setPattern(pattern.data(), static_cast<std::uint32_t>(pattern.size()));
    if (const std::string* at = w.find("--at")) {
        std::uint64_t offset = 0;
        if (!dedrv_number(*at, &offset) || offset > UINT32_MAX)
            return kExitUsage;
        // fixed_offset switches the restriction on and offset carries the place, so --at 0 is a
        // real restriction and not the same as leaving the option out.
        request.fixed_offset = 1;
        request.offset = static_cast<std::uint32_t>(offset);
    }
    de_position start;
    // By default the search starts at the first byte of the target. --from replaces this with a
    // place counted from the start of the disk, not of the partition; the end stays the last
    // sector of the target.
    start.init(target.disk, target.first, 0);
    if (const std::string* from = w.find("--from")) {
        std::uint64_t sector = 0;
        std::uint32_t offset = 0;
        if (!parse_place(*from, &sector, &offset))
            return kExitUsage;
        start.init(target.disk, sector, offset);
    }
    de_position out;
    // out is filled in both cases: with the match, or with the place where the search stopped.
    const bool found = de_search(out, start, target.last, request, request.isWideCodePage(),
                                 de_folding_collator());
    std::printf("%s %" PRIu64 " %u\n", found ? "found" : "not-found", out.sector, out.offset);
    return 0;
}

// Describes the block in a single position, as the editor does for a selection: prev_sector and
// prev_offset hold FROM, sector and offset hold TO. With 512-byte sectors, 2:500 to 3:19 is 12
// bytes of sector 2 and 20 of sector 3, 32 in all.
int run_fill(const CommandWords& w) {
    TargetRange target;
    std::uint64_t byte = 0;
    de_position range;
    // The word count is tested first, so the indexes that follow are within the list. The same
    // order is used in the other commands.
    if (w.positional.size() != 4 || !find_target(w.positional[0], &target) || !dedrv_number(w.positional[3], &byte) ||
        byte > 255)
        return kExitUsage;
    range.init(target.disk);
    if (!parse_place(w.positional[1], &range.prev_sector, &range.prev_offset) ||
        !parse_place(w.positional[2], &range.sector, &range.offset))
        return kExitUsage;
    // The sector the cursor stands on is in the cache, as a view shows it.
    de_position first;
    first.init(target.disk, range.prev_sector, range.prev_offset);
    de_sector_of(first);
    const bool done = de_fill_range(range, static_cast<std::uint8_t>(byte));
    std::printf("fill %s\n", done ? "done" : "not-done");
    return done ? 0 : kExitFailed;
}

// Both directions share their arguments and checks; only the editor function called at the end
// differs. For from-file the named file is the source and the disk is written.
int run_file(const CommandWords& w, bool to_file) {
    TargetRange target;
    de_position start;
    std::uint64_t count = 0, file_offset = 0;
    // Count, and the file offset below, are limited to 32 bits because the editor's functions take
    // them so. Without the check the casts at the call would quietly cut a larger number down.
    if (w.positional.size() != 4 || !find_target(w.positional[0], &target) || !dedrv_number(w.positional[2], &count) ||
        count > UINT32_MAX)
        return kExitUsage;
    start.init(target.disk);
    if (!parse_place(w.positional[1], &start.sector, &start.offset))
        return kExitUsage;
    start.save();
    if (const std::string* at = w.find("--file-offset"))
        if (!dedrv_number(*at, &file_offset) || file_offset > UINT32_MAX)
            return kExitUsage;
    de_sector_of(start);
    const icu::UnicodeString name = icu::UnicodeString::fromUTF8(w.positional[3]);
    const bool done = to_file ? de_write_to_file(name, start, static_cast<std::uint32_t>(file_offset),
                                                 static_cast<std::uint32_t>(count))
                              : de_read_from_file(name, start, static_cast<std::uint32_t>(file_offset),
                                                  static_cast<std::uint32_t>(count));
    std::printf("%s %s\n", to_file ? "to-file" : "from-file", done ? "done" : "not-done");
    return done ? 0 : kExitFailed;
}

// The bytes of one sector as the hex view shows them.
int run_bytes(const CommandWords& w) {
    // Reads through the editor's cache, so a sector already held there is shown with its unsaved
    // changes.
    TargetRange target;
    de_position at;
    std::uint64_t count = 0;
    if (w.positional.size() != 3 || !find_target(w.positional[0], &target) || !dedrv_number(w.positional[2], &count))
        return kExitUsage;
    at.init(target.disk);
    // The offset is tested before it is subtracted; otherwise an offset past the end would wrap to
    // a huge unsigned number and let any count through. With 512-byte sectors, offset 500 allows
    // up to 12 bytes, and offset 512 allows only a count of 0.
    if (!parse_place(w.positional[1], &at.sector, &at.offset) || at.sector > target.disk->last_sector ||
        at.offset > target.disk->sector_size || count > target.disk->sector_size - at.offset)
        return kExitUsage;
    de_sector* entry = de_sector_of(at);
    std::string line = "bytes";
    for (std::uint64_t i = 0; i < count; ++i) {
        // Two characters for the byte and the terminator that the append below relies on.
        char text[3];
        entry->hex_text(text, at.offset + static_cast<std::uint32_t>(i));
        line += ' ';
        line += text;
    }
    std::printf("%s\n", line.c_str());
    return 0;
}

// One byte typed into the hex view, then the sector saved.
int run_edit(const CommandWords& w) {
    // Changes the byte in the cached sector and, if that took, writes the sector back. Refused and
    // not-written both exit with 1 and differ only in the printed text.
    TargetRange target;
    de_position at;
    std::uint64_t byte = 0;
    if (w.positional.size() != 3 || !find_target(w.positional[0], &target) || !dedrv_number(w.positional[2], &byte) ||
        byte > 255)
        return kExitUsage;
    at.init(target.disk);
    // The offset must lie inside the sector here, while run_bytes also accepts the position just
    // past the end for an empty read.
    if (!parse_place(w.positional[1], &at.sector, &at.offset) || at.sector > target.disk->last_sector ||
        at.offset >= target.disk->sector_size)
        return kExitUsage;
    de_sector* entry = de_sector_of(at);
    entry->set_byte(at, at.offset, static_cast<std::uint8_t>(byte), true);
    // The result of the edit is read from the state of the sector: with no change pending there is
    // nothing to write, and this is reported as a refusal.
    if (!entry->has_changes()) {
        std::printf("edit refused\n");
        return kExitFailed;
    }
    const bool written = entry->write_back();
    std::printf("edit %s\n", written ? "written" : "not-written");
    return written ? 0 : kExitFailed;
}

de_goto_dlg* open_goto = nullptr;

// Opens the dialog named by the first word and prints how it ended. For goto, save and help the
// exit status is 0 whatever the answer was; it tells only that the command could be run.
int run_dialog(FXApp& app, const CommandWords& w, const DriverOptions& options) {
    if (w.positional.empty())
        return kExitUsage;
    FXWindow* owner = app.getRootWindow();
    const std::string& which = w.positional[0];
    // help and properties come before find_target because their second word is a code or a disk
    // number, not a target.
    if (which == "help") {
        std::uint64_t code = 0;
        if (w.positional.size() != 2 || !dedrv_number(w.positional[1], &code))
            return kExitUsage;
        const bool shown = de_show_help(owner, static_cast<std::int32_t>(code));
        std::printf("help %" PRIu64 " %s\n", code, shown ? "shown" : "none");
        return 0;
    }
    if (which == "properties") {
        std::uint64_t number = 0;
        if (w.positional.size() != 2 || !dedrv_number(w.positional[1], &number))
            return kExitUsage;
        return dedrvdialogs::RunProperties(owner, number);
    }
    TargetRange target;
    if (w.positional.size() != 2 || !find_target(w.positional[1], &target))
        return kExitUsage;
    if (which == "search")
        return dedrvdialogs::RunSearchDialog(owner, target.disk, w.named, w.has("--case"));
    if (which == "goto") {
        de_position position;
        // The cursor the dialog opens on: the first sector of the target, unless --sector names
        // another. That number is passed on without a check against the target's range, which the
        // dialog receives separately.
        position.init(target.disk, target.first, 0);
        if (const std::string* sector = w.find("--sector"))
            if (!dedrv_number(*sector, &position.sector))
                return kExitUsage;
        de_goto_dlg dialog(owner, position, target.first, target.last);
        open_goto = &dialog;
        const int32_t answer = dialog.execute(PLACEMENT_SCREEN);
        open_goto = nullptr;
        // The dialog object is still alive after execute returns, so its fields can be read as
        // they stood at the end, even if it was cancelled.
        std::printf("answer %d sector %s cylinder %s head %s track-sector %s ok %s\n", answer,
                    dedrv_utf8(dialog.sectorField()->getText()).c_str(),
                    dedrv_utf8(dialog.cylinderField()->getText()).c_str(),
                    dedrv_utf8(dialog.headField()->getText()).c_str(),
                    dedrv_utf8(dialog.trackSectorField()->getText()).c_str(),
                    (dialog.okButton()->getFlags() & FLAG_ENABLED) ? "enabled" : "disabled");
        return 0;
    }
    if (which == "save") {
        const std::string* changed = w.find("--changed");
        if (!changed)
            return kExitUsage;
        // The added comma gives the last number an end like the others: "5,9" becomes "5,9," and
        // yields 5 and 9. An empty item, as in "5,,9", fails the number check; sectors named
        // before it may then already be changed in the cache.
        std::string list = *changed + ",";
        for (std::size_t at = 0, comma; (comma = list.find(',', at)) != std::string::npos; at = comma + 1) {
            std::uint64_t sector = 0;
            if (!dedrv_number(list.substr(at, comma - at), &sector) || sector > target.last)
                return kExitUsage;
            de_position p;
            p.init(target.disk, sector, 0);
            de_sector* entry = de_sector_of(p);
            const std::uint8_t old = entry->data()[0];
            // Inverting all bits gives a value that differs from the old one whatever it was, 0x55
            // becoming 0xAA, so the edit is a real change.
            entry->set_byte(p, 0, static_cast<std::uint8_t>(~old), false);
        }
        (void)options;
        const std::uint32_t answer = de_save_dlg_run(owner);
        std::printf("answer %u\n", answer);
        return 0;
    }
    return kExitUsage;
}

// Only builds the scene and returns with its windows still up. The events, the report and the
// tear-down follow in main.
int run_scene(FXApp& app, const CommandWords& w, const DriverOptions& options) {
    std::uint32_t style = 0;
    if (const std::string* text = w.find("--area-style")) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(text->c_str(), &end, 16);
        // strtoul stops at the first character that is no hex digit, so anything left at end means
        // bad text. Empty text needs its own test, since it leaves nothing behind either.
        if (text->empty() || *end || value > UINT32_MAX)
            return kExitUsage;
        style = static_cast<std::uint32_t>(value);
    }
    if (w.positional.size() != 1 || !dedrvscroll::Build(app, w.positional[0], style, options.report))
        return kExitUsage;
    std::fflush(stdout);
    return 0;
}

// Repacks the parsed words into a request. end_report is main's own function object: what is put
// into it runs in the replayer's closing callback, after the picture.
int run_open(FXApp& app, const CommandWords& w, const DriverOptions& options, eventsreplay::Replay& replay,
             std::function<void()>& end_report) {
    if (w.positional.size() != 1)
        return kExitUsage;
    dedrvopen::Request request;
    request.target = w.positional[0];
    request.named = w.named;
    request.automatic = w.has("--auto");
    request.main_window = options.main_window;
    request.report = options.report;
    return dedrvopen::Run(app, request, replay, end_report);
}

// Sends a key by way of the console, so it takes the road of a real key press. The input may
// arrive later than the call returns, so this first waits for it and then settles the application
// until none is left. If nothing arrives in time, it returns without handling anything.
void dedrv_keycode(FXApp& app, GrTestConsole& console, int32_t keycode, bool pressed) {
    console.SendKey(keycode, pressed);
    for (int step = 0; step < kKeycodeWaitSteps && !GrKeyboardHasInput(); ++step)
        ::usleep(kKeycodeWaitMicroseconds);
    while (GrKeyboardHasInput())
        gallerydriver::settle(app);
}

// Takes out the driver's own options wherever they stand, before or after the command, and leaves
// all other words to split_words. An unknown "--" word is an error only before the command; after
// it, it may be an option of the command.
bool parse_driver_options(int argc, char** argv, DriverOptions* out) {
    bool have_bpp = false, have_size = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but stands last matches none of the branches that require
        // one, and so ends up as an unknown option or as a word of the command.
        const bool value = i + 1 < argc;
        if (arg == "--edit") {
            out->edit = true;
        } else if (arg == "--main") {
            out->main_window = true;
        } else if (arg == "--report") {
            out->report = true;
        } else if (arg == "--cancel-after" && value) {
            if (!dedrv_number(argv[++i], &out->cancel_after))
                return false;
        } else if (arg == "--settings" && value) {
            out->settings = argv[++i];
        } else if (arg == "--close-after" && value) {
            if (!dedrv_number(argv[++i], &out->close_after))
                return false;
        } else if (arg == "--dump" || arg == "--plain") {
            out->display.push_back(arg);
        } else if ((arg == "--bpp" || arg == "--size" || arg == "--out" || arg == "--events") && value) {
            have_bpp |= arg == "--bpp";
            have_size |= arg == "--size";
            if (arg == "--out")
                out->out = argv[i + 1];
            // The name and its value are copied on for the gallery parser, which judges the value.
            // Only the second push moves i past the value, which is why the line above looks ahead
            // without moving it.
            out->display.push_back(arg);
            out->display.push_back(argv[++i]);
        } else if (arg.rfind("--", 0) == 0 && out->words.empty()) {
            return false;
        } else {
            out->words.push_back(arg);
        }
    }
    if (!have_bpp)
        out->display.insert(out->display.end(), {"--bpp", "32"});
    if (!have_size)
        out->display.insert(out->display.end(), {"--size", "1024x768"});
    // The gallery parser is handed a scene and an output in every case. The "-" is a placeholder
    // that take_picture does not write to, since it tests options.out first.
    out->display.insert(out->display.end(), {"--scene", "dedrv"});
    if (out->out.empty())
        out->display.insert(out->display.end(), {"--out", "-"});
    return !out->words.empty();
}

}  // namespace

// Runs in a fixed order: options, disks, screen, application, the command, the replay of the
// events, and then the same things taken down in reverse. Each early return after the disks are
// open calls da_shutdown itself.
int main(int argc, char** argv) {
    DriverOptions options;
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!parse_driver_options(argc, argv, &options)) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    // The open dialog's graph view adds its boxes to the dump.
    windowdump::AddLinesWriter(&FXQDaGraphView::dumpBoxes);
    const bool scene = options.words[0] == "scene";
    // A scene opens no disk.
    if (!scene) {
        // Has to come before anything opens a disk, as it limits the program to the named ones. A
        // non-empty text is the reason for refusing, and the program ends there.
        if (const std::string refused = wipertest::UseOnlyNamedDisks(); !refused.empty()) {
            std::fprintf(stderr, "dedrv: %s\n", refused.c_str());
            return kExitUsage;
        }
        if (!wipertest::OpenNamedDisks()) {
            std::fprintf(stderr, "dedrv: none of the devices in WIPER_DISKS could be opened\n");
            return kExitFailed;
        }
    }
    // Needs no display, so it is answered before the screen is set up, and display options are not
    // checked for it.
    if (options.words[0] == "list") {
        const int status = list_disks();
        da_shutdown();
        return status;
    }

    // The display: the gallery driver's options.
    std::vector<std::string> display_args = {argv[0]};
    display_args.insert(display_args.end(), options.display.begin(), options.display.end());
    std::vector<char*> display_argv;
    // These pointers lead into the strings of display_args, so that vector must not change from
    // here on and has to outlive whatever uses them.
    for (std::string& a : display_args)
        display_argv.push_back(a.data());
    gallerydriver::Options display;
    if (!gallerydriver::parse_options(static_cast<int>(display_argv.size()), display_argv.data(), &display)) {
        std::fputs(kUsage, stderr);
        da_shutdown();
        return kExitUsage;
    }
    std::vector<eventsfile::Event> events;
    std::string error;
    // Without --events the name is null and the list stays empty. Reading the file before the
    // screen is set up lets a bad one end the program early.
    if (display.events && !eventsfile::ReadEventsFile(display.events, &events, &error)) {
        std::fprintf(stderr, "dedrv: %s\n", error.c_str());
        da_shutdown();
        return kExitFailed;
    }
    auto console_owned = std::make_unique<GrTestConsole>();
    // The raw pointer is taken before the ownership moves to GrSetPlatform, since console_owned is
    // empty afterwards. Key events are sent through it later.
    GrTestConsole* console = console_owned.get();
    if (!GrSetPlatform(GrMemoryFramebuffer::Preset(display.width, display.height, display.bpp),
                       std::move(console_owned))) {
        std::fputs("dedrv: the screen cannot be set up\n", stderr);
        da_shutdown();
        return kExitFailed;
    }
    // The toolkit's clock and wait are replaced for the whole run and set back at the end of main,
    // after the application is gone.
    fxsetclock(&gallerydriver::read_clock);
    fxseteventwait(&gallerydriver::poll_only);

    // Holds a failure to write the picture. The result of the command is merged in only at the
    // end.
    int status = 0;
    {
        // The inner block makes the application and the locals its observers refer to go away
        // before the clock is restored and the disks are closed.
        DedrvApp app(display.plain, options.settings);
        // The count of 1 lets the application see only the program name, not dedrv's own options.
        int app_argc = 1;
        app.init(app_argc, argv);
        app.create();
        app.setRunning();
        FXRootMDIClient::of(&app);
        DedrvSpecimen specimen;
        specimen.edit = options.edit;
        specimen.main_window = options.main_window;
        de_set_host(&app, &specimen);
        // The hex view's fonts, as the first switcher makes them.
        de_switcher_globals_init();
        if (options.report && de_font)
            std::printf("hex-font W %d i %d\n", de_font->getTextWidth(FXWString(u"W")),
                        de_font->getTextWidth(FXWString(u"i")));

        de_set_error_observer([](const icu::UnicodeString& text) {
            std::printf("error %s\n", dedrv_utf8(text).c_str());
            std::fflush(stdout);
        });
        // A run takes one picture: at the chosen progress step with --cancel-after, otherwise when
        // the events end.
        bool picture_taken = false;
        // Settles first so that pending painting is in the picture. The dump depends on its own
        // option and is printed even if no picture file was asked for.
        const auto take_picture = [&] {
            gallerydriver::settle(app);
            if (display.dump)
                gallerydriver::print_dump(app);
            if (!options.out.empty() && !GrWriteScreenPng(display.out)) {
                std::fprintf(stderr, "dedrv: %s cannot be written\n", display.out);
                status = kExitFailed;
            }
            picture_taken = true;
        };
        // Called while an operation is still running. With --cancel-after 3, step 3 first takes
        // the picture, while the progress window is still up, and then presses Cancel; the other
        // order could lose the window from the picture.
        de_set_progress_observer([&](std::uint32_t step) {
            if (options.report)
                std::printf("progress %u\n", step);
            if (options.cancel_after && step == options.cancel_after) {
                take_picture();
                if (de_progress* progress = de_current_progress())
                    progress->dispatchMessage(progress->cancelButton(), fxsel(SEL_COMMAND, FXDialogBox::ID_CANCEL), nullptr);
            }
            // Sends the message of a close box to the progress window itself, a different way to
            // end the operation than its Cancel button.
            if (options.close_after && step == options.close_after)
                if (de_progress* progress = de_current_progress())
                    progress->dispatchMessage(progress, fxsel(SEL_CLOSE, 0), nullptr);
        });
        // Stays empty unless a command fills it. It is declared before the replayer because the
        // closing callback refers to it.
        std::function<void()> end_report;
        // The last callback runs when the events end: the picture if none was taken yet, then the
        // command's own report, then the dialogs still shown, and a flush so that all of it is
        // out.
        gallerydriver::Replay replayer(
            app, events, [&app, console](int32_t keycode, bool pressed) { dedrv_keycode(app, *console, keycode, pressed); },
            [&] {
                if (!picture_taken)
                    take_picture();
                if (end_report)
                    end_report();
                dedrvdialogs::PrintShownDialogs(app);
                std::fflush(stdout);
            });
        app.refresh();
        gallerydriver::settle(app);

        const std::string& command = options.words[0];
        const CommandWords words = split_words(options.words, 1);
        // An unknown command matches no branch and keeps this value, as do choose and reopen with
        // extra words.
        int result = kExitUsage;
        if (command == "search")
            result = run_search(words);
        else if (command == "fill")
            result = run_fill(words);
        else if (command == "to-file" || command == "from-file")
            result = run_file(words, command == "to-file");
        else if (command == "bytes")
            result = run_bytes(words);
        else if (command == "edit")
            result = run_edit(words);
        else if (command == "dialog")
            result = run_dialog(app, words, options);
        else if (scene)
            result = run_scene(app, words, options);
        else if (command == "open")
            result = run_open(app, words, options, replayer, end_report);
        else if (command == "choose" && words.positional.empty())
            result = dedrvdialogs::RunChoose(app, options.report, replayer, end_report);
        else if (command == "reopen" && words.positional.empty())
            result = dedrvdialogs::RunReopen(app, options.report);
        // A usage error does not leave here: the events are still replayed and the clean-up below
        // still runs.
        if (result == kExitUsage)
            std::fputs(kUsage, stderr);
        // Lists the sectors that the command left changed in the cache without writing them. It
        // runs before the replay at the end, so changes made by events replayed there are not in
        // it.
        if (options.report && !scene) {
            for (de_list_node* node = de_sector_cache().first(); node; node = node->next) {
                auto* entry = static_cast<de_sector*>(node->element);
                if (entry->has_changes())
                    std::printf("cache %" PRIu64 " changed\n", entry->sector);
            }
        }
        // Runs for every command. A scene gets its events here, since building it only put the
        // windows up.
        replayer.run();
        // The report has to come before the tear-down, while the bars and the area it describes
        // still exist.
        if (scene && options.report)
            dedrvscroll::Report();
        dedrvscroll::TearDown();
        // A failed picture keeps its status 1; otherwise the result of the command becomes the
        // exit status.
        if (status == 0)
            status = result;
        // Both observers are cleared before this block ends, because the progress observer refers
        // to its local variables. The host is released for the same reason: the editor would
        // otherwise keep a pointer to specimen.
        de_set_progress_observer({});
        de_set_error_observer({});
        de_switcher_globals_free();
        de_release_host();
        app.destroy();
    }
    fxsetclock(nullptr);
    fxseteventwait(nullptr);
    da_shutdown();
    return status;
}
