#include "diskaccess/commit_runner.h"

#include "disk/cancel_flag.h"
#include "front/command_log.h"
#include "disk/computer.h"
#include "diskaccess/da_init.h"
#include "diskaccess/da_param.h"
#include "diskaccess/front.h"
#include "tables/table_walker.h"
#include "diskaccess/operation_list.h"
#include "operations/operation_texts.h"
#include "disk/volume.h"
#include "runtime/converter.h"
#include "runtime/message_catalogue.h"
#include "runtime/message_code.h"
#include "runtime/mutex.h"
#include "runtime/sync.h"
#include "runtime/trace.h"
#include "front/front_context.h"

#include <cstring>
#include <ctime>
#include <memory>

namespace DaProcessor {

namespace {

constexpr std::uint32_t trace_facility = 1;
constexpr std::uint32_t question_number = 500;

// The commit's final phase, after every logged command has run.
constexpr std::uint32_t commit_done_notice = 265;

// Made on first use and kept until exit: handlers may run from static
// destructors of a host.
Processor::Mutex* commit_mutex() {
    static Processor::Mutex* mutex = [] {
        auto* m = new Processor::Mutex;
        Processor::init_mutex(m);
        return m;
    }();
    return mutex;
}

Processor::Event& status_event() {
    static Processor::Event* event = Processor::Event::Create(true).release();
    return *event;
}

// Guarded by the commit mutex.
Commit* current_commit = nullptr;

std::atomic<StatusClock> clock_cell{nullptr};

std::int64_t now_seconds() {
    if (StatusClock clock = clock_cell.load())
        return clock();
    return static_cast<std::int64_t>(std::time(nullptr));
}

bool same_text(const Processor::String& a, const Processor::String& b) {
    if (a.isBogus() || b.isBogus())
        return a.isBogus() && b.isBogus();
    return a == b;
}

// The board's fields by bit, in the order changes are taken.
template <class F>
bool visit_field(std::uint32_t bit, CommitStatus& to, const CommitStatus& from, F take) {
    switch (bit) {
    case CommitStatus::total_work_bit: return take(to.total_work, from.total_work);
    case CommitStatus::done_work_bit: return take(to.done_work, from.done_work);
    case CommitStatus::step_total_bit: return take(to.step_total, from.step_total);
    case CommitStatus::step_done_bit: return take(to.step_done, from.step_done);
    case CommitStatus::operation_text_bit: return take(to.operation_text, from.operation_text);
    case CommitStatus::action_text_bit: return take(to.action_text, from.action_text);
    case CommitStatus::running_bit: return take(to.running, from.running);
    case CommitStatus::time_bit: return take(to.time, from.time);
    case CommitStatus::state_bit: return take(to.state, from.state);
    case CommitStatus::phase_bit: return take(to.phase, from.phase);
    case CommitStatus::extra_text_bit: return take(to.extra_text, from.extra_text);
    default: return false;
    }
}

constexpr std::uint32_t set_order[] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x400, 0x80, 0x100, 0x200};
constexpr std::uint32_t get_order[] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200};

// Copies `from` into `to` when they differ; true when it did.
struct take_if_different {
    template <class T>
    bool operator()(T& to, const T& from) const {
        if (to == from)
            return false;
        to = from;
        return true;
    }
    bool operator()(Processor::String& to, const Processor::String& from) const {
        if (same_text(to, from))
            return false;
        to = from;
        return true;
    }
};

struct copy_value {
    template <class T>
    bool operator()(T& to, const T& from) const {
        to = from;
        return true;
    }
};

// The short description of a holder. Describing selects the holder through
// the front; the error of the command that reported must survive that.
Processor::String describe(da_value holder) {
    const std::uint32_t error = da_ctx().error;
    Processor::String text;
    DescribeObject(text, static_cast<std::uint32_t>(holder));
    da_ctx().error = error;
    return text;
}

void trace_text(std::int32_t level, std::uint32_t number, icu::UnicodeString text) {
    Processor::trace_w(level, trace_facility, number, text.getTerminatedBuffer());
}

