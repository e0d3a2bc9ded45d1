// Discovery in these tests never looks at the machine's own disks: unless a
// test sets its own configuration, the allow-list is empty.
#include "only_disks.h"

#include <gtest/gtest.h>

namespace {

class NoMachineDisks : public ::testing::Environment {
public:
    void SetUp() override {
        da_set_discovery_config(only({}));
    }
};

[[maybe_unused]] ::testing::Environment* const no_machine_disks =
    ::testing::AddGlobalTestEnvironment(new NoMachineDisks);

}  // namespace
