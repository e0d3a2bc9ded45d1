// wipedrv: wipes disks and partitions end to end through the disk-access
// front and its commit, as the wiper's wizard drives them, on the devices
// named in WIPER_DISKS and nothing else.
//
//   wipedrv list
//   wipedrv wipe --file ALGORITHM_FILE --algorithm NAME [--answer ANSWER]
//                [--cancel-after N] TARGET...
//   wipedrv edit KIND ... [--answer ANSWER] [--cancel-after N] [--dry-run]
//   wipedrv path [DISK[:PART]]
//   wipedrv find PATH
//
// The wipe queues one algorithm-wipe operation per target while the command
// log records, sizes the log into the run's operation list, and commits it
// inside the operation runner. An edit is begun, filled and ended through
// the front's partition-edit codes and committed the same way. Progress,
// questions and the outcome are printed one per line.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "diskaccess/commit_runner.h"
#include "diskaccess/da_init.h"
#include "disk/discovery.h"
#include "diskaccess/front.h"
#include "front/fs_info.h"
#include "diskaccess/hooks.h"
#include "diskaccess/operation_list.h"
#include "diskaccess/user_operations.h"
#include "diskaccess/wipe_algorithm.h"
#include "diskaccess/wipe_log.h"
#include "diskaccess/wipe_random.h"
#include "named_disks.h"
#include "runtime/messenger.h"

