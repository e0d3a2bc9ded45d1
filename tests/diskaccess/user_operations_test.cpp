// User operations: the registry's ids, the range a partition wipe covers,
// the amount of work and description of a wipe, and what a wipe does when
// it runs, over image files (and a memory file system for write errors).
#include "disk/computer.h"
#include "front/command_log.h"
#include "diskaccess/da_init.h"
#include "disk/discovery.h"
#include "diskaccess/disk.h"
#include "diskaccess/front.h"
#include "front/fs_info.h"
#include "diskaccess/hooks.h"
#include "diskaccess/operation_list.h"
#include "diskaccess/user_operations.h"
#include "diskaccess/wipe_algorithm.h"
#include "diskaccess/wipe_random.h"

#include "commit_probes.h"
#include "held_open.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "only_disks.h"
#include "front/front_context.h"
#include "seeded_bytes.h"

namespace user_operations_test {

namespace {

using DaProcessor::AlgorithmWipeOperation;
using DaProcessor::SimpleWipeOperation;
using DaProcessor::UserOperation;

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// An operation that only counts what is asked of it.
struct probe : UserOperation {
    std::uint64_t GetAmountOfWork() override { return 77; }
    void GetDescription(Processor::String& out) override { out = "probe"; }
    bool Execute() override { return ++runs, result; }
    int runs = 0;
    bool result = true;
};

std::vector<std::int32_t> registered_ids() {
    std::vector<std::int32_t> ids;
    for (const UserOperation* op : UserOperation::Registered())
        ids.push_back(op->id);
    return ids;
}

TEST(UserOperationRegistry, SmallestFreeIdAndOrderOfRegistration) {
    ASSERT_TRUE(UserOperation::Registered().empty());
    auto one = std::make_unique<probe>();
    auto two = std::make_unique<probe>();
    auto three = std::make_unique<probe>();
    EXPECT_EQ(registered_ids(), (std::vector<std::int32_t>{1, 2, 3}));
    two.reset();
    auto again = std::make_unique<probe>();
    // The freed id comes back, at the end of the list.
    EXPECT_EQ(again->id, 2);
    EXPECT_EQ(registered_ids(), (std::vector<std::int32_t>{1, 3, 2}));
    EXPECT_EQ(*UserOperation::Find(3), three.get());
    EXPECT_EQ(UserOperation::Find(4), UserOperation::End());

    three->queued = 41;
    EXPECT_EQ(UserOperation::FindQueued(41), three.get());
    EXPECT_EQ(UserOperation::FindQueued(42), nullptr);

    // What a host's hooks answer.
    std::uint64_t amount = 5;
    UserOperation::SizeRegistered(9, &amount);
    EXPECT_EQ(amount, 5u);
    UserOperation::SizeRegistered(2, &amount);
    EXPECT_EQ(amount, 77u);
    EXPECT_FALSE(UserOperation::RunRegistered(9));
    EXPECT_TRUE(UserOperation::RunRegistered(1));
    one->result = false;
    EXPECT_FALSE(UserOperation::RunRegistered(1));
    EXPECT_EQ(one->runs, 2);
    // The operation list reads the descriptions through the registry.
    Processor::String text;
    ASSERT_NE(DaProcessor::GetUserOperationDescriber(), nullptr);
    EXPECT_TRUE(DaProcessor::GetUserOperationDescriber()(2, text));
    EXPECT_EQ(utf8(text), "probe");
    EXPECT_FALSE(DaProcessor::GetUserOperationDescriber()(9, text));
}

struct noisy : probe {
    ~noisy() override { std::fprintf(stderr, "destroyed %d\n", id); }
};

TEST(UserOperationRegistryDeathTest, ExitDestroysWhatIsStillRegistered) {
    EXPECT_EXIT(
        {
            new noisy;
            new noisy;
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "destroyed 1\ndestroyed 2");
}

// --- over image files ------------------------------------------------------------------------

// A sector-0 table of primary entries {type, first, count}.
void write_mbr(const std::string& image, const std::vector<std::array<std::uint32_t, 3>>& entries) {
    std::uint8_t mbr[512] = {};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::uint8_t* e = mbr + 446 + 16 * i;
        e[1] = 0xFE, e[2] = 0xFF, e[3] = 0xFF, e[5] = 0xFE, e[6] = 0xFF, e[7] = 0xFF;
        e[4] = static_cast<std::uint8_t>(entries[i][0]);
        for (int b = 0; b < 4; ++b) {
            e[8 + b] = static_cast<std::uint8_t>(entries[i][1] >> (8 * b));
            e[12 + b] = static_cast<std::uint8_t>(entries[i][2] >> (8 * b));
        }
    }
    mbr[510] = 0x55, mbr[511] = 0xAA;
    std::fstream f(image, std::ios::in | std::ios::out | std::ios::binary);
    f.write(reinterpret_cast<const char*>(mbr), sizeof mbr);
}

void make_image(const std::string& path, std::uint64_t bytes, std::uint8_t fill) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::vector<char> block(1 << 16, static_cast<char>(fill));
    for (std::uint64_t at = 0; at < bytes; at += block.size())
        out.write(block.data(), static_cast<std::streamsize>(std::min<std::uint64_t>(block.size(), bytes - at)));
}


class WipeOperations : public ::testing::Test {
protected:
    void SetUp() override {
        da_context_reset();
        da_register_processors();
        ASSERT_TRUE(algorithms.Parse("[Three and verify]\r\nwrite = 0x00, 3\r\nverify = previous\r\n"
                                     "[Pattern]\r\nwrite = 0x55:0xAA:0x92\r\n",
                                     &random));
        three_and_verify = algorithms.Algorithms()[0].get();
        pattern = algorithms.Algorithms()[1].get();
    }
    void TearDown() override {
        da_shutdown();
        da_set_log_append(nullptr);
        da_set_discovery_config(only({}));
        da_context_reset();
    }

