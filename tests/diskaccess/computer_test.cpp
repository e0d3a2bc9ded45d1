// Hooks and their defaults, computers and disk lists, disk order, disk-change
// notices, and the mount-manager interface through a scripted implementation.
#include "disk/computer.h"
#include "diskaccess/hooks.h"
#include "disk/volume.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace computer_test {

namespace {

// --- hooks ---------------------------------------------------------------------

TEST(Hooks, DefaultsWithoutClients) {
    // With no client installed, an I/O error is answered with abort, so a failing sector is
    // neither skipped nor retried when nobody is there to decide.
    EXPECT_EQ(da_call_io_error_hook(1, DISK_OP_READ, 5, 0), DA_IO_ABORT);
    EXPECT_EQ(da_call_lock_hook(1, 0, "C:"), 1);
    std::uint32_t id = 9;
    // No hook: nothing ran, so the operation failed.
    EXPECT_EQ(da_call_user_op_run_hook(1, 0, &id), 0);
    std::uint32_t previous = 0;
    da_value argument = 0;
    // Starts at a nonzero value so that the zero checked below proves the call writes its output
    // even when no hook runs.
    std::uint64_t amount = 77;
    da_call_user_op_size_hook(1, &previous, &id, &argument, &amount);
    EXPECT_EQ(amount, 0u);
    // The last argument is the answer the caller gets back when nobody handles the error: 1
    // returns 1 and 0 returns 0.
    EXPECT_EQ(da_call_error_hook(0, 0, 23, 4, "text", 1), 1);
    EXPECT_EQ(da_call_error_hook(0, 0, 23, 4, "text", 0), 0);
    EXPECT_EQ(da_call_progress_hook(0, 1, 2, 3), 1);
    EXPECT_EQ(da_call_step_progress_hook(2, 3), 0);
    EXPECT_EQ(da_call_disks_changed_hook(), 0);
    // These calls give no result to check. The test is that each one returns normally while its
    // hook is unset.
    da_call_job_end_hook();
    da_call_busy_hook(0, 1);
    da_call_operation_hook(64);
    da_call_letters_changed_hook(1);
    da_call_lock_progress_hook(0, 1, 2);
    da_call_user_op_release_hook(3);
}

int first_client(da_value, int, da_sector, da_value) { return DA_IO_SKIP; }
int second_client(da_value, int, da_sector, da_value) { return DA_IO_RETRY; }

// Scopes nest: the inner one replaces the hook and its destructor puts back the one it found, so
// the answer goes from retry back to skip once the block closes.
TEST(Hooks, ASecondClientRestoresTheFirst) {
    da_io_error_hook_scope first(first_client);
    {
        da_io_error_hook_scope second(second_client);
        EXPECT_EQ(da_call_io_error_hook(1, DISK_OP_WRITE, 0, 0), DA_IO_RETRY);
    }
    EXPECT_EQ(da_get_io_error_hook(), &first_client);
    EXPECT_EQ(da_call_io_error_hook(1, DISK_OP_WRITE, 0, 0), DA_IO_SKIP);
}

// Kept at namespace scope because the hook is a plain function and cannot capture a local of the
// test.
std::vector<std::vector<std::uint64_t>> progress_calls;
int record_progress(da_value holder, std::uint8_t phase, std::uint64_t done, std::uint64_t total) {
    progress_calls.push_back({holder, phase, done, total});
    return 0;
}

// Completion is reported on the change from a nonzero total to zero. Setting a total, or moving
// the done count directly, calls nothing.
TEST(Hooks, ClearingTheProgressTotalReportsCompletionOnce) {
    progress_calls.clear();
    const auto saved = da_get_progress_hook();
    da_set_progress_hook(record_progress);
    // Clearing a total that is already zero is no change, so no call is expected. This relies on
    // the total being zero when the test starts.
    da_set_progress_total(0);
    EXPECT_TRUE(progress_calls.empty());
    da_set_progress_total(6'000'000'000ull);  // wider than 32 bits
    // Left well short of the total on purpose: the final report must carry 6,000,000,000 as its
    // done value, not 5.
    da_progress_totals()->done = 5;
    EXPECT_TRUE(progress_calls.empty());
    da_set_progress_total(0);
    ASSERT_EQ(progress_calls.size(), 1u);
    EXPECT_EQ(progress_calls[0], (std::vector<std::uint64_t>{0, 0, 6'000'000'000ull, 6'000'000'000ull}));
    EXPECT_EQ(da_progress_totals()->total, 0u);
    EXPECT_EQ(da_progress_totals()->done, 0u);
    da_set_progress_hook(saved);
}

int changes_seen = 0;
int count_change() { return ++changes_seen; }

// A change reported while nobody is inside is remembered as a single pending notice, however many
// times it was reported, and delivered by the next enter. While a watcher is inside, a report goes
// out at once. The count therefore runs 0, 1, 2 and stays at 2 on the second enter, because
// nothing is pending by then.
TEST(Hooks, DiskChangeWaitsForTheNextWatcherAndIsReportedOnce) {
    changes_seen = 0;
    const auto saved = da_get_disks_changed_hook();
    da_set_disks_changed_hook(count_change);
    da_disk_changes_reset();
    da_report_disk_change();
    da_report_disk_change();
    EXPECT_EQ(changes_seen, 0);
    da_disk_changes_enter();
    EXPECT_EQ(changes_seen, 1);
    da_report_disk_change();
    EXPECT_EQ(changes_seen, 2);
    da_disk_changes_leave();
    // One leave more than there were enters: the counter stops at zero and does not go negative,
    // so the next enter still counts as the first.
    da_disk_changes_leave();
    EXPECT_EQ(da_disk_changes_counter(), 0);
    da_disk_changes_enter();
    EXPECT_EQ(changes_seen, 2);
    // Clears the enter that is still open, so the shared counter does not carry over into later
    // tests.
    da_disk_changes_reset();
    da_set_disks_changed_hook(saved);
}

// --- computers and disk lists ------------------------------------------------------

struct memory_disk : plain_disk {
    // Given an owner, the disk appends itself to that computer's list, so creation order is list
    // order. With a null owner it stays unlinked and the test does the linking.
    explicit memory_disk(da_computer* owner, std::uint32_t kind = BUS_NONE, std::uint32_t host = 0,
                         std::uint32_t target = 0) {
        // Sectors are numbered 0 to 63, which must agree with the 64-sector buffer and with the
        // limit in raw_op.
        last_sector = 63;
        valid = true;
        set_location(this, kind, host, 0, target);
        computer = owner;
        if (owner)
            owner->disks.push_back(this);
    }
    // A request is all or nothing: the done count is zeroed first and becomes the full count only
    // after every sector has been copied.
    bool raw_op(int code, da_sector first, void* buffer, da_sector count, da_sector* done) override {
        if (done)
            *done = 0;
        if (code == DISK_OP_REREAD_TABLE)
            return true;
        // Checked before any copy, so a request that runs past the end moves nothing. Two sectors
        // at 62 fit, three do not.
        if (first + count > 64)
            return false;
        for (da_sector s = 0; s < count; ++s) {
            std::uint8_t* at = bytes.data() + (first + s) * 512;
            std::uint8_t* in = static_cast<std::uint8_t*>(buffer) + s * 512;
            // Any code other than a read copies from the caller's buffer into the disk.
            code == DISK_OP_READ ? std::memcpy(in, at, 512) : std::memcpy(at, in, 512);
        }
        if (done)
            *done = count;
        return true;
    }
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(64 * 512);
};

TEST(DiskList, IntrusiveListOperations) {
    da_computer computer;
    auto* a = new memory_disk(nullptr);
    auto* b = new memory_disk(nullptr);
    auto* c = new memory_disk(nullptr);
    // These disks were built without an owner, so their computer pointer is set by hand before the
    // list calls link them.
    for (auto* d : {a, b, c})
        d->computer = &computer;
    computer.disks.push_back(b);
    computer.disks.push_front(a);
    // b goes in first, a in front of it and c behind it, giving a, b, c. Positions count from 1,
    // and one past the end yields null.
    computer.disks.insert_after(b, c);
    EXPECT_EQ(computer.disks.count(), 3u);
    EXPECT_EQ(computer.disks.nth(1), a);
    EXPECT_EQ(computer.disks.nth(3), c);
    EXPECT_EQ(computer.disks.nth(4), nullptr);
    EXPECT_EQ(c->disk_number(), 3u);
    memory_disk stranger(nullptr);
    computer.disks.unlink(&stranger);  // not in the list: left alone
    EXPECT_EQ(computer.disks.count(), 3u);
    delete b;  // a deleted disk leaves its computer's list
    EXPECT_EQ(computer.disks.count(), 2u);
    EXPECT_EQ(a->next, c);
    EXPECT_EQ(c->prev, a);
    EXPECT_EQ(c->disk_number(), 2u);
}

TEST(DiskList, ComputersAndLookups) {
    auto* first = new da_computer;
    auto* second = new da_computer;
    EXPECT_EQ(second->id, first->id + 1);
    EXPECT_EQ(da_find_computer(second->id), second);
    auto* a = new memory_disk(first);
    auto* b = new memory_disk(second);
    auto* c = new memory_disk(second);
    // The walk crosses computers: after the last disk of the first computer comes the first disk
    // of the second.
    EXPECT_EQ(da_next_disk(a), b);
    EXPECT_EQ(da_next_disk(b), c);
    EXPECT_EQ(da_find_disk(c->handle()), c);
    EXPECT_EQ(computer_id_of(c), second->id);
    b->set_signature(0x1234);
    c->set_signature(0x1234);
    // With two disks sharing a signature, the lookup returns the earlier one in the list and
    // reports the clash through the flag.
    bool duplicate = false;
    EXPECT_EQ(disk_by_signature(second, 0x1234, &duplicate), b);
    EXPECT_TRUE(duplicate);
    c->bios_number = 0x80;
    c->has_bios_number = true;
    EXPECT_EQ(disk_by_bios_number(second, 0x80), c);
    EXPECT_EQ(disk_by_reserved_value(second, 0), nullptr);
    first->changed = 1;
    EXPECT_TRUE(any_computer_changed());
    // The handle and id are copied now because the disk and its computer are gone by the time they
    // are looked up again.
    const da_value c_handle = c->handle();
    const std::uint32_t second_id = second->id;
    EXPECT_EQ(da_next_computer(nullptr, [second](da_computer* x) { return x == second; }), second);
    // Deleting a computer takes its disks with it, which is why the saved handle finds nothing
    // afterwards.
    delete_computers_matching([first, second](da_computer* x) { return x == first || x == second; });
    EXPECT_EQ(da_find_computer(second_id), nullptr);
    EXPECT_EQ(da_find_disk(c_handle), nullptr);
}

TEST(DiskOrder, BiosNumbersThenBusRank) {
    da_computer computer;
    auto* usb = new memory_disk(&computer, BUS_USB);
    auto* ide = new memory_disk(&computer, BUS_IDE, 0, 1);
    auto* scsi1 = new memory_disk(&computer, BUS_SCSI, 1, 0);
    // Host 0 with target 4 must sort ahead of host 1 with target 0, which shows that the host is
    // compared before the target.
    auto* scsi0 = new memory_disk(&computer, BUS_SCSI, 0, 4);
    auto* none = new memory_disk(&computer, BUS_NONE);
    auto* bios81 = new memory_disk(&computer, BUS_USB);
    auto* bios80 = new memory_disk(&computer, BUS_NONE);
    bios81->bios_number = 0x81;
    bios80->bios_number = 0x80;
    bios81->has_bios_number = bios80->has_bios_number = true;

    // The last argument swaps the rank of SCSI and IDE. USB and disks without a bus keep their
    // places after both.
    EXPECT_TRUE(disk_less(scsi0, ide, false));
    EXPECT_FALSE(disk_less(scsi0, ide, true));
    std::vector<stddisk*> list = {usb, ide, scsi1, scsi0, none, bios81, bios80};
    sort_disks(list, false);
    EXPECT_EQ(list, (std::vector<stddisk*>{bios80, bios81, scsi0, scsi1, ide, usb, none}));
    sort_disks(list, true);
    EXPECT_EQ(list, (std::vector<stddisk*>{bios80, bios81, ide, scsi0, scsi1, usb, none}));

    EXPECT_EQ(bios_disks(&computer), (std::vector<stddisk*>{bios80, bios81}));
    auto all = all_disks_bus_sorted(&computer, bios_disks(&computer));
    EXPECT_EQ(all, (std::vector<stddisk*>{bios80, bios81, scsi0, scsi1, ide, usb, none}));
    // The BIOS disks still lead here, but the rest follow in the order they were created instead
    // of by bus.
    auto listed = all_disks_list_order(&computer, bios_disks(&computer));
    EXPECT_EQ(listed, (std::vector<stddisk*>{bios80, bios81, usb, ide, scsi1, scsi0, none}));
    computer.order_flag = 1;
    EXPECT_TRUE(bios_disks(&computer).empty());  // the first disk has no BIOS number
    EXPECT_EQ(all_disks_bus_sorted(&computer, {}).size(), 7u);
}

TEST(SectorZero, SignatureAndBootCode) {
    memory_disk disk(nullptr);
    // Each byte holds its own offset modulo 256, so an untouched byte can be told from the 0xC0
    // fill at every offset checked below. Offset 448 would not do, since its pattern value is
    // itself 0xC0.
    for (int i = 0; i < 512; ++i)
        disk.bytes[i] = static_cast<std::uint8_t>(i);
    read_signature(&disk);
    EXPECT_EQ(disk.signature(), 0xBBBAB9B8u);  // bytes 440-443
    std::vector<std::uint8_t> code(512, 0xC0);
    // With the flag true, bytes 426 to 439 survive the write. The checks probe both ends of that
    // range and the bytes just outside the regions kept.
    ASSERT_TRUE(write_boot_code(code.data(), &disk, true));
    EXPECT_EQ(disk.bytes[425], 0xC0);
    EXPECT_EQ(disk.bytes[426], 426 & 0xFF);  // the boot-area record stays
    EXPECT_EQ(disk.bytes[439], 439 & 0xFF);
    EXPECT_EQ(disk.bytes[445], 0xC0);
    EXPECT_EQ(disk.bytes[446], 446 & 0xFF);  // the partition entries stay
    EXPECT_EQ(disk.bytes[447], 447 & 0xFF);
    ASSERT_TRUE(write_boot_code(code.data(), &disk, false));
    EXPECT_EQ(disk.bytes[445], 0xC0);
    EXPECT_EQ(disk.bytes[446], 446 & 0xFF);
}

std::uint32_t table_refresh_calls = 0;
// Adds a bit of its own to the result it is handed, so the caller can see that refresh returns
// what the table step gave back.
std::uint32_t fake_table_refresh(da_computer*, std::uint32_t result, std::uint32_t) {
    ++table_refresh_calls;
    return result | 0x100;
}

TEST(Refresh, DropsDisksMarkedGoneAndHandsOnToTheTables) {
    da_computer computer;
    auto* kept = new memory_disk(&computer);
    auto* gone = new memory_disk(&computer);
    kept->set_flags(DISK_FLAG_FOUND);
    da_set_table_refresh(fake_table_refresh);
    std::uint32_t result = refresh(&computer, 0);
    EXPECT_EQ(result, 0x100u);
    EXPECT_EQ(kept->flags(), DISK_FLAG_REREAD | DISK_FLAG_COPIES);
    gone->set_flags(DISK_FLAG_GONE);  // as a table check would mark it
    // The mark is cleared at the start of a refresh: nothing is dropped.
    EXPECT_EQ(refresh(&computer, 0) & 2u, 0u);
    EXPECT_TRUE(gone->valid);
    computer.busy = 1;
    // A busy computer is left alone: the result is 0 without the 0x100 bit, and the call count
    // stays at the two earlier refreshes.
    EXPECT_EQ(refresh(&computer, 0), 0u);
    EXPECT_EQ(table_refresh_calls, 2u);
    da_set_table_refresh(nullptr);
}

// --- the mount-manager interface -----------------------------------------------------

// A volume over a range of an in-memory disk, with scripted lock answers.
class scripted_volume : public vol_handler {
public:
    explicit scripted_volume(memory_disk* disk) : disk_(disk) {}
    // A request covering the bad sector fails without moving any data and reports how many sectors
    // lie before it. For sectors 1 to 4 with sector 3 bad, that is 2. Other requests go to the
    // disk with the partition's base added.
    bool raw_op(int code, da_sector first, void* buffer, da_sector count, da_sector* done) override {
        if (first <= bad_sector && bad_sector < first + count) {
            if (done)
                *done = bad_sector - first;
            return false;
        }
        return disk_->raw_op(code, first + base, buffer, count, done);
    }
    bool is_real_volume() const override { return true; }
    std::uint32_t volume_flags() const override { return 0x10; }
    void bind_partition(holder* partition) override { bound = partition; }
    void drop_state() override { ++drops; }
    std::string label_text() const override { return "DATA"; }
    bool try_lock() override { return lock_ok; }
    bool apply_letter(char letter, bool* changed) override {
        applied = letter;
        *changed = true;
        return true;
    }
    bool force_dismount() override { return true; }
    bool release_lock() override { return true; }

    // The largest sector number, which ordinary requests never reach, so no sector is bad until a
    // test picks one.
    da_sector bad_sector = ~da_sector(0);
    bool lock_ok = true;
    holder* bound = nullptr;
    int drops = 0;
    char applied = 0;

private:
    memory_disk* disk_;
};

class scripted_mounter : public volume_mounter_hook {
public:
    void assign_letters() override { ++assigned; }
    void release() override { ++released; }
    // Each call allocates a new volume that the caller must delete. Without a disk there is
    // nothing to build it on, and null is returned.
    vol_handler* new_volume() override {
        if (!disk)
            return nullptr;
        return new scripted_volume(disk);
    }
    // One bit per letter with A: at bit 0, so the mask starts at C: (bit 2) and bit 3 is cleared
    // for D:.
    std::uint32_t free_letters() override { return 0x3FFFFFC & ~(1u << 3); }  // D: taken

    memory_disk* disk = nullptr;
    int assigned = 0;
    int released = 0;
};

struct question_log {
    std::vector<da_sector> sectors;
    std::vector<da_value> owners;
};
// Points at the running test's log, since the hook function cannot capture it. It must be set
// before a question can be asked.
question_log* questions = nullptr;
int log_question(da_value, int, da_sector sector, da_value owner) {
    questions->sectors.push_back(sector);
    questions->owners.push_back(owner);
    return DA_IO_SKIP;
}

TEST(Mounter, NoneInstalledMeansNoVolumes) {
    ASSERT_EQ(da_get_volume_mounter(), nullptr);
    local_computer* computer = local_computer_get_or_create(0);
    EXPECT_EQ(computer->new_volume(), nullptr);
    computer->free_letters = 0x55;
    // Without a mounter the call fails and leaves the letter mask as it was, while the letter
    // scheme reads 8 instead of the 7 seen with one installed.
    EXPECT_FALSE(computer->assign_mount_letters());
    EXPECT_EQ(computer->free_letters, 0x55u);
    EXPECT_EQ(computer->own_letter_scheme, 8u);
    delete computer;
    EXPECT_EQ(local_computer_get(), nullptr);
}

TEST(Mounter, ScriptedMountManagerMakesVolumesAndLetters) {
    scripted_mounter mounter;
    da_set_volume_mounter(&mounter);
    local_computer* computer = local_computer_get_or_create(0);
    auto* disk = new memory_disk(computer);
    mounter.disk = disk;

    std::unique_ptr<vol_handler> volume(computer->new_volume());
    ASSERT_NE(volume, nullptr);
    volume->attach_to_disk(disk, 16);
    volume->last_sector = 31;
    volume->tag = 0x4242;
    EXPECT_EQ(volume->handle(), disk->handle());
    EXPECT_EQ(volume->sector_size, 512u);

    // Sectors are relative to the partition; the question gets them absolute
    // with the partition's identity.
    std::vector<std::uint8_t> data(512, 0x7E);
    ASSERT_TRUE(volume->op(DISK_OP_WRITE, 2, data.data(), 1, nullptr));
    EXPECT_EQ(disk->bytes[18 * 512], 0x7E);
    question_log log;
    questions = &log;
    da_io_error_hook_scope hook(log_question);
    static_cast<scripted_volume*>(volume.get())->bad_sector = 3;
    // Filled with 0xFF so that a zero in the skipped sector shows it was cleared, not merely left
    // unread.
    std::vector<std::uint8_t> run(4 * 512, 0xFF);
    // Reads partition sectors 1 to 4 with 3 bad. The question arrives once, for absolute sector 16
    // + 3 = 19, and the skip answer lets the read succeed. Sector 2, written above, lands at
    // offset 512 of the buffer.
    ASSERT_TRUE(volume->op(DISK_OP_READ, 1, run.data(), 4, nullptr));
    EXPECT_EQ(log.sectors, std::vector<da_sector>{19});
    EXPECT_EQ(log.owners, std::vector<da_value>{0x4242});
    EXPECT_EQ(run[512], 0x7E);
    EXPECT_EQ(run[2 * 512], 0);  // the skipped sector
    questions = nullptr;

    EXPECT_FALSE(computer->assign_mount_letters());
    EXPECT_EQ(mounter.assigned, 1);
    EXPECT_EQ(computer->own_letter_scheme, 7u);
    // The computer keeps the mask shifted down by two so that bit 0 means C:. Here 0x3FFFFF4
    // becomes 0xFFFFFD.
    EXPECT_EQ(computer->free_letters, (0x3FFFFFCu & ~(1u << 3)) >> 2);
    EXPECT_EQ(computer->free_letters & 1u, 1u);   // C: free
    EXPECT_EQ(computer->free_letters & 2u, 0u);   // D: taken

    // Deleting the computer is what releases the mounter, so the mounter stays installed until
    // after this and is uninstalled before it goes out of scope.
    delete computer;
    EXPECT_EQ(mounter.released, 1);
    da_set_volume_mounter(nullptr);
}

}  // namespace

}  // namespace computer_test