namespace {

// Also returned when the devices cannot be opened, an edit is refused, or a commit finishes but
// left error sectors behind.
constexpr int exit_failed = 1;
// Besides malformed arguments, main returns this when the disk list in the environment is refused,
// since that too is a matter of how the tool was called.
constexpr int exit_usage = 2;

const char usage_text[] =
    "usage: wipedrv COMMAND ...\n"
    "  wipedrv list\n"
    "      print the disks (number, path, sector size, sector count, then their\n"
    "      geometry: heads and sectors per track) and their\n"
    "      partitions (DISK:NUMBER, first sector, sector count, type, and the\n"
    "      range a wipe of the partition covers)\n"
    "  wipedrv wipe --file ALGORITHM_FILE --algorithm NAME [--answer ANSWER]\n"
    "               [--cancel-after N] TARGET...\n"
    "      wipe every TARGET with the named algorithm of ALGORITHM_FILE in one\n"
    "      commit; a TARGET is a disk number, or DISK:PARTITION as list numbers\n"
    "      them. Prints every progress report as \"progress DONE TOTAL\" and\n"
    "      every read or write error question as \"question ...\".\n"
    "      --answer abort|ignore|ignore-all|retry   the answer to every question\n"
    "                        (default abort; retry gives up after 3 retries of\n"
    "                        the same question)\n"
    "      --cancel-after N  cancel the commit after N progress reports\n"
    "  wipedrv edit resize DISK:PART --size SECTORS\n"
    "  wipedrv edit move DISK:PART --first SECTOR [--exact] [--logical]\n"
    "  wipedrv edit copy DISK:PART --to DISK [--first SECTOR] [--size SECTORS]\n"
    "                    [--logical] [--raw]\n"
    "  wipedrv edit create DISK --fs NAME [--first SECTOR] [--size SECTORS]\n"
    "                    [--logical] [--cluster BYTES]\n"
    "  wipedrv edit format DISK:PART --fs NAME\n"
    "  wipedrv edit merge DISK:PART --from DISK:PART --name TEXT [--move]\n"
    "      every edit also takes --answer, --cancel-after and --dry-run (stop\n"
    "      before the commit); it prints \"area FIRST COUNT\", \"limits MIN MAX\"\n"
    "      and \"result FIRST COUNT\" as planned (\"-\" for what was not\n"
    "      computed), then commits as wipe does and lists the disks. NAME is\n"
    "      fat16, fat32, ntfs, ext2, ext3, reiserfs, swap or raw.\n"
    "  wipedrv path [DISK[:PART]]\n"
    "      print the object path of the computer, a disk or a partition\n"
    "  wipedrv find PATH\n"
    "      print what an object path selects: a disk number or DISK:PART,\n"
    "      and \"error N\" (25, 26 or 27) when the path goes on beyond what\n"
    "      it selects or does not name it uniquely\n"
    "  wipedrv --help\n"
    "      print this text\n"
    "Works only on the block devices or image files named in WIPER_DISKS\n"
    "(comma-separated) and refuses to run without them. Exits with 0 only when\n"
    "the whole commit succeeded and no sector failed to be written or verified\n"
    "(an ignored error still counts), 1 otherwise, 2 on a usage error. An edit\n"
    "refused while it is planned prints \"refused CODE ERROR\" and exits with 1.\n";

// toUTF8String appends to its argument, so the conversion starts from an empty string.
std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// The front hands strings over as a pointer packed into a da_value, here to 32-bit characters
// ending in zero. A null pointer yields an empty string. Each character is cut to its low byte,
// which undoes the widening in find_path. Nothing is freed here; print_path releases its path
// itself.
std::string wide_path(da_value value) {
    std::string out;
    for (auto* c = reinterpret_cast<const char32_t*>(value); c && *c; ++c)
        out.push_back(static_cast<char>(*c & 0xFF));
    return out;
}

bool parse_number(const std::string& text, std::uint64_t* out) {
    // strtoull alone would accept leading blanks and signs, and would turn "-1" into a huge
    // number. Allowing digits only shuts those out, along with the empty string.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // strtoull reports overflow through errno and leaves it alone on success, so a stale value
    // must be cleared first. 18446744073709551616, one past the largest 64-bit value, sets ERANGE
    // and is refused, with *out untouched.
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0')
        return false;
    *out = v;
    return true;
}

// --- the disks ----------------------------------------------------------------------------

// Selects partition `number` of the selected disk; false when it has none.
bool select_partition(std::uint64_t number) {
    // Clearing the selected partition restarts the walk; without it the search would go on from
    // whatever an earlier call left selected.
    da_command(DA_PARTITION, 0);
    for (;;) {
        da_command(DA_NEXT_HOLDER, 0);
        // No partition selected after a step means the walk has run out, which is what ends this
        // otherwise endless loop.
        if (da_get_value(DA_PARTITION) == 0)
            return false;
        // The walk also stops at holders that are not partitions, so the number is compared only
        // once the holder is known to be one. On a match the partition stays selected, and that
        // selection is the real result for the callers.
        if (da_get_value(DA_IS_PARTITION) && da_get_value(DA_PARTITION_NUMBER) == number)
            return true;
    }
}

bool select_disk(std::uint64_t number) {
    // Zero stands for "no disk" throughout this tool, so it is turned away before the front sees
    // it.
    if (number == 0)
        return false;
    // The front keeps one current selection, and later reads and edits act on it. Success
    // therefore needs both a clean error code and a disk that is really selected.
    da_command(DA_DISK_NUMBER, number);
    return da_get_value(DA_ERROR) == DA_OK && da_get_value(DA_DISK) != 0;
}

int list_disks() {
    // Starts the disk walk afresh, as select_partition does for partitions.
    da_command(DA_DISK, 0);
    for (;;) {
        da_command(DA_NEXT_DISK, 0);
        if (da_get_value(DA_DISK) == 0)
            break;
        // The handle is kept because the partition walk below moves the selection; it is restored
        // at the bottom of the loop so that the next step goes on from this disk.
        const da_value disk = da_get_value(DA_DISK);
        const std::uint64_t number = da_get_value(DA_DISK_NUMBER);
        // The front gives the number of the last sector, counted from zero, so one is added to get
        // the count: a last sector of 2047 means 2048 sectors.
        std::printf("disk %" PRIu64 " %s sector-size %" PRIu64 " sectors %" PRIu64 "\n", number,
                    wide_path(da_get_value(DA_DISK_DEVICE_PATH)).c_str(), std::uint64_t(da_get_value(DA_SECTOR_SIZE)),
                    std::uint64_t(da_get_value(DA_LAST_SECTOR) + 1));
        // Heads are numbered from zero as well, so a highest head of 254 prints as 255 heads.
        // Sectors per track is already a count and is printed as it is.
        std::printf("geometry %" PRIu64 " heads %u sectors-per-track %u\n", number,
                    unsigned(da_get_value(DA_HIGHEST_HEAD) + 1), unsigned(da_get_value(DA_SECTORS_PER_TRACK)));
        da_command(DA_PARTITION, 0);
        for (;;) {
            da_command(DA_NEXT_HOLDER, 0);
            if (da_get_value(DA_PARTITION) == 0)
                break;
            // Holders without a partition are left out, which keeps the listed numbers to those
            // that select_partition can find again.
            if (!da_get_value(DA_IS_PARTITION))
                continue;
            da_sector first = 0, count = 0;
            // The call takes no partition argument: it works on the current selection, so it has
            // to come while this partition is still selected.
            DaProcessor::WipeRangeOfSelection(&first, &count);
            std::printf("partition %" PRIu64 ":%" PRIu64 " first %" PRIu64 " count %" PRIu64
                        " type 0x%02X wipe-range %" PRIu64 " %" PRIu64 "\n",
                        number, std::uint64_t(da_get_value(DA_PARTITION_NUMBER)),
                        std::uint64_t(da_get_value(DA_FIRST_SECTOR)), std::uint64_t(da_get_value(DA_SECTOR_COUNT)),
                        unsigned(da_get_value(DA_PARTITION_TYPE)), std::uint64_t(first), std::uint64_t(count));
        }
        // Puts the selection back on the disk before DA_NEXT_DISK steps on from it.
        da_command(DA_DISK, disk);
    }
    return 0;
}

// --- the run ------------------------------------------------------------------------------

enum class answer_kind { abort, ignore, ignore_all, retry };

// Answers every question of the run the same way and prints it.
class answering_messenger : public Processor::Messenger {
public:
    explicit answering_messenger(answer_kind answer) : answer_(answer) {}

