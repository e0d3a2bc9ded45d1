/*
 * Checks the application's chore queue: which chores survive replacing and removing, in what order
 * they arrive, when a parameter is deleted and what becomes of a chore its target refuses. The
 * tests queue with addChoreLocked, giving target, selector, parameter, extra value and a replace
 * flag, and DeliverChores then hands the chores over. ChoreRecorder targets keep what arrived, and
 * CountedParam objects count their deletions in a local int. The last test leaves the queue aside
 * and checks a call in the GUI context.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "quorvel_fixture.h"
#include "toolkit/window.h"

namespace chores_test {

using appframetest::ChoreRecorder;
using appframetest::CountedParam;

class ChoresTest : public appframetest::QuorvelFixture {};

// A chore queued without a parameter carries its extra value in the data pointer, so casting back
// gives the number queued. With a parameter, data is the parameter's address and this list says
// nothing about extras.
std::vector<uintptr_t> Extras(const ChoreRecorder& target) {
    std::vector<uintptr_t> out;
    for (const auto& got : target.got) out.push_back(reinterpret_cast<uintptr_t>(got.data));
    return out;
}

// The queue's rules, one line each: what is queued, and what arrives.
TEST_F(ChoresTest, ReplaceRemoveAndOrder) {
    struct Case {
        const char* name;
        std::function<void(FXQuorvelApp&, FXObject*, FXObject*)> queue;
        std::vector<uintptr_t> first;   // extras the first target gets, in order
        std::vector<uintptr_t> second;  // and the second
    };
    const std::vector<Case> cases = {
        {"replace keeps only the last",
         [](FXQuorvelApp& a, FXObject* t, FXObject*) {
             a.addChoreLocked(t, 5, nullptr, 1, true);
             a.addChoreLocked(t, 5, nullptr, 2, true);
         },
         {2}, {}},
        {"without replace both, oldest first",
         [](FXQuorvelApp& a, FXObject* t, FXObject*) {
             a.addChoreLocked(t, 5, nullptr, 1, false);
             a.addChoreLocked(t, 5, nullptr, 2, false);
         },
         {1, 2}, {}},
        {"replace touches only its target and selector",
         [](FXQuorvelApp& a, FXObject* t, FXObject* u) {
             a.addChoreLocked(t, 5, nullptr, 1, false);
             a.addChoreLocked(t, 6, nullptr, 2, false);
             a.addChoreLocked(u, 5, nullptr, 3, false);
             // Only the chore with extra 1 matches both t and 5. Its replacement joins at the end,
             // not in the freed place, so t gets 2, then 4.
             a.addChoreLocked(t, 5, nullptr, 4, true);
         },
         {2, 4}, {3}},
        {"removeChores with selector 0 removes every chore of the target",
         [](FXQuorvelApp& a, FXObject* t, FXObject* u) {
             a.addChoreLocked(t, 5, nullptr, 1, false);
             a.addChoreLocked(t, 0x20005, nullptr, 2, false);
             a.addChoreLocked(u, 5, nullptr, 3, false);
             a.removeChores(t, 0);
         },
         {}, {3}},
        {"removeChores compares all 32 bits",
         [](FXQuorvelApp& a, FXObject* t, FXObject*) {
             a.addChoreLocked(t, 0x10005, nullptr, 1, false);
             a.addChoreLocked(t, 0x20005, nullptr, 2, false);
             // Both selectors share the low 16 bits, 5, which are all the target sees as the id;
             // comparing only those would remove both chores.
             a.removeChores(t, 0x10005);
         },
         {2}, {}},
        {"replace with selector 0 first removes every chore of the target",
         [](FXQuorvelApp& a, FXObject* t, FXObject* u) {
             a.addChoreLocked(t, 5, nullptr, 1, false);
             a.addChoreLocked(t, 7, nullptr, 2, false);
             a.addChoreLocked(u, 7, nullptr, 3, false);
             a.addChoreLocked(t, 0, nullptr, 4, true);
         },
         {4}, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh recorders keep one case's extras out of the next. The queue is shared between
        // cases, so each must leave it empty.
        ChoreRecorder first;
        ChoreRecorder second;
        c.queue(*app, &first, &second);
        DeliverChores();
        EXPECT_EQ(Extras(first), c.first);
        EXPECT_EQ(Extras(second), c.second);
        EXPECT_EQ(app->queuedChores(), 0u);
    }
}

TEST_F(ChoresTest, ParameterIsTheDataAndIsDeletedOnceWhenHandledOrDropped) {
    ChoreRecorder target;
    int deleted = 0;
    auto* param = new CountedParam(&deleted, 42);
    app->addChoreLocked(&target, 0x30009, param, 7, false);
    ASSERT_EQ(DeliverChores(), 1);
    ASSERT_EQ(target.got.size(), 1u);
    EXPECT_EQ(target.got[0].id, 9u);  // sent as a chore with the low 16 bits
    EXPECT_EQ(target.got[0].data, param);
    EXPECT_EQ(deleted, 1);

    // Replaced, removed and cleared parameters go too.
    app->addChoreLocked(&target, 1, new CountedParam(&deleted), 0, false);
    // This replacement stays queued under selector 1 while removeChores takes selector 2 below, so
    // clearChores still finds it and makes the fourth deletion.
    app->addChoreLocked(&target, 1, new CountedParam(&deleted), 0, true);
    EXPECT_EQ(deleted, 2);
    app->addChoreLocked(&target, 2, new CountedParam(&deleted), 0, false);
    app->removeChores(&target, 2);
    EXPECT_EQ(deleted, 3);
    app->clearChores();
    EXPECT_EQ(deleted, 4);
    // And those still queued when the application goes.
    app->addChoreLocked(&target, 3, new CountedParam(&deleted), 0, false);
    app.reset();
    EXPECT_EQ(deleted, 5);
}

// A refused chore comes again after everything queued meanwhile, is never
// lost, and while only refused chores wait the loop has nothing to do.
TEST_F(ChoresTest, RefusedChoreCyclesWithoutKeepingTheLoopBusy) {
    // An answer of 0 refuses a chore; setting it to 1 further down lets the same recorder take it.
    ChoreRecorder refuser(0);
    ChoreRecorder taker;
    int deleted = 0;
    app->addChoreLocked(&refuser, 1, new CountedParam(&deleted), 0, false);
    app->addChoreLocked(&taker, 1, nullptr, 10, false);
    EXPECT_TRUE(app->peekEvent());
    // True here means a chore was offered, not that it was handled.
    EXPECT_TRUE(app->runExtraChore());  // refused
    app->addChoreLocked(&taker, 1, nullptr, 11, false);
    // Counts the taker's two chores only. The refused one is still resting, so it is not offered
    // again, and its parameter stays alive for the next offer.
    EXPECT_EQ(DeliverChores(), 2);
    EXPECT_EQ(Extras(taker), (std::vector<uintptr_t>{10, 11}));
    EXPECT_EQ(refuser.got.size(), 1u);
    EXPECT_EQ(app->queuedChores(), 1u);
    EXPECT_EQ(deleted, 0);

    // runPendingEvents returns, and the loop would wait.
    app->runPendingEvents(nullptr);
    EXPECT_FALSE(app->peekEvent());
    EXPECT_FALSE(app->runExtraChore());

    // After a short rest it is offered again, and taken.
    refuser.answer = 1;
    // The rest is measured on the test's clock, so the clock is moved on by hand; 50 is enough to
    // end it.
    appframetest::FixedClock::now += 50;
    app->stepEvent();
    DeliverChores();
    EXPECT_EQ(refuser.got.size(), 2u);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(app->queuedChores(), 0u);
}

TEST_F(ChoresTest, DestroyedWindowsChoresAreDropped) {
    auto* window = new FXWindow(app->FXApp::getRootWindow());
    ChoreRecorder other;
    int deleted = 0;
    app->addChoreLocked(window, 1, new CountedParam(&deleted), 0, false);
    app->addChoreLocked(window, 2, nullptr, 0, false);
    app->addChoreLocked(&other, 1, nullptr, 5, false);
    // Both of the window's chores go, with or without a parameter, so none can reach a deleted
    // target. Of three queued, one remains.
    delete window;
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(app->queuedChores(), 1u);
    DeliverChores();
    EXPECT_EQ(Extras(other), (std::vector<uintptr_t>{5}));
}

TEST_F(ChoresTest, GuiContextCallOnTheGuiThreadRunsDirectly) {
    EXPECT_TRUE(app->isGuiThread());
    int calls = 0;
    // The function reaches its state through the void pointer, and its result comes back as the
    // call's own. Nothing delivers chores before the count is checked, so 1 shows that the call
    // did not wait in the queue.
    EXPECT_EQ(app->callGuiLocked(
                  [](void* data) -> int32_t {
                      ++*static_cast<int*>(data);
                      return 77;
                  },
                  &calls),
              77);
    EXPECT_EQ(calls, 1);
}

}  // namespace chores_test
