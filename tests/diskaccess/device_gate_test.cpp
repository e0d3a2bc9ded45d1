// The gate holds to devices and to actions: a guard or a left-out range
// belongs to the device or image file it was taken on (not to the disk
// object's memory), a worker writes only under the guard of the action that
// started it, and the raw paths below a disk's op pass the same gate.
#include "disk/disk_u.h"
#include "diskaccess/device_use.h"
#include "diskaccess/hooks.h"
#include "disk/in_use_question.h"
#include "runtime/thread.h"
#include "tables/volume_lock.h"

#include "guarded_writes.h"
#include "held_open.h"
#include "other_action.h"
#include "seeded_bytes.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace device_gate_test {

namespace {

constexpr std::size_t kSectors = 2048;

// A disk over a test's image file, in memory the test chose, belonging to
// no computer.
disk_u* disk_at(void* memory, const std::string& path) {
    bool ok = false;
    auto* disk = new (memory) disk_u(path, false, &ok);
    disk->computer = nullptr;
    EXPECT_TRUE(ok) << path;
    return disk;
}

bool write_sector(stddisk* disk, da_sector sector) {
    std::vector<std::uint8_t> bytes(512, 0x5A);
    return disk->op(DISK_OP_WRITE, sector, bytes.data(), 1, nullptr);
}

// Runs `work` on a thread started the way the library's workers are, and
// waits for it.
bool on_worker(const std::function<bool()>& work) {
    struct call {
        const std::function<bool()>* work;
        bool result = false;
    } c{&work};
    auto thread = Processor::Thread::Create();
    if (thread->Start([](void* raw) {
            auto* c = static_cast<call*>(raw);
            c->result = (*c->work)();
            return 0;
        }, &c) != 0)
        return false;
    thread->Join();
    return c.result;
}

int answer_leave_out(da_value, std::uint32_t, const char*) { return LOCK_ANSWER_CONTINUE; }

class DeviceGate : public ::testing::Test {
protected:
    void SetUp() override {
        a = dir.file("a.img");
        b = dir.file("b.img");
        wipertest::write_bytes(a, wipertest::seeded_bytes(kSectors * 512, 1));
        wipertest::write_bytes(b, wipertest::seeded_bytes(kSectors * 512, 2));
    }
    void TearDown() override {
        da_set_lock_hook(nullptr);
        da_forget_left_out();
    }