    // Maps the fixed answer to a button and returns at once. The button starts as cancel, so
    // abort, a spent retry and an answer that is not on offer all end the same way.
    std::uint32_t Ask(const Processor::MessageRecord& record) override {
        using namespace Processor::message_flags;
        std::printf("question code 0x%08X flags 0x%04X heading \"%s\" text \"%s\"\n", record.code, record.flags,
                    utf8(record.heading).c_str(), utf8(record.text).c_str());
        std::uint32_t button = button_cancel;
        const char* said = "abort";
        switch (answer_) {
        case answer_kind::abort: break;
        case answer_kind::ignore: button = button_ignore; said = "ignore"; break;
        case answer_kind::ignore_all: button = button_ignore_all; said = "ignore-all"; break;
        case answer_kind::retry:
            // A sector that never recovers would be retried for ever.
            retries_ = record.text == last_text_ ? retries_ + 1 : 1;
            // The question's text serves as its identity. A repeated text raises the count, and a
            // different one sets it back to 1.
            last_text_ = record.text;
            // With the same text asked four times running, the counts 1, 2 and 3 return retry, and
            // the fourth leaves the button at cancel and prints "abort".
            if (retries_ <= 3) {
                button = button_retry;
                said = "retry";
            }
            break;
        }
        // A question offers only the buttons in its flags. Choosing one it lacks, say ignore where
        // only retry and cancel are given, falls back to cancel, and the printed answer changes
        // with it so that the output shows what was really returned.
        if (!(record.flags & button))
            button = button_cancel, said = "abort";
        std::printf("answer %s\n", said);
        std::fflush(stdout);
        return button;
    }
    // Ask never leaves a question open, so there is nothing to withdraw in either of these.
    void CancelQuestion(std::int32_t) override {}
    void CancelAllQuestions() override {}

private:
    answer_kind answer_;
    // Text of the latest question answered under the retry policy; the other answers do not touch
    // it.
    Processor::String last_text_;
    int retries_ = 0;
};

// The host of the run, as the disk-tool application is: it answers the
// user-operation hooks from the registry and shows progress.
class wipe_host : public DaProcessor::Commit {
public:
    // A limit of 0 means the run is not cancelled from here.
    explicit wipe_host(std::uint64_t cancel_after) : cancel_after_(cancel_after) {}

    void OnOperationStart(std::uint32_t code) override {
        // The base class handles the event first in each of these overrides, so the text and state
        // read afterwards already reflect it.
        DaProcessor::Commit::OnOperationStart(code);
        // The closing notice comes through the same hook but names no operation, so it gets no
        // line of its own.
        if (code == DA_COMMIT_DONE_NOTICE)
            return;
        Processor::String text;
        DaProcessor::CurrentOperationText(text);
        std::printf("operation %s\n", utf8(text).c_str());
        std::fflush(stdout);
    }

    void OnStepProgress(std::uint64_t done, std::uint64_t total) override {
        DaProcessor::Commit::OnStepProgress(done, total);
        std::printf("progress %" PRIu64 " %" PRIu64 "\n", done, total);
        std::fflush(stdout);
        // The count advances only when a limit was given, and the test for equality makes the
        // request go out once. With a limit of 3, the third report is printed, then "cancel", and
        // later reports are still printed but ask for nothing more.
        if (cancel_after_ && ++reports_ == cancel_after_) {
            std::printf("cancel\n");
            RequestCancel();
        }
    }

    void OnError(da_value disk, da_value holder, std::uint32_t operation, std::uint8_t code, const char* text,
                 std::uint8_t default_answer) override {
        DaProcessor::Commit::OnError(disk, holder, operation, code, text, default_answer);
        // The text may be null, and printf must not be given a null string.
        std::printf("error %u %s\n", unsigned(code), text ? text : "");
    }

    // Finds the queued operation by its id among the registered ones and runs it. A missing id
    // counts as a failure and is printed as 0. The result goes back to the runner as 1 or 0.
    std::uint8_t RunUserOperation(std::uint32_t, std::uint32_t, std::uint32_t* id) override {
        const bool ok = id && DaProcessor::UserOperation::RunRegistered(*id);
        std::printf("wipe %u %s\n", id ? *id : 0u, ok ? "done" : "failed");
        // Counted separately so that commit can refuse to call the run a success even if the
        // runner itself reports one.
        if (!ok)
            ++failed_wipes;
        return ok ? 1 : 0;
    }

    // Supplies the id and the amount of work for a queued operation. The argument is the value
    // wipe passed with DA_QUEUE_USER_OPERATION, which is the operation's id, so it both fills the
    // id and finds the size. Without an argument the outputs are left as they were.
    void GetUserOperationSize(std::uint32_t, std::uint32_t*, std::uint32_t* id, da_value* argument,
                              std::uint64_t* amount) override {
        if (!argument)
            return;
        if (id)
            *id = static_cast<std::uint32_t>(*argument);
        DaProcessor::UserOperation::SizeRegistered(static_cast<std::uint32_t>(*argument), amount);
    }

