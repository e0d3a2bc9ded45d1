// How worker threads reach the GUI: calls in GUI context, the queue of
// chores delivered by the event loop, and workers the GUI thread waits for
// while it keeps handling events.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <vector>

#include "appframe/quorvel_app.h"
#include "graphics/event.h"
#include "toolkit/message_types.h"

namespace {

// How long the loop rests after a round in which every queued chore was
// refused by its target, before it offers them again.
constexpr int32_t kChoreRetryMilliseconds = 20;

// Only the low 16 bits of a selector go into the dispatched message: 0x10005 reaches its target as
// 5.
constexpr uint32_t kChoreIdMask = 0xFFFF;

// What runInThread's worker receives.
struct WorkerRecord {
    Processor::ThreadFunction function;
    void* argument;
    // Stored with release after result and read with acquire in runInThread, so whoever sees true
    // also sees the result.
    std::atomic<bool> done{false};
    FXQuorvelApp* app;
    int32_t result = 0;
};

int run_worker_record(void* data) {
    auto* record = static_cast<WorkerRecord*>(data);
    record->result = record->function(record->argument);
    FXQuorvelApp* app = record->app;
    // Set before the chore is queued. The other way round, the loop could handle the chore, still
    // find done false and wait again with nothing left to wake it.
    record->done.store(true, std::memory_order_release);
    // A chore rather than a bare wake-up: the loop's poll may take the
    // wake-up just before it waits, but never misses a queued chore.
    app->addChoreLocked(app, FXQuorvelApp::ID_WORKER_DONE, nullptr, 0, false);
    return 0;
}

// Counts workers from just before their start until they have been joined.
std::atomic<int32_t> g_running_workers{0};

// Callers run this after letting choreMutex go, so a parameter's destructor may itself use the
// queue.
void delete_chore_parameters(std::vector<FXQuorvelApp::choreParam*>& parameters) {
    for (FXQuorvelApp::choreParam* parameter : parameters) delete parameter;
    parameters.clear();
}

}  // namespace

bool FXQuorvelApp::isGuiThread() const {
    return Processor::Thread::SameThread(Processor::Thread::CurrentId(), guiThread);
}

// The function runs on the calling thread in either case: directly on the GUI thread, elsewhere
// under the GUI lock. It has finished when this returns, so data may point to the caller's stack.
int32_t FXQuorvelApp::callGuiLocked(GuiFunction function, void* data) {
    if (isGuiThread()) return function(data);
    // Twice, as the recursive lock allows: the last release posts the
    // wake-up before it lets the lock go.
    GrLock();
    GrLock();
    const int32_t result = function(data);
    GrUnlock(false);
    GrUnlock(true);
    return result;
}

void FXQuorvelApp::wakeEventLoop() { GrInterruptEventWait(); }

// The queue takes over the parameter and deletes it when the chore is handled or dropped. With
// replace, queued chores of the same target and selector go first, and the new one joins at the
// end rather than in their place; selector 0 then drops all chores of the target.
void FXQuorvelApp::addChore(const chore& record, bool replace) {
    std::vector<choreParam*> dropped;
    {
        Processor::MutexLock hold(choreMutex.get());
        if (replace) {
            // The list of places is a copy, which lets unlinkChore change the index during the
            // walk.
            for (ChoreList::iterator it : collectChoresLocked(record.target, record.selector)) {
                if (it->record.parameter) dropped.push_back(it->record.parameter);
                unlinkChore(it);
            }
        }
        linkChore(record, false);
    }
    delete_chore_parameters(dropped);
    wakeEventLoop();
}

// Unlike the helpers ending in Locked, which expect choreMutex to be held, this one takes it
// through addChore.
void FXQuorvelApp::addChoreLocked(FXObject* target, uint32_t selector, choreParam* parameter, uint32_t extra,
                                  bool replace) {
    addChore(chore{target, selector, parameter, extra}, replace);
}

void FXQuorvelApp::removeChores(FXObject* target, uint32_t selector) {
    std::vector<choreParam*> dropped;
    {
        Processor::MutexLock hold(choreMutex.get());
        for (ChoreList::iterator it : collectChoresLocked(target, selector)) {
            if (it->record.parameter) dropped.push_back(it->record.parameter);
            unlinkChore(it);
        }
    }
    delete_chore_parameters(dropped);
}

