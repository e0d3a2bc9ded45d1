/*
 * Checks a question hook that exists once for the whole process and can be overridden for a single
 * thread. The last argument of set_question_hook chooses the global hook (true) or the calling
 * thread's (false), and the return value is what was set there before. Handing that value back
 * undoes a change, so nested changes must be undone in reverse order.
 */
#include "runtime/hooks.h"

#include <gtest/gtest.h>

#include <thread>

namespace hooks_test {

namespace {

using namespace Processor;

// The tests compare only the addresses of these two and do not call them.
uint32_t answer_one(void*, uint32_t) { return 1; }
uint32_t answer_two(void*, uint32_t) { return 2; }

class QuestionHookTest : public testing::Test {
protected:
    // The global hook outlives a test, so it is saved here and put back in TearDown.
    void SetUp() override { saved_ = set_question_hook(answer_one, true); }
    void TearDown() override { set_question_hook(saved_, true); }
    QuestionHook saved_ = nullptr;
};

TEST_F(QuestionHookTest, GlobalHookIsSwappedAndTheOldOneReturned) {
    EXPECT_EQ(get_question_hook(), answer_one);
    EXPECT_EQ(set_question_hook(answer_two, true), answer_one);
    EXPECT_EQ(get_question_hook(), answer_two);
    QuestionHook seen = nullptr;
    std::thread([&] { seen = get_question_hook(); }).join();
    EXPECT_EQ(seen, answer_two);
}

TEST_F(QuestionHookTest, ThreadOverrideAndItsRemoval) {
    std::thread([] {
        QuestionHook previous = set_question_hook(answer_two, false);
        EXPECT_EQ(previous, no_hook_override<QuestionHook>()) << "no override before";
        EXPECT_EQ(reinterpret_cast<intptr_t>(previous), -1);
        EXPECT_EQ(get_question_hook(), answer_two);
        // The value -1 means no override, so setting it removes the thread's own hook.
        EXPECT_EQ(set_question_hook(previous, false), answer_two);
        EXPECT_EQ(get_question_hook(), answer_one) << "override removed: the global hook again";
    }).join();
}

TEST_F(QuestionHookTest, NullOverrideSilencesOnlyItsOwnThread) {
    std::thread([] {
        QuestionHook previous = set_question_hook(nullptr, false);
        EXPECT_EQ(get_question_hook(), nullptr);
        QuestionHook elsewhere = answer_two;
        std::thread([&] { elsewhere = get_question_hook(); }).join();
        EXPECT_EQ(elsewhere, answer_one);
        // A nested override hands back the null one, which restores it.
        QuestionHook inner = set_question_hook(answer_two, false);
        // Null is an override in its own right, distinct from -1.
        EXPECT_EQ(inner, nullptr);
        set_question_hook(inner, false);
        EXPECT_EQ(get_question_hook(), nullptr);
        set_question_hook(previous, false);
        EXPECT_EQ(get_question_hook(), answer_one);
    }).join();
    EXPECT_EQ(get_question_hook(), answer_one);
}

}  // namespace

}  // namespace hooks_test