    // Public because commit reads it once the run is over.
    int failed_wipes = 0;

private:
    std::uint64_t cancel_after_;
    std::uint64_t reports_ = 0;
};

// Commits the log inside the operation runner, printing the pending list,
// progress, questions and the outcome. True only when the whole commit
// succeeded and no sector failed to be written or verified.
bool commit(answer_kind answer, std::uint64_t cancel_after) {
    // Declared before the host, which is given its address, so that it is destroyed after the host
    // and the pointer stays good for the whole run.
    answering_messenger messenger(answer);
    wipe_host host(cancel_after);
    host.SetObserver(&messenger);
    bool committed = false;
    {
        // The hooks must be in place before the operation list is built, since sizing a queued
        // wipe goes through the host. The enclosing block removes them again while the host is
        // still alive.
        DaProcessor::UserOperationHooks hooks(&host);
        // The pending list as the host's dialog shows it before the run.
        DaProcessor::BuildOperationList(0, 0);
        const DaProcessor::OperationList& list = DaProcessor::GetOperationList();
        for (const DaProcessor::OperationRecord* r = list.first; r; r = r->next)
            std::printf("pending %s work %" PRIu64 "\n", utf8(r->text).c_str(), r->amount);
        std::fflush(stdout);
        // End is paired with a Begin that succeeded. If Begin fails, nothing is run and committed
        // stays false, which is reported below as a failed commit.
        if (host.Begin()) {
            committed = host.RunCommit();
            host.End();
        }
    }
    DaProcessor::CommitStatus status;
    // The flag names the field wanted, so it has to be set before GetStatus fills the structure.
    status.flags = DaProcessor::CommitStatus::state_bit;
    host.GetStatus(status);
    // Taken apart from plain failure so that the outcome line can say which of the two happened.
    const bool cancelled = status.state == DaProcessor::CommitStatus::state_cancelled;
    // Sectors that failed or did not verify, even where the answer let the
    // wipe go on: such a run did not wipe everything it was asked to.
    std::uint64_t error_sectors = 0;
    // Each wipe keeps its own log.
    for (DaProcessor::UserOperation* op : DaProcessor::UserOperation::Registered())
        if (auto* wipe = dynamic_cast<DaProcessor::AlgorithmWipeOperation*>(op)) {
            // Only error records count, and each adds its number of sectors rather than one. Two
            // error records of 8 and 1 sectors give 9.
            for (const wipe_log_record& record : wipe->log.records())
                if (record.kind == wipe_log_record::error)
                    error_sectors += record.count;
            // Errors the log had no room to keep are added too; with 2 of them, the 9 above
            // becomes 11. Without this a long run of errors would be reported too low.
            error_sectors += wipe->log.dropped_errors();
        }
    // Each source of failure is tested on its own, because one may report trouble that another
    // does not: the runner's return value, a cancel, the error code, the wipes' own results and
    // the final state.
    const bool ok = committed && !cancelled && host.GetErrorCode() == 0 && host.failed_wipes == 0 &&
                    status.state == DaProcessor::CommitStatus::state_done;
    std::printf("commit %s\n", ok ? "done" : cancelled ? "cancelled" : "failed");
    if (error_sectors)
        std::printf("error-sectors %" PRIu64 "\n", error_sectors);
    // The commit may print "done" and this still be false: when errors were ignored, an
    // error-sectors line follows and the exit code is 1.
    return ok && error_sectors == 0;
}

// A disk or partition as typed on the command line. A disk of 0 means none was given, which
// print_path takes as the computer itself.
struct target {
    std::uint64_t disk = 0;
    std::uint64_t partition = 0;  // 0: the whole disk
    // Kept as typed, for messages.
    std::string text;
};

// "2" gives disk 2 with partition 0, and "2:1" gives partition 1 of disk 2. "2:", ":1" and "2:0"
// are refused, so an explicit zero cannot pass for a whole disk. "1:2:3" fails because "2:3" is
// not all digits.
bool parse_target(const std::string& text, target* out) {
    out->text = text;
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos)
        return parse_number(text, &out->disk) && out->disk != 0;
    return parse_number(text.substr(0, colon), &out->disk) && out->disk != 0 &&
           parse_number(text.substr(colon + 1), &out->partition) && out->partition != 0;
}

// Everything about the algorithm is checked before the first target is queued, so a bad file or
// name leaves the command log alone.
int wipe(const std::string& file, const std::string& name, answer_kind answer, std::uint64_t cancel_after,
         const std::vector<target>& targets) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "wipedrv: cannot open %s\n", file.c_str());
        return exit_failed;
    }
    // The extra parentheses around the first iterator keep this from being read as the declaration
    // of a function.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Declared before the container, which is given its address, so that it is destroyed later.
    WProgramRandom random;
    WContainer algorithms;
    if (!algorithms.Parse(text, &random)) {
        std::fprintf(stderr, "wipedrv: %s is not a valid algorithm file\n", file.c_str());
        return exit_failed;
    }
    // The container keeps ownership, and the first algorithm with the exact name is taken. The
    // operations made below hold this pointer, so the container has to outlive them; they are
    // declared after it and go first.
    WAlgorithm* algorithm = nullptr;
    for (const auto& a : algorithms.Algorithms())
        if (a->Name() == name) {
            algorithm = a.get();
            break;
        }
    if (!algorithm) {
        std::fprintf(stderr, "wipedrv: %s has no algorithm named \"%s\"\n", file.c_str(), name.c_str());
        return exit_failed;
    }
    if (!algorithm->IsValid()) {
        std::fprintf(stderr, "wipedrv: the algorithm \"%s\" cannot be run\n", name.c_str());
        return exit_failed;
    }

    // Queue one wipe per target while the log records, as the wizard does;
    // the saved settings come back afterwards.
    std::vector<std::unique_ptr<DaProcessor::AlgorithmWipeOperation>> operations;
    // The mark goes down first, then the old value of the setting. Popping back to the mark then
    // restores everything pushed since, whatever happened in between.
    da_command(DA_PUSH_SETTING, DA_SETTINGS_MARK);
    da_command(DA_PUSH_SETTING, DA_UNLOGGED);
    // With "unlogged" off, the commands that follow are recorded for the commit.
    da_command(DA_UNLOGGED, 0);
    bool queued_all = true;
    for (const target& t : targets) {
        // Short-circuiting matters here: the partition is looked up on the disk that was just
        // selected, and for a whole disk, where the partition is 0, the lookup is skipped.
        if (!select_disk(t.disk) || (t.partition && !select_partition(t.partition))) {
            std::fprintf(stderr, "wipedrv: no %s %s\n", t.partition ? "partition" : "disk", t.text.c_str());
            queued_all = false;
            break;
        }
        // No disk or range is passed in, only whether a partition is meant, so the operation takes
        // its range from the current selection. It has to be made right after the target is
        // selected.
        auto op = std::make_unique<DaProcessor::AlgorithmWipeOperation>(algorithm, t.partition != 0);
        // The log carries only the id, which the host later uses to find the operation when it is
        // sized and run.
        op->queued = da_command(DA_QUEUE_USER_OPERATION, static_cast<da_value>(op->id));
        if (da_get_value(DA_ERROR) != DA_OK) {
            std::fprintf(stderr, "wipedrv: %s could not be queued\n", t.text.c_str());
            queued_all = false;
            break;
        }
        std::printf("queued %d %s range %" PRIu64 " %" PRIu64 " work %" PRIu64 "\n", op->id, t.text.c_str(),
                    std::uint64_t(op->first_sector), std::uint64_t(op->sector_count), op->GetAmountOfWork());
        // The vector keeps each queued operation alive until the commit is over. One that could
        // not be queued is dropped when the loop breaks.
        operations.push_back(std::move(op));
    }
    // Reached on failure as well as success, so that the settings are restored before either
    // return.
    da_command(DA_POP_SETTING, DA_SETTINGS_MARK);
    // One bad target stops the whole run: nothing is committed, even for targets already queued.
    if (!queued_all)
        return exit_failed;

    const bool ok = commit(answer, cancel_after);
    // Not before this point: commit runs the operations by id and then reads their logs through
    // the registered list.
    operations.clear();
    return ok ? 0 : exit_failed;
}