void FXQuorvelApp::clearChores() {
    std::vector<choreParam*> dropped;
    {
        Processor::MutexLock hold(choreMutex.get());
        for (QueuedChore& queued : chores)
            if (queued.record.parameter) dropped.push_back(queued.record.parameter);
        // The queue, its index, the counts per target and the refused count must be emptied
        // together; the other methods rely on their agreement.
        chores.clear();
        chore_index_.clear();
        chores_per_target_.clear();
        refused_count_ = 0;
    }
    delete_chore_parameters(dropped);
}

size_t FXQuorvelApp::queuedChores() {
    Processor::MutexLock hold(choreMutex.get());
    return chores.size();
}

// Looks up exactly this pair. Selector 0 is not a wildcard here as it is in removeChores.
size_t FXQuorvelApp::queuedChores(FXObject* target, uint32_t selector) {
    Processor::MutexLock hold(choreMutex.get());
    auto entry = chore_index_.find(ChoreKey{target, selector});
    return entry == chore_index_.end() ? 0 : entry->second.size();
}

// Call with choreMutex held. A selector other than 0 is answered from the index; 0 means any
// selector and walks the queue.
std::vector<FXQuorvelApp::ChoreList::iterator> FXQuorvelApp::collectChoresLocked(FXObject* target, uint32_t selector) {
    std::vector<ChoreList::iterator> found;
    if (selector != 0) {
        auto entry = chore_index_.find(ChoreKey{target, selector});
        if (entry != chore_index_.end()) found.assign(entry->second.begin(), entry->second.end());
        return found;
    }
    auto count = chores_per_target_.find(target);
    if (count == chores_per_target_.end()) return found;
    // Stops once all of the target's chores are found: if it has three, the walk ends at the
    // third, however long the queue is.
    for (auto it = chores.begin(); it != chores.end() && found.size() < count->second; ++it)
        if (it->record.target == target) found.push_back(it);
    return found;
}

// Call with choreMutex held. Sequence numbers rise towards the end of the queue, and a refused
// chore that is linked again gets a new one, so the order holds.
void FXQuorvelApp::linkChore(const chore& record, bool refused) {
    chores.push_back(QueuedChore{record, next_sequence_++, refused});
    auto it = std::prev(chores.end());
    chore_index_[ChoreKey{record.target, record.selector}].push_back(it);
    ++chores_per_target_[record.target];
    if (refused) ++refused_count_;
}

void FXQuorvelApp::unlinkChore(ChoreList::iterator it) {
    auto entry = chore_index_.find(ChoreKey{it->record.target, it->record.selector});
    if (entry != chore_index_.end()) {
        std::deque<ChoreList::iterator>& places = entry->second;
        // Mostly the oldest of its key: chores leave the queue in order.
        for (auto place = places.begin(); place != places.end(); ++place) {
            if (*place == it) {
                places.erase(place);
                break;
            }
        }
        if (places.empty()) chore_index_.erase(entry);
    }
    // An entry goes when its count reaches 0, so a target without an entry has no chores.
    auto count = chores_per_target_.find(it->record.target);
    if (count != chores_per_target_.end() && --count->second == 0) chores_per_target_.erase(count);
    if (it->refused) --refused_count_;
    // Comes last, because the steps above still read the record through it.
    chores.erase(it);
}

// Refused chores are passed over, not waited for: with a refused A ahead of a newer B, B is the
// one returned. Returns the end when nothing fresh is left.
FXQuorvelApp::ChoreList::iterator FXQuorvelApp::firstFreshChoreLocked() {
    if (refused_count_ == 0) return chores.begin();
    auto it = chores.begin();
    while (it != chores.end() && it->refused) ++it;
    return it;
}

// Once taken, the parameter belongs to the caller, who must delete it or link the chore again.
bool FXQuorvelApp::takeChore(chore& out) {
    Processor::MutexLock hold(choreMutex.get());
    auto it = firstFreshChoreLocked();
    if (it == chores.end()) return false;
    out = it->record;
    unlinkChore(it);
    return true;
}

bool FXQuorvelApp::peekEvent() {
    if (FXApp::peekEvent()) return true;
    Processor::MutexLock hold(choreMutex.get());
    auto it = firstFreshChoreLocked();
    // Chores numbered above the horizon do not count as pending, which lets runPendingEvents come
    // to an end.
    return it != chores.end() && it->sequence <= chore_horizon_;
}

