// diskappdrv: the disk-tool application end to end on a framebuffer in
// memory, on the devices named in WIPER_DISKS and nothing else.
//
//   diskappdrv wipe --file ALGORITHM_FILE --algorithm NAME [--events FILE] [--lock] TARGET...
//   diskappdrv list
//   diskappdrv lists [--events FILE] [--out FILE.png]
//   diskappdrv queue --file ALGORITHM_FILE --algorithm NAME --mode 0|1|2 [--events FILE] N...
//
// The application scans the disks on its worker, queues one algorithm wipe
// per target (a disk number, or DISK:PARTITION as wipedrv lists them) and
// runs the pending operations with their dialog while the events file is
// replayed into whatever loop runs. It prints what the dialog and the
// questions show, then "result CODE" and, for a failure, "text TEXT".
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "appframe/message_box.h"
#include "browser_list.h"
#include "browser_lists_cmd.h"
#include "browser_queue.h"
#include "browser_view_cmd.h"
#include "appframe/pending_dialog.h"
#include "appframe/text_view.h"
#include "disk/discovery.h"
#include "diskaccess/front.h"
#include "diskaccess/user_operations.h"
#include "diskaccess/wipe_algorithm.h"
#include "diskaccess/wipe_random.h"
#include "named_disks.h"
#include "disktools/da_app.h"
#include "disktools/da_lock_dialog.h"
#include "disktools/da_pending_dialog.h"
#include "front/fs_info.h"
#include "graphics/platform.h"
#include "toolkit/message_types.h"
#include "toolkit/platform.h"
#include "widgets/button.h"
#include "widgets/events_file.h"
#include "widgets/events_replay.h"
#include "widgets/tooltip.h"
#include "widgets/window_dump.h"

