#include <gtest/gtest.h>

#include "quorvel_fixture.h"

namespace chores_thread_test {

class ChoresThreadTest : public appframetest::QuorvelFixture {};

TEST_F(ChoresThreadTest, RunInThreadHandsBackTheResult) {
    int argument = 5;
    const std::optional<int32_t> result =
        app->runInThread([](void* data) -> int { return *static_cast<int*>(data) * 3; }, &argument);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, 15);
}

}  // namespace chores_thread_test