    void start(const std::vector<std::string>& images) {
        da_set_discovery_config(only(images));
        da_init(DA_INIT_LOGGED);
        ASSERT_EQ(da_get_value(DA_DISK_COUNT), images.size());
    }

    // Selects partition `number` of disk `disk`.
    bool select(std::uint64_t disk, std::uint64_t number) {
        da_command(DA_DISK_NUMBER, disk);
        da_command(DA_PARTITION, 0);
        for (int guard = 0; guard < 64; ++guard) {
            da_command(DA_NEXT_HOLDER, 0);
            if (da_get_value(DA_PARTITION) == 0)
                return false;
            if (da_get_value(DA_IS_PARTITION) && da_get_value(DA_PARTITION_NUMBER) == number)
                return true;
        }
        return false;
    }

    static bool have_sfdisk() { return std::system("command -v sfdisk >/dev/null 2>&1") == 0; }

    wipertest::TempDir dir;
    WProgramRandom random;
    WContainer algorithms;
    WAlgorithm* three_and_verify = nullptr;
    WAlgorithm* pattern = nullptr;
};

TEST_F(WipeOperations, PartitionRangeIsWidenedOverUncoveredSectorsOnly) {
    // 65536 sectors of 512 bytes, 63 sectors a track, 945 a cylinder. Free
    // space gets a holder only from a track start to a cylinder end, so the
    // sectors between its end and the next partition belong to nobody.
    struct layout_case {
        const char* what;
        std::vector<std::array<std::uint32_t, 3>> entries;
        std::uint64_t partition;
        da_sector first, count;
    };
    const std::vector<layout_case> cases = {
        {"free space on both sides ends short of it", {{0x83, 2048, 8192}, {0x07, 12000, 4000}}, 2, 11088, 4912},
        {"nothing before it but the table sector, nothing after", {{0x83, 100, 65400}}, 1, 63, 65473},
        {"starting inside the first track", {{0x83, 40, 1000}}, 1, 40, 1000},
        {"overlapped by the next partition", {{0x83, 2048, 8192}, {0x83, 8000, 4000}}, 1, 2048, 8192},
        {"overlapping the previous partition", {{0x83, 2048, 8192}, {0x83, 8000, 4000}}, 2, 8000, 4000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string image = dir.file("layout.img");
        make_image(image, 32 << 20, 0);
        write_mbr(image, c.entries);
        start({image});
        ASSERT_TRUE(select(1, c.partition));
        const da_value holder = da_get_value(DA_HOLDER);
        const std::uint32_t log_length = da_log_length();
        AlgorithmWipeOperation op(pattern, true);
        EXPECT_EQ(op.first_sector, c.first);
        EXPECT_EQ(op.sector_count, c.count);
        EXPECT_EQ(op.GetAmountOfWork(), c.count);
        // Nothing of the search entered the log, and the partition is still selected.
        EXPECT_EQ(da_log_length(), log_length);
        EXPECT_EQ(da_get_value(DA_HOLDER), holder);
        EXPECT_EQ(da_get_value(DA_UNLOGGED), 0u);
        da_shutdown();
    }
}

TEST_F(WipeOperations, LogicalPartitionWidensInsideTheExtendedArea) {
    if (!have_sfdisk())
        GTEST_SKIP() << "sfdisk is missing";
    const std::string image = dir.file("logical.img");
    make_image(image, 32 << 20, 0);
    ASSERT_EQ(std::system(("printf 'label: dos\\nstart=20000, size=20000, type=5\\nstart=22000, size=3000, "
                           "type=83\\nstart=30000, size=3000, type=83\\n' | sfdisk -q " + image + " >/dev/null 2>&1")
                              .c_str()),
              0);
    start({image});
    ASSERT_TRUE(select(1, 6));
    AlgorithmWipeOperation op(pattern, true);
    // Down to the end of the free space before it (on a track end), never
    // over the second logical table's sector just below it.
    da_command(DA_PARTITION, 0);
    da_sector table_end = 0;
    for (;;) {
        da_command(DA_NEXT_HOLDER, 0);
        if (da_get_value(DA_PARTITION) == 0)
            break;
        const da_sector s = da_get_value(DA_FIRST_SECTOR), e = s + da_get_value(DA_SECTOR_COUNT);
        if (e <= 30000)
            table_end = std::max(table_end, e);
    }
    EXPECT_EQ(op.first_sector, table_end);
    EXPECT_GE(op.first_sector + op.sector_count, 33000u);
}

TEST_F(WipeOperations, WholeDiskAmountAndTexts) {
    const std::string image = dir.file("small.img");
    make_image(image, 1000 * 512, 0xE5);
    start({image});
    da_command(DA_DISK_NUMBER, 1);
    AlgorithmWipeOperation op(three_and_verify, false);
    EXPECT_EQ(op.first_sector, 0u);
    EXPECT_EQ(op.sector_count, 1000u);
    // Three write passes and one verify over 1000 sectors.
    EXPECT_EQ(op.GetAmountOfWork(), 4000u);
    Processor::String text;
    op.GetDescription(text);
    EXPECT_EQ(utf8(text), "Wipe disk 1 (500 KB) with Three and verify, 4 passes");
    ASSERT_NE(op.holder, nullptr);
    EXPECT_TRUE(op.holder->IsDisk());

    SimpleWipeOperation simple(op.disk, 10, 100, 2);
    EXPECT_EQ(simple.GetAmountOfWork(), 200u);
    simple.GetDescription(text);
    EXPECT_EQ(utf8(text), "Overwrite 100 sectors of disk 1 with 2 passes of zeros and ones");
}

TEST_F(WipeOperations, PartitionAndFreeSpaceTexts) {
    const std::string first = dir.file("first.img"), second = dir.file("second.img");
    for (const auto& image : {first, second}) {
        make_image(image, 32 << 20, 0);
        write_mbr(image, {{0x83, 2048, 8192}, {0x07, 12000, 4000}});
    }
    start({first});
    ASSERT_TRUE(select(1, 2));
    Processor::String text;
    {
        AlgorithmWipeOperation op(pattern, true);
        op.GetDescription(text);
        // One disk: the partition alone; its own size, not the widened one.
        EXPECT_EQ(utf8(text).rfind("Wipe partition 2 (", 0), 0u) << utf8(text);
        EXPECT_NE(utf8(text).find("1.953 MB) with Pattern, 1 pass"), std::string::npos) << utf8(text);
        EXPECT_TRUE(op.holder->IsPartition());
    }
    da_shutdown();
    start({first, second});
    ASSERT_TRUE(select(2, 1));
    {
        AlgorithmWipeOperation op(pattern, true);
        op.GetDescription(text);
        EXPECT_EQ(utf8(text).rfind("Wipe disk 2, partition 1 (", 0), 0u) << utf8(text);
    }
    // Free space: its first sector.
    da_command(DA_DISK_NUMBER, 1);
    da_command(DA_PARTITION, 0);
    do
        da_command(DA_NEXT_HOLDER, 0);
    while (da_get_value(DA_PARTITION) && !(da_get_value(DA_IS_FREE_SPACE) && da_get_value(DA_FIRST_SECTOR) > 2048));
    ASSERT_EQ(da_get_value(DA_FIRST_SECTOR), 10240u);
    AlgorithmWipeOperation op(pattern, true);
    op.GetDescription(text);
    EXPECT_EQ(utf8(text), "Wipe the free space at sector 10,240 (424 KB) with Pattern, 1 pass");
    EXPECT_TRUE(op.holder->IsFreeSpace());
    EXPECT_EQ(op.holder->GetFirstSector(), 10240u);
}

TEST_F(WipeOperations, PartitionTextNamesItsFileSystemAndLabel) {
    if (std::system("command -v mkfs.fat >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "mkfs.fat is missing";
    const std::string image = dir.file("fat.img");
    make_image(image, 8 << 20, 0);
    write_mbr(image, {{0x06, 2048, 8192}});
    ASSERT_EQ(std::system(("mkfs.fat -F 16 -s 1 -n MYLABEL --offset 2048 " + image + " 4096 >/dev/null 2>&1").c_str()),
              0);
    start({image});
    ASSERT_TRUE(select(1, 1));
    AlgorithmWipeOperation op(pattern, true);
    Processor::String text;
    op.GetDescription(text);
    EXPECT_EQ(utf8(text).rfind("Wipe partition 1 \"MYLABEL\" (FAT16, ", 0), 0u) << utf8(text);
    EXPECT_NE(utf8(text).find(", 4 MB) with Pattern, 1 pass"), std::string::npos) << utf8(text);
}

// What the Pattern algorithm writes `offset` bytes into its range: its three
// bytes over and over, started afresh in every 128 KiB chunk.
std::uint8_t pattern_byte(std::size_t offset) {
    const std::uint8_t bytes[] = {0x55, 0xAA, 0x92};
    return bytes[(offset % 0x20000) % 3];
}

TEST_F(WipeOperations, ExecuteWritesTheRangeAndRefusesADiskThatWent) {
    const std::string image = dir.file("run.img"), other = dir.file("other.img");
    const std::uint64_t bytes = 32 << 20;
    make_image(other, bytes, 0x3C);
    make_image(image, bytes, 0xE5);
    write_mbr(image, {{0x83, 2048, 8192}, {0x07, 12000, 4000}});
    const std::vector<std::uint8_t> before = wipertest::read_bytes(image);
    start({other, image});
    ASSERT_TRUE(select(2, 2));
    AlgorithmWipeOperation op(pattern, true);
    // The simple wipe is made on the same disk object and never run before
    // the rescan: afterwards it must not write through the freed object.
    SimpleWipeOperation simple(reinterpret_cast<stddisk*>(da_get_value(DA_DISK_OBJECT)), 0, 100, 1);
    ASSERT_TRUE(op.Execute());
    const std::vector<std::uint8_t> after = wipertest::read_bytes(image);
    for (std::size_t o = 0; o < after.size(); ++o) {
        const std::size_t begin = 11088 * 512, end = 16000 * 512;
        const std::uint8_t want = o < begin || o >= end ? before[o] : pattern_byte(o - begin);
        ASSERT_EQ(after[o], want) << "byte " << o;
    }

    // A rescan makes new disk objects, and here the wiped disk's handle
    // goes to the other device: neither operation finds a disk of its own.
    da_shutdown();
    make_image(image, bytes, 0xE5);
    start({image, other});
    EXPECT_FALSE(op.Execute());
    EXPECT_FALSE(simple.Execute());
    Processor::String text;
    simple.GetDescription(text);
    EXPECT_FALSE(text.isEmpty());
    EXPECT_EQ(wipertest::read_bytes(image), std::vector<std::uint8_t>(bytes, 0xE5));
    EXPECT_EQ(wipertest::read_bytes(other), std::vector<std::uint8_t>(bytes, 0x3C));
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
int keep_report(std::uint64_t done, std::uint64_t total) {
    reports.emplace_back(done, total);
    return 0;
}

TEST_F(WipeOperations, SimpleWipeAlternatesAndReportsOverAllPasses) {
    const std::string image = dir.file("simple.img");
    make_image(image, 1000 * 512, 0xE5);
    start({image});
    da_command(DA_DISK_NUMBER, 1);
    auto* disk = reinterpret_cast<stddisk*>(da_get_value(DA_DISK_OBJECT));
    ASSERT_NE(disk, nullptr);
    SimpleWipeOperation op(disk, 10, 100, 2);
    reports.clear();
    const da_step_progress_hook saved = da_get_step_progress_hook();
    da_set_step_progress_hook(keep_report);
    EXPECT_TRUE(op.Execute());
    da_set_step_progress_hook(saved);
    // 0x00, then 0xFF over the range; the reports count both passes.
    const std::vector<std::uint8_t> data = wipertest::read_bytes(image);
    for (std::size_t o = 0; o < data.size(); ++o)
        ASSERT_EQ(data[o], o < 10 * 512 || o >= 110 * 512 ? 0xE5 : 0xFF) << "byte " << o;
    EXPECT_EQ(reports, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{100, 200}, {200, 200}}));
}

int questions = 0;
int count_question(da_value, int, da_sector, da_value) {
    ++questions;
    return DA_IO_ABORT;
}

// Runs the wipe with its questions about failed writes counted in
// `questions` and answered "abort".
bool execute_counting_questions(AlgorithmWipeOperation& op) {
    questions = 0;
    const da_io_error_hook saved = da_get_io_error_hook();
    da_set_io_error_hook(count_question);
    const bool done = op.Execute();
    da_set_io_error_hook(saved);
    return done;
}

// A memory file system of 256 KiB mounted at `folder` for as long as this
// lives, with a 2 MiB image on it: its writes past what the file system
// holds fail.
struct small_memory_disk {
    explicit small_memory_disk(std::string at) : folder(std::move(at)), image(folder + "/disk.img") {
        ::mkdir(folder.c_str(), 0755);
        mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") == 0;
        if (mounted) {
            { std::ofstream create(image, std::ios::binary); }
            made = ::truncate(image.c_str(), 2 << 20) == 0;
        }
    }
    small_memory_disk(const small_memory_disk&) = delete;
    small_memory_disk& operator=(const small_memory_disk&) = delete;
    ~small_memory_disk() {
        if (mounted)
            ::umount2(folder.c_str(), MNT_DETACH);
    }
    const std::string folder;
    const std::string image;
    bool mounted = false;
    bool made = false;
};

TEST_F(WipeOperations, AnIgnoreAllFromBeforeDoesNotSilenceTheWipe) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a memory file system needs root";
    const small_memory_disk small(dir.file("small"));
    if (!small.mounted)
        GTEST_SKIP() << "a memory file system cannot be mounted here";
    ASSERT_TRUE(small.made);

    start({small.image});
    da_command(DA_DISK_NUMBER, 1);
    AlgorithmWipeOperation op(pattern, false);
    ASSERT_NE(op.disk, nullptr);
    op.disk->ignore_all.store(true);  // the user chose "ignore all" during an earlier read
    EXPECT_FALSE(execute_counting_questions(op));
    EXPECT_EQ(questions, 1);
    // The disk layer's own choice is left as it was.
    EXPECT_TRUE(op.disk->ignore_all.load());
}

// A wipe that fails is told as written in part only where it wrote a
// sector of the object: on a memory file system left with no room at all
// its first chunk already fails, and nothing of the image changes; with
// room for a chunk or two, it fails after writing some.
TEST_F(WipeOperations, AFailedWipeIsWrittenInPartOnlyWhereItWroteASector) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a memory file system needs root";
    struct room_case {
        const char* what;
        bool full;
        AlgorithmWipeOperation::outcome result;
    };
    for (const room_case c : {room_case{"no room", true, AlgorithmWipeOperation::outcome::not_written},
                              room_case{"room for a part", false, AlgorithmWipeOperation::outcome::written_in_part}}) {
        SCOPED_TRACE(c.what);
        const small_memory_disk small(dir.file(std::string("small-") + (c.full ? "full" : "part")));
        if (!small.mounted)
            GTEST_SKIP() << "a memory file system cannot be mounted here";
        ASSERT_TRUE(small.made);
        const std::string& image = small.image;
        if (c.full) {
            std::ofstream filler(small.folder + "/filler", std::ios::binary);
            const std::vector<char> block(4096, 1);
            while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
            }
        }
        const std::vector<std::uint8_t> before = wipertest::read_bytes(image);

        start({image});
        da_command(DA_DISK_NUMBER, 1);
        AlgorithmWipeOperation op(pattern, false);
        EXPECT_FALSE(execute_counting_questions(op));
        EXPECT_EQ(questions, 1);
        EXPECT_EQ(op.result, c.result);
        EXPECT_EQ(wipertest::read_bytes(image) == before, c.full);
        da_shutdown();
    }
}

