#pragma once
// Swap areas for the tests: made with mkswap on image files of the test's
// own, analysed through the resizer's entry points, and judged by blkid and
// swaplabel. Nothing here ever activates a swap area.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "disk/disk_u.h"
#include "guarded_writes.h"
#include "resizer/entry_points.h"
#include "resizer/factory.h"
#include "resizer/fs_none.h"
#include "resizer/swap/fs_swap.h"
#include "temp_dir.h"

namespace swaptest {

using wipertest::run_command;

using wipertest::run_captured;
using wipertest::shell_quote;

inline bool HaveSwapTools() {
    for (const char* tool : {"mkswap", "swaplabel", "blkid", "truncate"})
        if (!wipertest::have_program(tool)) return false;
    return true;
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& path, std::uint64_t offset, std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(n));
    return bytes;
}

inline void WriteBytes(const std::string& path, std::uint64_t offset, const std::vector<std::uint8_t>& bytes) {
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(offset));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void PutLe32(const std::string& path, std::uint64_t offset, std::uint32_t value) {
    std::vector<std::uint8_t> bytes(4);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    WriteBytes(path, offset, bytes);
}

inline void MakeEmpty(const std::string& path, std::uint64_t bytes) {
    ASSERT_EQ(run_command("rm -f " + shell_quote(path) + " && truncate -s " + std::to_string(bytes) + " " + shell_quote(path)),
              0);
}

// mkswap over a new image of bytes (its own warnings about holes and
// permissions of an image file are expected).
inline void MakeSwap(const std::string& path, std::uint64_t bytes, const std::string& options = "") {
    MakeEmpty(path, bytes);
    std::string out;
    ASSERT_EQ(run_captured("mkswap " + options + " " + shell_quote(path), &out), 0) << out;
}

// blkid's low-level probe of an image (or of a byte range of it).
inline std::map<std::string, std::string> Probe(const std::string& path, std::uint64_t offset = 0,
                                                std::uint64_t bytes = 0) {
    std::string command = "blkid -p -o export";
    if (offset != 0) command += " -O " + std::to_string(offset);
    if (bytes != 0) command += " -S " + std::to_string(bytes);
    std::string out;
    run_captured(command + " " + shell_quote(path), &out);
    std::map<std::string, std::string> fields;
    std::size_t at = 0;
    while (at < out.size()) {
        std::size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(at, end - at);
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
        at = end + 1;
    }
    return fields;
}

// The 16 bytes of a UUID in its text form.
inline std::string UuidText(const std::uint8_t* id) {
    std::string out;
    char two[3];
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        std::snprintf(two, sizeof two, "%02x", id[i]);
        out += two;
    }
    return out;
}

struct Analysis {
    const resizer::MessageRecord* record = nullptr;
    resizer::PartitionParameters params;
};

// Analyses a sector range of an image (count 0: to its end). With detect,
// fsIndex is a hint; without, only that processor is tried.
inline Analysis Analyse(const std::string& path, bool strict = false, int fsIndex = 0, bool detect = true,
                        std::uint64_t first = 0, std::uint64_t count = 0) {
    Analysis a;
    bool ok = false;
    wipertest::Guarded<disk_u> disk(path, false, &ok);
    EXPECT_TRUE(ok) << path;
    if (!ok) return a;
    a.params.disk = &disk;
    a.params.start = first;
    a.params.partitionSize = count != 0 ? count : disk.sector_count() - first;
    a.params.fsIndex = fsIndex;
    a.params.detect = detect;
    a.record = strict ? resizer::CheckPartitionFull(&a.params) : resizer::GetPartitionInfo(&a.params);
    a.params.disk = nullptr;
    return a;
}

inline std::string Text(const resizer::MessageRecord* record) { return record == nullptr ? "none" : record->text; }

// Registers the raw and the swap processors for a test and clears the table
// afterwards.
class SwapTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveSwapTools()) GTEST_SKIP() << "mkswap, swaplabel or blkid missing";
        resizer::ClearProcessorRegistry();
        resizer::RegisterNoFSProcessor();
        resizer::RegisterLinuxSwapProcessor();
    }
    void TearDown() override { resizer::ClearProcessorRegistry(); }

    wipertest::TempDir dir;
};

}  // namespace swaptest