// --- edits ------------------------------------------------------------------------------

struct edit_request {
    // One of the kinds main accepts; plan_edit chooses its commands by it.
    std::string kind;  // resize, move, copy, create, format, merge
    target at;         // the partition edited or copied; the disk of a new one
    target from;       // merge: the partition merged in
    // Zero means no destination was given, which main refuses for a copy.
    std::uint64_t to_disk = 0;
    // The first sector and size mean something only with their flags below. A cluster of 0 bytes
    // means none was asked for.
    std::uint64_t first = 0, size = 0, cluster = 0;
    // The two has_ flags tell a value that was typed from the default, so that an explicit 0 still
    // reaches the front and an absent one leaves the choice to it.
    bool has_first = false, has_size = false, exact = false, logical = false, raw = false, move = false;
    bool dry_run = false;
    // Negative until --fs names a file system.
    int fs = -1;
    // UTF-16, held here because the front is given a pointer to its characters during a merge.
    std::u16string name;
};

// The position in the table is the index handed to the front, so the order must not change: "ext2"
// gives 3 and "swap" gives 8. Position 5 has no name here; its null entry must be skipped, as a
// string cannot be compared with a null pointer.
int fs_index_of(const std::string& name) {
    static const char* const names[] = {"raw", "reiserfs", "ext3", "ext2", "ntfs", nullptr, "fat16", "fat32", "swap"};
    for (int i = 0; i < 9; ++i)
        if (names[i] && name == names[i])
            return i;
    return -1;
}

// Runs one edit command; false (with "refused CODE ERROR" printed) when the
// front refused it.
bool edit_step(std::uint32_t code, da_value value) {
    da_command(code, value);
    // Saved straight away, because the reads further down may replace the front's error state.
    const da_value error = da_get_value(DA_ERROR);
    if (error == DA_OK)
        return true;
    std::printf("refused %u %u\n", unsigned(code), unsigned(error));
    // Code 0 means the front left no message to go with the refusal.
    if (da_get_value(DA_LAST_MESSAGE_CODE) != 0)
        std::printf("message %u %s\n", unsigned(da_get_value(DA_LAST_MESSAGE_CODE)),
                    reinterpret_cast<const char*>(da_get_value(DA_LAST_MESSAGE_TEXT)));
    return false;
}

// "NAME A B" from two edit values, "-" for one not computed.
void print_pair(const char* name, std::uint32_t a, std::uint32_t b) {
    std::string line = name;
    for (std::uint32_t code : {a, b}) {
        // The value is read first and DA_ERROR second, since the error belongs to the latest read.
        // If only the second value is missing, the line looks like "limits 2048 -".
        const da_value v = da_get_value(code);
        line += da_get_value(DA_ERROR) == DA_OK ? " " + std::to_string(std::uint64_t(v)) : " -";
    }
    std::printf("%s\n", line.c_str());
}

// The identity of a partition, or 0 when there is none such.
std::uint32_t partition_identity(const target& t) {
    // This moves the current selection, so plan_edit calls it before selecting the partition to be
    // edited.
    if (!select_disk(t.disk) || !select_partition(t.partition))
        return 0;
    return static_cast<std::uint32_t>(da_get_value(DA_HOLDER));
}