// What the run's questions about an object in use were, and how they are
// answered: each answer in turn (the last one repeats), with what the user
// does before answering.
struct in_use_questions {
    std::vector<std::uint32_t> flags;
    std::vector<std::string> texts;
    std::vector<int> answers{LOCK_ANSWER_FAIL};
    std::function<void()> before_answer;
};
in_use_questions* in_use = nullptr;

int answer_in_use(da_value, std::uint32_t flags, const char* name) {
    in_use->flags.push_back(flags);
    in_use->texts.push_back(name ? name : "");
    if (in_use->before_answer)
        in_use->before_answer();
    return in_use->answers[std::min(in_use->texts.size() - 1, in_use->answers.size() - 1)];
}

// Runs the queued operations with the questions about objects in use
// answered from `questions`.
std::uint32_t commit_answering(in_use_questions& questions) {
    in_use = &questions;
    da_set_lock_hook(answer_in_use);
    da_set_user_op_run_hook(commit_probes::run_user_operation);
    const std::uint32_t result = da_commit();
    da_set_user_op_run_hook(nullptr);
    da_set_lock_hook(nullptr);
    in_use = nullptr;
    return result;
}

// Runs the queued operations while another program holds `image` open: the
// question is answered "leave it out", and the program lets go as it is
// asked, so that any later look finds the image free.
void commit_leaving_out_while_held(const std::string& image, in_use_questions& questions, std::uint32_t* result) {
    auto program = std::make_unique<wipertest::HeldOpen>(image, O_RDONLY);
    ASSERT_TRUE(program->opened());
    questions.answers = {LOCK_ANSWER_CONTINUE};
    questions.before_answer = [&] { program->Release(); };
    *result = commit_answering(questions);
}

