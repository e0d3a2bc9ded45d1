#pragma once
// ReiserFS images for the tests: made with mkreiserfs or by the processor,
// judged by reiserfsck and debugreiserfs, never mounted. Files are added by
// writing their items into the root leaf directly.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "diskaccess/disk_u.h"
#include "fat_fixture.h"
#include "resizer/entry_points.h"
#include "resizer/factory.h"
#include "resizer/fs_none.h"
#include "resizer/reiserfs/fs_reis.h"

namespace reistest {

using fattest::Quote;
using fattest::ReadBytes;
using fattest::RunCaptured;
using fattest::WriteBytes;

inline bool HaveReiserTools() {
    for (const char* tool : {"mkreiserfs", "reiserfsck", "debugreiserfs"})
        if (!wipertest::have_program(tool)) return false;
    return true;
}

inline std::uint32_t Le(const std::vector<std::uint8_t>& b, std::size_t at, int width) {
    return fattest::Le(b, at, width);
}

inline void PutLe(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) b[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// mkreiserfs over a new image of mebibytes at offset sectors into it.
inline void MakeReiser(const std::string& path, std::uint64_t mebibytes, const std::string& options = "") {
    ASSERT_EQ(wipertest::run_command("rm -f " + Quote(path) + " && truncate -s " +
                                     std::to_string(mebibytes << 20) + " " + Quote(path)),
              0);
    std::string out;
    ASSERT_EQ(RunCaptured("mkreiserfs -f -q " + options + " " + Quote(path), &out), 0) << out;
}

// reiserfsck's read-only check: true when it finds no corruption.
inline bool Consistent(const std::string& path, std::string* out) {
    return RunCaptured("reiserfsck --check -y " + Quote(path), out) == 0 &&
           out->find("No corruptions found") != std::string::npos;
}

// One image file as the disk of a partition [first, first + count).
struct Part {
    Part(const std::string& path, std::uint64_t first = 0, std::uint64_t count = 0) : disk(path, false, &ok) {
        EXPECT_TRUE(ok) << path;
        params.disk = &disk;
        params.sectorSize = disk.sector_size;
        params.start = first;
        params.partitionSize = count != 0 ? count : disk.sector_count() - first;
        params.detect = 1;
    }
    bool ok = false;
    disk_u disk;
    resizer::PartitionParameters params;
};

inline std::string Text(const resizer::MessageRecord* record) { return record == nullptr ? "none" : record->text; }

class ReiserTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveReiserTools()) GTEST_SKIP() << "reiserfsprogs missing";
        resizer::ClearProcessorRegistry();
        resizer::RegisterNoFSProcessor();
        resizer::RegisterReiserFSProcessor();
    }
    void TearDown() override { resizer::ClearProcessorRegistry(); }

    wipertest::TempDir dir;
};

}  // namespace reistest
