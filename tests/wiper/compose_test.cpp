// Composing an algorithm: reshaping its steps, what the step editor shows
// for a selection, and what it makes of the steps it closes on.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "diskaccess/wipe_algorithm.h"
#include "diskaccess/wipe_random.h"
#include "runtime/memory_file.h"
#include "wiper_compose.h"

namespace compose_test {

using Bytes = std::vector<uint8_t>;

// Copies the pattern's bytes out, so the result does not depend on the pattern afterwards. A null
// pattern gives no bytes.
Bytes BytesOf(WPattern* pattern) {
    if (!pattern) return {};
    const uint8_t* data = pattern->GetData();
    return Bytes(data, data + pattern->size);
}

// Each step as one word: "w:HEX", "r:SIZE", "c:HEX" or "v".
std::vector<std::string> Steps(const WAlgorithm& algorithm) {
    // A write of 55 AA done three times reads "w:55AA*3"; a repeat count of one adds nothing.
    std::vector<std::string> out;
    for (const auto& step : algorithm.Passes()) {
        // Handled first, because the code below follows the step's pattern without a null check.
        if (step->kind == WPass::verify) {
            out.push_back("v");
            continue;
        }
        std::string word = step->pattern->kind == WPattern::kind_random      ? "r:"
                           : step->pattern->kind == WPattern::kind_complement ? "c:"
                                                                               : "w:";
        // Random data is described by its size, as its bytes cannot be written down in an expected
        // value.
        if (step->pattern->kind == WPattern::kind_random) {
            word += std::to_string(step->pattern->size);
        } else {
            // Two hex digits and the terminating null.
            char hex[3];
            for (uint8_t b : BytesOf(step->pattern)) {
                std::snprintf(hex, sizeof hex, "%02X", b);
                word += hex;
            }
        }
        out.push_back(word + (step->repeat_count == 1 ? "" : "*" + std::to_string(step->repeat_count)));
    }
    return out;
}

class ComposeTest : public ::testing::Test {
protected:
    // Numbers count from 1, as in the wizard's own call. The default size of 1 matters only to
    // kinds that use it, such as random.
    void Edit(std::vector<int32_t> numbers, int32_t kind, const char16_t* hex = u"", int32_t size = 1) {
        wiper_apply_step_choice(algorithm_, numbers, kind, FXWString(hex), size);
    }
    // The pointers still belong to the algorithm, so a selection is good only until its steps are
    // reshaped or removed.
    std::vector<WPass*> Select(std::vector<int32_t> numbers) {
        std::vector<WPass*> out;
        for (int32_t n : numbers) out.push_back(algorithm_.FindPass(n));
        return out;
    }
    // Declared before the algorithm, which is given its address: members are built in this order
    // and destroyed in reverse, so the generator outlives its user.
    WProgramRandom random_;
    WAlgorithm algorithm_{0, "Custom", &random_};
};

TEST_F(ComposeTest, PassCountKeepsTheFirstStepsAndAddsZeroWritesOnce) {
    wiper_shape_steps(algorithm_, 5);
    EXPECT_EQ(Steps(algorithm_), (std::vector<std::string>{"w:00", "w:00", "w:00", "w:00", "w:00"}));
    // Marks the first step, so that a kept step can be told from a newly added zero write.
    Edit({1}, WIPER_STEP_BYTES, u"AB");
    const struct {
        int32_t count;
        std::vector<std::string> steps;
    } cases[] = {
        {2, {"w:AB", "w:00"}},
        {4, {"w:AB", "w:00", "w:00", "w:00"}},
        {0, {"w:AB"}},
    };
    // The cases run on one algorithm in turn, from 5 steps to 2, to 4, to 0. A count of 0 still
    // leaves one step, the marked one. Numbers must run from 1 without gaps after each change.
    for (const auto& c : cases) {
        wiper_shape_steps(algorithm_, c.count);
        EXPECT_EQ(Steps(algorithm_), c.steps) << c.count;
        for (size_t i = 0; i < algorithm_.Passes().size(); ++i)
            EXPECT_EQ(algorithm_.Passes()[i]->number, static_cast<int32_t>(i + 1));
    }
}

TEST_F(ComposeTest, EditsMakeEachKindOfStep) {
    wiper_shape_steps(algorithm_, 6);
    Edit({1}, WIPER_STEP_BYTES, u"ABC");
    // Empty hex text gives one zero byte rather than an empty pattern.
    Edit({2}, WIPER_STEP_BYTES, u"");
    Edit({3}, WIPER_STEP_RANDOM, u"", 512);
    Edit({4}, WIPER_STEP_VERIFY);
    Edit({5}, WIPER_STEP_COMPLEMENT);  // past the verify step: of step 3
    Edit({6}, WIPER_STEP_MIXED);       // nothing to apply
    const auto steps = Steps(algorithm_);
    // The complement of random data has no fixed text, so step 5 is compared with itself here and
    // checked through its pattern below.
    EXPECT_EQ(steps, (std::vector<std::string>{"w:AB0C", "w:00", "r:512", "v", steps[4], "w:00"}));
    WPattern* complement = algorithm_.FindPass(5)->pattern;
    ASSERT_EQ(complement->kind, WPattern::kind_complement);
    // Compares addresses: the complement must point at step 3's own pattern, not at an equal copy.
    EXPECT_EQ(complement->reference, algorithm_.FindPass(3)->pattern);
    // The size follows the referenced pattern, 512, and not the size of 1 that the edit passed.
    EXPECT_EQ(complement->size, 512u);
}

TEST_F(ComposeTest, AComplementWithNothingWrittenBeforeLeavesTheStepAsItWas) {
    wiper_shape_steps(algorithm_, 2);
    // Step 1 has nothing before it and stays 00. Step 2 becomes a verify step and then a
    // complement, which takes step 1's 00 and gives FF.
    Edit({1}, WIPER_STEP_COMPLEMENT);
    Edit({2}, WIPER_STEP_VERIFY);
    Edit({2}, WIPER_STEP_COMPLEMENT);
    EXPECT_EQ(Steps(algorithm_), (std::vector<std::string>{"w:00", "c:FF"}));
}

TEST_F(ComposeTest, TheEditorShowsWhatTheSelectedStepsShare) {
    wiper_shape_steps(algorithm_, 6);
    // One call edits both steps, so they hold equal bytes. Step 4 differs from them in its last
    // byte only: selecting 3 and 4 still shares the kind and the size of 4, but no bytes.
    Edit({2, 3}, WIPER_STEP_BYTES, u"01020304");
    Edit({4}, WIPER_STEP_BYTES, u"01020305");
    Edit({5}, WIPER_STEP_VERIFY);
    Edit({6}, WIPER_STEP_RANDOM, u"", 7);
    const struct {
        std::vector<int32_t> rows;
        int32_t kind;
        int32_t size;
        bool allowDerived;
        Bytes bytes;
    } cases[] = {
        {{2, 3}, WIPER_STEP_BYTES, 4, true, {1, 2, 3, 4}},
        {{3, 4}, WIPER_STEP_BYTES, 4, true, {}},
        {{1}, WIPER_STEP_BYTES, 1, false, {0}},
        {{4, 5}, WIPER_STEP_MIXED, 4, true, {}},
        {{5}, WIPER_STEP_VERIFY, 0, true, {}},
        {{6}, WIPER_STEP_RANDOM, 7, true, {}},
    };
    for (const auto& c : cases) {
        // The second argument says whether the selection starts at step 1, where there is nothing
        // to verify or complement; only that case expects allowDerived to be false.
        const WiperStepChoice choice = wiper_step_choice(Select(c.rows), c.rows.front() == 1);
        EXPECT_EQ(choice.kind, c.kind) << c.rows.front();
        EXPECT_EQ(choice.size, c.size) << c.rows.front();
        EXPECT_EQ(choice.allowDerived, c.allowDerived) << c.rows.front();
        // The flag and the byte list must agree: the flag is set exactly when shared bytes are
        // given.
        EXPECT_EQ(choice.hasBytes, !c.bytes.empty()) << c.rows.front();
        EXPECT_EQ(choice.bytes, c.bytes) << c.rows.front();
    }
}

// Write 00, verify, complement: the file the wizard writes reads back to
// the same steps.
TEST_F(ComposeTest, AComposedComplementAfterAVerifySavesAndLoadsBack) {
    WContainer container;
    ASSERT_TRUE(container.AddAlgorithm(0, "Custom"));
    // Refers into the container, so the edits below change the very algorithm that is saved.
    WAlgorithm& algorithm = *container.Algorithms().front();
    wiper_shape_steps(algorithm, 3);
    wiper_apply_step_choice(algorithm, {2}, WIPER_STEP_VERIFY, FXWString(), 1);
    wiper_apply_step_choice(algorithm, {3}, WIPER_STEP_COMPLEMENT, FXWString(), 1);
    memory_file file;
    ASSERT_TRUE(container.Save(file));
    const std::string text(file.bytes().begin(), file.bytes().end());
    // The complement is saved as "!previous" although a verify step stands directly before it: the
    // name means the last pattern written, here 00.
    EXPECT_NE(text.find("write  =0x00\r\nverify = previous\r\nwrite  =!previous\r\n"), std::string::npos) << text;

    WContainer loaded;
    ASSERT_TRUE(loaded.Parse(text, &random_));
    ASSERT_EQ(loaded.Algorithms().size(), 1u);
    EXPECT_TRUE(loaded.Algorithms().front()->IsValid());
    // FF shows that the loaded complement reached past the verify step to the 00 of step 1.
    EXPECT_EQ(Steps(*loaded.Algorithms().front()), (std::vector<std::string>{"w:00", "v", "c:FF"}));
}

}  // namespace compose_test
