#pragma once
// FAT images for the tests: made with mkfs.fat and filled with mtools in a
// folder of the test's own; analysed through the resizer's entry points with
// the image file as the disk.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "disk/disk_u.h"
#include "guarded_writes.h"
#include "resizer/entry_points.h"
#include "resizer/factory.h"
#include "resizer/fat/fs_fat.h"
#include "resizer/fs_none.h"
#include "temp_dir.h"

namespace fattest {

using wipertest::run_command;

using wipertest::run_captured;
using wipertest::shell_quote;

inline bool HaveFatTools() {
    for (const char* tool : {"mkfs.fat", "fsck.fat", "mcopy", "mmd", "minfo", "mtype", "blkid"})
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

inline std::uint32_t Le(const std::vector<std::uint8_t>& b, std::size_t at, int width) {
    std::uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = v << 8 | b[at + i];
    return v;
}

inline void PutLe(const std::string& path, std::uint64_t offset, std::uint32_t value, int width) {
    std::vector<std::uint8_t> bytes(width);
    for (int i = 0; i < width; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    WriteBytes(path, offset, bytes);
}

// An empty image of sectors * 512 bytes.
inline void MakeEmpty(const std::string& path, std::uint64_t sectors) {
    ASSERT_EQ(run_command("rm -f " + shell_quote(path) + " && truncate -s " + std::to_string(sectors * 512) + " " +
                          shell_quote(path)),
              0);
}

// mkfs.fat over a new image of mebibytes.
inline void MakeFat(const std::string& path, unsigned mebibytes, const std::string& options) {
    MakeEmpty(path, std::uint64_t{mebibytes} * 2048);
    std::string out;
    ASSERT_EQ(run_captured("mkfs.fat " + options + " " + shell_quote(path), &out), 0) << out;
}

// A file of bytes with a pattern of its own, copied into the image.
inline void PutFile(const wipertest::TempDir& dir, const std::string& image, const std::string& name,
                    std::size_t bytes) {
    const std::string local = dir.file("payload");
    {
        std::ofstream out(local, std::ios::binary | std::ios::trunc);
        for (std::size_t i = 0; i < bytes; ++i) out.put(static_cast<char>((i * 7 + name.size()) & 0xFF));
    }
    std::string out;
    ASSERT_EQ(run_captured("mcopy -o -i " + shell_quote(image) + " " + shell_quote(local) + " " + shell_quote("::" + name), &out), 0)
        << out;
}

inline void MakeDir(const std::string& image, const std::string& name) {
    std::string out;
    ASSERT_EQ(run_captured("mmd -i " + shell_quote(image) + " " + shell_quote("::" + name), &out), 0) << out;
}

// One tag of blkid's low-level probe, "" when it has none.
inline std::string Blkid(const std::string& image, const char* tag) {
    std::string out;
    run_captured(std::string("blkid -p -s ") + tag + " -o value " + shell_quote(image), &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

struct Analysis {
    const resizer::MessageRecord* record = nullptr;
    resizer::PartitionParameters params;
};

// Analyses an image as one partition (or a range of it): strict check, the
// reading of the control structures, or the superblock only.
enum class Depth { Superblock, Lenient, Strict };

inline Analysis Analyse(const std::string& path, Depth depth, std::uint64_t first = 0, std::uint64_t count = 0) {
    Analysis a;
    bool ok = false;
    wipertest::Guarded<disk_u> disk(path, false, &ok);
    EXPECT_TRUE(ok) << path;
    if (!ok) return a;
    a.params.disk = &disk;
    a.params.sectorSize = disk.sector_size;
    a.params.start = first;
    a.params.partitionSize = count != 0 ? count : disk.sector_count() - first;
    a.params.detect = 1;
    switch (depth) {
    case Depth::Superblock: a.record = resizer::GetPartitionInfo(&a.params); break;
    case Depth::Lenient: a.record = resizer::CheckPartition(&a.params); break;
    case Depth::Strict: a.record = resizer::CheckPartitionFull(&a.params); break;
    }
    a.params.disk = nullptr;
    return a;
}

inline std::string Text(const resizer::MessageRecord* record) { return record == nullptr ? "none" : record->text; }

// Registers the raw and the FAT processors for a test and clears the table
// afterwards.
class FatTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveFatTools()) GTEST_SKIP() << "dosfstools, mtools or blkid missing";
        resizer::ClearProcessorRegistry();
        resizer::RegisterNoFSProcessor();
        resizer::RegisterFATProcessors();
    }
    void TearDown() override { resizer::ClearProcessorRegistry(); }

    wipertest::TempDir dir;
};

}  // namespace fattest
