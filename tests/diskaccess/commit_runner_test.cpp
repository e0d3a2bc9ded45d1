// The runner of a commit: its status board with generation stamps and the
// status event, its handlers on the hooks, the read/write error question,
// cancel, the outcome of a run, and the check after a disk scan.
#include "disk/cancel_flag.h"
#include "front/command_log.h"
#include "diskaccess/commit_runner.h"
#include "disk/computer.h"
#include "diskaccess/da_init.h"
#include "disk/discovery.h"
#include "diskaccess/disk.h"
#include "diskaccess/front.h"
#include "front/fs_info.h"
#include "diskaccess/hooks.h"
#include "diskaccess/operation_list.h"
#include "runtime/message_catalogue.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "only_disks.h"
#include "front/front_context.h"

namespace commit_runner_test {

namespace {

using DaProcessor::Commit;
using DaProcessor::CommitStatus;
using Processor::MessageRecord;

// Seconds the runner's status clock reads through fixed_clock. A test moves it by hand, so an
// elapsed time is exact: started at 1000 and read at 1007 gives 7. SetUp puts it back to 1000, so
// a value left by one test does not reach the next.
std::int64_t fixed_now = 1000;
std::int64_t fixed_clock() { return fixed_now; }

// An observer that answers every question with one button and keeps what
// it was asked.
class ScriptedMessenger : public Processor::Messenger {
public:
    std::uint32_t Ask(const MessageRecord& record) override {
        // Stores a copy, because the tests look at the records after the hook call that raised the
        // question has returned.
        asked.push_back(record);
        return button;
    }
    void CancelQuestion(std::int32_t) override {}
    void CancelAllQuestions() override {}