// Turns a request into the front's edit commands: find the other partition or disk, select the one
// to work on, begin the edit, fill it in, print the plan and end the edit. It returns false once a
// lookup fails or a command is refused.
bool plan_edit(const edit_request& r) {
    const bool on_partition = r.kind != "create";
    std::uint32_t source = 0;
    da_value to_handle = 0;
    // The assignment inside the condition is intended: an identity of 0 means that the partition
    // was not found.
    if (r.kind == "merge" && !(source = partition_identity(r.from))) {
        std::fprintf(stderr, "wipedrv: no partition %s\n", r.from.text.c_str());
        return false;
    }
    if (r.kind == "copy") {
        if (!select_disk(r.to_disk)) {
            std::fprintf(stderr, "wipedrv: no disk %" PRIu64 "\n", r.to_disk);
            return false;
        }
        // The handle is kept because the selection is about to move to the source partition.
        to_handle = da_get_value(DA_DISK);
    }
    // Selected last, after the lookups above have moved the selection, because the edit begins on
    // whatever is selected now. A new partition has only a disk to select.
    if (!select_disk(r.at.disk) || (on_partition && !select_partition(r.at.partition))) {
        std::fprintf(stderr, "wipedrv: no %s %s\n", on_partition ? "partition" : "disk", r.at.text.c_str());
        return false;
    }
    const da_value sector_size = da_get_value(DA_SECTOR_SIZE);
    bool ok = true;
    // Runs a command only while all before it succeeded, so each kind below can list its commands
    // without checks. After the first refusal the rest are skipped and a single "refused" line is
    // printed.
    const auto step = [&ok](std::uint32_t code, da_value value) {
        if (ok)
            ok = edit_step(code, value);
    };
    if (r.kind == "resize") {
        // The command that begins the edit comes first in every kind, since the values after it
        // fill in that edit.
        step(DA_EDIT_PARTITION, 0);
        step(DA_SECTOR_COUNT, r.size);
    } else if (r.kind == "move") {
        step(DA_EDIT_PARTITION, 0);
        if (r.logical)
            step(DA_EDIT_PRIMARY, 0);
        if (r.exact)
            step(DA_EDIT_EXACT_START, 1);
        // Sent after the primary and exact-start choices, so the front has both when it receives
        // the position.
        step(DA_FIRST_SECTOR, r.first);
    } else if (r.kind == "copy") {
        step(r.raw ? DA_NEW_PARTITION_UNANALYSED : DA_NEW_PARTITION_KIND, 0);
        // The new partition starts from the selected source; this directs it to the other disk
        // before a start or size is given.
        step(DA_EDIT_DISK, to_handle);
        if (r.logical)
            step(DA_EDIT_PRIMARY, 0);
        if (r.has_first)
            step(DA_FIRST_SECTOR, r.first);
        if (r.has_size)
            step(DA_SECTOR_COUNT, r.size);
    } else if (r.kind == "create") {
        step(DA_NEW_PARTITION_EMPTY, 0);
        if (r.logical)
            step(DA_EDIT_PRIMARY, 0);
        step(DA_FS_INDEX, static_cast<da_value>(r.fs));
        // The front takes the block size in sectors, so bytes are converted: 4096 bytes on
        // 512-byte sectors gives 8. The test of the sector size also prevents a division by zero.
        if (r.cluster && sector_size)
            step(DA_EDIT_BLOCK_SIZE, r.cluster / sector_size);
        if (r.has_first)
            step(DA_FIRST_SECTOR, r.first);
        if (r.has_size)
            step(DA_SECTOR_COUNT, r.size);
    } else if (r.kind == "format") {
        step(DA_EDIT_PARTITION, 0);
        step(DA_EDIT_FS, static_cast<da_value>(r.fs));
    } else if (r.kind == "merge") {
        step(DA_EDIT_PARTITION, 0);
        // Passed as a bare pointer; the request outlives this call, so the characters stay valid
        // until the edit is ended below.
        step(DA_EDIT_MERGE_NAME, reinterpret_cast<da_value>(r.name.c_str()));
        // The last command picks whether the other partition's files are moved or copied, and
        // names that partition by its identity rather than by selection.
        step(r.move ? DA_EDIT_MOVE_FROM : DA_EDIT_COPY_FROM, source);
    }
    if (!ok)
        return false;
    // The planned values belong to the open edit, so they are printed before it is ended.
    print_pair("area", DA_EDIT_AREA_START, DA_EDIT_AREA_SIZE);
    print_pair("limits", DA_EDIT_MIN_SIZE, DA_EDIT_MAX_SIZE);
    print_pair("result", DA_EDIT_RESULT_START, DA_EDIT_RESULT_SIZE);
    std::fflush(stdout);
    // Ending the edit can be refused too, so the plan may already be printed when this returns
    // false.
    return edit_step(DA_END_EDIT, 0);
}

int edit(const edit_request& r, answer_kind answer, std::uint64_t cancel_after) {
    // The edit is logged, as the wizard's edits are; the saved settings
    // come back before the commit.
    da_command(DA_PUSH_SETTING, DA_SETTINGS_MARK);
    da_command(DA_PUSH_SETTING, DA_UNLOGGED);
    da_command(DA_UNLOGGED, 0);
    const bool planned = plan_edit(r);
    // Restored whether or not planning succeeded, before any return.
    da_command(DA_POP_SETTING, DA_SETTINGS_MARK);
    if (!planned)
        return exit_failed;
    // The edit has been planned and checked by the front, but commit is not called.
    if (r.dry_run)
        return 0;
    const bool ok = commit(answer, cancel_after);
    // Listed after a failed or cancelled commit as well, to show what state the disks were left
    // in.
    list_disks();
    return ok ? 0 : exit_failed;
}

// --- object paths -------------------------------------------------------------------------

