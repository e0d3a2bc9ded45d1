// The job queue and its writers: slot split, the writer's failure handed to a
// blocked producer, Finish semantics, and direct writes on one disk.
#include "resizer/job_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "mem_disk.h"
#include "resizer/stored_fields.h"
#include "resizer/blkcopy.h"
#include "resizer/fs_none.h"

namespace job_queue_test {

using namespace resizer;
using rsztest::MemDisk;

namespace {

// An executor that waits until released before each job, and fails the job
// numbered failAt.
class GatedThread : public JobQueue::Thread {
public:
    // The wait releases the mutex, so Open and Discard can take it while the gate is shut. The
    // job's number is recorded before the failure is thrown, so a failed job counts as processed.
    void Process(void* job) override {
        std::unique_lock<std::mutex> lock(mutex);
        ready.wait(lock, [&] { return open; });
        int n = static_cast<int>(reinterpret_cast<std::intptr_t>(job));
        processed.push_back(n);
        threads.insert(std::this_thread::get_id());
        if (n == failAt) {
            // Any exception other than Error has no message record of its own, which lets a test
            // see what the queue makes of it.
            if (foreign) throw std::runtime_error("not ours");
            throw Error(msg::WriteError);
        }
    }
    void Discard(void* job) override {
        std::lock_guard<std::mutex> lock(mutex);
        discarded.push_back(static_cast<int>(reinterpret_cast<std::intptr_t>(job)));
    }
    void Open() {
        {
            // The flag changes under the lock so that a worker between testing it and going to
            // sleep cannot miss the wake-up.
            std::lock_guard<std::mutex> lock(mutex);
            open = true;
        }
        ready.notify_all();
    }

    std::mutex mutex;
    std::condition_variable ready;
    bool open = false;
    // The job numbers in these tests start at 1, so -1 means that none fails. This and foreign are
    // read on the worker and have to be set before the first Push.
    int failAt = -1;
    bool foreign = false;
    std::vector<int> processed, discarded;
    std::set<std::thread::id> threads;
};

// Carries the number in the pointer value itself. Nothing is allocated, and the pointer must not
// be dereferenced.
void* Job(int n) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(n)); }

class RawTarget : public NoFSProcessor {};

}  // namespace

TEST(JobQueue, RunsJobsInOrderOnOneWorkerThread) {
    // The executor is handed to the queue and the test does not delete it. Its records are read
    // while the queue is still in scope.
    auto* executor = new GatedThread;
    executor->Open();
    JobQueue queue(executor, 2);
    EXPECT_EQ(queue.WorkerCount(), 1u) << "an executor that does not clone gets one worker";
    // Twenty jobs go through a ring of two, so the producer may have to wait for space. The order
    // must survive that.
    for (int i = 1; i <= 20; ++i) queue.Push(Job(i));
    queue.Finish(true);
    std::vector<int> expected;
    for (int i = 1; i <= 20; ++i) expected.push_back(i);
    // Read without the lock, which is possible because Finish has waited for the last job.
    EXPECT_EQ(executor->processed, expected);
    ASSERT_EQ(executor->threads.size(), 1u);
    EXPECT_NE(*executor->threads.begin(), std::this_thread::get_id());
}

TEST(JobQueue, WriterFailureWakesTheBlockedProducerWithTheSameRecord) {
    auto* executor = new GatedThread;
    executor->failAt = 1;
    JobQueue queue(executor, 2);
    // The worker holds job 1; jobs 2 and 3 fill the ring; job 4 blocks until
    // the failure frees the producer.
    std::thread release([&] {
        // The pause gives the producer time to fill the ring and block. The result does not depend
        // on it: after job 1 fails nothing empties the ring any more, so one of the ten pushes has
        // to throw.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        executor->Open();
    });
    const MessageRecord* caught = nullptr;
    try {
        for (int i = 1; i <= 10; ++i) queue.Push(Job(i));
    } catch (const Error& e) {
        caught = e.record();
    }
    // Joined before any check, since destroying a thread that is still joinable ends the process.
    release.join();
    EXPECT_EQ(caught, msg::WriteError);
    EXPECT_EQ(executor->processed, std::vector<int>{1}) << "no job runs after the failure";
    // The failure is kept: Finish(true) throws it once, a second call returns.
    const MessageRecord* atFinish = nullptr;
    // Caught by hand because the record itself is compared: the producer and Finish must both
    // deliver the one the worker threw.
    try {
        queue.Finish(true);
    } catch (const Error& e) {
        atFinish = e.record();
    }
    EXPECT_EQ(atFinish, msg::WriteError);
    EXPECT_NO_THROW(queue.Finish(true));
}

TEST(JobQueue, ForeignExceptionOnTheWorkerBecomesUnhandled) {
    auto* executor = new GatedThread;
    executor->failAt = 2;
    executor->foreign = true;
    executor->Open();
    JobQueue queue(executor, 2);
    queue.Push(Job(1));
    // This push cannot throw, since the only failing job is the one it adds. The error can
    // therefore appear no earlier than Finish.
    queue.Push(Job(2));
    try {
        queue.Finish(true);
        FAIL() << "the failure is rethrown";
    } catch (const Error& e) {
        EXPECT_EQ(e.record(), msg::Unhandled);
    }
}