    std::uint32_t button = 0;
    std::vector<MessageRecord> asked;
};

// A runner that counts the board's changes.
class CountingCommit : public Commit {
public:
    // Counts first, then hands the status on to the base class, so that the runner's own handling
    // of a change stays in place while it is being counted.
    void OnStatusChanged(const CommitStatus& status) override {
        ++changes;
        Commit::OnStatusChanged(status);
    }
    int changes = 0;
};

// Starts the model with a discovery configuration that names no disk, so the tests do not depend
// on the machine's drives. Hooks, clock and cancel flag are process-wide, so TearDown has to put
// them back. The three hooks that only HooksAreSavedOnceAndPutBack sets are cleared by that test
// itself.
struct CommitRunner : ::testing::Test {
    void SetUp() override {
        da_context_reset();
        da_set_discovery_config(only({}));
        da_register_processors();
        da_init(DA_INIT_LOGGED);
        fixed_now = 1000;
        DaProcessor::SetStatusClock(fixed_clock);
        // Waiting with a timeout of 0 asks whether the event is set and resets it in the same
        // call. Without this, a change left over from an earlier test would look like one made by
        // the current test.
        DaProcessor::WaitStatusChange(0);  // the event starts reset
    }
    void TearDown() override {
        DaProcessor::SetStatusClock(nullptr);
        da_shutdown();
        da_set_user_op_run_hook(nullptr);
        da_set_discovery_config(only({}));
        da_set_cancel(false);
        da_context_reset();
    }
};

// Builds the argument for both directions: the flag bits choose which fields SetStatus writes or
// GetStatus returns. With changed_only, stamp is the last change the reader has already seen, and
// 0 means it has seen none.
CommitStatus request(std::uint32_t flags, std::uint32_t stamp = 0) {
    CommitStatus s;
    s.flags = flags;
    s.stamp = stamp;
    return s;
}

// --- the board -------------------------------------------------------------------------------

TEST_F(CommitRunner, TimeComesOnlyWithTheWorkDone) {
    Commit c;
    ASSERT_TRUE(c.Begin());
    // Begin took its start time at 1000, so the board's time is now 1007 - 1000 = 7 seconds.
    fixed_now = 1007;

    // Stamp mode right after Begin: done_work never changed, so it is not
    // returned, and time comes only with it.
    CommitStatus s = request(0x80 | 0x40 | 0x400 | 0x2 | CommitStatus::changed_only);
    EXPECT_TRUE(c.GetStatus(s));
    // GetStatus rewrites flags to say which fields it filled in. The bits for done_work (0x2) and
    // time (0x400) were asked for and come back cleared, so a reader must test the returned flags
    // before using a field.
    EXPECT_EQ(s.flags & 0x7FF, 0x80u | 0x40u);
    EXPECT_EQ(s.state, CommitStatus::state_running);
    EXPECT_EQ(s.running, 1);
    EXPECT_EQ(s.time, 0);
    EXPECT_NE(s.stamp, 0u);

    // Full mode: done_work comes (never changed, stamp 0) and time is the
    // seconds since Begin.
    s = request(0x80 | 0x400 | 0x2);
    EXPECT_TRUE(c.GetStatus(s));
    EXPECT_EQ(s.flags & 0x7FF, 0x80u | 0x400u | 0x2u);
    EXPECT_EQ(s.time, 7);

    // Time without the work done is never returned; nothing that changed
    // was returned either.
    s = request(0x400);
    EXPECT_FALSE(c.GetStatus(s));
    EXPECT_EQ(s.flags & 0x7FF, 0u);
    c.End();
}

// A write that changes nothing must leave no trace: no new generation, no event and no call of
// OnStatusChanged. Otherwise a reader waiting on the event would wake for nothing.
TEST_F(CommitRunner, SameValueTwiceStampsOnceAndSetsTheEventOnce) {
    CountingCommit c;
    // Read before the write because a change is stamped with the generation current at that
    // moment, and the counter moves on afterwards. With generation g, the field gets stamp g and
    // Generation() becomes g + 1, which is what the checks on s.stamp and Generation() below rely
    // on.
    const std::uint32_t generation = c.Generation();
    CommitStatus set = request(0x8);
    set.step_done = 42;
    c.SetStatus(set);
    EXPECT_TRUE(DaProcessor::WaitStatusChange(0));
    EXPECT_EQ(c.Generation(), generation + 1);

    c.SetStatus(set);
    EXPECT_FALSE(DaProcessor::WaitStatusChange(0));
    EXPECT_EQ(c.Generation(), generation + 1);
    EXPECT_EQ(c.changes, 1);

    // A reader that has seen the first change gets nothing more.
    CommitStatus s = request(0x8 | CommitStatus::changed_only);
    EXPECT_TRUE(c.GetStatus(s));
    EXPECT_EQ(s.step_done, 42u);
    EXPECT_EQ(s.stamp, generation);
    // Handing back the stamp just received means "newer than this". The field's stamp equals it,
    // so the field is left out and the call returns false.
    CommitStatus again = request(0x8 | CommitStatus::changed_only, s.stamp);
    EXPECT_FALSE(c.GetStatus(again));
    EXPECT_EQ(again.flags & 0x8, 0u);

    // Texts: an empty text equals the empty board text, an invalid one does not.
    CommitStatus text = request(0x200);
    c.SetStatus(text);
    EXPECT_EQ(c.changes, 1);
    // In ICU a bogus string differs from an empty one in comparison, so this write counts as a
    // change although neither text has any characters.
    text.extra_text.setToBogus();
    c.SetStatus(text);
    EXPECT_EQ(c.changes, 2);
}

// The low 32 bits of 3 << 40 are all zero, so a field or a copy cut to 32 bits would show 0 here,
// and 0xFFFFFFFF for the value one below it.
TEST_F(CommitRunner, SixtyFourBitWorkIsCarriedWhole) {
    Commit c;
    CommitStatus set = request(0x1 | 0x2);
    set.total_work = 3ull << 40;  // a disk over 2 TiB, in sectors times passes
    set.done_work = (3ull << 40) - 1;
    c.SetStatus(set);
    CommitStatus s = request(0x1 | 0x2);
    c.GetStatus(s);
    EXPECT_EQ(s.total_work, 3ull << 40);
    EXPECT_EQ(s.done_work, (3ull << 40) - 1);
}

// Follows one reader across a cancel and a second Begin with a single running stamp. This works
// only if the generation keeps growing between runs: if it started again from a low value, the
// reader's old stamp would hide the changes of the new run.
TEST_F(CommitRunner, AReaderSeesEveryChangeThroughACancelAndIntoTheNextRun) {
    Commit c;
    // What a reader polling in stamp mode has seen.
    CommitStatus seen;
    // One poll sends the stamp of the last poll, keeps the new one, and takes over a value only
    // when its flag bit came back. A field that was not returned has no meaning in s and must not
    // overwrite what the reader already knows.
    auto poll = [&] {
        CommitStatus s = request(0x8 | 0x80 | CommitStatus::changed_only, seen.stamp);
        const bool changed = c.GetStatus(s);
        seen.stamp = s.stamp;
        if (s.flags & 0x8)
            seen.step_done = s.step_done;
        if (s.flags & 0x80)
            seen.state = s.state;
        return changed;
    };
    ASSERT_TRUE(c.Begin());
    for (std::uint64_t done = 1; done <= 5; ++done)
        da_call_step_progress_hook(done, 10);
    // Five changes were made between two polls. The board keeps the latest value of a field and no
    // queue of changes, so one poll catches up and sees 5.
    EXPECT_TRUE(poll());
    EXPECT_EQ(seen.step_done, 5u);
    c.RequestCancel();
    EXPECT_TRUE(poll());
    EXPECT_EQ(seen.state, CommitStatus::state_cancelled);
    da_call_step_progress_hook(6, 10);  // the chunk that was under way
    EXPECT_TRUE(poll());
    // After a cancel the step numbers still move, while the state stays cancelled.
    EXPECT_EQ(seen.step_done, 6u);
    c.End();

    ASSERT_TRUE(c.Begin());
    EXPECT_TRUE(poll());
    EXPECT_EQ(seen.state, CommitStatus::state_running);
    da_call_step_progress_hook(1, 10);
    EXPECT_TRUE(poll());
    EXPECT_EQ(seen.step_done, 1u);
    // Nothing has changed since the poll before, so the same stamp yields nothing.
    EXPECT_FALSE(poll());
    c.End();
}

// --- hooks -----------------------------------------------------------------------------------

int outside_io(da_value, int, da_sector, da_value) { return 77; }
void outside_operation(std::uint32_t) {}
int outside_step(std::uint64_t, std::uint64_t) { return 0; }

TEST_F(CommitRunner, HooksAreSavedOnceAndPutBack) {
    da_set_io_error_hook(outside_io);
    da_set_operation_hook(outside_operation);
    da_set_step_progress_hook(outside_step);

    Commit c;
    c.RestoreHooks();  // nothing installed: nothing changes
    EXPECT_EQ(da_get_io_error_hook(), outside_io);
    EXPECT_EQ(DaProcessor::CurrentCommit(), nullptr);

    c.InstallHooks();
    // Kept so that the test can check, after the nested runner has gone, that the first runner's
    // own handler is back in the hook.
    const da_io_error_hook handler = da_get_io_error_hook();
    EXPECT_NE(handler, outside_io);
    c.InstallHooks();  // must not save the runner's own handlers
    EXPECT_EQ(DaProcessor::CurrentCommit(), &c);

    // A second runner over the first hands back to it.
    Commit inner;
    inner.InstallHooks();
    EXPECT_EQ(DaProcessor::CurrentCommit(), &inner);
    inner.RestoreHooks();
    EXPECT_EQ(DaProcessor::CurrentCommit(), &c);
    EXPECT_EQ(da_get_io_error_hook(), handler);

    // One restore is enough although InstallHooks ran twice on c. The installs are not counted,
    // and what was saved the first time comes back.
    c.RestoreHooks();
    EXPECT_EQ(da_get_io_error_hook(), outside_io);
    EXPECT_EQ(da_get_operation_hook(), outside_operation);
    EXPECT_EQ(da_get_step_progress_hook(), outside_step);
    EXPECT_EQ(DaProcessor::CurrentCommit(), nullptr);
    // The fixture's TearDown does not reset these three hooks, so they are cleared here before the
    // next test runs.
    da_set_io_error_hook(nullptr);
    da_set_operation_hook(nullptr);
    da_set_step_progress_hook(nullptr);
}

// --- the read/write error question ---------------------------------------------------------

TEST_F(CommitRunner, DiskErrorQuestionCarriesTheRecordAndMapsButtons) {
    // Declared before the runner so that it is destroyed after it. The runner is given a pointer
    // to the observer and calls it from inside the hook.
    ScriptedMessenger observer;
    Commit c;
    c.SetObserver(&observer);
    ASSERT_TRUE(c.Begin());

    // Three buttons have an answer of their own. The rest ends in abort: 0x40, no button at all
    // (0), and 0x20, which the question does not offer. An unexpected reply therefore cannot lead
    // to a retry or a skip.
    const struct {
        std::uint32_t button;
        int answer;
    } buttons[] = {
        {0x800, DA_IO_RETRY}, {0x1000, DA_IO_SKIP}, {0x2000, DA_IO_IGNORE_ALL},
        {0x40, DA_IO_ABORT},  {0, DA_IO_ABORT},     {0x20, DA_IO_ABORT},
    };
    for (const auto& b : buttons) {
        observer.button = b.button;
        // The call goes the whole way: the hook reaches the runner's handler, the handler asks the
        // observer, and the button that comes back is turned into the disk layer's answer.
        EXPECT_EQ(da_call_io_error_hook(0, DISK_OP_WRITE, 1234, 0), b.answer) << std::hex << b.button;
    }

    // Ties each operation code to its heading and its text. The text is formatted with the sector,
    // 99, and with disk number 0, because the call passes no disk.
    const struct {
        int operation;
        int heading;
        icu::UnicodeString text;
    } texts[] = {
        {2, 474, Processor::format_message_text(473, 99, 0)},
        {3, 480, Processor::format_message_text(479, 99, 0)},
        {4, 478, Processor::format_message_text(477, 99, 0)},
        {5, 476, Processor::format_message_text(475, 99, 0)},
    };
    for (const auto& t : texts) {
        // Drops earlier questions, so that the count of one and asked[0] belong to the call that
        // follows.
        observer.asked.clear();
        da_call_io_error_hook(0, t.operation, 99, 0);
        ASSERT_EQ(observer.asked.size(), 1u);
        const MessageRecord& r = observer.asked[0];
        EXPECT_EQ(r.key, 0);
        EXPECT_EQ(r.code, 0x101F4u);
        // 0x3851 is 0x800 + 0x1000 + 0x2000 + 0x40 + 0x10 + 0x1, so it contains the bits of the
        // four buttons 0x800, 0x1000, 0x2000 and 0x40 tried above. 0x20 is not among them.
        EXPECT_EQ(r.flags, 0x3851u);
        EXPECT_EQ(r.heading, icu::UnicodeString(Processor::message_text(t.heading)));
        // If the message were absent from the catalogue, both sides of the comparison above could
        // be empty and still match. This check rules that out.
        EXPECT_FALSE(r.heading.isEmpty());
        EXPECT_EQ(r.text, t.text);
        EXPECT_TRUE(r.caption.isEmpty());
        EXPECT_TRUE(r.settings_key.isEmpty());
    }
    observer.asked.clear();
    // For an operation code outside the table the question is still put, with empty texts, so the
    // user can still decide about the transfer.
    da_call_io_error_hook(0, 9, 99, 0);
    ASSERT_EQ(observer.asked.size(), 1u);
    EXPECT_TRUE(observer.asked[0].heading.isEmpty());
    EXPECT_TRUE(observer.asked[0].text.isEmpty());

    // No observer: abort. Locks are never asked about.
    c.SetObserver(nullptr);
    EXPECT_EQ(da_call_io_error_hook(0, DISK_OP_READ, 1, 0), DA_IO_ABORT);
    EXPECT_EQ(da_call_lock_hook(0, 0, nullptr), 1);
    c.End();
}

// The user answers only once another thread has read the board and
// cancelled: the runner must not hold its mutex while the question waits.
class BlockingMessenger : public Processor::Messenger {
public:
    std::uint32_t Ask(const MessageRecord&) override {
        // The wait gives this mutex up, so the other thread can take it to set board_read. The
        // limit of 20 seconds turns a deadlock into a failed test: wait_for returns the
        // predicate's value, so released stays false when the time runs out first.
        std::unique_lock<std::mutex> lock(mutex);
        asking = true;
        changed.notify_all();
        released = changed.wait_for(lock, std::chrono::seconds(20), [this] { return board_read; });
        return 0x800;  // retry; the cancel must win over it
    }
    void CancelQuestion(std::int32_t) override {}
    void CancelAllQuestions() override {}