int print_path(const target& at) {
    // With no disk given, the path asked for is that of the computer.
    std::uint32_t code = DA_COMPUTER_PATH;
    if (at.disk) {
        if (!select_disk(at.disk) || (at.partition && !select_partition(at.partition))) {
            std::fprintf(stderr, "wipedrv: no %s %s\n", at.partition ? "partition" : "disk", at.text.c_str());
            return exit_failed;
        }
        // The partition's path is read from its holder, which select_partition has just left
        // selected.
        code = at.partition ? DA_HOLDER_PATH : DA_DISK_PATH;
    }
    const da_value path = da_get_value(code);
    // The error is read right after the path, while it still belongs to that read; a null path
    // without an error is treated as a failure too.
    if (da_get_value(DA_ERROR) != DA_OK || !path) {
        std::printf("no path\n");
        return exit_failed;
    }
    std::printf("%s\n", wide_path(path).c_str());
    std::free(reinterpret_cast<void*>(path));  // the reader's copy
    return 0;
}

int find_path(const std::string& text) {
    // A path is one byte per 32-bit character.
    std::u32string path;
    // Going through unsigned char matters: where char is signed, byte 0xE9 would otherwise widen
    // to 0xFFFFFFE9 instead of 0xE9.
    for (unsigned char c : text)
        path.push_back(c);
    da_command(DA_OBJECT_PATH, reinterpret_cast<da_value>(path.c_str()));
    // Kept in a variable because the reads of the selection below may change the error state.
    const da_value error = da_get_value(DA_ERROR);
    // With these three codes the path did select something, so the selection is still printed,
    // followed by the code. Other errors mean that nothing was found.
    const bool flags = error == DA_ERR_PATH_MORE || error == DA_ERR_PATH_AMBIGUOUS || error == DA_ERR_PATH_BOTH;
    if (error != DA_OK && !flags) {
        std::printf("none error %u\n", unsigned(error));
        return exit_failed;
    }
    // Stands when no disk is selected, that is, when the path leads to the computer itself. A disk
    // alone prints as "2", and a partition on it as "2:1".
    std::string found = "computer";
    if (da_get_value(DA_DISK)) {
        found = std::to_string(std::uint64_t(da_get_value(DA_DISK_NUMBER)));
        if (da_get_value(DA_PARTITION))
            found += ":" + std::to_string(std::uint64_t(da_get_value(DA_PARTITION_NUMBER)));
    }
    std::printf("%s\n", found.c_str());
    if (flags)
        std::printf("error %u\n", unsigned(error));
    // A path that goes on too far or is ambiguous still counts as found, so the exit code is 0.
    return 0;
}