// Another program opens the disk while a run of two partitions writes the
// first: the second gets its own look just before its first write, and is
// not written while the program holds it. The question names the program;
// the user leaves the partition out and the run goes on (nothing of it
// written), looks again once the program is gone (written), or stops the
// run (nothing written, the run fails).
TEST_F(WipeOperations, AnObjectTakenInUseDuringTheRunIsAskedAboutBeforeItsFirstWrite) {
    const std::string image = dir.file("held.img");
    const std::uint64_t bytes = 32 << 20;
    struct answer_case {
        const char* what;
        std::vector<int> answers;
        bool release_before_answer;
        bool second_written;
        bool run_succeeds;
    };
    const std::vector<answer_case> cases = {
        {"left out", {LOCK_ANSWER_CONTINUE}, false, false, true},
        {"looked at again once the program is gone", {LOCK_ANSWER_RETRY}, true, true, true},
        {"looked at again while the program still holds it, then left out",
         {LOCK_ANSWER_RETRY, LOCK_ANSWER_IGNORE}, false, false, true},
        {"the run stopped", {LOCK_ANSWER_FAIL}, false, false, false},
    };
    for (const answer_case& c : cases) {
        SCOPED_TRACE(c.what);
        make_image(image, bytes, 0xE5);
        write_mbr(image, {{0x83, 2048, 8192}, {0x83, 12288, 8192}});
        const std::vector<std::uint8_t> before = wipertest::read_bytes(image);
        start({image});
        ASSERT_TRUE(select(1, 1));
        AlgorithmWipeOperation first(pattern, true);
        ASSERT_TRUE(select(1, 2));
        AlgorithmWipeOperation second(pattern, true);
        ASSERT_LE(first.first_sector + first.sector_count, second.first_sector);
        da_command(DA_UNLOGGED, 0);
        da_command(DA_QUEUE_USER_OPERATION, first.id);
        da_command(DA_QUEUE_USER_OPERATION, second.id);

        // The program opens the image once the first partition's wipe has
        // written its first chunks.
        std::unique_ptr<wipertest::HeldOpen> program;
        long pid = 0;
        static std::function<void()> on_progress;
        on_progress = [&] {
            if (program)
                return;
            program = std::make_unique<wipertest::HeldOpen>(image, O_RDONLY);
            pid = program->pid();
        };
        da_set_step_progress_hook([](std::uint64_t, std::uint64_t) {
            on_progress();
            return 0;
        });
        in_use_questions questions;
        questions.answers = c.answers;
        if (c.release_before_answer)
            questions.before_answer = [&] { program->Release(); };
        const std::uint32_t result = commit_answering(questions);
        da_set_step_progress_hook(nullptr);
        ASSERT_TRUE(program && pid > 0);
        program.reset();

        EXPECT_EQ(result == 0, c.run_succeeds) << result;
        EXPECT_EQ(second.left_out, !c.second_written && c.run_succeeds);
        EXPECT_FALSE(first.left_out);
        ASSERT_FALSE(questions.texts.empty());
        EXPECT_EQ(questions.texts.size(), c.answers.size());
        for (std::size_t i = 0; i < questions.texts.size(); ++i) {
            EXPECT_TRUE(questions.flags[i] & LOCK_QUESTION_IN_USE);
            EXPECT_TRUE(questions.flags[i] & LOCK_QUESTION_PARTITION);
            const std::string& text = questions.texts[i];
            EXPECT_NE(text.find("Nothing of partition 2 of disk 1 has been written"), std::string::npos) << text;
            EXPECT_NE(text.find("(process " + std::to_string(pid) + ") holds " + image + " open."),
                      std::string::npos)
                << text;
        }
        // The first partition's range written whole; the second's only when
        // the look found it free; nothing else.
        const std::vector<std::uint8_t> after = wipertest::read_bytes(image);
        ASSERT_EQ(after.size(), before.size());
        auto written = [&](const AlgorithmWipeOperation& op, std::size_t o) {
            const std::size_t begin = op.first_sector * 512, end = (op.first_sector + op.sector_count) * 512;
            return o >= begin && o < end ? std::optional<std::uint8_t>(pattern_byte(o - begin))
                                         : std::nullopt;
        };
        for (std::size_t o = 0; o < after.size(); ++o) {
            std::optional<std::uint8_t> want = written(first, o);
            if (!want && c.second_written)
                want = written(second, o);
            ASSERT_EQ(after[o], want.value_or(before[o])) << "byte " << o;
        }
        da_shutdown();
    }
}