// An "ignore all" or cancel that a disk object kept from earlier work (the
// scan, an earlier commit) must not answer the questions of a new run.
void reset_sticky(smart_op_disk* disk) {
    disk->ignore_all.store(false);
    disk->cancelled.store(false);
}

void reset_sticky_disk_answers() {
    for (da_computer* c = da_computers().first; c; c = c->next) {
        for (stddisk* d = c->disks.first; d; d = d->next) {
            reset_sticky(d);
            for (holder* h = d->holders.first; h; h = h->next)
                if (vol_handler* v = h->volume())
                    reset_sticky(v);
            owned_holder* real = d->real_table_ref();
            if (!real || !*real)
                continue;
            ptable_walker w;
            ptable_walker_init(&w, d, WALK_EXISTING, real);
            do {
                if (ptable_walker_visit(&w))
                    break;
                if (holder* h = ptable_walker_holder(&w))
                    if (vol_handler* v = h->volume())
                        reset_sticky(v);
            } while (ptable_walker_next(&w));
        }
    }
}

// --- the handlers on the hooks ------------------------------------------------------------------

// The handlers take the mutex only to find the runner; each slot holds it
// around its own board work. A host's slot that waits for its GUI thread
// (a question, a progress display) then never holds the runner's mutex
// while that thread, holding its GUI lock, reads the board or cancels.
Commit* current_runner() {
    Processor::MutexLock lock(commit_mutex());
    return current_commit;
}

int io_error_handler(da_value disk, int code, da_sector sector, da_value owner) {
    Commit* c = current_runner();
    return c ? c->AskDiskError(disk, code, sector, owner) : DA_IO_ABORT;
}

int lock_handler(da_value holder, std::uint32_t flags, const char* name) {
    Commit* c = current_runner();
    return c ? c->AskLock(holder, flags, name) : 1;
}

void lock_progress_handler(da_value holder, std::uint64_t done, std::uint64_t total) {
    if (Commit* c = current_runner())
        c->OnLockProgress(holder, done, total);
}

int progress_handler(da_value holder, std::uint8_t phase, std::uint64_t done, std::uint64_t total) {
    if (Commit* c = current_runner())
        c->OnProgress(holder, phase, done, total);
    return 0;
}

void operation_handler(std::uint32_t code) {
    if (Commit* c = current_runner())
        c->OnOperationStart(code);
}

int error_handler(da_value disk, da_value holder, std::uint32_t operation, std::uint8_t code, const char* text,
                  std::uint8_t default_answer) {
    if (Commit* c = current_runner())
        c->OnError(disk, holder, operation, code, text, default_answer);
    return 0;
}

int step_progress_handler(std::uint64_t done, std::uint64_t total) {
    if (Commit* c = current_runner())
        c->OnStepProgress(done, total);
    return 0;
}

}  // namespace

// --- Operation ----------------------------------------------------------------------------------

void Operation::RequestCancel() {
    da_command(DA_END_EDIT, 0);
    da_command(DA_LOCK_VOLUME, 0);
}

// --- process-wide -------------------------------------------------------------------------------

void WaitStatusChange() {
    status_event().Wait(Processor::kWaitForever);
    status_event().Reset();
}

bool WaitStatusChange(int milliseconds) {
    if (!status_event().Wait(milliseconds))
        return false;
    status_event().Reset();
    return true;
}

void SetStatusClock(StatusClock clock) { clock_cell.store(clock); }

Commit* CurrentCommit() {
    Processor::MutexLock lock(commit_mutex());
    return current_commit;
}

// --- Commit -------------------------------------------------------------------------------------

Commit::Commit() = default;

Commit::~Commit() {
    Processor::MutexLock lock(commit_mutex());
    stamps_.clear();
    // A runner that goes away must not stay behind the hooks' handlers.
    if (current_commit == this)
        current_commit = previous_;
}