    wipertest::TempDir dir;
    std::string a, b;
    alignas(disk_u) unsigned char memory[sizeof(disk_u)];
};

// One disk object freed and another made in its memory for another image:
// the second inherits neither the first one's guard nor what was left out
// of it. A second object for the same image (a rescan's) has both.
TEST_F(DeviceGate, GuardsAndLeftOutRangesHoldToTheDeviceNotToTheObject) {
    const std::vector<std::uint8_t> b_before = wipertest::read_bytes(b);
    {
        da_device_use_scope action;
        disk_u* first = disk_at(memory, a);
        ASSERT_FALSE(action.guard(first, 0, 0));
        EXPECT_TRUE(write_sector(first, 10));
        {
            bool ok = false;
            disk_u again(a, false, &ok);
            again.computer = nullptr;
            ASSERT_TRUE(ok);
            EXPECT_TRUE(write_sector(&again, 11)) << "the same image through a new object";
        }
        first->~disk_u();
        disk_u* other = disk_at(memory, b);
        EXPECT_FALSE(write_sector(other, 10)) << "another image in the freed object's memory";
        other->~disk_u();
    }
    EXPECT_TRUE(wipertest::read_bytes(b) == b_before);

    // Left out beside a holder of the first image.
    da_forget_left_out();
    da_set_lock_hook(answer_leave_out);
    {
        wipertest::HeldOpen holder(a, O_RDONLY);
        ASSERT_TRUE(holder.opened());
        da_device_use_scope action;
        disk_u* first = disk_at(memory, a);
        EXPECT_EQ(da_ask_before_write(action, first, 100, 50,
                                      da_in_use_object::by_device(Processor::String::fromUTF8("the first image"))),
                  da_in_use_answer::left_out);
        first->~disk_u();
    }
    disk_u* other = disk_at(memory, b);
    EXPECT_FALSE(da_left_out(other, 0, 0)) << "another image in the freed object's memory";
    other->~disk_u();
    disk_u* again = disk_at(memory, a);
    EXPECT_TRUE(da_left_out(again, 120, 1));
    EXPECT_FALSE(da_left_out(again, 150, 10));
    da_sector first = 90, count = 30;
    EXPECT_TRUE(da_trim_left_out(again, first, count));
    EXPECT_EQ(first, 90u);
    EXPECT_EQ(count, 10u);
    again->~disk_u();
}

// A worker writes under the guard of the action that started it, only in
// what that guard holds, and only while the action runs: never under
// another action's guard, nor when its action only reads or none started it.
TEST_F(DeviceGate, AWorkerWritesOnlyUnderTheGuardOfTheActionThatStartedIt) {
    const std::vector<std::uint8_t> before = wipertest::read_bytes(a);
    disk_u* disk = disk_at(memory, a);
    wipertest::OtherAction other(disk);
    ASSERT_TRUE(other.guarded());

    EXPECT_FALSE(on_worker([&] { return write_sector(disk, 10); })) << "a worker of no action";
    {
        da_device_use_scope reading(da_device_use_scope::reading);
        EXPECT_FALSE(on_worker([&] { return write_sector(disk, 10); })) << "a worker of a reading action";
    }

    std::promise<void> action_ended;
    std::optional<std::future<bool>> late;
    std::unique_ptr<Processor::Thread> outliving = Processor::Thread::Create();
    struct late_write {
        disk_u* disk;
        std::shared_future<void> ended;
        std::promise<bool> result;
    } late_call{disk, action_ended.get_future().share(), {}};
    {
        da_device_use_scope action;
        ASSERT_FALSE(action.guard(disk, 100, 100));
        struct write_case {
            da_sector sector;
            bool written;
        };
        for (const write_case& c : {write_case{150, true}, write_case{100, true}, write_case{99, false},
                                    write_case{200, false}, write_case{10, false}}) {
            SCOPED_TRACE(c.sector);
            EXPECT_EQ(on_worker([&] { return write_sector(disk, c.sector); }), c.written);
        }
        {
            da_device_use_scope reading(da_device_use_scope::reading);
            EXPECT_FALSE(on_worker([&] { return write_sector(disk, 150); })) << "started under a reading scope";
        }
        late = late_call.result.get_future();
        ASSERT_EQ(outliving->Start([](void* raw) {
                      auto* call = static_cast<late_write*>(raw);
                      call->ended.wait();
                      call->result.set_value(write_sector(call->disk, 150));
                      return 0;
                  }, &late_call),
                  0);
    }
    action_ended.set_value();
    EXPECT_FALSE(late->get()) << "a worker that outlived its action";
    outliving->Join();
    disk->~disk_u();

    std::vector<std::uint8_t> want = before;
    for (da_sector s : {da_sector{100}, da_sector{150}})
        std::fill(want.begin() + s * 512, want.begin() + (s + 1) * 512, 0x5A);
    EXPECT_TRUE(wipertest::read_bytes(a) == want);
}

// The stand-in volume of a disk without a mount manager writes and zeroes
// through the gate above an overlay's remapping: never into the overlay's
// sector 0, nowhere without its action's guard.
TEST_F(DeviceGate, TheStandInVolumeWritesOnlyThroughTheGate) {
    std::vector<std::uint8_t> bytes = wipertest::read_bytes(a);
    bytes[446 + 4] = 0x55;  // an overlay: the real table in sector 1
    bytes[510] = 0x55;
    bytes[511] = 0xAA;
    wipertest::write_bytes(a, bytes);
    disk_u* disk = disk_at(memory, a);
    disk->set_sector0_remap(true);
    ASSERT_TRUE(disk->sector0_remapped());
    std::vector<std::uint8_t> sector(512, 0x5A);
    {
        exclusive_disk_volume volume(disk);
        EXPECT_FALSE(volume.raw_zero(100, 8)) << "no action";
        EXPECT_FALSE(volume.raw_op(DISK_OP_WRITE, 100, sector.data(), 1, nullptr)) << "no action";
        da_device_use_scope action;
        ASSERT_FALSE(action.guard(disk, 0, 0));
        EXPECT_FALSE(volume.raw_op(DISK_OP_WRITE, 0, sector.data(), 1, nullptr)) << "the overlay's sector";
        EXPECT_FALSE(volume.raw_op(DISK_OP_WRITE, 0, sector.data(), 2, nullptr)) << "the overlay's sector";
        EXPECT_FALSE(volume.raw_zero(0, 8)) << "the overlay's sector";
        EXPECT_TRUE(volume.raw_op(DISK_OP_WRITE, 200, sector.data(), 1, nullptr));
    }
    disk->~disk_u();
    std::vector<std::uint8_t> want = bytes;
    std::fill(want.begin() + 200 * 512, want.begin() + 201 * 512, 0x5A);
    EXPECT_TRUE(wipertest::read_bytes(a) == want);
}

}  // namespace

}  // namespace device_gate_test
