/*
 * Switches the console to graphics and puts its earlier state back on close, at exit or on a
 * caught fatal signal, whichever comes first. Opening saves the display and switching modes and
 * arms the restore before it changes the console; keyboard mode and terminal attributes are saved
 * later, at their first change. While switching is under process control, SIGUSR2 announces each
 * switch: the handler counts it, the relay thread wakes the event loop, and
 * GrConsoleTakeSwitchRequest hands the requests out one at a time.
 */
#include "graphics/console.h"

#include <linux/kd.h>
#include <linux/vt.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "graphics/event.h"
#include "graphics/platform.h"
#include "graphics/screen.h"

namespace {

// What the restore puts back. Written before `armed` is set, read by the
// restore (possibly in a signal handler) after it is taken.
struct SavedConsole {
    GrConsoleDevice* device = nullptr;
    bool display_valid = false;
    int display = KD_TEXT;
    bool keyboard_valid = false;
    int keyboard = K_XLATE;
    bool vt_valid = false;
    vt_mode vt{};
    bool attributes_valid = false;
    termios attributes{};
};

SavedConsole g_saved;
std::atomic<bool> g_armed{false};
bool g_open = false;

const int kFatalSignals[] = {SIGHUP, SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                             SIGFPE, SIGSEGV, SIGTERM, SIGXCPU, SIGXFSZ, SIGSYS};
struct sigaction g_previous[NSIG];
bool g_caught[NSIG];
struct sigaction g_previous_usr2;

// Switch requests: the handler counts them and posts the semaphore (both
// safe in a handler); the relay thread turns each post into a wake-up of
// the event wait, where the switch is carried out.
std::atomic<int> g_switch_requests{0};
sem_t g_switch_semaphore;
// Never destroyed while running: an exit with the screen open must not
// trip over a joinable thread.
std::thread* g_relay = nullptr;
std::atomic<bool> g_relay_stop{false};
std::atomic<bool> g_relay_running{false};

void FatalSignal(int signal_number) {
    GrConsoleRestoreText();
    // The earlier action goes back before the raise, so the signal takes its former course instead
    // of coming here again.
    sigaction(signal_number, &g_previous[signal_number], nullptr);
    raise(signal_number);  // delivered with the previous action once this returns
}

void RestoreAtExit() { GrConsoleRestoreText(); }

void CatchFatalSignals() {
    // Exit handlers cannot be taken back, so they are registered once however often the console
    // opens; after a close they find the restore disarmed.
    static bool at_exit = false;
    if (!at_exit) {
        std::atexit(RestoreAtExit);
        std::at_quick_exit(RestoreAtExit);
        at_exit = true;
    }
    for (int s : kFatalSignals) {
        struct sigaction current;
        sigaction(s, nullptr, &current);
        // A signal that was ignored stays ignored, as SIGHUP is under nohup.
        if (current.sa_handler == SIG_IGN) continue;
        struct sigaction action{};
        action.sa_handler = FatalSignal;
        sigemptyset(&action.sa_mask);
        g_caught[s] = sigaction(s, &action, &g_previous[s]) == 0;
    }
}

void ReleaseFatalSignals() {
    for (int s : kFatalSignals) {
        if (g_caught[s]) sigaction(s, &g_previous[s], nullptr);
        g_caught[s] = false;
    }
}

void StartRelay() {
    sem_init(&g_switch_semaphore, 0, 0);
    g_relay_stop = false;
    sigset_t all, previous;
    sigfillset(&all);
    // The new thread inherits this mask, so signals sent to the process, SIGUSR2 among them, are
    // handled on other threads.
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    g_relay = new std::thread([] {
        for (;;) {
            // An interrupted wait returns nonzero without having taken a post, so it is repeated.
            while (sem_wait(&g_switch_semaphore) != 0) {
            }
            if (g_relay_stop) return;
            GrWakeEventLoop();
        }
    });
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    g_relay_running = true;
}

void StopRelay() {
    if (!g_relay) return;
    g_relay_running = false;
    // Set before the post: the thread looks at the flag only after waking, and would otherwise go
    // back to waiting while the join blocks.
    g_relay_stop = true;
    sem_post(&g_switch_semaphore);
    g_relay->join();
    delete g_relay;
    g_relay = nullptr;
    sem_destroy(&g_switch_semaphore);
}

}  // namespace