void Commit::RequestCancel() {
    Processor::MutexLock lock(commit_mutex());
    da_command(DA_CANCEL, 1);
    CommitStatus status;
    status.flags = CommitStatus::state_bit | CommitStatus::running_bit;
    status.state = CommitStatus::state_cancelled;
    status.running = 0;
    SetStatus(status);
    run_flags_ |= cancel_requested;
    // The generation only grows: stamps already handed to readers stay
    // older than every later change, through a cancel and into the next run.
}

bool Commit::Begin() {
    Processor::MutexLock lock(commit_mutex());
    // The image-job view lists only an image job's operations: a commit of
    // the pending log without one lists the log's own, so that the run has
    // its texts and its total work from the first operation on.
    BuildOperationList(0, da_get_value(DA_IMAGE_JOB_RUN) != 0 ? 1 : 0);
    reset_sticky_disk_answers();
    InstallHooks();
    CommitStatus status;
    status.flags = CommitStatus::state_bit | CommitStatus::running_bit | CommitStatus::time_bit |
                   CommitStatus::extra_text_bit;
    status.state = CommitStatus::state_running;
    status.running = 1;
    status.time = now_seconds();
    SetStatus(status);
    // A cancel left over from earlier work does not stop this run.
    run_flags_ &= ~(cancel_requested | error_reported);
    da_command(DA_CANCEL, 0);
    error_code_.store(0);
    commit_error_ = 0;
    return true;
}

void Commit::End() {
    Processor::MutexLock lock(commit_mutex());
    // What the commit left in the front: a stopping error, or one the
    // replay went on after. A cancel outranks it.
    const auto front_error = static_cast<std::uint32_t>(da_get_value(DA_ERROR));
    const bool failed = GetErrorCode() != 0 || (run_flags_ & error_reported) || commit_error_ != 0 ||
                        front_error != 0;
    CommitStatus status;
    status.flags = CommitStatus::state_bit | CommitStatus::running_bit;
    status.running = 0;
    status.state = IsCancelled() ? CommitStatus::state_cancelled
                                 : failed ? CommitStatus::state_failed : CommitStatus::state_done;
    SetStatus(status);
    RestoreHooks();
    ClearOperationList();
}

bool Commit::RunCommit() {
    const std::uint32_t result = da_commit();
    const bool cancelled = da_commit_cancelled();
    Processor::MutexLock lock(commit_mutex());
    commit_error_ = result;
    if (cancelled)
        run_flags_ |= cancel_requested;
    return result == 0 && !cancelled;
}

bool Commit::IsCancelled() {
    Processor::MutexLock lock(commit_mutex());
    // The flag itself, not a front read: a read would clear the context's
    // error, which belongs to the committing thread.
    return (run_flags_ & cancel_requested) || da_cancel_requested();
}

std::int32_t Commit::GetErrorCode() { return error_code_.load(); }

void Commit::OnStatusChanged(const CommitStatus&) { SetAllControls(-1); }

void Commit::InstallHooks() {
    Processor::MutexLock lock(commit_mutex());
    if (run_flags_ & hooks_installed)
        return;
    previous_ = current_commit;
    saved_io_error_ = da_get_io_error_hook();
    saved_lock_ = da_get_lock_hook();
    saved_lock_progress_ = da_get_lock_progress_hook();
    saved_progress_ = da_get_progress_hook();
    saved_operation_ = da_get_operation_hook();
    saved_error_ = da_get_error_hook();
    saved_step_progress_ = da_get_step_progress_hook();
    da_set_io_error_hook(io_error_handler);
    da_set_lock_hook(lock_handler);
    da_set_lock_progress_hook(lock_progress_handler);
    da_set_progress_hook(progress_handler);
    da_set_operation_hook(operation_handler);
    da_set_error_hook(error_handler);
    da_set_step_progress_hook(step_progress_handler);
    run_flags_ |= hooks_installed;
    current_commit = this;
}