// A small gap between two partitions that no free-space holder covers lies
// in both wipe ranges. Partition 1 found in use and left out keeps its own
// sectors only: partition 2 gets its own look (the program is gone by
// then), is written with the gap, and is not counted as in use.
TEST_F(WipeOperations, ANeighbourLeftOutKeepsOnlyItsOwnSectors) {
    const std::string image = dir.file("gap.img");
    make_image(image, 32 << 20, 0xE5);
    write_mbr(image, {{0x83, 2048, 8192}, {0x83, 10300, 8192}});
    const std::vector<std::uint8_t> before = wipertest::read_bytes(image);
    start({image});
    ASSERT_TRUE(select(1, 1));
    AlgorithmWipeOperation first(pattern, true);
    ASSERT_TRUE(select(1, 2));
    AlgorithmWipeOperation second(pattern, true);
    // Both ranges take the gap.
    ASSERT_EQ(first.own_first + first.own_count, 10240u);
    ASSERT_EQ(second.first_sector, 10240u);
    ASSERT_GT(first.first_sector + first.sector_count, second.first_sector);
    da_command(DA_UNLOGGED, 0);
    da_command(DA_QUEUE_USER_OPERATION, first.id);
    da_command(DA_QUEUE_USER_OPERATION, second.id);

    in_use_questions questions;
    std::uint32_t result = 0;
    ASSERT_NO_FATAL_FAILURE(commit_leaving_out_while_held(image, questions, &result));

    EXPECT_EQ(result, 0u);
    ASSERT_EQ(questions.texts.size(), 1u);
    EXPECT_EQ(questions.texts[0].rfind("Nothing of partition 1 of disk 1 has been written", 0), 0u)
        << questions.texts[0];
    EXPECT_EQ(first.result, AlgorithmWipeOperation::outcome::in_use_left_out);
    EXPECT_EQ(second.result, AlgorithmWipeOperation::outcome::wiped);
    EXPECT_FALSE(second.left_out);
    const std::vector<std::uint8_t> after = wipertest::read_bytes(image);
    ASSERT_EQ(after.size(), before.size());
    const std::size_t begin = second.first_sector * 512, end = (second.first_sector + second.sector_count) * 512;
    for (std::size_t o = 0; o < after.size(); ++o) {
        const std::uint8_t want = o >= begin && o < end ? pattern_byte(o - begin) : before[o];
        ASSERT_EQ(after[o], want) << "byte " << o;
    }
}


