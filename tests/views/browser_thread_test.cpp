#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "runtime/thread.h"
#include "views_fixture.h"
#include "watchdog.h"

namespace browser_thread_test {

using namespace viewstest;

constexpr int kWorkers = 8;
constexpr int kRounds = 2000;

// The real clock and the real event wait, which lets the GUI lock go while
// it waits: workers get in then.
class BrowserThreadTest : public ::testing::Test {
protected:
    BrowserThreadTest() {
        previous_clock_ = fxsetclock(nullptr);
        previous_wait_ = fxseteventwait(nullptr);
        app = std::make_unique<FXQuorvelApp>(FXWString(u"test"), FXWString(u"vendor"));
        GrSetPlatform(GrMemoryFramebuffer::Preset(320, 200, 32), std::make_unique<GrTestConsole>());
        EXPECT_TRUE(app->openScreen());
    }
    ~BrowserThreadTest() override {
        app.reset();
        fxsetclock(previous_clock_);
        fxseteventwait(previous_wait_);
    }
    // Ends the loop's wait: a chore, as the loop's poll may take a bare
    // wake-up just before it waits.
    void Nudge() { app->addChoreLocked(app.get(), FXQuorvelApp::ID_WORKER_DONE, nullptr, 0, false); }

    appframetest::Watchdog watchdog_;
    std::unique_ptr<FXQuorvelApp> app;

private:
    FXClock previous_clock_;
    FXEventWait previous_wait_;
};

TEST_F(BrowserThreadTest, FlagsFromEveryWorkerReachTheObserversThroughOneQueuedDelivery) {
    TreeBrowserRef browser(new TreeBrowser(app.get()));
    ASSERT_TRUE(browser->load("a container\n  b\n"));
    Recorder observer;
    browser->dispatchMessage(&observer, fxsel(SEL_ADD_OBSERVER, 0), nullptr);
    std::atomic<int> finished{0};
    std::atomic<size_t> most_queued{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            const uint32_t flag = 1u << (16 + w);
            for (int i = 0; i < kRounds; ++i) {
                browser->invalidate(flag);
                // Workers also ask the lists, as tree-filling workers do.
                auto item = browser->itemAt(FXWString(u"/a/b"));
                EXPECT_TRUE(browser->isValid(item.get()));
                const size_t queued = app->queuedChores(browser.get(), FXQBrowser::ID_DELIVER);
                size_t seen = most_queued.load();
                while (queued > seen && !most_queued.compare_exchange_weak(seen, queued)) {
                }
            }
            finished.fetch_add(1);
            Nudge();
        });
    }
    while (finished.load() < kWorkers) app->stepEvent();
    for (std::thread& worker : workers) worker.join();
    // What the last worker added after the last delivery comes now.
    while (app->runExtraChore()) {
    }
    EXPECT_EQ(observer.deliveredFlags(), 0xFFu << 16);
    EXPECT_EQ(browser->getPendingChanges(), 0u);
    EXPECT_LE(most_queued.load(), 1u);
    EXPECT_EQ(app->queuedChores(browser.get(), FXQBrowser::ID_DELIVER), 0u);
}

TEST_F(BrowserThreadTest, TheLastReleaseOnAWorkerDestroysTheBrowserOnTheGuiThread) {
    auto* browser = new TreeBrowser(app.get());
    ASSERT_TRUE(browser->load("a container\n  b\n"));
    const size_t live_before = FXQBrowser::liveBrowsers();
    std::atomic<bool> destroyed{false};
    std::atomic<bool> destroyed_on_gui{false};
    browser->onDestroyed = [&] {
        destroyed_on_gui.store(app->isGuiThread());
        destroyed.store(true);
    };
    // A worker takes a reference, and the GUI lets its own go: the
    // worker's release is the last.
    browser->AddRef();
    browser->Release();
    std::thread last([&] {
        browser->invalidate(BROWSER_REBUILD);
        browser->Release();
        Nudge();
    });
    last.join();
    EXPECT_FALSE(destroyed.load()) << "destroyed on the worker";
    while (!destroyed.load()) app->stepEvent();
    EXPECT_TRUE(destroyed_on_gui.load());
    EXPECT_EQ(FXQBrowser::liveBrowsers(), live_before - 1);
    EXPECT_EQ(app->queuedChores(browser, FXQBrowser::ID_DELIVER), 0u);
}

// A worker may hold the last reference past the application's end (a slow
// lookup at exit): its release deletes the browser on the spot, and items
// it marks meanwhile post nothing to the dead queue.
TEST_F(BrowserThreadTest, TheLastReleaseAfterTheApplicationIsGoneDeletesTheBrowserOnTheWorker) {
    auto* browser = new TreeBrowser(app.get());
    ASSERT_TRUE(browser->load("a container\n  b\n"));
    const size_t live_before = FXQBrowser::liveBrowsers();
    std::atomic<bool> destroyed{false};
    std::thread::id destroyed_on;
    browser->onDestroyed = [&] {
        destroyed_on = std::this_thread::get_id();
        destroyed.store(true);
    };
    std::atomic<bool> app_gone{false};
    std::thread worker([&] {
        while (!app_gone.load()) std::this_thread::yield();
        auto item = browser->itemAt(FXWString(u"/a/b"));
        browser->markItem(LIST_INVALID, item.get(), true, false);
        browser->invalidate(BROWSER_REBUILD);
        browser->Release();
    });
    const std::thread::id worker_id = worker.get_id();
    app.reset();
    app_gone.store(true);
    worker.join();
    EXPECT_TRUE(destroyed.load());
    EXPECT_EQ(destroyed_on, worker_id);
    EXPECT_EQ(FXQBrowser::liveBrowsers(), live_before - 1);
}

TEST_F(BrowserThreadTest, AHandedOverDeletionStillHappensWhenTheApplicationClosesFirst) {
    auto* browser = new TreeBrowser(app.get());
    const size_t live_before = FXQBrowser::liveBrowsers();
    std::atomic<bool> destroyed{false};
    browser->onDestroyed = [&] { destroyed.store(true); };
    std::thread last([&] { browser->Release(); });
    last.join();
    ASSERT_FALSE(destroyed.load());
    EXPECT_EQ(app->queuedChores(browser, FXQBrowser::ID_DESTROY_LATER), 1u);
    // The loop never runs again: the queue is dropped with the application.
    app.reset();
    EXPECT_TRUE(destroyed.load());
    EXPECT_EQ(FXQBrowser::liveBrowsers(), live_before - 1);
}

}  // namespace browser_thread_test