void Commit::RestoreHooks() {
    Processor::MutexLock lock(commit_mutex());
    if (!(run_flags_ & hooks_installed))
        return;
    da_set_io_error_hook(saved_io_error_);
    da_set_lock_hook(saved_lock_);
    da_set_lock_progress_hook(saved_lock_progress_);
    da_set_progress_hook(saved_progress_);
    da_set_operation_hook(saved_operation_);
    da_set_error_hook(saved_error_);
    da_set_step_progress_hook(saved_step_progress_);
    current_commit = previous_;
    previous_ = nullptr;
    run_flags_ &= ~hooks_installed;
}

int Commit::AskDiskError(da_value disk, int operation, da_sector sector, da_value) {
    // A cancelled run stops at the failing transfer: nobody is asked.
    if (IsCancelled())
        return DA_IO_ABORT;
    Processor::MessageRecord record;
    {
        Processor::MutexLock lock(commit_mutex());
        std::uint32_t number = 0;
        if (stddisk* d = da_find_disk(disk))
            number = d->disk_number();
        record.code = Processor::make_message_code(trace_facility, question_number);
        record.flags = 0x3851;  // an error, traced by the observer; cancel, retry, ignore, ignore all
        // Heading and text of the question by the transfer that failed.
        static const struct {
            int operation, heading, text;
        } texts[] = {
            {DISK_OP_READ, Processor::message_number(474), Processor::message_number(473, 2)},
            {DISK_OP_WRITE, Processor::message_number(480), Processor::message_number(479, 2)},
            {4, Processor::message_number(478), Processor::message_number(477, 2)},  // verify mismatch
            {DISK_OP_REREAD_TABLE, Processor::message_number(476), Processor::message_number(475, 2)},
        };
        for (const auto& t : texts)
            if (t.operation == operation) {
                record.heading = Processor::message_text(t.heading);
                record.text = Processor::format_message_text(t.text, sector, number);
            }
    }
    // Asked without the mutex: the thread that shows the question may read
    // the board and cancel meanwhile.
    const std::uint32_t button = Ask(record);
    if (IsCancelled())
        return DA_IO_ABORT;
    switch (button) {
    case Processor::message_flags::button_retry: return DA_IO_RETRY;
    case Processor::message_flags::button_ignore: return DA_IO_SKIP;
    case Processor::message_flags::button_ignore_all: return DA_IO_IGNORE_ALL;
    default: return DA_IO_ABORT;
    }
}

int Commit::AskLock(da_value, std::uint32_t, const char*) { return 1; }

void Commit::OnLockProgress(da_value holder, std::uint64_t done, std::uint64_t total) {
    Processor::MutexLock lock(commit_mutex());
    if (IsCancelled())
        return;
    CommitStatus status;
    status.flags = CommitStatus::step_total_bit | CommitStatus::step_done_bit | CommitStatus::action_text_bit;
    status.step_total = total;
    status.step_done = done;
    status.action_text = Processor::format_message_text(913, describe(holder));
    trace_text(2, 506, status.action_text);
    SetStatus(status);
}

void Commit::OnProgress(da_value holder, std::uint8_t, std::uint64_t done, std::uint64_t total) {
    Processor::MutexLock lock(commit_mutex());
    if (IsCancelled())
        return;
    CommitStatus status;
    status.flags = CommitStatus::step_total_bit | CommitStatus::step_done_bit;
    status.step_total = total;
    status.step_done = done;
    if (done != total) {
        status.flags |= CommitStatus::action_text_bit;
        status.action_text = Processor::format_message_text(26, describe(holder));
        trace_text(2, 503, status.action_text);
    }
    SetStatus(status);
}