// A range that holds a left-out object inside it cannot be written around
// it: the whole disk queued after its partition 1 was left out keeps every
// byte, is asked about no more, and is not counted as found in use.
TEST_F(WipeOperations, ARangeThatHoldsAnObjectLeftOutIsNotWritten) {
    const std::string image = dir.file("inside.img");
    make_image(image, 16 << 20, 0xE5);
    write_mbr(image, {{0x83, 2048, 8192}});
    const std::vector<std::uint8_t> before = wipertest::read_bytes(image);
    start({image});
    ASSERT_TRUE(select(1, 1));
    AlgorithmWipeOperation partition(pattern, true);
    AlgorithmWipeOperation disk(pattern, false);
    da_command(DA_UNLOGGED, 0);
    da_command(DA_QUEUE_USER_OPERATION, partition.id);
    da_command(DA_QUEUE_USER_OPERATION, disk.id);
    in_use_questions questions;
    std::uint32_t result = 0;
    ASSERT_NO_FATAL_FAILURE(commit_leaving_out_while_held(image, questions, &result));
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(questions.texts.size(), 1u);
    EXPECT_EQ(partition.result, AlgorithmWipeOperation::outcome::in_use_left_out);
    EXPECT_EQ(disk.result, AlgorithmWipeOperation::outcome::beside_left_out);
    EXPECT_TRUE(wipertest::read_bytes(image) == before);
}


