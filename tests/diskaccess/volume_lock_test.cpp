// Volume locking against scripted volumes: every answer of the lock
// question, the ignored-lock counter, dismount marks, whole disks that
// unlock again on failure, and the disk's own exclusive open standing in
// where no mount manager is installed.
#include "diskaccess/device_use.h"
#include "diskaccess/hooks.h"
#include "tables/volume_lock.h"

#include "disk/disk_u.h"
#include "tables/table_refresh.h"

#include "device_holders.h"
#include "held_open.h"
#include "loop_device.h"
#include "table_fixtures.h"
#include "temp_dir.h"

#include <fcntl.h>
#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace volume_lock_test {

namespace {

using namespace tabletest;

class scripted_volume : public vol_handler {
public:
    bool raw_op(int, da_sector, void*, da_sector, da_sector*) override { return false; }
    bool is_real_volume() const override { return real; }
    std::uint32_t volume_flags() const override { return 0x20; }
    void bind_partition(holder*) override {}
    void drop_state() override { ++drops; }
    std::string volume_name() const override { return name; }
    std::string label_text() const override { return {}; }
    bool try_lock() override {
        ++tries;
        if (free_after > 0 && tries > free_after)
            return true;
        return lockable;
    }
    bool try_check_lock() override { return lockable; }
    bool apply_letter(char, bool*) override { return false; }
    bool force_dismount() override {
        ++dismounts;
        lockable = true;
        return true;
    }
    bool release_lock() override {
        ++releases;
        return true;
    }