void Commit::OnOperationStart(std::uint32_t code) {
    Processor::MutexLock lock(commit_mutex());
    const OperationList& list = GetOperationList();
    CommitStatus status;
    if (code == commit_done_notice) {
        // The commit has run and knows whether a cancel stopped it; that
        // holds for the rest of the run even when the flag is cleared.
        if (da_commit_cancelled())
            run_flags_ |= cancel_requested;
        status.flags = 0x1BF;
        status.total_work = list.total_work;
        status.done_work = list.total_work;
        status.step_total = 1;
        status.step_done = 0;
        status.operation_text = Processor::message_text(1188);
        status.action_text = Processor::message_text(1300);
        status.phase = CommitStatus::phase_progress;
    } else {
        NextOperation();
        status.flags = 0x1BB;
        CurrentOperationText(status.operation_text);
        status.action_text = Processor::message_text(1300);
        status.step_done = 0;
        status.phase = CommitStatus::phase_operation_started;
        status.total_work = list.total_work;
        status.done_work = list.done_before;
        Processor::String name;
        CurrentOperationName(name);
        if (name.isEmpty())  // user operations have no name: their line says what they do
            name = status.operation_text;
        trace_text(2, 504, Processor::format_message_text(487, CurrentOperationSizeUnit(), name));
    }
    // A cancelled run stays cancelled on the board.
    status.state = IsCancelled() ? CommitStatus::state_cancelled : CommitStatus::state_running;
    SetStatus(status);
}

void Commit::OnError(da_value disk, da_value holder, std::uint32_t operation, std::uint8_t code, const char* text,
                     std::uint8_t default_answer) {
    Processor::MutexLock lock(commit_mutex());
    Processor::String message;
    if (text) {
        std::unique_ptr<Processor::Converter> converter = Processor::CreateConverter(0);
        if (converter)
            converter->ToString(message, text, static_cast<std::int32_t>(std::strlen(text)));
    }
    trace_text(4, 502,
               Processor::format_message_text(501, disk, describe(holder), static_cast<std::int32_t>(code),
                                              message, static_cast<std::int32_t>(default_answer),
                                              operation == 23 ? 1 : 0));
    error_code_.store(code);
    // A report with code 0 is still an error of the run.
    run_flags_ |= error_reported;
}

void Commit::OnStepProgress(std::uint64_t done, std::uint64_t total) {
    Processor::MutexLock lock(commit_mutex());
    const OperationList& list = GetOperationList();
    const std::uint64_t amount = list.cursor ? list.cursor->amount : 0;
    // Without a total the step's share is unknown: only the work before it
    // counts. More done than the total counts as the whole step.
    std::uint64_t share = 0;
    if (total != 0) {
        const std::uint64_t part = done < total ? done : total;
        share = static_cast<std::uint64_t>(static_cast<unsigned __int128>(part) * amount / total);
    }
    CommitStatus status;
    status.flags = 0x18E;
    status.step_total = total;
    status.step_done = done;
    status.state = IsCancelled() ? CommitStatus::state_cancelled : CommitStatus::state_running;
    status.phase = CommitStatus::phase_progress;
    status.done_work = list.done_before + share;
    SetStatus(status);
}

// A host that runs no user operations fails them: none succeeds unrun.
std::uint8_t Commit::RunUserOperation(std::uint32_t, std::uint32_t, std::uint32_t*) { return 0; }
void Commit::ReleaseUserOperation(std::uint32_t) {}
void Commit::GetUserOperationSize(std::uint32_t, std::uint32_t*, std::uint32_t*, da_value*, std::uint64_t*) {}

void Commit::SetStatus(const CommitStatus& status) {
    Processor::MutexLock lock(commit_mutex());
    bool changed = false;
    for (std::uint32_t bit : set_order) {
        if (!(status.flags & bit))
            continue;
        if (visit_field(bit, board_, status, take_if_different{})) {
            stamps_[bit] = generation_;
            changed = true;
        }
    }
    if (!changed)
        return;
    status_event().Set();
    ++generation_;
    OnStatusChanged(status);
}