// A range that lies wholly in sectors left out with another object gets no
// look: the partition queued after its disk was left out is not written,
// asked about no more, and not named as found in use.
TEST_F(WipeOperations, ARangeInsideSectorsLeftOutIsNotNamedAsInUse) {
    const std::string image = dir.file("inside-disk.img");
    make_image(image, 16 << 20, 0xE5);
    write_mbr(image, {{0x83, 2048, 8192}});
    const std::vector<std::uint8_t> before = wipertest::read_bytes(image);
    start({image});
    da_command(DA_DISK_NUMBER, 1);
    AlgorithmWipeOperation disk(pattern, false);
    ASSERT_TRUE(select(1, 1));
    AlgorithmWipeOperation partition(pattern, true);
    da_command(DA_UNLOGGED, 0);
    da_command(DA_QUEUE_USER_OPERATION, disk.id);
    da_command(DA_QUEUE_USER_OPERATION, partition.id);
    in_use_questions questions;
    std::uint32_t result = 0;
    ASSERT_NO_FATAL_FAILURE(commit_leaving_out_while_held(image, questions, &result));
    EXPECT_EQ(result, 0u);
    ASSERT_EQ(questions.texts.size(), 1u);
    // The question about the disk is titled by a disk, not by a partition.
    EXPECT_EQ(questions.flags[0] & (LOCK_QUESTION_PARTITION | LOCK_QUESTION_FREE_SPACE), 0u);
    EXPECT_EQ(disk.result, AlgorithmWipeOperation::outcome::in_use_left_out);
    EXPECT_EQ(partition.result, AlgorithmWipeOperation::outcome::beside_left_out);
    EXPECT_TRUE(wipertest::read_bytes(image) == before);
}