TEST(JobQueue, FinishWithoutRethrowDiscardsWhatIsQueued) {
    auto* executor = new GatedThread;
    {
        JobQueue queue(executor, 2);
        queue.Push(Job(1));
        queue.Push(Job(2));
        // The worker is held at the closed gate and Finish waits for it, so another thread has to
        // open the gate while the call is running.
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            executor->Open();
        });
        queue.Finish(false);
        release.join();
        // How many jobs run before the stop depends on timing, but each must end up in exactly one
        // of the two lists. A job in neither would leak whatever it holds.
        EXPECT_EQ(executor->processed.size() + executor->discarded.size(), 2u);
        EXPECT_EQ(queue.WorkerCount(), 0u);
    }
}

TEST(SectorWriter, TenSectorsSplitTwoTwoThreeThreeBetweenTwoDisks) {
    MemDisk target(100);
    RawTarget processor;
    processor.SetPlacement(&target, 0, 0, 100, nullptr, nullptr, nullptr);
    AlignedBuffer buffer(10 * 512, 512);
    SectorWriter writer(10, 512, buffer.data(), &processor, false);
    ASSERT_TRUE(writer.Queued());
    // Matches dividing what is left by the slots left: 10 / 4 = 2, 8 / 3 = 2, 6 / 2 = 3, 3 / 1 =
    // 3. The sum is the full buffer, with no sector lost to rounding.
    const std::uint64_t parts[4] = {2, 2, 3, 3};
    std::uint64_t offset = 0;
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(writer.SlotAt(i).capacity, parts[i]) << i;
        // The slots are consecutive parts of the caller's one buffer, starting at sectors 0, 2, 4
        // and 7, so the buffer must outlive the writer.
        EXPECT_EQ(writer.SlotAt(i).buffer, buffer.data() + offset * 512) << i;
        offset += parts[i];
    }
    writer.Finish();
}

TEST(SectorWriter, OneDiskWritesDirectlyOnTheCallersThread) {
    MemDisk disk(100);
    RawTarget processor;
    processor.SetPlacement(&disk, 0, 50, 50, nullptr, nullptr, nullptr);
    AlignedBuffer buffer(10 * 512, 512);
    SectorWriter writer(10, 512, buffer.data(), &processor, true);
    EXPECT_FALSE(writer.Queued());
    // Without a queue nothing is filled while something else is written, so one slot gets the
    // whole buffer.
    EXPECT_EQ(writer.SlotAt(0).capacity, 10u);
    // The position is relative to the processor's start: 3 becomes sector 50 + 3 = 53 on the disk.
    writer.Write(3, 10);
    writer.Write(13, 10);
    writer.Finish();
    ASSERT_EQ(disk.writes.size(), 2u);
    EXPECT_EQ(disk.writes[0].first, 53u);
    EXPECT_EQ(disk.writerThreads, std::set<std::thread::id>{std::this_thread::get_id()});
}

TEST(BlockWriter, QueuedSlotsAdvanceBufferAndListByBlocks) {
    MemDisk source(100), target(400);
    RawTarget processor;
    processor.SetPlacement(&target, 0, 0, 400, nullptr, nullptr, nullptr);
    processor.blockSize = 4;
    // The number of slots depends on whether source and target are the same disk: four for two
    // disks, one otherwise.
    EXPECT_EQ(BlockWriter::SlotCount(&processor, &source), 4u);
    EXPECT_EQ(BlockWriter::SlotCount(&processor, &target), 1u);

    std::uint64_t list[10];
    AlignedBuffer buffer(10 * 4 * 512, 512);
    // A block is 4 * 512 = 2048 bytes, and each is filled with its number plus 1. No block is
    // zero, so one that was not written cannot pass for block 0.
    for (std::size_t i = 0; i < buffer.size(); ++i) buffer.data()[i] = static_cast<std::uint8_t>(i / 2048 + 1);
    BlockWriter writer(list, 10, buffer.data(), &processor, &source);
    ASSERT_TRUE(writer.Queued());
    // The split is again 2, 2, 3, 3, now in blocks: slot 2 starts at block 4 and slot 3 at block
    // 7. List and buffer must advance together, or data would go to another block's address.
    EXPECT_EQ(writer.SlotAt(2).list, list + 4);
    EXPECT_EQ(writer.SlotAt(3).buffer, buffer.data() + 7 * 4 * 512);
    // Blocks 0..9 of the buffer go to target blocks 90..99, in slot order.
    std::uint64_t next = 90;
    for (unsigned i = 0; i < 4; ++i) {
        // Fetched anew in each round, because Flush hands the filled slot over and moves on to the
        // next one.
        BlockWriter::Slot& slot = writer.Current();
        for (std::uint64_t k = 0; k < slot.capacity; ++k) slot.list[k] = next++;
        writer.Flush(slot.capacity);
    }
    writer.Finish();
    // Target block 90 + b starts at sector 4 * (90 + b); the last block, 99, ends with sector 399,
    // the last of the disk.
    for (unsigned b = 0; b < 10; ++b) EXPECT_EQ(target.Sector(4 * (90 + b))[0], b + 1) << b;
    EXPECT_EQ(target.writerThreads.count(std::this_thread::get_id()), 0u);
}

}  // namespace job_queue_test
