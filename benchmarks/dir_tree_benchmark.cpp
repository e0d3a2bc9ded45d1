// The folder tree over a tmpfs folder of 10,000 subfolders, its worker a
// real thread: from the expansion until the children show (target: within
// 1 s), and from a rebuild, as F5 leads to, until the re-read children are
// merged (target: within 1 s).
//
//   dir_tree_benchmark [benchmark options]
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "appframe/quorvel_app.h"
#include "exit_cleanup.h"
#include "graphics/platform.h"
#include "graphics/screen.h"
#include "graphics/test_console.h"
#include "scratch_folder.h"
#include "toolkit/platform.h"
#include "toolkit/shell.h"
#include "views/dir_tree_list.h"
#include "watched_folder.h"

namespace {

// Both benchmarks wait for exactly this many children under the root, so the scratch folder must
// hold these subfolders and nothing else that the tree lists.
constexpr int kFolders = 10'000;

FXQuorvelApp* g_app = nullptr;
FXQDirTreeList* g_tree = nullptr;
// Shared with the WatchedFolder that main makes; RereadAfterF5 reads its listing count to tell a
// new read from an old one.
std::shared_ptr<viewstest::FolderWatch> g_watch;
std::string g_root;
// The target of the short waits' timers: it forgets the timer that fired.
class Ticker : public FXObject {
public:
    long onDefault(FXObject*, FXSelector, void*) override {
        // Lets step_until arm the next timer, and keeps main from handing a timer that already
        // fired to removeTimeout.
        timer = nullptr;
        return 1;
    }
    FXTimer* timer = nullptr;
};
Ticker g_ticker;

// Counts direct children only, by walking the sibling links, so each call on the full root takes
// 10,000 steps.
int32_t count_children(const FXTreeItem* item) {
    int32_t count = 0;
    for (const FXTreeItem* child = item->getFirst(); child; child = child->getNext()) ++count;
    return count;
}

// Steps the loop until the condition holds; a short wait keeps it from
// sleeping for long when nothing wakes it.
template <class Done>
void step_until(Done done) {
    // Gives up after 60 s without telling the caller, which is why main looks at the root item
    // again after its wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < end) {
        // At most one timer is pending at a time; one left over from an earlier wait is used up
        // first.
        if (!g_ticker.timer) g_ticker.timer = g_app->addTimeout(2, &g_ticker);
        g_app->stepEvent();
    }
}

void ExpandShowsChildren(benchmark::State& state) {
    FXQTreeItem* root = g_tree->getRootItem();
    for (auto _ : state) {
        state.PauseTiming();
        g_tree->collapseTree(root, true);
        // Tasks left from the previous pass finish while the clock is paused, so they do not run
        // inside the timed part.
        step_until([&] { return g_tree->tasksInFlight() == 0; });
        state.ResumeTiming();
        g_tree->expandTree(root, true);
        // The expanded flag alone does not show that the children have arrived, so the full count
        // is required as well.
        step_until([&] { return root->isExpanded() && count_children(root) == kFolders; });
    }
}

void RereadAfterF5(benchmark::State& state) {
    FXQTreeItem* root = g_tree->getRootItem();
    for (auto _ : state) {
        state.PauseTiming();
        if (!root->isExpanded()) {
            g_tree->expandTree(root, true);
            step_until([&] { return count_children(root) == kFolders; });
        }
        // A read still under way would otherwise raise the listing count after the baseline is
        // taken and pass for the rebuild's own.
        step_until([&] { return g_tree->tasksInFlight() == 0; });
        const int listed = g_watch->Listings(g_root);
        state.ResumeTiming();
        g_tree->sendUpdate(BROWSER_REBUILD);
        step_until([&] {
            // The old children may still stand when the rebuild starts, so the count alone could
            // hold at once. With a baseline of 2 listings, the wait needs a third, then an idle
            // root and all 10,000 children.
            return g_watch->Listings(g_root) > listed && !root->isBusy() && count_children(root) == kFolders;
        });
    }
}

BENCHMARK(ExpandShowsChildren)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RereadAfterF5)->Unit(benchmark::kMillisecond)->Iterations(3);

std::string make_root() {
    return benchgui::scratch_folder("dir_tree_benchmark", kFolders, [](const std::string& root, int i) {
        return ::mkdir((root + "/folder" + std::to_string(i)).c_str(), 0755) == 0;
    });
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchclean::own_folder("dir_tree_benchmark");
    // Comes after own_folder, which points TMPDIR at the run's own folder.
    g_root = make_root();
    if (g_root.empty()) {
        std::fputs("dir_tree_benchmark: the folders cannot be made\n", stderr);
        return 1;
    }
    GrSetPlatform(GrMemoryFramebuffer::Preset(1024, 768, 32), std::make_unique<GrTestConsole>());
    int status = 0;
    {
        FXQuorvelApp app(FXWString(u"dir_tree_benchmark"), FXWString(u"bench"));
        g_app = &app;
        int app_argc = 1;
        char name[] = "dir_tree_benchmark";
        char* app_argv[] = {name, nullptr};
        app.init(app_argc, app_argv);
        app.create();
        g_watch = std::make_shared<viewstest::FolderWatch>();
        // Owned here while the browser works on the raw pointer, so it is reset only after the
        // browser is released.
        auto folder = std::make_unique<viewstest::WatchedFolder>(g_root, g_watch);
        FXQFileBrowser* browser = FXQFileBrowser::create(folder.get(), &app, nullptr, 0);
        if (!browser->getOpenedItem()) browser->openFolder(folder.get(), false);
        auto* shell = new FXShell(&app, 0, 0, 0, 1024, 768);
        g_tree = new FXQDirTreeList(shell, browser, 0);
        g_tree->position(0, 0, 400, 760);
        shell->create();
        shell->show();
        app.refresh();
        // Both benchmarks use the root item without a null check, so they run only once it exists.
        step_until([] { return g_tree->getRootItem() && g_tree->getRootItem()->isExpanded(); });
        if (!g_tree->getRootItem()) {
            std::fputs("dir_tree_benchmark: the tree never showed its root\n", stderr);
            status = 1;
        } else {
            benchmark::RunSpecifiedBenchmarks();
        }
        // A timer may still be pending after the last wait; it is taken back while the application
        // still exists.
        if (g_ticker.timer) g_ticker.timer = app.removeTimeout(g_ticker.timer);
        delete shell;
        g_tree = nullptr;
        // The worker's counting tasks end before the browser goes.
        browser->Release();
        folder.reset();
    }
    benchmark::Shutdown();
    // Runs before the exit handler of own_folder, whose rmdir removes only an empty folder.
    std::system(("rm -rf '" + g_root + "'").c_str());
    return status;
}