// A whole disk's wipe first writes an empty table: the disk's look comes
// before that. Held by another program, left out or stopped, it keeps
// every byte, and the wipe after the table asks no second time.
TEST_F(WipeOperations, AWholeDiskInUseKeepsItsTableToo) {
    const std::string image = dir.file("whole.img");
    make_image(image, 8 << 20, 0xE5);
    write_mbr(image, {{0x83, 2048, 8192}});
    const std::vector<std::uint8_t> before = wipertest::read_bytes(image);
    for (const int answer : {LOCK_ANSWER_CONTINUE, LOCK_ANSWER_FAIL}) {
        SCOPED_TRACE(answer);
        start({image});
        wipertest::HeldOpen program(image, O_RDONLY);
        ASSERT_TRUE(program.opened());
        da_command(DA_DISK_NUMBER, 1);
        da_command(DA_UNLOGGED, 0);
        da_command(DA_WIPE_DISK, 0);
        AlgorithmWipeOperation op(pattern, false);
        da_command(DA_QUEUE_USER_OPERATION, op.id);
        in_use_questions questions;
        questions.answers = {answer};
        const std::uint32_t result = commit_answering(questions);
        EXPECT_EQ(result == 0, answer == LOCK_ANSWER_CONTINUE) << result;
        ASSERT_EQ(questions.texts.size(), 1u);
        EXPECT_EQ(questions.texts[0].rfind("Nothing of disk 1 has been written", 0), 0u) << questions.texts[0];
        EXPECT_EQ(op.left_out, answer == LOCK_ANSWER_CONTINUE);
        EXPECT_FALSE(op.table_emptied);
        EXPECT_TRUE(wipertest::read_bytes(image) == before);
        da_shutdown();
    }
}

// The disk is free at its empty table's look and held by the time of the
// wipe's own: the table is gone, and the question and the operation say
// so. Left out or stopped, nothing after the first sector is written.
TEST_F(WipeOperations, AWholeDiskTakenInUseAfterItsEmptyTableIsNotCalledUnwritten) {
    const std::string image = dir.file("whole.img");
    make_image(image, 8 << 20, 0xE5);
    write_mbr(image, {{0x83, 2048, 8192}});
    const std::vector<std::uint8_t> before = wipertest::read_bytes(image);
    for (const int answer : {LOCK_ANSWER_CONTINUE, LOCK_ANSWER_FAIL}) {
        SCOPED_TRACE(answer);
        start({image});
        da_command(DA_DISK_NUMBER, 1);
        da_command(DA_UNLOGGED, 0);
        da_command(DA_WIPE_DISK, 0);
        AlgorithmWipeOperation op(pattern, false);
        da_command(DA_QUEUE_USER_OPERATION, op.id);
        // The program opens the image as the wipe's turn comes.
        static std::function<void()> as_the_wipe_runs;
        std::unique_ptr<wipertest::HeldOpen> program;
        as_the_wipe_runs = [&] { program = std::make_unique<wipertest::HeldOpen>(image, O_RDONLY); };
        in_use_questions questions;
        questions.answers = {answer};
        in_use = &questions;
        da_set_lock_hook(answer_in_use);
        da_set_user_op_run_hook([](std::uint32_t context, std::uint32_t holder, std::uint32_t* id) {
            as_the_wipe_runs();
            return commit_probes::run_user_operation(context, holder, id);
        });
        const std::uint32_t result = da_commit();
        da_set_user_op_run_hook(nullptr);
        da_set_lock_hook(nullptr);
        in_use = nullptr;
        ASSERT_TRUE(program && program->opened());
        program.reset();
        EXPECT_EQ(result == 0, answer == LOCK_ANSWER_CONTINUE) << result;
        ASSERT_EQ(questions.texts.size(), 1u);
        EXPECT_EQ(questions.texts[0].rfind("The partition table of disk 1 has been emptied, but nothing else of it "
                                           "has been written, because it is in use: ",
                                           0),
                  0u)
            << questions.texts[0];
        EXPECT_TRUE(op.table_emptied);
        EXPECT_EQ(op.result, answer == LOCK_ANSWER_CONTINUE ? AlgorithmWipeOperation::outcome::in_use_left_out
                                                            : AlgorithmWipeOperation::outcome::stopped_at_question);
        const std::vector<std::uint8_t> now = wipertest::read_bytes(image);
        ASSERT_EQ(now.size(), before.size());
        EXPECT_TRUE(std::equal(now.begin() + 512, now.end(), before.begin() + 512)) << "more than the table";
        EXPECT_TRUE(std::all_of(now.begin() + 446, now.begin() + 510, [](std::uint8_t b) { return b == 0; }));
        da_shutdown();
    }
}

}  // namespace

}  // namespace user_operations_test
