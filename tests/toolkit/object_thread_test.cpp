/*
 * Lets four threads send the first messages to a class whose dispatch table is not yet built. Each
 * thread owns its receiver, so the threads share only the class tables and an atomic count of
 * wrong answers, read after all have joined.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "toolkit/message_types.h"
#include "toolkit/object.h"

namespace object_thread_test {

namespace {

class RaceBase : public FXObject {
    FX_OBJECT_CLASS(RaceBase)

public:
    // Returns the id it was given, so a row matched to the wrong id shows in the result.
    long onBase(FXObject*, FXSelector selector, void*) { return fxselid(selector); }
};

class RaceDerived : public RaceBase {
    FX_OBJECT_CLASS(RaceDerived)

public:
    long onDerived(FXObject*, FXSelector, void*) { return -1; }
};

const FXMapEntry RaceBaseMap[] = {fxMapRange(SEL_COMMAND, 1, 100, &RaceBase::onBase)};
const FXMapEntry RaceDerivedMap[] = {fxMapRow(SEL_COMMAND, 50, &RaceDerived::onDerived)};

FX_CLASS_RECORD(RaceBase, FXObject, RaceBaseMap, std::size(RaceBaseMap))
FX_CLASS_RECORD(RaceDerived, RaceBase, RaceDerivedMap, std::size(RaceDerivedMap))

// Worker threads that hold the GUI lock may deliver the first message of a
// class: the table is built once, whoever gets there first.
TEST(ObjectDispatchThreads, FirstMessagesFromSeveralThreads) {
    // Nothing may dispatch to RaceDerived earlier in the process, or the table would exist already
    // and the race would go untested.
    ASSERT_FALSE(RaceDerived::metaClass.isBuilt());
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&wrong] {
            RaceDerived object;
            for (uint32_t id = 1; id <= 100; ++id) {
                long expected = id == 50 ? -1 : static_cast<long>(id);
                if (object.dispatchMessage(nullptr, fxsel(SEL_COMMAND, id), nullptr) != expected) ++wrong;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(RaceDerived::metaClass.isBuilt());
    // No RaceBase object was made: its table was built along with the derived one.
    EXPECT_TRUE(RaceBase::metaClass.isBuilt());
}

}  // namespace

}  // namespace object_thread_test