bool Commit::GetStatus(CommitStatus& status) {
    Processor::MutexLock lock(commit_mutex());
    std::uint32_t newest = 0;
    bool answered = false;
    for (std::uint32_t bit : get_order) {
        std::uint32_t& stamp = stamps_[bit];
        if (!(status.flags & bit))
            continue;
        if ((status.flags & CommitStatus::changed_only) && status.stamp >= stamp) {
            status.flags &= ~bit;
            continue;
        }
        visit_field(bit, status, board_, copy_value{});
        if (stamp > newest)
            newest = stamp;
        if (stamp != 0)
            answered = true;
    }
    if ((status.flags & CommitStatus::time_bit) && (status.flags & CommitStatus::done_work_bit))
        status.time = now_seconds() - board_.time;
    else
        status.flags &= ~CommitStatus::time_bit;
    if (newest != 0)
        status.stamp = newest;
    return answered;
}

std::uint32_t Commit::Generation() {
    Processor::MutexLock lock(commit_mutex());
    return generation_;
}

// --- the check after a scan ---------------------------------------------------------------------

bool Commit::CheckDisks(Processor::Messenger* messenger, std::int32_t error, bool discard) {
    if (da_get_value(DA_COMPUTER) == 0)
        return false;
    if (error == 0)
        error = static_cast<std::int32_t>(da_get_value(DA_COMPUTER_BUSY));

    Processor::String heading;
    Processor::String text;
    bool usable = false;
    if (error == 0) {
        if (da_get_value(DA_DISK_COUNT) == 0) {
            heading = Processor::message_text(494);
        } else {
            heading = Processor::message_text(495);
            const bool runner_disks = (da_get_init_flags() & DA_INIT_CHECK_RUNNER) != 0;
            da_command(DA_DISK, 0);
            for (;;) {
                da_command(DA_NEXT_DISK, 0);
                if (da_get_value(DA_DISK) == 0)
                    break;
                const da_value state = da_get_value(DA_DISK_STATE);
                if (state == 0 || (state == 66 && runner_disks))
                    usable = true;
            }
        }
    } else if (error == 1) {
        heading = Processor::message_text(471);
    } else if (error == 2) {
        heading = Processor::message_text(470);
    } else if (error == 3) {
        heading = Processor::message_text(459);
        text = Processor::message_text(458);
    } else {
        heading = Processor::message_text(213);
    }
    if (usable)
        return true;

    if (discard)
        da_command(DA_CLOSE_COMPUTER, 0);
    if (messenger) {
        Processor::MessageRecord record;
        record.code = Processor::make_message_code(trace_facility, question_number);
        record.heading = heading;
        record.text = text;
        record.flags = 0x31;  // an error, traced by the observer, with one OK button
        messenger->Ask(record);
    }
    return false;
}

// --- the user-operation hooks -------------------------------------------------------------------

namespace {

Commit* user_operation_host = nullptr;

std::uint8_t run_user_operation(std::uint32_t serial, std::uint32_t previous_id, std::uint32_t* id) {
    return user_operation_host ? user_operation_host->RunUserOperation(serial, previous_id, id) : 0;
}

void release_user_operation(std::uint32_t serial) {
    if (user_operation_host)
        user_operation_host->ReleaseUserOperation(serial);
}

void size_user_operation(std::uint32_t serial, std::uint32_t* previous_id, std::uint32_t* id, da_value* argument,
                         std::uint64_t* amount) {
    if (user_operation_host)
        user_operation_host->GetUserOperationSize(serial, previous_id, id, argument, amount);
}

}  // namespace

UserOperationHooks::UserOperationHooks(Commit* host)
    : previous_host_(user_operation_host),
      run_(da_get_user_op_run_hook()),
      release_(da_get_user_op_release_hook()),
      size_(da_get_user_op_size_hook()) {
    user_operation_host = host;
    da_set_user_op_run_hook(run_user_operation);
    da_set_user_op_release_hook(release_user_operation);
    da_set_user_op_size_hook(size_user_operation);
}

UserOperationHooks::~UserOperationHooks() {
    da_set_user_op_run_hook(run_);
    da_set_user_op_release_hook(release_);
    da_set_user_op_size_hook(size_);
    user_operation_host = previous_host_;
}

}  // namespace DaProcessor
