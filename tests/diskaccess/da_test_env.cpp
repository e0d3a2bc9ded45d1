// Discovery in these tests never looks at the machine's own disks: unless a
// test sets its own configuration, the allow-list is empty.
#include "diskaccess/discovery.h"

#include <gtest/gtest.h>

namespace {

class NoMachineDisks : public ::testing::Environment {
public:
    void SetUp() override {
        discovery_config config;
        config.allow_list = std::vector<std::string>{};
        config.devfs_roots.clear();
        config.sys_root = "/nonexistent";
        config.cmdline_path = "/nonexistent";
        config.memory_path = "/nonexistent";
        da_set_discovery_config(config);
    }
};

[[maybe_unused]] ::testing::Environment* const no_machine_disks =
    ::testing::AddGlobalTestEnvironment(new NoMachineDisks);

}  // namespace
