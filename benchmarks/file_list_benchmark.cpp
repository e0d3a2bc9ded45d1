// The file list over a tmpfs folder of 100,000 files: opened in DETAILS,
// sorted by name, until painted, against `ls -l` of the same folder in the
// same run (target: ratio at most 1.0); and the file-name field's
// completion of a prefix that 3 of the names share, from the keystroke
// (its 100 ms debounce included) until its list is open (target: within
// 1 s).
//
//   file_list_benchmark [benchmark options]
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <thread>

#include "appframe/quorvel_app.h"
#include "exit_cleanup.h"
#include "graphics/event.h"
#include "graphics/platform.h"
#include "graphics/screen.h"
#include "graphics/test_console.h"
#include "gui_loop.h"
#include "runtime/posix_dir.h"
#include "scratch_folder.h"
#include "toolkit/message_types.h"
#include "toolkit/platform.h"
#include "toolkit/shell.h"
#include "views/file_browser.h"
#include "views/file_list.h"
#include "views/file_name_field.h"
#include "widgets/menu_button.h"
#include "widgets/text_field.h"

namespace {

// Measures how fast a file list and a completing name field cope with one very large folder. main
// makes the folder, opens a screen in memory and builds one shell whose two widgets share a
// browser; the benchmark functions reach them through the globals, so they can run only while that
// shell is alive. Events are pumped by hand on the main thread, and the extreme times kept in the
// globals become the summary lines at the end.
constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
constexpr int kFiles = 100'000;

// The loop here settles without blocking, where the application's own loop
// would not reach its chores: they run as the idle loop runs them.
class BenchApp : public FXQuorvelApp {
public:
    using FXQuorvelApp::FXQuorvelApp;
    // A chore runs only when no event was waiting and the caller does not block. The result is
    // still false then, as the chore yields no event in raw.
    bool fetchEvent(GrEvent* raw, bool blocking) override {
        if (FXQuorvelApp::fetchEvent(raw, blocking)) return true;
        if (!blocking) runExtraChore();
        return false;
    }
    // Queued chores count as pending, so a loop that peeks before it fetches does not stop while
    // some are left.
    bool peekEvent() override { return FXQuorvelApp::peekEvent() || queuedChores() > 0; }
};

FXQuorvelApp* g_app = nullptr;
FXQFileList* g_list = nullptr;
FXQFileNameField* g_field = nullptr;
std::string g_root;
// The maximum doubles as the mark for "never measured": main prints the ratio only when both
// values have dropped below it.
double g_best_list = std::numeric_limits<double>::max();
double g_best_ls = std::numeric_limits<double>::max();
double g_worst_completion = 0;

// The loop on the real clock: events and chores until the condition holds,
// the GUI lock let go between rounds so that workers' GUI calls get in.
template <class Done>
bool run_until(Done done) {
    // The limit of 10 seconds is checked between rounds, so one long round can overrun it. The
    // caller must hold the GUI lock; it is held again on every return, and the condition is always
    // tested under it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        benchgui::settle(*g_app);
        if (done()) return true;
        GrUnlock(false);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        GrLock();
    }
    return true;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The time includes starting the shell and ls, as std::system returns only when the command has
// ended.
void LsLong(benchmark::State& state) {
    const std::string command = "ls -l '" + g_root + "' > /dev/null";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) state.SkipWithError("ls -l failed");
        g_best_ls = std::min(g_best_ls, seconds_since(start));
    }
}

void OpenSortAndPaint(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        g_list->refresh(BROWSER_REBUILD);
        g_list->setPosition(0, 0);
        g_list->layout();
        g_list->updateWhole();
        // The calls above leave events and chores behind; settling them inside the timed span is
        // what brings the painting into the result.
        benchgui::settle(*g_app);
        g_best_list = std::min(g_best_list, seconds_since(start));
    }
    // Counted after the timed loop, so the walk over the items costs the result nothing; the
    // report then shows how many the list held.
    int items = 0;
    for (auto it = g_list->begin(); !it.isEnd(); g_list->next(it)) ++items;
    state.counters["items"] = items;
}

