// The image job with a job object of the test's own over two image files:
// the walks' order, the locks and checks before the writing, a job step's
// message, and the job object deleted on every way out.
#include "diskaccess/da_init.h"
#include "diskaccess/front.h"
#include "diskaccess/hooks.h"
#include "disk/computer.h"
#include "front/front_context.h"
#include "front/fs_info.h"
#include "front/image_job.h"
#include "front/pending.h"
#include "tables/holder.h"

#include "only_disks.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace image_job_test {

namespace {

std::vector<std::string> log_lines;
int deleted = 0;
int lock_reports = 0;
std::vector<std::string> errors;

void on_lock_progress(da_value, std::uint64_t done, std::uint64_t total) {
    ++lock_reports;
    log_lines.push_back("locked " + std::to_string(done) + "/" + std::to_string(total));
}

int on_error(da_value, da_value, std::uint32_t operation, std::uint8_t code, const char* text, std::uint8_t) {
    errors.push_back(std::to_string(operation) + " " + std::to_string(code) + " " + text);
    return 0;
}

const resizer::MessageRecord job_failed{5, "The image cannot be written"};

// Writes nothing: it tells what it was asked, in order.
struct recording_job : da_image_job_object {
    bool ordered_walk = false;
    std::uint8_t fail_on_type = 0;
    ~recording_job() override { ++deleted; }
    void set_text_buffer(da_value) override { log_lines.push_back("text"); }
    void add_partition(da_fs_info* entry) override {
        log_lines.push_back("add " + std::to_string(entry->params.start));
    }
    const resizer::MessageRecord* start() override {
        log_lines.push_back("start");
        return nullptr;
    }
    const resizer::MessageRecord* write_disk(const da_disk_description& d, stddisk*,
                                             const std::vector<sector_extent>&, resizer::CancelFlag,
                                             da_step_progress_hook, bool) override {
        log_lines.push_back("disk " + std::to_string(d[0]));
        return nullptr;
    }
    const resizer::MessageRecord* write_partition(da_fs_info*, const da_partition_description& p,
                                                  da_step_progress_hook, bool) override {
        char type[8];
        std::snprintf(type, sizeof type, "%02x", p[8]);
        log_lines.push_back(std::string("partition ") + type);
        return p[8] == fail_on_type ? &job_failed : nullptr;
    }
    const resizer::MessageRecord* finish() override {
        log_lines.push_back("finish");
        return nullptr;
    }
    bool ordered() const override { return ordered_walk; }
};

using lines = std::vector<std::string>;

struct ImageJob : ::testing::Test {
    void SetUp() override {
        if (std::system("command -v sfdisk >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "sfdisk is missing";
        // Disk 1: types 06 and 83; disk 2: types 0b and 82.
        const std::string one = image("one.img", "start=2048, size=4096, type=6\\nstart=6144, size=4096, type=83");
        const std::string two = image("two.img", "start=2048, size=4096, type=b\\nstart=6144, size=4096, type=82");
        da_shutdown();
        da_context_reset();
        da_set_discovery_config(only({one, two}));
        da_init(DA_INIT_LOGGED);
        ASSERT_EQ(da_get_value(DA_DISK_COUNT), 2u);
        log_lines.clear();
        errors.clear();
        deleted = lock_reports = 0;
        da_set_lock_progress_hook(on_lock_progress);
        da_set_error_hook(on_error);
        da_command(DA_IMAGE_JOB_RESET, 0);
    }
    void TearDown() override {
        da_command(DA_IMAGE_JOB_RESET, 0);
        da_set_lock_progress_hook(nullptr);
        da_set_error_hook(nullptr);
        da_shutdown();
        da_set_discovery_config(only({}));
        da_context_reset();
    }
    std::string image(const std::string& name, const std::string& script) {
        const std::string path = dir.file(name);
        EXPECT_EQ(std::system(("truncate -s 8M " + path + " && printf 'label: dos\\n" + script + "\\n' | sfdisk -q " +
                               path + " >/dev/null 2>&1")
                                  .c_str()),
                  0);
        return path;
    }
    holder* partition(std::uint64_t disk, std::size_t n) {
        da_command(DA_DISK_NUMBER, disk);
        stddisk* d = da_current_disk_for_tests();
        std::size_t seen = 0;
        for (holder* h = d->holders.first; h; h = h->next)
            if (h->is_partition() && seen++ == n)
                return h;
        return nullptr;
    }
    static stddisk* da_current_disk_for_tests() {
        const da_value handle = da_get_value(DA_DISK);
        for (stddisk* d = local_computer_get()->disks.first; d; d = d->next)
            if (d->handle() == handle)
                return d;
        return nullptr;
    }
    // Chooses a partition for the job (client word 1).
    void choose(holder* h) {
        da_command(DA_HOLDER, h->identity());
        da_command(DA_HOLDER_CLIENT_WORD, 1);
    }

    wipertest::TempDir dir;
};

TEST_F(ImageJob, OrderedWalkTakesTheDisksWithChosenPartitionsFirst) {
    for (std::uint64_t d : {1, 2})
        for (std::size_t n : {0, 1})
            choose(partition(d, n));
    EXPECT_EQ(da_get_value(DA_IMAGE_JOB_RUN), 1u);  // something is chosen

    auto* job = new recording_job;
    job->ordered_walk = true;
    da_command(DA_IMAGE_JOB_ADD, reinterpret_cast<da_value>(job));
    ASSERT_EQ(da_get_value(DA_ERROR), 0u);
    // Without a mount manager no partition has a volume to lock: nothing
    // was counted, so there is no lock report.
    EXPECT_EQ(log_lines, (lines{}));
    // The second partition of disk 2 is the one the user picked.
    partition(2, 1)->set_client_byte(1);
    log_lines.clear();

    da_command(DA_IMAGE_JOB_RUN, reinterpret_cast<da_value>(job));
    EXPECT_EQ(da_get_value(DA_ERROR), 0u);
    EXPECT_EQ(log_lines, (lines{"add 2048", "add 6144", "add 2048", "add 6144", "start", "disk 2", "partition 82",
                                "partition 0b", "disk 1", "partition 06", "partition 83", "finish"}));
    EXPECT_EQ(deleted, 1);
    EXPECT_TRUE(errors.empty());
    // Written partitions are chosen no more.
    EXPECT_EQ(da_get_value(DA_IMAGE_JOB_RUN), 0u);
}

TEST_F(ImageJob, PlainOrderStartsAtTheJobHolderAndAMessageStopsTheRun) {
    for (std::uint64_t d : {1, 2})
        for (std::size_t n : {0, 1})
            choose(partition(d, n));
    da_ctx().image_job.holder = reinterpret_cast<da_value>(partition(2, 1));
    auto* job = new recording_job;
    job->fail_on_type = 0x83;
    da_command(DA_IMAGE_JOB_RUN, reinterpret_cast<da_value>(job));
    EXPECT_EQ(da_get_value(DA_ERROR), static_cast<da_value>(DA_ERR_IMAGE_STEP));
    // Disk 1's second partition failed: no finish.
    EXPECT_EQ(log_lines, (lines{"add 2048", "add 6144", "add 2048", "add 6144", "start", "disk 2",
                                "partition 82", "partition 0b", "disk 1", "partition 06", "partition 83"}));
    EXPECT_EQ(errors, (lines{"97 5 The image cannot be written"}));
    EXPECT_EQ(deleted, 1);
}

TEST_F(ImageJob, WithoutAJobObjectNothingRuns) {
    da_command(DA_IMAGE_JOB_RUN, 0);
    EXPECT_EQ(da_get_value(DA_ERROR), static_cast<da_value>(DA_ERR_NO_JOB));
    da_command(DA_IMAGE_JOB_ADD, 0);
    EXPECT_EQ(da_get_value(DA_ERROR), static_cast<da_value>(DA_ERR_NO_JOB));
    // Nothing chosen: the job is asked to start and finish, and deleted.
    EXPECT_EQ(da_get_value(DA_IMAGE_JOB_RUN), 0u);
    da_command(DA_IMAGE_JOB_RUN, reinterpret_cast<da_value>(new recording_job));
    EXPECT_EQ(da_get_value(DA_ERROR), 0u);
    EXPECT_EQ(log_lines, (lines{"start", "finish"}));
    EXPECT_EQ(deleted, 1);
}

TEST_F(ImageJob, ViewRecordsWhatTheJobWouldWrite) {
    choose(partition(1, 0));
    stddisk* two = partition(2, 0)->get_disk();
    two->set_user_value(2);  // disk 2 imaged whole
    da_command(DA_IMAGE_JOB, 5000);
    da_command(DA_IMAGE_JOB_VIEW, 1);
    ASSERT_EQ(da_get_value(DA_ERROR), 0u);
    EXPECT_EQ(da_get_value(DA_IMAGE_JOB_VIEW), 1u);

    struct seen {
        std::uint32_t code;
        da_value argument;
        std::uint64_t first, count;
        bool operator==(const seen&) const = default;
    };
    std::vector<seen> records;
    std::vector<std::uint64_t> amounts;
    for (da_pending_op* op = da_pending_first(); op; op = op->next) {
        const da_holder_copy* c = op->copies[0].get();
        records.push_back({op->code, op->argument, c ? c->first : 0, c ? c->count : 0});
        amounts.push_back(op->amount);
    }
    // Disk 1 only for its chosen partition; disk 2 whole, from its table on,
    // with both partitions; the job's own step last, its value as its work.
    const std::vector<seen> expected{{101, 1, 2048, 4096}, {98, 2, 0, 1}, {101, 2, 2048, 4096},
                                     {101, 2, 6144, 4096}, {96, 0, 0, 0}};
    ASSERT_EQ(records, expected);
    EXPECT_EQ(amounts.back(), 5000u);
    // Imaged whole: the disk counts all its sectors, a partition all of its.
    EXPECT_GT(amounts[1], amounts[2]);
    EXPECT_EQ(amounts[2], amounts[3]);

    // Switched off, the list is empty again.
    da_command(DA_IMAGE_JOB_VIEW, 0);
    EXPECT_EQ(da_pending_first(), nullptr);
    EXPECT_EQ(da_get_value(DA_IMAGE_JOB_VIEW), 0u);
}

TEST_F(ImageJob, DescriptionsHoldTheirFieldsAtTheirOffsets) {
    holder* h = partition(2, 0);
    const auto disk = da_describe_disk(h->get_disk());
    ASSERT_TRUE(disk.has_value());
    const auto u32 = [](const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; };
    EXPECT_EQ(u32(disk->data()), 2u);
    EXPECT_EQ(u32(disk->data() + 4), 16383u);
    EXPECT_EQ(u32(disk->data() + 16), 512u);
    EXPECT_EQ(u32(disk->data() + 104), 0u);
    const da_partition_description p = da_describe_partition(h, nullptr);
    EXPECT_EQ(p[1], 1u);  // primary
    EXPECT_EQ(p[8], 0x0Bu);
    // A disk past 2^32 sectors does not fit its description.
    stddisk* d = h->get_disk();
    const da_sector saved = d->last_sector;
    d->last_sector = 0x100000000ull;
    EXPECT_FALSE(da_describe_disk(d).has_value());
    d->last_sector = saved;
}

}  // namespace

}  // namespace image_job_test
