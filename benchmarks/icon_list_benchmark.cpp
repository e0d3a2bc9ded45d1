// The icon list in DETAILS with three columns over a test browser of
// 100,000 items on a 1024x768x32 screen in memory: a rebuild, a sort and
// the first paint together (target: within 1 s), and the redraw after
// scrolling by one page (target: under one frame, 16 ms).
//
//   icon_list_benchmark [benchmark options]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "appframe/quorvel_app.h"
#include "exit_cleanup.h"
#include "graphics/platform.h"
#include "graphics/screen.h"
#include "graphics/test_console.h"
#include "gui_loop.h"
#include "toolkit/message_types.h"
#include "toolkit/platform.h"
#include "toolkit/shell.h"
#include "tree_browser.h"
#include "views/icon_list.h"

namespace {

// Fills a details list with 100,000 items and times two things: rebuilding, sorting and painting
// it, and scrolling it by a page. main generates the tree text, loads it into a browser, and
// places a list with an extra size column in a shell. The benchmark functions reach the list and
// the application through globals and settle the event loop in every iteration, so painting is
// part of the time.
constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
constexpr int32_t kItems = 100'000;
constexpr int32_t kSizeColumn = 2;

int64_t g_now = 1'000'000;
int64_t read_clock() { return g_now; }
FXApp* g_app = nullptr;

// The list's third column: a size made from the name.
class SizedIconList : public FXQIconList {
public:
    using FXQIconList::FXQIconList;
    // Describes its own column and leaves the other ids to the base class. The numeric flag
    // belongs with the digits that updateItem writes.
    bool getColumnInfo(column& record) override {
        if (record.id != kSizeColumn) return FXQIconList::getColumnInfo(record);
        record.caption = FXWString(u"Size");
        record.key = FXWString(u"SIZE");
        record.flags |= column::kSortable | column::kNumeric;
        return true;
    }
    // The base class runs first, since the size is computed from the name column's text. A
    // nine-character name such as item99999 gives 9 * 512 = 4608; elements that are not icon items
    // get no size.
    void updateItem(FXQBrowserViewItem* element) override {
        FXQIconList::updateItem(element);
        if (auto* item = dynamic_cast<FXQIconItem*>(element)) {
            const FXWString name = item->getColumnText(column::kNameColumn);
            item->setColumnText(kSizeColumn, FXWString::fromUTF8(std::to_string(name.length() * 512)));
        }
    }
};

SizedIconList* g_list = nullptr;

// One iteration covers the whole chain. Going back to the top before the layout makes each paint
// start from the same place, and settle carries out the repaint that updateWhole asks for.
void RebuildSortAndPaint(benchmark::State& state) {
    for (auto _ : state) {
        g_list->refresh(BROWSER_REBUILD);
        g_list->sortByColumnId(kSizeColumn);
        g_list->setPosition(0, 0);
        g_list->layout();
        g_list->updateWhole();
        benchgui::settle(*g_app);
    }
}

void RedrawAfterAPage(benchmark::State& state) {
    const int32_t page = g_list->getViewportHeight();
    int32_t y = 0;
    for (auto _ : state) {
        y -= page;
        // Starts again at the top once a further page would pass the end. With a content height of
        // 2000 and a page of 700, y runs -700, then -1400 exceeds the limit of 1300 and becomes 0.
        if (-y > g_list->getContentHeight() - page) y = 0;
        g_list->setPosition(0, y);
        benchgui::settle(*g_app);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchclean::own_folder("icon_list_benchmark");
    if (!benchgui::open_memory_screen("icon_list_benchmark", kWidth, kHeight)) return 1;
    fxsetclock(&read_clock);
    {
        FXQuorvelApp app(FXWString(u"icon_list_benchmark"), FXWString(u"benchmarks"));
        g_app = &app;
        int app_argc = 1;
        app.init(app_argc, argv);
        app.create();
        std::string tree;
        // 7919 shares no factor with 100,000, so each number appears exactly once but out of
        // order: item0, item7919, item15838. The largest product, about 792 million, fits in
        // int32_t; beyond roughly 271,000 items it would not.
        for (int32_t i = 0; i < kItems; ++i) tree += "item" + std::to_string((i * 7919) % kItems) + "\n";
        viewstest::TreeBrowserRef browser(new viewstest::TreeBrowser(&app));
        std::string error;
        if (!browser->load(tree, &error)) {
            std::fprintf(stderr, "icon_list_benchmark: %s\n", error.c_str());
            return 1;
        }
        auto* shell = new FXShell(&app, 0, 0, 0, kWidth, kHeight);
        g_list = new SizedIconList(shell, browser.get(), ICONLIST_DEFAULT_COLUMNS);
        g_list->addViewStyle(ICONSTYLE_DETAILS);
        g_list->position(0, 0, kWidth, kHeight);
        shell->create();
        g_list->addColumn(kSizeColumn);
        shell->show();
        app.refresh();
        benchgui::settle(app);

        // The count is fixed at three because one iteration handles all 100,000 items; otherwise
        // the library would choose the count itself.
        benchmark::RegisterBenchmark("rebuild_sort_and_paint_100k", RebuildSortAndPaint)
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("redraw_after_one_page", RedrawAfterAPage)->Unit(benchmark::kMillisecond);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        // The shell goes before the browser reference is dropped, because the list inside it was
        // built on that browser.
        delete shell;
        browser.reset();
        app.destroy();
    }
    fxsetclock(nullptr);
    fxseteventwait(nullptr);
    return 0;
}