namespace {

// Also the code for a target that cannot be selected, a refused lock and a picture that cannot be
// written.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitScanFailed = 3;
constexpr const char* kDefaultScreen = "mem:800x600x32";

const char kUsage[] =
    "usage: diskappdrv wipe --file ALGORITHM_FILE --algorithm NAME [--events FILE] [--lock] TARGET...\n"
    "       diskappdrv list\n"
    "       diskappdrv view [--options HEX] [--events FILE] [--out FILE.png]\n"
    "       diskappdrv lists [--events FILE] [--out FILE.png]\n"
    "       diskappdrv queue --file ALGORITHM_FILE --algorithm NAME --mode 0|1|2 [--events FILE] N...\n"
    "list prints the disk browser's items in walk order, one a line:\n"
    "item N KIND DISK PARTITION FIRST COUNT TYPE FS FREE (TYPE in hexadecimal,\n"
    "FREE the file system's free sectors or - when unknown), each followed by\n"
    "display \"TEXT\", status \"TEXT\" and text TYPE \"TEXT\" lines.\n"
    "view shows a graph view with the window options HEX over a disk browser\n"
    "in check mode and the colour legend, replays the events (a dump lists\n"
    "box KIND DISK PARTITION FIRST COUNT X Y W H FLAGS per box), writes the\n"
    "screen to --out and prints checked KIND DISK PARTITION FIRST COUNT lines.\n"
    "lists shows the disk list over the computer and the partition list of\n"
    "every disk under it in the details style, replays the events (a dump\n"
    "lists row INDEX X Y W H FLAGS \"TEXTS\" per row in sight, the cells in\n"
    "the shown column order joined by |) and writes the screen to --out.\n"
    "queue checks the items list numbers N in a disk browser, queues their wipes\n"
    "as the wizard does in that finishing mode, prints queued range FIRST COUNT\n"
    "for each wipe and the pending operations as operation \"TEXT\" lines, and\n"
    "runs them like wipe.\n"
    "wipe --lock locks each target's disk first (lock TARGET taken|refused);\n"
    "a refused lock runs nothing.\n"
    "Works only on the devices or image files named in WIPER_DISKS and only on a\n"
    "framebuffer in memory (WIPER_SCREEN, default mem:800x600x32). Exits with 0\n"
    "only when the run of the pending operations answered 0; 1 when it failed,\n"
    "2 on a usage error or an events line that could not be followed, 3 when\n"
    "the scan found no usable disk.\n";

// Returns the exit code, so that main can report and leave in a single return statement.
int usage_error(const std::string& what) {
    std::fprintf(stderr, "diskappdrv: %s\n%s", what.c_str(), kUsage);
    return kExitUsage;
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Flushes after each line, so the output is complete up to the last event even when stdout is a
// pipe and the run stops early.
void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Registered with the window dump below. A window that is not a text view answers false and leaves
// the text untouched.
bool text_view_reader(const FXWindow* window, FXWString* text) {
    auto* view = dynamic_cast<const FXQTextView*>(window);
    if (!view) return false;
    *text = windowdump::StripMarkup(view->getText());
    return true;
}

// The application as the wiper's: user operations looked up by their id.
class DriverApp : public FXQDaApp {
public:
    DriverApp() : FXQDaApp(FXWString(u"diskappdrv"), FXWString(u"test")) {}
    uint32_t getInitFlags() override { return 0x100; }  // commands are logged
    // The base class goes first, because the dialog has to exist before its text can be printed.
    bool showPendingDialog() override {
        const bool shown = FXQDaApp::showPendingDialog();
        if (shown) sayDialog();
        return shown;
    }
    // Printed after the base class has handled the start, so the lines show the dialog as it
    // stands for the new operation.
    void onOperationStart(uint32_t code) override {
        FXQDaApp::onOperationStart(code);
        sayDialog();
    }
    // The question is printed before the base class is asked and the answer after it, so anything
    // printed while the question is open lands between the two lines. The answer is passed on
    // unchanged.
    int onDiskError(da_value disk, int operation, da_sector sector, da_value extra) override {
        say("question " + std::to_string(operation) + " " + std::to_string(sector));
        const int answer = FXQDaApp::onDiskError(disk, operation, sector, extra);
        say("answer " + std::to_string(answer));
        return answer;
    }
    int onDiskLockFailed(da_value volume, uint32_t flags, const char* name) override {
        say("lock-question " + std::to_string(flags));
        const int answer = FXQDaApp::onDiskLockFailed(volume, flags, name);
        say("lock-answer " + std::to_string(answer));
        return answer;
    }

private:
    // Prints nothing while there is no dialog or it has no text view. A missing cancel button is
    // reported as disabled, the same as one that is there but switched off.
    void sayDialog() {
        FXQPendingDialog* dialog = pendingDialog();
        if (!dialog || !dialog->getTextView()) return;
        const bool enabled = dialog->getCancelButton() && dialog->getCancelButton()->isEnabled();
        say("dialog \"" + windowdump::EscapeText(utf8(windowdump::StripMarkup(dialog->getTextView()->getText()))) +
            "\" button " + (enabled ? "enabled" : "disabled"));
        say("overall " + std::to_string(dialog->getTotalProgress()) + " " + std::to_string(dialog->getTotalTotal()));
    }
};

// The busy probe is a plain function without an argument for the application, so it finds it here.
// The pointer is set right after the application is built and cleared before it goes out of scope.
DriverApp* g_driver_app = nullptr;

// Tells the replay that work is going on, either in a worker or in the disk library. The null
// check covers the time when no application exists.
bool driver_busy() {
    return FXQuorvelApp::runningWorkers() > 0 || (g_driver_app && g_driver_app->libraryBusy());
}

// Partition 0 stands for the whole disk, which works because parse_count refuses a typed 0. The
// text keeps the target as it was typed, for messages. The queue command uses the disk field for
// an item number.
struct Target {
    uint64_t disk = 0;
    uint64_t partition = 0;
    std::string text;
};

// Takes plain decimal digits, at most nine of them, so the conversion cannot overflow. "12" gives
// 12, while "", "0", "+5" and "1234567890" are refused.
bool parse_count(const std::string& text, uint64_t* out) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    *out = std::strtoull(text.c_str(), nullptr, 10);
    return *out != 0;
}

// "2" gives disk 2 and partition 0, "2:1" gives disk 2 and partition 1. "2:" fails because the
// part after the colon is empty, and "1:2:3" because "2:3" is not all digits.
bool parse_target(const std::string& text, Target* out) {
    out->text = text;
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return parse_count(text, &out->disk);
    return parse_count(text.substr(0, colon), &out->disk) && parse_count(text.substr(colon + 1), &out->partition);
}

// Makes the target the disk library's current disk or partition. That selection is the result: the
// wipe operation built afterwards is given no disk or partition number. On false the selection may
// have moved already, so the caller must not go on with it.
bool select_target(const Target& target) {
    da_command(DA_DISK_NUMBER, target.disk);
    if (da_get_value(DA_ERROR) != DA_OK || da_get_value(DA_DISK) == 0) return false;
    if (!target.partition) return true;
    // Clears the current partition so that the walk starts from the beginning of the disk.
    da_command(DA_PARTITION, 0);
    for (;;) {
        da_command(DA_NEXT_HOLDER, 0);
        // A current partition of 0 after a step means the holders have run out, so the number was
        // not found.
        if (da_get_value(DA_PARTITION) == 0) return false;
        // Holders that are not partitions are stepped over, even if their number should match.
        if (da_get_value(DA_IS_PARTITION) && da_get_value(DA_PARTITION_NUMBER) == target.partition) return true;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool list = !args.empty() && args[0] == "list";
    const bool queue = !args.empty() && args[0] == "queue";
    const bool lists = !args.empty() && args[0] == "lists";
    // lists takes the graph view's window and event arguments but no options.
    const bool view = (!args.empty() && args[0] == "view") || lists;
    if (args.empty() || (args[0] != "wipe" && !list && !queue && !view))
        return usage_error("the command must be wipe, list, lists, queue or view");
    if (list && args.size() > 1) return usage_error("list takes no arguments");
    std::string file, name, events_path, mode_text, options_text, out_path;
    bool lock = false;
    std::vector<Target> targets;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that is last on the line has no value, so it matches none of the branches that
        // need one and ends as an unexpected argument.
        const bool has_value = i + 1 < args.size();
        if (a == "--file" && has_value) {
            file = args[++i];
        } else if (a == "--algorithm" && has_value) {
            name = args[++i];
        } else if (a == "--events" && has_value) {
            events_path = args[++i];
        } else if (a == "--lock" && !list && !queue && !view) {
            lock = true;
        } else if (view && !lists && a == "--options" && has_value) {
            options_text = args[++i];
        } else if (view && a == "--out" && has_value) {
            out_path = args[++i];
        } else if (queue && a == "--mode" && has_value) {
            mode_text = args[++i];
        } else if (!view && !a.empty() && a[0] != '-') {
            // Bare arguments are disks or partitions for wipe and item numbers for queue; both go
            // through the same parser.
            Target target;
            if (!parse_target(a, &target)) return usage_error("bad target " + a);
            targets.push_back(target);
        } else {
            return usage_error("unexpected argument " + a);
        }
    }
    uint32_t view_options = 0;
    // Read as hexadecimal, so "10" means 16. Trailing characters and values beyond 32 bits are
    // refused, and a missing option leaves 0.
    if (view && !options_text.empty()) {
        char* stop = nullptr;
        const unsigned long long value = std::strtoull(options_text.c_str(), &stop, 16);
        if (!stop || *stop || value > 0xFFFFFFFFull) return usage_error("bad options " + options_text);
        view_options = static_cast<uint32_t>(value);
    }
    if (!list && !queue && !view && (file.empty() || name.empty() || targets.empty()))
        return usage_error("wipe needs --file, --algorithm and at least one target");
    if (queue && (file.empty() || name.empty() || (mode_text != "0" && mode_text != "1" && mode_text != "2")))
        return usage_error("queue needs --file, --algorithm and --mode 0, 1 or 2");
    // An item number has no partition part, so "2:1" is good for wipe but refused for queue.
    for (const Target& target : targets)
        if (queue && target.partition) return usage_error("bad item number " + target.text);

    // Only the named devices and only a screen in memory.
    if (const std::string refused = wipertest::UseOnlyNamedDisks(); !refused.empty()) return usage_error(refused);
    const char* screen = std::getenv("WIPER_SCREEN");
    // A variable that is set but empty counts as not set.
    if (!screen || !*screen) screen = kDefaultScreen;
    if (std::strncmp(screen, "mem:", 4) != 0) return usage_error("WIPER_SCREEN must name a framebuffer in memory");
    std::unique_ptr<GrFramebufferDevice> framebuffer;
    std::unique_ptr<GrConsoleDevice> console;
    std::string error;
    // The platform must be in place before the application is built, since its windows are drawn
    // on this screen.
    if (!GrPlatformFromSetting(screen, &framebuffer, &console, &error)) return usage_error(error);
    GrSetPlatform(std::move(framebuffer), std::move(console));

    std::vector<eventsfile::Event> events;
    // Read before the application starts, so a bad events file ends as a usage error with no disk
    // scanned.
    if (!events_path.empty() && !eventsfile::ReadEventsFile(events_path, &events, &error))
        return usage_error(error);

    WProgramRandom random;
    // Declared outside the application's block so that it outlives the operations: the algorithm
    // pointer below is borrowed from this container.
    WContainer algorithms;
    WAlgorithm* algorithm = nullptr;
    if (!list && !view) {
        std::ifstream in(file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Reading through buffer iterators does not set the stream's end flag, so an empty file
        // passes here and is left to the parser. A file that could not be opened is not good and
        // gives no text, so it stops here.
        if (!in.good() && text.empty()) return usage_error("cannot read " + file);
        if (!algorithms.Parse(text, &random)) return usage_error(file + " is not a valid algorithm file");
        // There is no break, so if two algorithms share the name, the later one is used.
        for (const auto& a : algorithms.Algorithms())
            if (a->Name() == name) algorithm = a.get();
        if (!algorithm || !algorithm->IsValid()) return usage_error("no algorithm \"" + name + "\" that can run");
    }

    windowdump::AddTextReader(&text_view_reader);
    eventsreplay::SetBusyProbe(&driver_busy);
    da_register_processors();
    int status = 0;
    {
        // The block ends the application's life before main returns, and before the algorithms and
        // the random source go.
        DriverApp app;
        g_driver_app = &app;
        // The events go to whatever loop runs from the start: the problem
        // box of a scan without disks too.
        eventsreplay::Replay replay(app, events, {}, {}, eventsreplay::Clock::kReal);
        // A question left open when the lines are over is closed: nobody
        // else will answer it.
        replay.setAfterEnd([&app] {
            // With no modal window the pointer is null, both casts below give null and nothing is
            // sent. Just these two dialogs are cancelled, so a pending dialog is left to its own
            // run.
            auto* dialog = dynamic_cast<FXWindow*>(app.getModalWindow());
            if (dynamic_cast<FXQMessageBox*>(dialog) || dynamic_cast<FXQDaLockDialog*>(dialog))
                dialog->dispatchMessage(dialog, fxsel(SEL_COMMAND, FXDialogBox::ID_CANCEL), nullptr);
        });
        // Tooltips as the wiper has them.
        new FXTooltip(&app, 0, 0, 0, 0, 0);
        // Only the program name is passed on, which keeps the driver's own options away from the
        // toolkit's parsing.
        int app_argc = 1;
        app.init(app_argc, argv);
        app.create();
        if (app.failed()) {
            say("scan failed");
            status = kExitScanFailed;
        } else if (list) {
            for (const std::string& line : diskappdrv::BrowserListLines()) say(line);
        } else if (lists) {
            std::string why;
            // The replay is handed over as a function because its moment lies inside the call,
            // after the window has been shown and before the picture is taken.
            if (!diskappdrv::RunDiskLists(&app, out_path, [&replay] { replay.run(); }, &why)) {
                std::fprintf(stderr, "diskappdrv: %s\n", why.c_str());
                status = kExitFailed;
            }
        } else if (view) {
            std::vector<std::string> lines;
            std::string why;
            auto run_events = [&replay] { replay.run(); };
            if (!diskappdrv::RunGraphView(&app, view_options, out_path, run_events, &lines, &why)) {
                std::fprintf(stderr, "diskappdrv: %s\n", why.c_str());
                status = kExitFailed;
            }
            // Printed after a failed picture too, since the checked items are collected either
            // way.
            for (const std::string& line : lines) say(line);
        } else if (queue) {
            std::vector<uint64_t> numbers;
            for (const Target& target : targets) numbers.push_back(target.disk);
            std::vector<std::string> lines;
            std::string why;
            // The mode was checked to be "0", "1" or "2", so subtracting '0' from its one
            // character gives 0, 1 or 2.
            if (!diskappdrv::QueueBrowserItems(&app, algorithm, static_cast<uint32_t>(mode_text[0] - '0'), numbers,
                                               &lines, &why)) {
                std::fprintf(stderr, "diskappdrv: %s\n", why.c_str());
                status = kExitFailed;
            } else {
                for (const std::string& line : lines) say(line);
                const int32_t result = app.runPending();
                say("result " + std::to_string(result));
                if (result != 0) say("text " + utf8(app.getErrorText(0, nullptr)));
                // A result of 0 is not enough: a pending dialog that still exists after the run
                // counts as a failure.
                status = result == 0 && !app.pendingDialog() ? 0 : kExitFailed;
            }
            // Runs after a failed queueing as well, so events left over, such as a last dump,
            // still take effect.
            replay.run();
        } else {
            // One wipe per target while the log records, as the wizard queues them.
            std::vector<std::unique_ptr<DaProcessor::AlgorithmWipeOperation>> operations;
            // Paired with the pop after the loop. Failures inside the loop leave it by break and
            // not by return, so the pop is reached on those paths too.
            da_command(DA_PUSH_SETTING, DA_SETTINGS_MARK);
            bool queued = true;
            for (const Target& target : targets) {
                // Has to come before the lock and the operation, which follow the selection made
                // here.
                if (!select_target(target)) {
                    std::fprintf(stderr, "diskappdrv: no %s %s\n", target.partition ? "partition" : "disk",
                                 target.text.c_str());
                    queued = false;
                    break;
                }
                // --lock: the disk's volumes locked first, as a host that wants
                // the disk to itself does; a refusal runs nothing.
                if (lock) {
                    const bool taken = da_command(DA_LOCK_DISK, 1) == 1;
                    say("lock " + target.text + (taken ? " taken" : " refused"));
                    if (!taken) {
                        queued = false;
                        break;
                    }
                }
                // The second argument tells a partition from a whole disk: true for "2:1", false
                // for "2".
                auto op = std::make_unique<DaProcessor::AlgorithmWipeOperation>(algorithm, target.partition != 0);
                op->queued = da_command(DA_QUEUE_USER_OPERATION, static_cast<da_value>(op->id));
                // On an error the operation has not been moved into the vector yet, so it is
                // destroyed as the loop is left.
                if (da_get_value(DA_ERROR) != DA_OK) {
                    queued = false;
                    break;
                }
                say("queued " + target.text + " range " + std::to_string(op->first_sector) + " " +
                    std::to_string(op->sector_count));
                // The range is printed first, because op is empty after the move.
                operations.push_back(std::move(op));
            }
            da_command(DA_POP_SETTING, DA_SETTINGS_MARK);
            // One bad target stops them all. With targets 1, 2 and 99 and no disk 99, the lines
            // for 1 and 2 have been printed, yet nothing is run and the exit code is 1.
            if (!queued) {
                status = kExitFailed;
            } else {
                const int32_t result = app.runPending();
                say("result " + std::to_string(result));
                if (result != 0) say("text " + utf8(app.getErrorText(0, nullptr)));
                status = result == 0 ? 0 : kExitFailed;
                if (app.pendingDialog()) status = kExitFailed;
            }
            // What the events say after the run (a last shot or dump).
            replay.run();
            // The operations go after the last events and before the application is destroyed.
            operations.clear();
        }
        app.destroy();
        // Cleared while the object still exists, so the busy probe cannot follow a dangling
        // pointer.
        g_driver_app = nullptr;
    }
    return status;
}
