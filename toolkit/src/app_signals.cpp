// Process signals become SEL_SIGNAL messages. The handlers only mark the
// signal pending and write one byte into a pipe (both async-signal-safe); a
// watcher thread turns the byte into a wake-up of the event wait, and the
// fetch step delivers the message on the GUI thread.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

#include "toolkit/app.h"
#include "toolkit/diagnostics.h"
#include "toolkit/message_types.h"

struct FXSignalEntry {
    FXObject* target = nullptr;
    uint32_t message = 0;
    bool installed = false;
    std::atomic<bool> pending{false};
};

struct FXSignalTable {
    static constexpr int kSize = 64;
    FXSignalEntry entries[kSize];
    int32_t installed = 0;
    int wake_read = -1;
    int wake_write = -1;
    std::thread watcher;

    FXSignalTable();
    ~FXSignalTable();
    FXSignalTable(const FXSignalTable&) = delete;
    FXSignalTable& operator=(const FXSignalTable&) = delete;
};

namespace {

// What the handlers read: the table of the process's application.
std::atomic<FXSignalTable*> g_signal_table{nullptr};

void mark_pending(int signal) {
    const int saved = errno;
    FXSignalTable* table = g_signal_table.load(std::memory_order_acquire);
    if (table && signal >= 0 && signal < FXSignalTable::kSize) {
        table->entries[signal].pending.store(true, std::memory_order_release);
        const char byte = 1;
        if (table->wake_write >= 0) (void)!write(table->wake_write, &byte, 1);
    }
    errno = saved;
}

}  // namespace

FXSignalTable::FXSignalTable() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        fxwarn("FXApp::addSignal: error setting signal handler\n");
        return;
    }
    wake_read = ends[0];
    wake_write = ends[1];
    // A full pipe already holds a wake-up: the handler must never block.
    fcntl(wake_write, F_SETFL, O_NONBLOCK);
    // The watcher takes no signal, so every one lands where the program
    // expects it.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    watcher = std::thread([fd = wake_read] {
        char bytes[64];
        for (;;) {
            ssize_t got = read(fd, bytes, sizeof bytes);
            if (got > 0) {
                GrWakeEventLoop();
                GrInterruptEventWait();
            } else if (got == 0 || errno != EINTR) {
                return;
            }
        }
    });
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

FXSignalTable::~FXSignalTable() {
    if (wake_write >= 0) close(wake_write);  // the watcher reads the end
    if (watcher.joinable()) watcher.join();
    if (wake_read >= 0) close(wake_read);
}

void FXSignalTableDeleter::operator()(FXSignalTable* table) const { delete table; }

void FXApp::onSignalDeferred(int signal) { mark_pending(signal); }

// Nothing inside a signal handler may dispatch a message: the immediate
// handler wakes the loop as the deferred one does.
void FXApp::onSignalImmediate(int signal) { mark_pending(signal); }

void FXApp::addSignal(int32_t signal, FXObject* target, uint32_t message, bool immediate, uint32_t flags) {
    if (signal < 0 || signal >= FXSignalTable::kSize) fxfatal("%s::addSignal: bad signal number\n", getClassName());
    if (!signals_) {
        signals_.reset(new FXSignalTable);
        g_signal_table.store(signals_.get(), std::memory_order_release);
    }
    FXSignalEntry& entry = signals_->entries[signal];
    entry.target = target;
    entry.message = message;
    if (entry.installed) return;
    struct sigaction action {};
    action.sa_handler = immediate ? &FXApp::onSignalImmediate : &FXApp::onSignalDeferred;
    sigemptyset(&action.sa_mask);
    action.sa_flags = static_cast<int>(flags);
    if (sigaction(signal, &action, nullptr) != 0)
        fxwarn("%s::addSignal: error setting signal handler\n", getClassName());
    entry.pending.store(false, std::memory_order_relaxed);
    entry.installed = true;
    ++signals_->installed;
}

void FXApp::removeSignal(int32_t signal) {
    if (signal < 0 || signal >= FXSignalTable::kSize) fxfatal("%s::removeSignal: bad signal number\n", getClassName());
    if (!signals_ || !signals_->entries[signal].installed) return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    if (sigaction(signal, &action, nullptr) != 0)
        fxwarn("%s::removeSignal: error removing signal handler\n", getClassName());
    FXSignalEntry& entry = signals_->entries[signal];
    entry.target = nullptr;
    entry.message = 0;
    entry.installed = false;
    entry.pending.store(false, std::memory_order_relaxed);
    if (--signals_->installed == 0) freeSignals();
}

void FXApp::freeSignals() {
    if (!signals_) return;
    for (int signal = 0; signal < FXSignalTable::kSize; ++signal) {
        if (!signals_->entries[signal].installed) continue;
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
    g_signal_table.store(nullptr, std::memory_order_release);
    signals_.reset();
}

// In signal-number order; the flag is cleared before the message goes out,
// so a signal arriving meanwhile is delivered again.
void FXApp::deliverSignals() {
    if (!signals_) return;
    for (int32_t signal = 0; signal < FXSignalTable::kSize; ++signal) {
        FXSignalEntry& entry = signals_->entries[signal];
        if (!entry.pending.exchange(false, std::memory_order_acq_rel)) continue;
        if (!entry.target) continue;
        if (send(entry.target, fxsel(SEL_SIGNAL, entry.message),
                 reinterpret_cast<void*>(static_cast<intptr_t>(signal))))
            refresh();
        if (!signals_) return;  // the handler removed the last one
    }
}

bool FXApp::signalEntryClear(int32_t signal) const {
    if (!signals_ || signal < 0 || signal >= FXSignalTable::kSize) return true;
    const FXSignalEntry& entry = signals_->entries[signal];
    return !entry.target && !entry.message && !entry.installed && !entry.pending.load();
}

bool FXApp::signalPending() const {
    if (!signals_) return false;
    for (const FXSignalEntry& entry : signals_->entries)
        if (entry.pending.load(std::memory_order_acquire)) return true;
    return false;
}
