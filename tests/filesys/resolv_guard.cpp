// Every test executable of the network code checks that the machine's own
// name-server file is the same after its tests as before them.
#include <gtest/gtest.h>

#include "standin_helper.h"

namespace {

class MachineResolvConfGuard : public ::testing::Environment {
public:
    void SetUp() override { before_ = nettest::read_file("/etc/resolv.conf"); }
    void TearDown() override {
        EXPECT_EQ(nettest::read_file("/etc/resolv.conf"), before_) << "the machine's /etc/resolv.conf changed";
    }

private:
    std::string before_;
};

[[maybe_unused]] ::testing::Environment* const resolv_guard =
    ::testing::AddGlobalTestEnvironment(new MachineResolvConfGuard);

}  // namespace