void GrVtSwitchHandler(int signal_number) {
    if (signal_number != SIGUSR2) return;
    // Counted before the post, so that the woken event wait finds the request.
    g_switch_requests.fetch_add(1);
    if (g_relay_running) sem_post(&g_switch_semaphore);
}

bool GrConsoleTakeSwitchRequest() {
    int n = g_switch_requests.load();
    // A failed exchange reloads n, so the loop ends with one request taken (n = 2 leaves 1) or
    // with n at 0 and nothing to take.
    while (n > 0 && !g_switch_requests.compare_exchange_weak(n, n - 1)) {
    }
    return n > 0;
}

bool GrConsoleSwitchPending() { return g_switch_requests.load() > 0; }

bool GrConsoleOpen() {
    // A repeated open must not reach the saving below, which would record graphics mode as the
    // state to put back.
    if (g_open) return true;
    GrConsoleDevice& device = GrPlatformConsole();
    if (!device.Open()) return false;
    g_open = true;
    g_saved = SavedConsole{};
    g_saved.device = &device;
    g_switch_requests = 0;

    int mode = 0;
    g_saved.display_valid = device.GetDisplayMode(&mode);
    g_saved.display = mode;
    vt_mode vt{};
    g_saved.vt_valid = device.GetVtMode(&vt);
    g_saved.vt = vt;
    CatchFatalSignals();
    g_armed = true;

    if (g_saved.display_valid) device.SetDisplayMode(KD_GRAPHICS);
    if (g_saved.vt_valid) {
        StartRelay();
        struct sigaction action{};
        action.sa_handler = GrVtSwitchHandler;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        // In place before VT_PROCESS is requested, since the default action of SIGUSR2 would end
        // the process at the first switch.
        sigaction(SIGUSR2, &action, &g_previous_usr2);
        vt_mode process = vt;
        process.mode = VT_PROCESS;
        process.waitv = 0;
        process.relsig = SIGUSR2;
        // The same signal serves release and acquisition, so a counted request does not tell which
        // of the two it is.
        process.acqsig = SIGUSR2;
        process.frsig = 0;
        device.SetVtMode(process);
    }
    return true;
}

void GrConsoleRestoreText() {
    // The exchange lets one caller through per open, so a close followed by the exit handler
    // restores once.
    if (!g_armed.exchange(false)) return;
    GrConsoleDevice* device = g_saved.device;
    if (g_saved.keyboard_valid) device->SetKeyboardMode(g_saved.keyboard);
    if (g_saved.display_valid) device->SetDisplayMode(g_saved.display);
    if (g_saved.vt_valid) {
        // VT_AUTO whatever mode was saved, so that the kernel no longer waits for this process to
        // agree to a switch.
        vt_mode automatic = g_saved.vt;
        automatic.mode = VT_AUTO;
        device->SetVtMode(automatic);
    }
    if (g_saved.attributes_valid) device->SetAttributes(g_saved.attributes);
}

void GrConsoleClose() {
    if (!g_open) return;
    // Comes first because it ends process-controlled switching while the SIGUSR2 handler is still
    // installed.
    GrConsoleRestoreText();
    if (g_saved.vt_valid) {
        sigaction(SIGUSR2, &g_previous_usr2, nullptr);
        StopRelay();
    }
    ReleaseFatalSignals();
    g_saved.device->Close();
    g_switch_requests = 0;
    g_open = false;
}

int GrConsoleDescriptor() { return g_open ? g_saved.device->Descriptor() : -1; }

bool GrConsoleSetKeyboardMode(int mode) {
    if (!g_open) return false;
    // Only the first change saves, so later calls cannot replace the original with a mode set
    // here. If the current mode cannot be read, nothing is changed, as it could not be put back.
    if (!g_saved.keyboard_valid) {
        int current = 0;
        if (!g_saved.device->GetKeyboardMode(&current)) return false;
        g_saved.keyboard = current;
        g_saved.keyboard_valid = true;
    }
    return g_saved.device->SetKeyboardMode(mode);
}

bool GrConsoleSetAttributes(const termios& attributes) {
    if (!g_open) return false;
    if (!g_saved.attributes_valid) {
        termios current{};
        if (!g_saved.device->GetAttributes(&current)) return false;
        g_saved.attributes = current;
        g_saved.attributes_valid = true;
    }
    return g_saved.device->SetAttributes(attributes);
}

bool GrConsoleActivate(int console) { return g_open && g_saved.device->Activate(console); }