// Limits the round to chores queued before it began. With next_sequence_ at 8 the horizon becomes
// 7, so a handler that keeps queuing chores 8, 9 and so on cannot hold the caller here. On any
// other thread it only wakes the loop.
bool FXQuorvelApp::runPendingEvents(FXObject* window) {
    if (!isGuiThread()) {
        wakeEventLoop();
        return false;
    }
    uint64_t outer_horizon;
    {
        Processor::MutexLock hold(choreMutex.get());
        outer_horizon = chore_horizon_;
        // The minimum keeps a nested call from raising the limit of the call around it.
        chore_horizon_ = std::min(chore_horizon_, next_sequence_ - 1);
    }
    const bool result = FXApp::runPendingEvents(window);
    Processor::MutexLock hold(choreMutex.get());
    chore_horizon_ = outer_horizon;
    return result;
}

bool FXQuorvelApp::runExtraChore() {
    chore taken;
    if (!takeChore(taken)) {
        // Only refused chores are left: rest a moment rather than spin.
        bool any = false;
        {
            Processor::MutexLock hold(choreMutex.get());
            any = !chores.empty();
        }
        // One timer serves all refused chores; onChoreRetry clears the field so that the next rest
        // can start another.
        if (any && !retry_timer_) retry_timer_ = addTimeout(kChoreRetryMilliseconds, this, ID_CHORE_RETRY);
        return false;
    }
    // The handler gets the parameter if there is one, otherwise the extra number in the pointer
    // itself: 5 arrives as a pointer of value 5.
    void* data = taken.parameter ? static_cast<void*>(taken.parameter)
                                 : reinterpret_cast<void*>(static_cast<uintptr_t>(taken.extra));
    // No mutex is held during the dispatch, so the handler may add or remove chores. A null target
    // counts as a refusal.
    const long handled =
        taken.target ? taken.target->dispatchMessage(this, fxsel(SEL_CHORE, taken.selector & kChoreIdMask), data) : 0;
    if (handled) {
        // Deleted as soon as the handler accepts, so a handler must copy what it wants to keep.
        delete taken.parameter;
        refresh();
        return true;
    }
    // Never lost: it waits at the end until its target takes it or it is
    // removed.
    Processor::MutexLock hold(choreMutex.get());
    linkChore(taken, true);
    return true;
}

// Returning 1 takes the chore off the queue. Its work was to end the loop's wait, so that
// runInThread looks at done again.
long FXQuorvelApp::onWorkerDone(FXObject*, FXSelector, void*) { return 1; }

// Makes every refused chore fresh again, in its queue order; the count must drop to 0 together
// with the flags.
long FXQuorvelApp::onChoreRetry(FXObject*, FXSelector, void*) {
    retry_timer_ = nullptr;
    Processor::MutexLock hold(choreMutex.get());
    for (QueuedChore& queued : chores) queued.refused = false;
    refused_count_ = 0;
    return 1;
}

// Runs the function on a new thread while the GUI thread keeps stepping events. An empty result
// means the thread did not start and the function never ran.
std::optional<int32_t> FXQuorvelApp::runInThread(Processor::ThreadFunction function, void* argument) {
    // A worker inside a modal box holds the GUI context already, and the
    // loop it would step is its own.
    if (!isGuiThread()) return function(argument);
    WorkerRecord record;
    record.function = function;
    record.argument = argument;
    record.app = this;
    std::unique_ptr<Processor::Thread> thread = Processor::Thread::Create();
    sigset_t all;
    sigset_t old;
    sigfillset(&all);
    // A new thread inherits the signal mask, so blocking all signals around the start keeps them
    // from being delivered to the worker. The caller's mask comes back right after.
    pthread_sigmask(SIG_BLOCK, &all, &old);
    g_running_workers.fetch_add(1);
    const int started = thread ? thread->Start(&run_worker_record, &record) : -1;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (started != 0) {
        g_running_workers.fetch_sub(1);
        return std::nullopt;
    }
    while (!record.done.load(std::memory_order_acquire)) stepEvent();
    const bool unlock = isScreenOpen();
    // The worker may still be queuing its last chore when done is seen. The GUI lock is let go
    // during the join, so the two cannot wait for each other.
    if (unlock) GrUnlock(false);
    thread->Join();
    if (unlock) GrLock();
    g_running_workers.fetch_sub(1);
    return record.result;
}

int32_t FXQuorvelApp::runningWorkers() { return g_running_workers.load(); }
