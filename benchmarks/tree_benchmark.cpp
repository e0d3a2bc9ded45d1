// The tree widget on a 1024x768x32 screen in memory with 100,000 items
// (1,000 folders of 100): expandAll and the first layout (target: under
// 250 ms), a pointer motion over the last rows and a full redraw scrolled
// to the end (each under one frame, 16 ms), and sortChildItems of a
// chain of 100,000 against std::stable_sort of the same items with the
// same comparison (target: within 3 times the peer).
//
//   tree_benchmark [benchmark options]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "graphics/event.h"
#include "graphics/platform.h"
#include "gui_loop.h"
#include "graphics/screen.h"
#include "graphics/test_console.h"
#include "graphics/window.h"
#include "toolkit/app.h"
#include "toolkit/message_types.h"
#include "toolkit/platform.h"
#include "toolkit/shell.h"
#include "widgets/tree_list.h"

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
constexpr int32_t kFolders = 1'000;
constexpr int32_t kPerFolder = 100;
constexpr int32_t kChain = 100'000;

int64_t g_now = 1'000'000;
int64_t read_clock() { return g_now; }
FXApp* g_app = nullptr;
FXTreeList* g_tree = nullptr;

void settle() { benchgui::settle(*g_app); }

FXWString text_of(const std::string& text) { return FXWString::fromUTF8(text); }

// One folder of kChain items in a fixed random order, the same for both
// sorts; made when a sort first needs it.
FXTreeItem* g_chain = nullptr;
std::vector<FXTreeItem*> g_shuffled;

void fill_folders() {
    g_tree->clearItems();
    g_chain = nullptr;
    g_shuffled.clear();
    for (int32_t f = 0; f < kFolders; ++f) {
        FXTreeItem* folder = g_tree->addItemLast(nullptr, text_of("Folder " + std::to_string(f)));
        for (int32_t i = 0; i < kPerFolder; ++i)
            g_tree->addItemLast(folder, text_of("File " + std::to_string(f) + "." + std::to_string(i)));
    }
}

void ExpandAllAndFirstLayout(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        fill_folders();
        g_tree->setPosition(0, 0);
        settle();
        state.ResumeTiming();
        g_tree->expandAll(nullptr, true);
        settle();
    }
}

void scroll_to_end() {
    g_tree->setPosition(0, -g_tree->getTotalHeight());
    settle();
}

void PointerOverTheLastRows(benchmark::State& state) {
    scroll_to_end();
    int32_t y = kHeight - 40;
    for (auto _ : state) {
        GrEvent raw;
        raw.type = kGrMotion;
        raw.x = 200;
        raw.y = y;
        raw.window = GrWindowAt(raw.x, raw.y, false);
        g_app->routeEvent(&raw);
        settle();
        y = y == kHeight - 40 ? kHeight - 20 : kHeight - 40;
    }
}

void FullRedrawAtTheEnd(benchmark::State& state) {
    scroll_to_end();
    for (auto _ : state) {
        g_tree->invalidateWhole();
        settle();
    }
}

// A collapsed folder after the others.
void make_chain() {
    if (g_chain) return;
    g_chain = g_tree->addItemLast(nullptr, text_of("Chain"));
    std::mt19937 random(11);
    for (int32_t i = 0; i < kChain; ++i) {
        std::string text = "item " + std::to_string(random() % 50'000);
        if (i % 2) text[0] = 'I';  // equal keys in two cases
        g_shuffled.push_back(g_tree->addItemLast(g_chain, text_of(text)));
    }
    g_app->refresh();
    settle();
}

void rebuild_chain() {
    for (FXTreeItem* item : g_shuffled) {
        g_tree->reparentItem(item, nullptr);
        g_tree->reparentItem(item, g_chain);
    }
}

void SortChildItems(benchmark::State& state) {
    make_chain();
    for (auto _ : state) {
        state.PauseTiming();
        rebuild_chain();
        state.ResumeTiming();
        g_tree->sortChildItems(g_chain);
    }
}

void StableSortPeer(benchmark::State& state) {
    make_chain();
    const FXTreeSortFunc compare = g_tree->getSortFunc();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<FXTreeItem*> items(g_shuffled);
        state.ResumeTiming();
        std::stable_sort(items.begin(), items.end(),
                         [compare](const FXTreeItem* a, const FXTreeItem* b) { return compare(a, b, 0) < 0; });
        benchmark::DoNotOptimize(items.data());
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!benchgui::open_memory_screen("tree_benchmark", kWidth, kHeight)) return 1;
    fxsetclock(&read_clock);
    {
        FXApp app(FXWString(u"tree_benchmark"));
        g_app = &app;
        int app_argc = 1;
        app.init(app_argc, argv);
        app.create();
        auto* shell = new FXShell(&app, 0, 0, 0, kWidth, kHeight);
        g_tree = new FXTreeList(shell, 0, nullptr, 0,
                                TREELIST_EXTENDEDSELECT | TREELIST_SHOWS_LINES | TREELIST_SHOWS_BOXES |
                                    TREELIST_ROOT_BOXES | LAYOUT_FIX_X | LAYOUT_FIX_Y,
                                0, 0, kWidth, kHeight);
        shell->create();
        shell->show();
        app.refresh();
        settle();
        shell->setFocus();
        shell->dispatchMessage(shell, fxsel(SEL_FOCUSIN, 0), nullptr);
        g_tree->setFocus();
        settle();

        benchmark::RegisterBenchmark("expand_all_100k_and_first_layout", ExpandAllAndFirstLayout)
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("pointer_motion_over_the_last_rows", PointerOverTheLastRows)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("full_redraw_at_the_end", FullRedrawAtTheEnd)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("sort_child_items_100k", SortChildItems)->Iterations(5)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("std_stable_sort_100k_peer", StableSortPeer)->Iterations(5)->Unit(benchmark::kMillisecond);

        // The folders stay expanded for the pointer and drawing benchmarks
        // (the first one fills them anew each round and leaves them so).
        fill_folders();
        g_tree->expandAll(nullptr, true);
        app.refresh();
        settle();
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        delete shell;
        app.destroy();
    }
    fxsetclock(nullptr);
    fxseteventwait(nullptr);
    return 0;
}