// Returns the exit code so that callers can report and leave main in one statement.
int usage_error(const char* what) {
    std::fprintf(stderr, "wipedrv: %s\n%s", what, usage_text);
    return exit_usage;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return usage_error("no command");
    if (args[0] == "--help" || args[0] == "-h") {
        std::fputs(usage_text, stdout);
        return 0;
    }
    const std::string command = args[0];
    if (command != "list" && command != "wipe" && command != "edit" && command != "path" && command != "find")
        return usage_error(("unknown command " + command).c_str());

    std::string file, name;
    answer_kind answer = answer_kind::abort;
    std::uint64_t cancel_after = 0;
    std::vector<target> targets;
    edit_request request;
    std::string path;
    std::size_t i = 1;
    if (command == "edit") {
        if (args.size() < 3)
            return usage_error("edit needs a kind and its target");
        request.kind = args[1];
        const std::string& kind = request.kind;
        if (kind != "resize" && kind != "move" && kind != "copy" && kind != "create" && kind != "format" &&
            kind != "merge")
            return usage_error(("unknown edit " + kind).c_str());
        // A new partition needs a bare disk, and the other kinds need a partition. The test
        // compares the two facts: "create 1" and "resize 1:2" pass, while "create 1:2" and "resize
        // 1" are refused.
        if (!parse_target(args[2], &request.at) || (kind == "create") != (request.at.partition == 0))
            return usage_error(("bad target " + args[2]).c_str());
        // Skips the command, the kind and the target, leaving the options.
        i = 3;
    }
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that needs a value but comes last matches no branch below and ends as an
        // unexpected argument, so args[++i] cannot run past the end.
        const bool has_value = i + 1 < args.size();
        const bool run = command == "wipe" || command == "edit";
        const std::string& k = request.kind;
        // Consumes the next argument, so it may be called only in a branch that has tested
        // has_value. The flag is set only after the number parses.
        const auto number = [&](std::uint64_t* out, bool* given) {
            if (!parse_number(args[++i], out))
                return false;
            if (given)
                *given = true;
            return true;
        };
        if (command == "wipe" && a == "--file" && has_value) {
            file = args[++i];
        } else if (command == "wipe" && a == "--algorithm" && has_value) {
            name = args[++i];
        } else if (run && a == "--answer" && has_value) {
            const std::string& v = args[++i];
            if (v == "abort") answer = answer_kind::abort;
            else if (v == "ignore") answer = answer_kind::ignore;
            else if (v == "ignore-all") answer = answer_kind::ignore_all;
            else if (v == "retry") answer = answer_kind::retry;
            else return usage_error(("unknown answer " + v).c_str());
        } else if (run && a == "--cancel-after" && has_value) {
            // Zero is refused because the host takes it as "do not cancel".
            if (!parse_number(args[++i], &cancel_after) || cancel_after == 0)
                return usage_error("--cancel-after takes a number from 1 up");
        } else if (command == "wipe" && !a.empty() && a[0] != '-') {
            target t;
            if (!parse_target(a, &t))
                return usage_error(("bad target " + a).c_str());
            targets.push_back(t);
        } else if (command == "edit" && a == "--dry-run") {
            // The branches from here on also test the kind, so an option that does not belong to
            // an edit is reported instead of being silently ignored.
            request.dry_run = true;
        } else if (command == "edit" && a == "--size" && has_value && k != "move" && k != "format" && k != "merge") {
            if (!number(&request.size, &request.has_size))
                return usage_error("--size takes a number of sectors");
        } else if (command == "edit" && a == "--first" && has_value && (k == "move" || k == "copy" || k == "create")) {
            if (!number(&request.first, &request.has_first))
                return usage_error("--first takes a sector number");
        } else if (command == "edit" && a == "--exact" && k == "move") {
            request.exact = true;
        } else if (command == "edit" && a == "--logical" && (k == "move" || k == "copy" || k == "create")) {
            request.logical = true;
        } else if (command == "edit" && a == "--raw" && k == "copy") {
            request.raw = true;
        } else if (command == "edit" && a == "--to" && has_value && k == "copy") {
            if (!number(&request.to_disk, nullptr) || request.to_disk == 0)
                return usage_error("--to takes a disk number");
        } else if (command == "edit" && a == "--cluster" && has_value && k == "create") {
            // A power of two has a single bit set, so ANDing it with itself less one gives 0: 4096
            // & 4095 is 0, but 3000 & 2999 is 2992. The lower bound also keeps out 0, which would
            // pass that test.
            if (!number(&request.cluster, nullptr) || request.cluster < 512 || request.cluster > 65536 ||
                (request.cluster & (request.cluster - 1)) != 0)
                return usage_error("--cluster takes a power of two from 512 to 65536");
        } else if (command == "edit" && a == "--fs" && has_value && (k == "create" || k == "format")) {
            request.fs = fs_index_of(args[++i]);
            if (request.fs < 0)
                return usage_error(("unknown file system " + args[i]).c_str());
        } else if (command == "edit" && a == "--from" && has_value && k == "merge") {
            // Both sides of a merge are partitions, so a bare disk number is refused.
            if (!parse_target(args[++i], &request.from) || request.from.partition == 0)
                return usage_error(("bad partition " + args[i]).c_str());
        } else if (command == "edit" && a == "--name" && has_value && k == "merge") {
            const icu::UnicodeString text = icu::UnicodeString::fromUTF8(args[++i]);
            // Copied with its length because ICU's buffer need not end in zero; the string's own
            // c_str does, and that is what plan_edit hands on.
            request.name.assign(reinterpret_cast<const char16_t*>(text.getBuffer()), size_t(text.length()));
        } else if (command == "edit" && a == "--move" && k == "merge") {
            request.move = true;
        } else if ((command == "path" || command == "find") && path.empty() && !a.empty() &&
                   (command == "find" || a[0] != '-')) {
            // Only one path fits, since a second finds path already filled and is refused. For
            // find a leading dash is allowed, because the text is an object path and not an
            // option.
            path = a;
        } else {
            return usage_error(("unexpected argument " + a).c_str());
        }
    }
    if (command == "wipe" && (file.empty() || name.empty() || targets.empty()))
        return usage_error("wipe needs --file, --algorithm and at least one target");
    // Options may come in any order, so what each kind requires can be checked only after the
    // loop. This and the remaining argument checks come before the devices are opened.
    if (command == "edit") {
        const std::string& k = request.kind;
        if (k == "resize" && !request.has_size)
            return usage_error("resize needs --size");
        if (k == "move" && !request.has_first)
            return usage_error("move needs --first");
        if (k == "copy" && !request.to_disk)
            return usage_error("copy needs --to");
        if ((k == "create" || k == "format") && request.fs < 0)
            return usage_error("create and format need --fs");
        if (k == "merge" && (!request.from.disk || request.name.empty()))
            return usage_error("merge needs --from and --name");
    }
    if (command == "find" && path.empty())
        return usage_error("find needs a path");
    // Stays at disk 0 when path is given no argument, which print_path answers with the computer's
    // path.
    target at;
    if (command == "path" && !path.empty() && !parse_target(path, &at))
        return usage_error(("bad target " + path).c_str());

    // Only the named devices, never the machine's own disks.
    if (const std::string refused = wipertest::UseOnlyNamedDisks(); !refused.empty()) {
        std::fprintf(stderr, "wipedrv: %s\n", refused.c_str());
        return exit_usage;
    }

    // Separate from the check above: the list was accepted, but no device on it opened, which
    // counts as a failed run and not as a usage error.
    if (!wipertest::OpenNamedDisks()) {
        std::fprintf(stderr, "wipedrv: none of the devices in WIPER_DISKS could be opened\n");
        return exit_failed;
    }
    int result = 0;
    if (command == "list")
        result = list_disks();
    else if (command == "wipe")
        result = wipe(file, name, answer, cancel_after, targets);
    else if (command == "edit")
        result = edit(request, answer, cancel_after);
    else if (command == "path")
        result = print_path(at);
    else
        result = find_path(path);
    // Every command returns here instead of exiting by itself, so the front is shut down on
    // failure as well as on success.
    da_shutdown();
    return result;
}