void CompletionOfThree(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // Back to an empty field with its pane closed and no search or chore under way. A list
        // still open from the previous pass would meet the condition below at once and give a time
        // near zero.
        g_field->setText(FXWString());
        g_field->getButton()->dispatchMessage(g_field, fxsel(SEL_COMMAND, FXWindow::ID_UNPOST), nullptr);
        run_until([] { return !g_field->isFinding() && !g_field->isCompleting() && g_app->queuedChores() == 0; });
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        FXWString typed(u"zeta");
        g_field->getTextField()->setText(typed);
        // The change message is sent by hand with the text as its data, so the four letters arrive
        // as a single change. The pointer is into typed, which has to outlive the dispatch.
        g_field->dispatchMessage(g_field->getTextField(), fxsel(SEL_CHANGED, FXComboBox::ID_TEXT),
                                 const_cast<char16_t*>(typed.getTerminatedBuffer()));
        if (!run_until([] { return g_field->isPaneShown() && g_field->getNumItems() == 3; })) {
            std::fprintf(stderr,
                         "file_list_benchmark: finding %d, completing %d, list mode %u, shown %d, %d items, "
                         "%zu chores, pending %d\n",
                         g_field->isFinding(), g_field->isCompleting(), g_field->getListMode(),
                         g_field->isPaneShown(), g_field->getNumItems(), g_app->queuedChores(), g_field->isPending());
            state.SkipWithError("the completion list never opened");
            break;
        }
        // The worst run is kept here, not the best, because the target is a limit for every run
        // and not a ratio.
        g_worst_completion = std::max(g_worst_completion, seconds_since(start));
    }
}

std::string make_root() {
    // Indexes 0 to 2 give zeta0.txt to zeta2.txt, and the rest run from file3.dat to
    // file99999.dat, so exactly three names match "zeta".
    return benchgui::scratch_folder("file_list_benchmark", kFiles, [](const std::string& root, int i) {
        // Three of them share the prefix the completion types.
        const std::string name = i < 3 ? "zeta" + std::to_string(i) + ".txt" : "file" + std::to_string(i) + ".dat";
        const int fd = ::open((root + "/" + name).c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd < 0) return false;
        ::close(fd);
        return true;
    });
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchclean::own_folder("file_list_benchmark");
    g_root = make_root();
    if (g_root.empty()) {
        std::fputs("file_list_benchmark: the files cannot be made\n", stderr);
        return 1;
    }
    if (!benchgui::open_memory_screen("file_list_benchmark", kWidth, kHeight)) return 1;
    {
        BenchApp app(FXWString(u"file_list_benchmark"), FXWString(u"benchmarks"));
        g_app = &app;
        // The application is shown only the program name, which keeps the benchmark options out of
        // its own parsing.
        int app_argc = 1;
        app.init(app_argc, argv);
        app.create();
        auto folder = std::make_unique<posix_dir>(g_root);
        FXQFileBrowser* browser = FXQFileBrowser::create(folder.get(), &app, nullptr, 0);
        // The folder is opened here only if create has not already left one open.
        if (!browser->getOpenedItem()) browser->openFolder(folder.get(), false);
        auto* shell = new FXShell(&app, 0, 0, 0, kWidth, kHeight);
        g_field = new FXQFileNameField(shell, browser, FILENAMEFIELD_COMPLETION);
        g_field->position(0, 0, 400, g_field->getDefaultHeight());
        g_list = new FXQFileList(shell, browser, 0);
        g_list->setViewStyle(ICONSTYLE_DETAILS);
        g_list->position(0, 40, kWidth, kHeight - 40);
        shell->create();
        shell->show();
        app.refresh();
        benchgui::settle(app);
        shell->setFocus();
        shell->dispatchMessage(shell, fxsel(SEL_FOCUSIN, 0), nullptr);
        g_field->getTextField()->setFocus();

        benchmark::RegisterBenchmark("ls_l_100k", LsLong)->Iterations(3)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("file_list_open_sort_paint_100k", OpenSortAndPaint)
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("completion_of_3_in_100k", CompletionOfThree)
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
        benchmark::RunSpecifiedBenchmarks();
        if (g_best_ls < std::numeric_limits<double>::max() && g_best_list < std::numeric_limits<double>::max())
            std::printf("file list / ls -l: %.2f (target at most 1.0)\n", g_best_list / g_best_ls);
        if (g_worst_completion > 0)
            std::printf("completion list open after %.0f ms at worst (target within 1000 ms)\n",
                        g_worst_completion * 1000);
        // g_field and g_list are children of this shell and must not be used from here on.
        delete shell;
        // Workers still running hold the browser: they let it go first.
        run_until([browser] { return browser->RefCount() == 1; });
        browser->Release();
        folder.reset();
        app.destroy();
    }
    fxseteventwait(nullptr);
    benchmark::Shutdown();
    std::system(("rm -rf '" + g_root + "'").c_str());
    return 0;
}