    bool real = true;
    bool lockable = true;
    int free_after = 0;  // succeeds from this try on (0 = never changes)
    int tries = 0;
    int dismounts = 0;
    int releases = 0;
    int drops = 0;
    std::string name = "volume";
};

struct lock_script {
    std::vector<int> answers;  // the last one repeats
    std::vector<std::uint32_t> flags;
    std::vector<std::string> names;
    std::vector<da_value> contexts;
    std::vector<std::array<std::uint64_t, 3>> progress;
    std::function<void()> on_question;  // what the user does before answering
};
lock_script* script = nullptr;

lock_script with_answers(std::vector<int> answers) {
    lock_script s;
    s.answers = std::move(answers);
    return s;
}

int answer(da_value context, std::uint32_t flags, const char* name) {
    if (script->on_question)
        script->on_question();
    const std::size_t i = script->flags.size();
    script->flags.push_back(flags);
    script->names.push_back(name ? name : "");
    script->contexts.push_back(context);
    return script->answers.empty() ? 1 : script->answers[std::min(i, script->answers.size() - 1)];
}

void progress(da_value context, std::uint64_t done, std::uint64_t total) {
    script->progress.push_back({context, done, total});
}

class VolumeLock : public ::testing::Test {
protected:
    void SetUp() override {
        script = &log;
        da_set_lock_hook(answer);
        da_set_lock_progress_hook(progress);
        da_reset_ignored_locks();
        *da_lock_progress_totals() = da_progress{};
    }
    void TearDown() override {
        da_set_lock_hook(nullptr);
        da_set_lock_progress_hook(nullptr);
        da_reset_ignored_locks();
        script = nullptr;
    }
    lock_script log;
};

// A disk of the loop device, moved into the test's computer.
disk_u* loop_disk_in(test_computer& computer, const std::string& device) {
    bool ok = false;
    auto* disk = new disk_u(device, false, &ok);
    if (!ok)
        return nullptr;
    if (disk->computer)
        disk->computer->disks.unlink(disk);
    disk->computer = computer.get();
    computer->disks.push_back(disk);
    return disk;
}

TEST_F(VolumeLock, EachAnswerOfTheQuestion) {
    struct answer_case {
        const char* what;
        int answer;
        bool result;
        std::uint32_t state;
        bool continue_unlocked;
        std::uint32_t ignored;
    };
    const answer_case cases[] = {
        {"fail", LOCK_ANSWER_FAIL, false, 0, false, 0},
        {"continue unlocked", LOCK_ANSWER_CONTINUE, true, 0, true, 0},
        {"ignore", LOCK_ANSWER_IGNORE, true, VOL_LOCK_IGNORED | VOL_LOCKED, false, 1},
        // An answer the code does not know is never a lock taken.
        {"unknown answer 2", 2, false, 0, false, 0},
        {"unknown answer 0", 0, false, 0, false, 0},
    };
    for (const answer_case& c : cases) {
        SCOPED_TRACE(c.what);
        da_reset_ignored_locks();
        log = with_answers({c.answer});
        scripted_volume v;
        v.lockable = false;
        EXPECT_EQ(da_lock_volume(&v, LOCK_WRITING, 301, false), c.result);
        EXPECT_EQ(v.lock_state, c.state);
        EXPECT_EQ(v.continue_unlocked, c.continue_unlocked);
        EXPECT_EQ(da_ignored_locks(), c.ignored);
        ASSERT_EQ(log.flags.size(), 1u);
        EXPECT_EQ(log.flags[0], 0x20u);
        EXPECT_EQ(log.names[0], "volume");
        EXPECT_EQ(log.contexts[0], 301u);
    }
}

TEST_F(VolumeLock, RetryAndForcedDismount) {
    log.answers = {LOCK_ANSWER_RETRY};
    scripted_volume retried;
    retried.lockable = false;
    retried.free_after = 2;
    EXPECT_TRUE(da_lock_volume(&retried, LOCK_WRITING, 7, false));
    EXPECT_EQ(retried.tries, 3);
    EXPECT_EQ(retried.lock_state, VOL_LOCKED);
    EXPECT_EQ(log.flags.size(), 2u);

    log = with_answers({LOCK_ANSWER_DISMOUNT, LOCK_ANSWER_FAIL});
    scripted_volume stuck;
    stuck.lockable = false;
    stuck.free_after = 0;
    // A dismount that does not free it: the next question says it was tried.
    struct : scripted_volume {
        bool force_dismount() override {
            ++dismounts;
            return true;
        }
    } busy;
    busy.lockable = false;
    EXPECT_FALSE(da_lock_volume(&busy, LOCK_WRITING, 7, false));
    EXPECT_EQ(busy.dismounts, 1);
    ASSERT_EQ(log.flags.size(), 2u);
    EXPECT_EQ(log.flags[1], 0x4020u);
    // One that frees it.
    log = with_answers({LOCK_ANSWER_DISMOUNT});
    EXPECT_TRUE(da_lock_volume(&stuck, LOCK_WRITING, 7, false));
    EXPECT_EQ(stuck.dismounts, 1);
    EXPECT_EQ(stuck.lock_state, VOL_LOCKED);
}

TEST_F(VolumeLock, IgnoredLocksPassSilentlyUntilReleased) {
    scripted_volume a, b, c;
    a.lockable = b.lockable = c.lockable = false;
    log.answers = {LOCK_ANSWER_IGNORE};
    EXPECT_TRUE(da_lock_volume(&a, LOCK_WRITING, 1, true));
    EXPECT_EQ(log.flags.size(), 1u);
    EXPECT_TRUE(da_lock_volume(&b, LOCK_WRITING, 2, true));
    EXPECT_EQ(log.flags.size(), 1u);  // no question
    EXPECT_EQ(b.lock_state, VOL_LOCK_IGNORED | VOL_LOCKED);
    da_unlock_volume(&a, LOCK_WRITING);
    EXPECT_EQ(da_ignored_locks(), 0u);
    EXPECT_EQ(a.releases, 0);  // an ignored lock holds nothing to give back
    log.answers = {LOCK_ANSWER_FAIL};
    EXPECT_FALSE(da_lock_volume(&c, LOCK_WRITING, 3, true));
    EXPECT_EQ(log.flags.size(), 2u);  // asked again
}

TEST_F(VolumeLock, DismountMarksAndCheckLocks) {
    scripted_volume failing;
    failing.lockable = false;
    EXPECT_TRUE(da_lock_volume(&failing, LOCK_WRITING | LOCK_DISMOUNT, 1, true));
    EXPECT_EQ(failing.lock_state, 0u);  // accepted without a state bit
    EXPECT_TRUE(failing.dismount_requested);
    EXPECT_TRUE(log.flags.empty());

    scripted_volume locking;
    EXPECT_TRUE(da_lock_volume(&locking, LOCK_WRITING | LOCK_DISMOUNT, 1, true));
    EXPECT_EQ(locking.lock_state, VOL_LOCKED);  // bit 1 only
    // A check lock on a volume locked for writing fails without asking.
    EXPECT_FALSE(da_lock_volume(&locking, LOCK_CHECK, 1, true));
    EXPECT_FALSE(da_lock_volume(&locking, LOCK_CHECK | LOCK_WRITING, 1, true));
    EXPECT_TRUE(log.flags.empty());
    da_unlock_volume(&locking, LOCK_WRITING);
    EXPECT_EQ(locking.lock_state, 0u);
    EXPECT_EQ(locking.releases, 1);
    EXPECT_TRUE(da_lock_volume(&locking, LOCK_CHECK, 1, true));
    EXPECT_EQ(locking.lock_state, VOL_CHECKED);
    // A volume that is not the system's is done at once.
    scripted_volume mine;
    mine.real = false;
    mine.lockable = false;
    EXPECT_TRUE(da_lock_volume(&mine, LOCK_WRITING, 1, false));
    EXPECT_EQ(mine.tries, 0);
}

// A disk of four primaries whose real table carries scripted volumes.
struct locked_disk {
    test_computer computer;
    ram_disk* disk = computer.add_disk(100 * 1008);
    std::vector<std::shared_ptr<scripted_volume>> volumes;
    std::vector<holder*> partitions;
    locked_disk() {
        for (int i = 0; i < 4; ++i)
            put_entry(disk->sector(0), i, 0x06, (1 + 10 * i) * 1008, 1008);
        recheck_tables(computer.get(), nullptr);
        refresh_disk_model(disk);
        auto* real = static_cast<table_holder*>(disk->real_table_ref()->get());
        for (int i = 0; i < 4; ++i) {
            auto v = std::make_shared<scripted_volume>();
            real->entry[i].target->set_volume(v);
            volumes.push_back(v);
            partitions.push_back(real->entry[i].target.get());
        }
    }
};

TEST_F(VolumeLock, WholeDiskUnlocksWhatItLockedOnFailure) {
    locked_disk d;
    d.volumes[2]->lockable = false;
    log.answers = {LOCK_ANSWER_FAIL};
    EXPECT_FALSE(da_lock_disk_volumes(d.disk, LOCK_WRITING, nullptr, false));
    EXPECT_EQ(d.volumes[0]->lock_state, 0u);
    EXPECT_EQ(d.volumes[1]->lock_state, 0u);
    EXPECT_EQ(d.volumes[0]->releases, 1);
    EXPECT_EQ(d.volumes[3]->tries, 0);  // never reached
    ASSERT_EQ(log.contexts.size(), 1u);
    EXPECT_EQ(log.contexts[0], d.partitions[2]->identity());
    // Progress: per volume, then completion, and the totals are reset.
    ASSERT_FALSE(log.progress.empty());
    EXPECT_EQ(log.progress.front(), (std::array<std::uint64_t, 3>{d.partitions[0]->identity(), 0, 4}));
    EXPECT_EQ(log.progress.back(), (std::array<std::uint64_t, 3>{0, 4, 4}));
    EXPECT_EQ(da_lock_progress_totals()->total, 0u);

    log = with_answers({});
    d.volumes[2]->lockable = true;
    EXPECT_TRUE(da_lock_disk_volumes(d.disk, LOCK_WRITING, nullptr, true));
    for (auto& v : d.volumes)
        EXPECT_EQ(v->lock_state, VOL_LOCKED);
    da_unlock_all_volumes(LOCK_WRITING, nullptr);
    for (auto& v : d.volumes)
        EXPECT_EQ(v->lock_state, 0u);

    std::atomic<bool> cancel{true};
    EXPECT_FALSE(da_lock_disk_volumes(d.disk, LOCK_WRITING, &cancel, true));
    EXPECT_EQ(d.volumes[0]->lock_state, 0u);
}

TEST_F(VolumeLock, RemovedPartitionMarksItsVolumeForDismount) {
    locked_disk d;
    // The model partition shares the real one's volume on the same disk.
    holder* model = partition_number(d.disk, 2);
    auto volume = std::make_shared<scripted_volume>();
    model->set_volume(volume);
    remove_holder(model, true, false, nullptr, false);
    EXPECT_TRUE(volume->dismount_requested);
    EXPECT_EQ(volume->drops, 1);
    // With an options record that keeps the volume, nothing is touched.
    holder* other = partition_number(d.disk, 3);
    auto kept = std::make_shared<scripted_volume>();
    other->set_volume(kept);
    const std::uint32_t identity = other->identity();
    remove_options options;
    options.keep_volume = true;
    remove_holder(other, true, false, &options, false);
    EXPECT_EQ(kept->drops, 0);
    EXPECT_EQ(options.identity, identity);
    EXPECT_EQ(options.volume.get(), kept.get());
}

TEST_F(VolumeLock, WithoutMountManagerTheExclusiveOpenIsTheLock) {
    ASSERT_EQ(da_get_volume_mounter(), nullptr);
    locked_disk d;
    for (holder* p : d.partitions)
        p->set_volume(nullptr);
    d.disk->device_path = "/test/disk";
    EXPECT_TRUE(da_lock_disk_volumes(d.disk, LOCK_WRITING, nullptr, true));
    EXPECT_TRUE(log.flags.empty());
    da_unlock_disk_volumes(d.disk, LOCK_WRITING, nullptr);

    // Opened read-only because someone holds the device: the question.
    d.disk->writable = false;
    log.answers = {LOCK_ANSWER_FAIL};
    EXPECT_FALSE(da_lock_disk_volumes(d.disk, LOCK_WRITING, nullptr, true));
    ASSERT_EQ(log.names.size(), 1u);
    EXPECT_EQ(log.names[0], "/test/disk");
    log = with_answers({LOCK_ANSWER_RETRY, LOCK_ANSWER_FAIL});
    EXPECT_FALSE(da_lock_disk_volumes(d.disk, LOCK_WRITING, nullptr, true));
    EXPECT_EQ(log.names.size(), 2u);
    // The disk is held again after a retry when it can be reopened.
    da_set_exclusive_reopen([](stddisk* disk) {
        static_cast<ram_disk*>(disk)->writable = true;
        return true;
    });
    log = with_answers({LOCK_ANSWER_RETRY});
    EXPECT_TRUE(da_lock_disk_volumes(d.disk, LOCK_WRITING, nullptr, true));
    EXPECT_TRUE(log.names.empty());
    da_set_exclusive_reopen(nullptr);
    da_unlock_disk_volumes(d.disk, LOCK_WRITING, nullptr);
}

TEST_F(VolumeLock, BusyBlockDeviceIsRefusedThroughTheLockQuestion) {
    const std::string why = wipertest::LoopDevice::unavailable_reason();
    if (!why.empty())
        GTEST_SKIP() << why;
    ASSERT_EQ(da_get_volume_mounter(), nullptr);
    wipertest::TempDir dir;
    wipertest::LoopDevice loop(dir.file("held.img"), 4 << 20);
    ASSERT_TRUE(loop.ok());
    test_computer computer;
    disk_u* holder_of_device = loop_disk_in(computer, loop.device());
    ASSERT_TRUE(holder_of_device && holder_of_device->is_writable());
    disk_u* refused = loop_disk_in(computer, loop.device());
    ASSERT_NE(refused, nullptr);
    ASSERT_EQ(refused->write_refusal(), EBUSY);
    EXPECT_TRUE(da_lock_disk_volumes(holder_of_device, LOCK_WRITING, nullptr, true));
    EXPECT_TRUE(log.names.empty());
    log = with_answers({LOCK_ANSWER_RETRY, LOCK_ANSWER_FAIL});
    EXPECT_FALSE(da_lock_disk_volumes(refused, LOCK_WRITING, nullptr, true));
    ASSERT_EQ(log.names.size(), 2u);
    EXPECT_EQ(log.names[0], loop.device());
    log = with_answers({LOCK_ANSWER_CONTINUE});
    EXPECT_TRUE(da_lock_disk_volumes(refused, LOCK_WRITING, nullptr, true));
    da_unlock_all_volumes(LOCK_WRITING | LOCK_DISMOUNT | VOL_LOCK_IGNORED, nullptr);
}

TEST_F(VolumeLock, ADiskOpenInAnotherProgramIsRefusedThroughTheLockQuestion) {
    const std::string why = wipertest::LoopDevice::unavailable_reason();
    if (!why.empty())
        GTEST_SKIP() << why;
    ASSERT_EQ(da_get_volume_mounter(), nullptr);
    wipertest::TempDir dir;
    wipertest::LoopDevice loop(dir.file("open.img"), 4 << 20);
    ASSERT_TRUE(loop.ok());
    test_computer computer;
    disk_u* disk = loop_disk_in(computer, loop.device());
    ASSERT_NE(disk, nullptr);
    // As a FUSE daemon does: open without claiming the device, so the
    // disk's exclusive open succeeded all the same.
    wipertest::HeldOpen other(loop.device(), O_RDWR);
    ASSERT_TRUE(other.opened());
    EXPECT_TRUE(disk->is_writable());
    log = with_answers({LOCK_ANSWER_RETRY, LOCK_ANSWER_FAIL});
    const bool locked_while_open = da_lock_disk_volumes(disk, LOCK_WRITING, nullptr, true);
    other.Release();
    EXPECT_FALSE(locked_while_open);
    ASSERT_EQ(log.names.size(), 2u);
    EXPECT_EQ(log.names[0], loop.device());
    // The program gone, the lock is taken without a question.
    log = with_answers({});
    EXPECT_TRUE(da_lock_disk_volumes(disk, LOCK_WRITING, nullptr, true));
    EXPECT_TRUE(log.names.empty());
    da_unlock_all_volumes(LOCK_WRITING | LOCK_DISMOUNT | VOL_LOCK_IGNORED, nullptr);
}

// The user closes the program that holds the disk and answers "retry": the
// retry looks again and takes the lock. A lock taken only to read makes no
// look at all.
TEST_F(VolumeLock, ARetryLooksAgainAndAReadingLockDoesNotLook) {
    const std::string why = wipertest::LoopDevice::unavailable_reason();
    if (!why.empty())
        GTEST_SKIP() << why;
    ASSERT_EQ(da_get_volume_mounter(), nullptr);
    wipertest::TempDir dir;
    wipertest::LoopDevice loop(dir.file("open.img"), 4 << 20);
    ASSERT_TRUE(loop.ok());
    test_computer computer;
    disk_u* disk = loop_disk_in(computer, loop.device());
    ASSERT_NE(disk, nullptr);
    wipertest::HeldOpen other(loop.device(), O_RDWR);
    ASSERT_TRUE(other.opened());
    {
        da_device_use_scope reading(da_device_use_scope::reading);
        EXPECT_FALSE(da_disk_use(disk, 0, 0));
    }
    EXPECT_EQ(da_disk_use(disk, 0, 0).kind, da_device_use::open);

    log = with_answers({LOCK_ANSWER_RETRY, LOCK_ANSWER_FAIL});
    log.on_question = [&] { other.Release(); };
    EXPECT_TRUE(da_lock_disk_volumes(disk, LOCK_WRITING, nullptr, true));
    EXPECT_EQ(log.names.size(), 1u);
    da_unlock_all_volumes(LOCK_WRITING | LOCK_DISMOUNT | VOL_LOCK_IGNORED, nullptr);
}

// Uses of the disk that no descriptor of it shows: a mapping, a node on an
// overlay mount held open, a second loop device over its image file held
// open. Then the image left with another name only, the one its loop device
// was set up by deleted: held open or mapped by the other name, or a second
// loop device over that name held open. Each is refused through the
// question; gone, the lock is taken without one.
TEST_F(VolumeLock, AUseNoDescriptorShowsIsRefusedThroughTheLockQuestion) {
    const std::string why = wipertest::LoopDevice::unavailable_reason();
    if (!why.empty())
        GTEST_SKIP() << why;
    ASSERT_EQ(da_get_volume_mounter(), nullptr);
    using Holder = wipertest::DeviceHolder;
    struct Row {
        Holder::Kind kind;
        bool renamed;  // the image known by another name only
    };
    for (const Row row :
         {Row{Holder::mapping, false}, Row{Holder::overlay_node, false}, Row{Holder::second_loop, false},
          Row{Holder::held_open, true}, Row{Holder::mapping, true}, Row{Holder::second_loop, true}}) {
        SCOPED_TRACE(std::string(Holder::name(row.kind)) + (row.renamed ? " by the other name" : ""));
        if (const std::string reason = Holder::unavailable_reason(row.kind); !reason.empty()) GTEST_SKIP() << reason;
        wipertest::TempDir dir;
        wipertest::LoopDevice loop(dir.file("held.img"), 4 << 20);
        ASSERT_TRUE(loop.ok());
        std::unique_ptr<wipertest::ImageUnderOtherName> renamed;
        if (row.renamed) {
            renamed = std::make_unique<wipertest::ImageUnderOtherName>(loop.image(), dir.file("other-name.img"));
            ASSERT_TRUE(renamed->ok());
        }
        const std::string image = row.renamed ? renamed->name() : loop.image();
        test_computer computer;
        disk_u* disk = loop_disk_in(computer, loop.device());
        ASSERT_NE(disk, nullptr);
        const bool by_file = row.renamed && row.kind != Holder::second_loop;
        Holder holder(row.kind, dir.file("holder"), by_file ? image : loop.device(), image, 0);
        ASSERT_TRUE(holder.ok());
        EXPECT_TRUE(disk->is_writable());
        log = with_answers({LOCK_ANSWER_RETRY, LOCK_ANSWER_FAIL});
        EXPECT_FALSE(da_lock_disk_volumes(disk, LOCK_WRITING, nullptr, true));
        ASSERT_EQ(log.names.size(), 2u);
        EXPECT_EQ(log.names[0], loop.device());
        holder.Release();
        log = with_answers({});
        EXPECT_TRUE(da_lock_disk_volumes(disk, LOCK_WRITING, nullptr, true));
        EXPECT_TRUE(log.names.empty());
        da_unlock_all_volumes(LOCK_WRITING | LOCK_DISMOUNT | VOL_LOCK_IGNORED, nullptr);
    }
}

// The guard of a write action: a write goes only into a range the action
// guarded and whose look found no other user; with no scope, under a
// reading one, or outside what was guarded, it is refused.
TEST_F(VolumeLock, AWriteGoesOnlyWhereItsActionsGuardFoundNoUse) {
    const std::string why = wipertest::LoopDevice::unavailable_reason();
    if (!why.empty())
        GTEST_SKIP() << why;
    wipertest::TempDir dir;
    wipertest::LoopDevice loop(dir.file("guarded.img"), 4 << 20);
    ASSERT_TRUE(loop.ok());
    test_computer computer;
    disk_u* disk = loop_disk_in(computer, loop.device());
    ASSERT_NE(disk, nullptr);

    EXPECT_FALSE(da_write_guarded(disk, 100, 1)) << "no scope";
    {
        da_device_use_scope reading(da_device_use_scope::reading);
        EXPECT_EQ(reading.guard(disk, 0, 0).kind, da_device_use::unknown);
        EXPECT_FALSE(da_write_guarded(disk, 100, 1)) << "a reading scope";
    }
    {
        da_device_use_scope writing;
        EXPECT_FALSE(da_write_guarded(disk, 100, 1)) << "nothing guarded";
        EXPECT_FALSE(writing.guard(disk, 100, 100));
        struct write_case {
            da_sector first, count;
            bool allowed;
        };
        for (const write_case& c : std::vector<write_case>{
                 {100, 100, true}, {150, 50, true}, {199, 1, true}, {99, 2, false}, {199, 2, false}, {200, 1, false},
                 {0, 8192, false}}) {
            SCOPED_TRACE(std::to_string(c.first) + "+" + std::to_string(c.count));
            EXPECT_EQ(da_write_guarded(disk, c.first, c.count), c.allowed);
        }
        {
            // A writing scope made inside another guards for it.
            da_device_use_scope inner;
            EXPECT_TRUE(da_write_guarded(disk, 150, 10));
            EXPECT_FALSE(inner.guard(disk, 0, 0));
        }
        EXPECT_TRUE(da_write_guarded(disk, 0, 8192));
    }

    // A range another program holds is guarded but not open to writes, until
    // a look after the program is gone finds it free.
    wipertest::HeldOpen other(loop.device(), O_RDONLY);
    ASSERT_TRUE(other.opened());
    da_device_use_scope writing;
    EXPECT_EQ(writing.guard(disk, 100, 100).kind, da_device_use::open);
    EXPECT_FALSE(da_write_guarded(disk, 100, 100));
    other.Release();
    writing.renew();
    EXPECT_TRUE(da_write_guarded(disk, 100, 100));
}

}  // namespace

}  // namespace volume_lock_test