    std::mutex mutex;
    std::condition_variable changed;
    bool asking = false;
    bool board_read = false;
    bool released = false;
};

// The test thread plays the worker that is stuck in the question, and the second thread plays the
// interface. If the runner held its mutex during Ask, GetStatus would block there, board_read
// would stay false and the wait would time out.
TEST_F(CommitRunner, AnotherThreadReadsAndCancelsWhileAQuestionWaits) {
    BlockingMessenger observer;
    Commit c;
    c.SetObserver(&observer);
    ASSERT_TRUE(c.Begin());

    std::thread gui([&] {
        {
            std::unique_lock<std::mutex> lock(observer.mutex);
            // The predicate covers the case where the question was put before this thread began to
            // wait, since that notification would otherwise be lost. The inner scope ends the lock
            // before the runner is called.
            observer.changed.wait(lock, [&] { return observer.asking; });
        }
        CommitStatus s = request(0x80 | 0x40);
        c.GetStatus(s);
        c.RequestCancel();
        std::lock_guard<std::mutex> lock(observer.mutex);
        observer.board_read = true;
        observer.changed.notify_all();
    });
    const int answer = da_call_io_error_hook(0, DISK_OP_WRITE, 5, 0);
    // Joining first makes the other thread's work complete before the results are checked.
    gui.join();

    EXPECT_TRUE(observer.released) << "the question held the runner's mutex";
    EXPECT_EQ(answer, DA_IO_ABORT);
    EXPECT_TRUE(c.IsCancelled());
    CommitStatus s = request(0x80 | 0x40);
    c.GetStatus(s);
    EXPECT_EQ(s.state, CommitStatus::state_cancelled);
    // End has not been called yet: the cancel alone takes the running mark off the board.
    EXPECT_EQ(s.running, 0);
    c.End();
}

// A host whose progress display waits for its GUI thread, which meanwhile
// reads the board and cancels.
class WaitingHost : public Commit {
public:
    // The base class runs first so that the board already holds the new step when the other thread
    // reads it. The wait then imitates a display call that returns only once the interface thread
    // has answered.
    void OnStepProgress(std::uint64_t done, std::uint64_t total) override {
        Commit::OnStepProgress(done, total);
        std::unique_lock<std::mutex> lock(mutex);
        waiting = true;
        changed.notify_all();
        released = changed.wait_for(lock, std::chrono::seconds(20), [this] { return gui_done; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool waiting = false;
    bool gui_done = false;
    bool released = false;
};

TEST_F(CommitRunner, AHostWaitingForItsGuiInAProgressSlotDoesNotBlockTheGui) {
    WaitingHost c;
    ASSERT_TRUE(c.Begin());
    std::thread gui([&] {
        {
            std::unique_lock<std::mutex> lock(c.mutex);
            c.changed.wait(lock, [&] { return c.waiting; });
        }
        CommitStatus s = request(0x8);
        c.GetStatus(s);
        // The value 1 comes from the progress call that is still waiting in the other thread, so
        // it was on the board before the host's own code began to wait.
        EXPECT_EQ(s.step_done, 1u);
        c.RequestCancel();
        std::lock_guard<std::mutex> lock(c.mutex);
        c.gui_done = true;
        c.changed.notify_all();
    });
    da_call_step_progress_hook(1, 2);
    gui.join();
    EXPECT_TRUE(c.released) << "the progress slot held the runner's mutex";
    EXPECT_TRUE(c.IsCancelled());
    c.End();
}

// --- cancel and the outcome of a run -------------------------------------------------------

std::int32_t final_state(Commit& c) {
    // Reads state and running together and also checks that the run is over, so it belongs after
    // End.
    CommitStatus s = request(0x80 | 0x40);
    c.GetStatus(s);
    EXPECT_EQ(s.running, 0);
    return s.state;
}

// The runner keeps a cancel mark of its own, because the front's flag is cleared by the next
// command and a commit is made of commands. The mark outlives End, so the result can still be
// read, and it goes with the next Begin.
TEST_F(CommitRunner, ACancelHoldsUntilTheNextBegin) {
    Commit c;
    ASSERT_TRUE(c.Begin());
    EXPECT_FALSE(c.IsCancelled());
    c.RequestCancel();
    EXPECT_TRUE(da_cancel_requested());
    da_command(DA_CHECKPOINT, 0);  // any command clears the front's flag
    EXPECT_FALSE(da_cancel_requested());
    EXPECT_TRUE(c.IsCancelled());

    // Progress after the cancel does not bring the board back to running.
    da_call_step_progress_hook(1, 2);
    da_call_operation_hook(265);
    CommitStatus s = request(0x80);
    c.GetStatus(s);
    EXPECT_EQ(s.state, CommitStatus::state_cancelled);

    c.End();
    EXPECT_EQ(final_state(c), CommitStatus::state_cancelled);
    da_command(DA_CANCEL, 1);  // left over from earlier work
    // Two things must not carry over into this run: the runner's own mark from the last one and
    // the front's flag set just above.
    ASSERT_TRUE(c.Begin());
    EXPECT_FALSE(c.IsCancelled());
    c.End();
    EXPECT_EQ(final_state(c), CommitStatus::state_done);
}

std::uint8_t failing_user_operation(std::uint32_t, std::uint32_t, std::uint32_t*) { return 0; }
std::uint8_t cancelled_user_operation(std::uint32_t, std::uint32_t, std::uint32_t*) {
    da_command(DA_CANCEL, 1);  // stopped after its current chunk; the commit reports it
    return 1;
}

// Checks that RunCommit's result, the front's error code and the final state on the board agree
// for the four ways an operation can go. The cancelled hook returns 1, success, so the hook's
// result alone cannot decide the outcome.
TEST_F(CommitRunner, AFailedOrCancelledOperationNeverEndsAsDone) {
    const struct {
        da_user_op_run_hook run;
        std::int32_t state;
        std::uint32_t error;
    } cases[] = {
        {[](std::uint32_t, std::uint32_t, std::uint32_t*) -> std::uint8_t { return 1; }, CommitStatus::state_done, 0},
        // No hook: nothing runs the operation, so it fails.
        {nullptr, CommitStatus::state_failed, 23},
        {failing_user_operation, CommitStatus::state_failed, 23},
        {cancelled_user_operation, CommitStatus::state_cancelled, DA_ERR_OPERATION},
    };
    for (const auto& k : cases) {
        da_set_user_op_run_hook(k.run);
        // Queued again for each case, because a commit empties the log.
        da_command(DA_QUEUE_USER_OPERATION, 1);
        Commit c;
        ASSERT_TRUE(c.Begin());
        EXPECT_EQ(c.RunCommit(), k.state == CommitStatus::state_done);
        EXPECT_EQ(da_get_value(DA_ERROR), k.error);
        c.End();
        EXPECT_EQ(final_state(c), k.state);
    }

    // The same when the host commits by itself: End reads what the commit left.
    da_set_user_op_run_hook(failing_user_operation);
    da_command(DA_QUEUE_USER_OPERATION, 1);
    Commit c;
    ASSERT_TRUE(c.Begin());
    da_commit();
    c.End();
    EXPECT_EQ(final_state(c), CommitStatus::state_failed);
}

// The report itself marks the run as failed, not the value of its code. Code 0 is tried as well
// because a test for a nonzero code would take that run for a good one.
TEST_F(CommitRunner, AReportedErrorEndsTheRunAsFailed) {
    for (std::uint8_t code : {std::uint8_t{17}, std::uint8_t{0}}) {
        Commit c;
        ASSERT_TRUE(c.Begin());
        da_call_error_hook(0, 0, 23, code, "Bad boot sector", 0);
        EXPECT_EQ(c.GetErrorCode(), code);
        c.End();
        EXPECT_EQ(final_state(c), CommitStatus::state_failed) << int(code);
    }
}

// --- progress --------------------------------------------------------------------------------

TEST_F(CommitRunner, OperationStartsAndStepsMoveTheWorkDone) {
    Commit c;
    ASSERT_TRUE(c.Begin());
    // The second operation is so much larger than the first that a mistake in either share shows
    // in the sum. total_work is set by hand to the sum of the two, 300 + 2^40.
    DaProcessor::AddOperation(Processor::String(u"first"), 300);
    DaProcessor::AddOperation(Processor::String(u"second"), 1ull << 40);
    DaProcessor::GetOperationList().total_work = 300 + (1ull << 40);

    auto board = [&] {
        // 0x3FF asks for the ten field bits below time (0x400). Without changed_only the fields
        // come back whether or not they have changed.
        CommitStatus s = request(0x3FF);
        c.GetStatus(s);
        return s;
    };
    da_call_operation_hook(34);
    CommitStatus s = board();
    EXPECT_EQ(s.operation_text, icu::UnicodeString(u"first"));
    EXPECT_EQ(s.action_text, icu::UnicodeString(Processor::message_text(1300)));
    EXPECT_EQ(s.phase, CommitStatus::phase_operation_started);
    EXPECT_EQ(s.done_work, 0u);
    EXPECT_EQ(s.total_work, 300 + (1ull << 40));

    da_call_step_progress_hook(1, 3);
    // One third of the first operation's 300 is 100, on top of 0 for the operations before it.
    EXPECT_EQ(board().done_work, 100u);
    EXPECT_EQ(board().phase, CommitStatus::phase_progress);

    da_call_operation_hook(64);
    EXPECT_EQ(board().operation_text, icu::UnicodeString(u"second"));
    // Starting the second operation counts the first one in full, although its last step report
    // stood at 1 of 3.
    EXPECT_EQ(board().done_work, 300u);
    // Products beyond 64 bits still give the share.
    da_call_step_progress_hook(1ull << 39, 1ull << 40);
    // The second operation's size times the step done is 2^40 * 2^39 = 2^79, which does not fit in
    // 64 bits. The share is one half, so the board shows 300 + 2^39.
    EXPECT_EQ(board().done_work, 300 + (1ull << 39));
    // A step without a total counts nothing of the step; more than the total
    // counts the whole step.
    da_call_step_progress_hook(5, 0);
    s = board();
    EXPECT_EQ(s.done_work, 300u);
    EXPECT_EQ(s.step_total, 0u);
    da_call_step_progress_hook(9, 3);
    // 9 of 3 is held at the full step, which gives 300 + 2^40. Without that limit done_work would
    // pass total_work.
    EXPECT_EQ(board().done_work, 300 + (1ull << 40));

    da_call_operation_hook(265);
    s = board();
    // Notice 265 sets the work to its total and the step to 0 of 1, but the state stays running
    // until End decides the outcome.
    EXPECT_EQ(s.done_work, s.total_work);
    EXPECT_EQ(s.operation_text, icu::UnicodeString(Processor::message_text(1188)));
    EXPECT_EQ(s.step_total, 1u);
    EXPECT_EQ(s.step_done, 0u);
    EXPECT_EQ(s.state, CommitStatus::state_running);
    c.End();
    EXPECT_EQ(DaProcessor::GetOperationList().count, 0u);
}

TEST_F(CommitRunner, VolumeProgressShowsItsTextUntilDoneAndNotAfterACancel) {
    Commit c;
    ASSERT_TRUE(c.Begin());
    da_call_progress_hook(0, 0, 1, 4);
    CommitStatus s = request(0x4 | 0x8 | 0x20);
    c.GetStatus(s);
    EXPECT_EQ(s.step_done, 1u);
    EXPECT_EQ(s.step_total, 4u);
    EXPECT_FALSE(s.action_text.isEmpty());

    // Done: the numbers only.
    const std::uint32_t before = c.Generation();
    da_call_progress_hook(0, 0, 4, 4);
    // The next change is stamped with the value of before, so asking from before - 1 returns just
    // what the 4 of 4 call wrote. A cleared 0x20 bit then shows that it left the action text
    // alone.
    s = request(0x20 | CommitStatus::changed_only, before - 1);
    c.GetStatus(s);
    EXPECT_EQ(s.flags & 0x20, 0u);

    da_call_lock_progress_hook(0, 2, 3);
    s = request(0x8 | 0x20);
    c.GetStatus(s);
    EXPECT_EQ(s.step_done, 2u);

    c.RequestCancel();
    const std::uint32_t cancelled = c.Generation();
    da_call_progress_hook(0, 0, 1, 4);
    da_call_lock_progress_hook(0, 1, 3);
    // An unchanged generation proves that neither call wrote to the board. This differs from the
    // step progress hook, whose numbers still move after a cancel.
    EXPECT_EQ(c.Generation(), cancelled);
    c.End();
}

// --- on a disk ------------------------------------------------------------------------------

std::string make_image(const wipertest::TempDir& dir, std::uint64_t bytes, char fill) {
    const std::string path = dir.file("disk.img");
    std::ofstream out(path, std::ios::binary);
    // Writes whole blocks of 64 KiB, so a size that is not a multiple of that is rounded up. The 4
    // MiB used here are exactly 64 blocks.
    std::vector<char> block(1 << 16, fill);
    for (std::uint64_t done = 0; done < bytes; done += block.size())
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    return path;
}

std::uint64_t count_bytes(const std::string& path, char value) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    const std::string bytes = read.str();
    return static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.end(), value));
}

// Cancels at the first progress inside the wipe.
class CancellingCommit : public Commit {
public:
    void OnStepProgress(std::uint64_t done, std::uint64_t total) override {
        Commit::OnStepProgress(done, total);
        // A report with nothing done yet is passed over, so that some data has been written when
        // the cancel comes. The IsCancelled test keeps later reports from asking again.
        if (done > 0 && !IsCancelled())
            RequestCancel();
    }
};

// Restarts the model over an image file. The image has to exist and the new configuration has to
// be set before da_init, which is when the disks are looked for.
struct CommitOnImage : CommitRunner {
    void SetUp() override {
        CommitRunner::SetUp();
        image = make_image(dir, size, 0x5A);
        da_shutdown();
        da_set_discovery_config(only({image}));
        da_init(DA_INIT_LOGGED);
        da_command(DA_DISK_NUMBER, 1);
        ASSERT_EQ(da_get_value(DA_ERROR), 0u);
    }
    static constexpr std::uint64_t size = 4ull << 20;
    wipertest::TempDir dir;
    std::string image;
};

TEST_F(CommitOnImage, ACancelStopsTheWipeAfterItsChunkAndTheRunSaysSo) {
    da_command(DA_WIPE_DISK, 1);
    ASSERT_EQ(da_get_value(DA_ERROR), 0u);
    CancellingCommit c;
    ASSERT_TRUE(c.Begin());
    EXPECT_FALSE(c.RunCommit());
    EXPECT_TRUE(da_commit_cancelled());
    c.End();
    EXPECT_EQ(final_state(c), CommitStatus::state_cancelled);
    // The image was filled with 0x5A, so the zero bytes are the ones the wipe wrote. More than
    // none and fewer than the whole size means it began and stopped part way.
    const std::uint64_t zeros = count_bytes(image, 0);
    EXPECT_GT(zeros, 0u);
    EXPECT_LT(zeros, size) << "the wipe ran on after the cancel";
}

TEST_F(CommitOnImage, AWholeWipeEndsDone) {
    da_command(DA_WIPE_DISK, 1);
    Commit c;
    ASSERT_TRUE(c.Begin());
    EXPECT_TRUE(c.RunCommit());
    c.End();
    EXPECT_EQ(final_state(c), CommitStatus::state_done);
    EXPECT_EQ(count_bytes(image, 0), size);
}

// A disk whose transfers always fail, on the local computer for the test.
class FailingDisk : public stddisk {
public:
    explicit FailingDisk(da_sector sectors) {
        sector_size = 512;
        // last_sector is inclusive: 8 sectors give 7.
        last_sector = sectors - 1;
    }
    bool raw_op(int, da_sector, void*, da_sector, da_sector* done) override {
        if (done)
            *done = 0;
        return false;
    }
};

int ignore_everything(da_value, int, da_sector, da_value) { return DA_IO_IGNORE_ALL; }

// An "ignore all" is kept on the disk object, not in the hook, so it would outlast the moment it
// was given for and silence errors during the commit. Begin has to clear it.
TEST_F(CommitRunner, AnIgnoreAllGivenBeforeTheRunIsAskedAgain) {
    local_computer* computer = local_computer_get();
    ASSERT_NE(computer, nullptr);
    FailingDisk disk(8);
    // Linked into the local computer's list so that Begin can find the disk and reset its flag.
    computer->disks.push_back(&disk);
    std::vector<std::uint8_t> buffer(512 * 2);

    // During the scan, say, the user chose "ignore all".
    da_set_io_error_hook(ignore_everything);
    // The transfer itself failed, yet op reports success, because the answer from the hook was to
    // ignore errors.
    EXPECT_TRUE(disk.op(DISK_OP_READ, 0, buffer.data(), 2, nullptr));
    EXPECT_TRUE(disk.ignore_all.load());
    da_set_io_error_hook(nullptr);

    ScriptedMessenger observer;
    observer.button = 0x40;  // cancel: abort the transfer
    Commit c;
    c.SetObserver(&observer);
    ASSERT_TRUE(c.Begin());
    EXPECT_FALSE(disk.ignore_all.load());
    // Now the error is asked about again, and button 0x40 aborts, so the same kind of failure
    // comes back as false.
    EXPECT_FALSE(disk.op(DISK_OP_WRITE, 0, buffer.data(), 2, nullptr));
    ASSERT_EQ(observer.asked.size(), 1u);
    // The question names the disk by its number.
    EXPECT_EQ(observer.asked[0].text, Processor::format_message_text(479, 0, disk.disk_number()));
    c.End();
    // The disk lives on this function's stack, so it has to leave the list before it is destroyed.
    // Otherwise the shut-down in TearDown would walk into a dead object.
    computer->disks.unlink(&disk);
}

// --- the check after a scan ---------------------------------------------------------------

TEST_F(CommitRunner, CheckDisksExplainsWhyNoDiskCanBeUsed) {
    // The fixture's computer has no disks, so no row can pass. Error 0 with busy set gives the
    // same heading as error 1, and 9 and -1 show that a number without a message of its own falls
    // back to heading 213.
    const struct {
        std::int32_t error;
        std::uint32_t busy;
        int heading;  // -1 empty
        int text;     // -1 empty
    } cases[] = {
        {0, 0, 494, -1},   // no disks
        {0, 1, 471, -1},   // busy counts as error 1
        {1, 0, 471, -1},
        {2, 0, 470, -1},
        {3, 0, 459, 458},
        {9, 0, 213, -1},
        {-1, 0, 213, -1},
    };
    for (const auto& k : cases) {
        local_computer_get()->busy = k.busy;
        ScriptedMessenger observer;
        EXPECT_FALSE(Commit::CheckDisks(&observer, k.error, false)) << k.error;
        // Put back before the first assertion, since a failing ASSERT leaves the test at once.
        local_computer_get()->busy = 0;
        ASSERT_EQ(observer.asked.size(), 1u);
        const MessageRecord& r = observer.asked[0];
        EXPECT_EQ(r.flags, 0x31u);
        EXPECT_EQ(r.code, 0x101F4u);
        EXPECT_EQ(r.heading, icu::UnicodeString(k.heading < 0 ? u"" : Processor::message_text(k.heading)));
        EXPECT_EQ(r.text, icu::UnicodeString(k.text < 0 ? u"" : Processor::message_text(k.text)));
    }
    // Without a messenger nothing is shown; with discard the computer goes.
    EXPECT_FALSE(Commit::CheckDisks(nullptr, 2, true));
    // The last argument, true, made CheckDisks drop the computer, so none is selected any more.
    // The call below depends on this.
    EXPECT_EQ(da_get_value(DA_COMPUTER), 0u);
    ScriptedMessenger observer;
    EXPECT_FALSE(Commit::CheckDisks(&observer, 2, false));
    EXPECT_TRUE(observer.asked.empty()) << "no computer: nothing to tell";
}

// A disk that reports a state of its own.
class StateDisk : public FailingDisk {
public:
    explicit StateDisk(std::uint8_t state) : FailingDisk(8), state_(state) {}
    std::uint8_t state() const override { return state_; }
    std::uint8_t state_;
};

// State 66 counts as usable only with 0x10 among the init flags, while state 3 is refused in both
// rounds. Without the flag the heading is 495 and not the 494 of a computer with no disks, because
// here disks exist but cannot be used.
TEST_F(CommitRunner, CheckDisksTakesState66OnlyWhenTheInitFlagsAllowIt) {
    for (std::uint32_t flags : {0u, 0x10u}) {
        da_shutdown();
        da_init(DA_INIT_LOGGED | flags);
        StateDisk busy(66), odd(3);
        busy.computer = odd.computer = local_computer_get();
        // The disk with state 3 is linked first, so the check has to go on past an unusable disk
        // to find the usable one.
        local_computer_get()->disks.push_back(&odd);
        local_computer_get()->disks.push_back(&busy);
        ScriptedMessenger observer;
        EXPECT_EQ(Commit::CheckDisks(&observer, 0, false), flags != 0);
        if (flags == 0) {
            ASSERT_EQ(observer.asked.size(), 1u);
            EXPECT_EQ(observer.asked[0].heading, icu::UnicodeString(Processor::message_text(495)));
        }
        // Both disks end with this round, and the next round begins with da_shutdown, so they must
        // be out of the list by then.
        local_computer_get()->disks.unlink(&busy);
        local_computer_get()->disks.unlink(&odd);
    }
}

TEST_F(CommitOnImage, CheckDisksPassesAComputerWithAUsableDisk) {
    ScriptedMessenger observer;
    Commit c;
    c.SetObserver(&observer);
    // This form uses the observer set on the runner. Discard is true here, yet the computer stays
    // selected, because it is dropped only when the check fails.
    EXPECT_TRUE(c.CheckDisks(0, true));
    EXPECT_TRUE(observer.asked.empty());
    EXPECT_NE(da_get_value(DA_COMPUTER), 0u);
}

}  // namespace

namespace {

// Returns 9 where the host returns 7, so a call that went to the wrong handler would show in the
// result.
std::uint8_t earlier_run_hook(std::uint32_t, std::uint32_t, std::uint32_t*) { return 9; }

// A host that notes which of its user-operation handlers the hooks called.
struct NotingHost : Commit {
    // One list records the three kinds of call in order: a run as the serial, a release as 100 +
    // serial and a size request as 200 + serial.
    std::vector<std::uint32_t> calls;
    std::uint8_t RunUserOperation(std::uint32_t serial, std::uint32_t, std::uint32_t*) override {
        calls.push_back(serial);
        return 7;
    }
    void ReleaseUserOperation(std::uint32_t serial) override { calls.push_back(100 + serial); }
    void GetUserOperationSize(std::uint32_t serial, std::uint32_t*, std::uint32_t*, da_value*,
                              std::uint64_t* amount) override {
        calls.push_back(200 + serial);
        *amount = 42;
    }
};

}  // namespace

// The hooks are held by scope: building a UserOperationHooks installs them, and leaving the scope
// puts back what was there, including hooks that were empty.
TEST(UserOperationHooks, RouteTheThreeHooksToTheHostAndPutBackWhatWasThere) {
    NotingHost outer, inner;
    da_set_user_op_run_hook(earlier_run_hook);
    {
        DaProcessor::UserOperationHooks hooks(&outer);
        {
            DaProcessor::UserOperationHooks nested(&inner);
            EXPECT_EQ(da_call_user_op_run_hook(1, 0, nullptr), 7);
        }
        // The nested object has gone, so the call reaches the outer host again and no longer the
        // inner one.
        EXPECT_EQ(da_call_user_op_run_hook(2, 0, nullptr), 7);
        da_call_user_op_release_hook(3);
        std::uint64_t amount = 0;
        da_call_user_op_size_hook(4, nullptr, nullptr, nullptr, &amount);
        EXPECT_EQ(amount, 42u);
    }
    EXPECT_EQ(inner.calls, (std::vector<std::uint32_t>{1}));
    // Run 2, release 3 (100 + 3) and size 4 (200 + 4), in the order they were called. Serial 1
    // went to the inner host.
    EXPECT_EQ(outer.calls, (std::vector<std::uint32_t>{2, 103, 204}));
    EXPECT_EQ(da_get_user_op_run_hook(), &earlier_run_hook);
    EXPECT_EQ(da_get_user_op_release_hook(), nullptr);
    EXPECT_EQ(da_get_user_op_size_hook(), nullptr);
    // This test has no fixture to clean up after it, so it removes the hook it set at the start.
    da_set_user_op_run_hook(nullptr);
}

}  // namespace commit_runner_test
