// The console under the screen: modes while open, switching away and back,
// and the text console restored on every way out.
#include "graphics/console.h"

#include <gtest/gtest.h>
#include <linux/kd.h>
#include <linux/vt.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "graphics/event.h"
#include "memory_screen.h"

namespace console_test {

namespace {

using Op = GrTestConsole::Op;

// The two lambdas installed by the switching test bump these counters. The test zeroes them first
// and expects exactly one call of each over a full trip away and back.
int g_invalidations = 0;
int g_keyboard_resets = 0;

TEST(Console, GraphicsModeWhileOpenTextModeAfter) {
    MemoryScreen screen(16, 16, 16);
    ASSERT_TRUE(screen.Open());
    EXPECT_EQ(screen.console->display_mode, KD_GRAPHICS);
    EXPECT_EQ(screen.console->vt_mode_kind, VT_PROCESS);
    // The mode is moved off K_XLATE so that the check after GrCloseScreen can tell a restored mode
    // from one never touched.
    EXPECT_TRUE(GrConsoleSetKeyboardMode(K_MEDIUMRAW));
    GrCloseScreen();
    EXPECT_EQ(screen.console->display_mode, KD_TEXT);
    EXPECT_EQ(screen.console->keyboard_mode, K_XLATE);
    EXPECT_EQ(screen.console->vt_mode_kind, VT_AUTO);
    EXPECT_EQ(screen.console->Count(Op::kClose), 1);
}

// The same signal, SIGUSR2, stands for both directions: the first one makes an active console
// inactive, the second brings it back. A context made before the switch stays in use throughout.
TEST(Console, SwitchAwayDrawsIntoHiddenMemoryAndBackShowsIt) {
    g_invalidations = g_keyboard_resets = 0;
    GrLayerHooks hooks;
    hooks.invalidate_screen = [] { ++g_invalidations; };
    hooks.keyboard_reset = [] { ++g_keyboard_resets; };
    // Because this hook claims an expose on every call, a false result from the wait while away
    // shows that exposes are held back, not that none were there. The event pointer may be null,
    // when a caller only asks whether something is pending.
    hooks.next_expose = [](GrEvent* e) {  // the whole screen is always to be painted
        if (e) e->type = kGrExpose;
        return true;
    };
    GrSetLayerHooks(hooks);
    MemoryScreen screen(8, 8, 32);
    ASSERT_TRUE(screen.Open());
    auto context = screen.Context();
    GrEvent event;
    GrTimeout wait{5, 0};

    // The handler only records; the release happens in the event wait.
    raise(SIGUSR2);
    // raise returns only after the handler has run, so an active console with no release recorded
    // here shows that the switch was left to the event wait.
    EXPECT_TRUE(GrScreen.console_active);
    EXPECT_EQ(screen.console->Count(Op::kRelease), 0);
    EXPECT_FALSE(GrWaitEvent(&event, &wait));
    EXPECT_FALSE(GrScreen.console_active);
    auto records = screen.console->Records();
    // back() on an empty vector is undefined, so the test must stop here if nothing was recorded.
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().op, Op::kRelease);
    EXPECT_EQ(records.back().value, 1);

    GrTimeout poll{0, 0};
    EXPECT_FALSE(GrEventsPending());
    EXPECT_FALSE(GrWaitEvent(&event, &poll));  // no exposes while away

    context->SetForeground(GrRgb(255, 255, 255));
    context->FillRegion(GrRegion(GrRect{0, 0, 8, 8}));
    EXPECT_EQ(screen.Pixel(3, 3)[0], 0);  // nothing reaches the shown framebuffer
    // Reading through the context follows the drawing into hidden memory, so it sees white where
    // the shown framebuffer is still black.
    EXPECT_EQ(context->ReadPixel(3, 3), GrRgb(255, 255, 255));

    raise(SIGUSR2);
    EXPECT_FALSE(GrWaitEvent(&event, &wait));
    EXPECT_TRUE(GrScreen.console_active);
    records = screen.console->Records();
    EXPECT_EQ(records.back().op, Op::kRelease);
    EXPECT_EQ(records.back().value, VT_ACKACQ);
    // Nothing was drawn since the return: the white comes from the hidden memory, put on the
    // screen during the wait.
    EXPECT_EQ(screen.Pixel(3, 3)[0], 0xFF);
    EXPECT_EQ(g_invalidations, 1);
    EXPECT_EQ(g_keyboard_resets, 1);
    ASSERT_TRUE(GrWaitEvent(&event, &poll));
    EXPECT_EQ(event.type, kGrExpose);
    GrCloseScreen();
    // The hooks outlive the screen, so they are emptied to keep the endless expose out of later
    // tests.
    GrSetLayerHooks(GrLayerHooks{});
}

// When the console refuses the release, the wait leaves it active and beeps once, and drawing
// still goes to the shown framebuffer.
TEST(Console, RefusedReleaseKeepsDrawingOnTheScreen) {
    MemoryScreen screen(8, 8, 32);
    screen.console->refuse_release = true;
    ASSERT_TRUE(screen.Open());
    raise(SIGUSR2);
    GrEvent event;
    GrTimeout wait{5, 0};
    EXPECT_FALSE(GrWaitEvent(&event, &wait));
    EXPECT_TRUE(GrScreen.console_active);
    EXPECT_EQ(screen.console->Count(Op::kBeep), 1);
    auto context = screen.Context();
    context->SetForeground(GrRgb(255, 255, 255));
    context->DrawPoint(3, 3);
    EXPECT_EQ(screen.Pixel(3, 3)[0], 0xFF);
}

// Runs `body` in a child whose console writes its records into a pipe;
// returns the records and the child's wait status.
std::vector<GrTestConsole::Record> InChild(void (*body)(), int* status) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        auto console = std::make_unique<GrTestConsole>();
        console->set_journal(fds[1]);
        GrSetPlatform(GrMemoryFramebuffer::Preset(8, 8, 16), std::move(console));
        int32_t w, h, d;
        if (!GrOpenScreen(&w, &h, &d)) _exit(90);
        GrConsoleSetKeyboardMode(K_MEDIUMRAW);
        body();
        // Reached only if the body returns. _exit skips the exit handlers, and 91 cannot pass for
        // the expected status 3.
        _exit(91);
    }
    // The parent must drop its own write end, or the read loop would never see end of file after
    // the child is gone.
    close(fds[1]);
    std::vector<GrTestConsole::Record> records;
    GrTestConsole::Record r;
    while (read(fds[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r)) records.push_back(r);
    close(fds[0]);
    // The child is reaped only after the pipe is drained; waiting first could hang on a child
    // blocked by a full pipe.
    waitpid(pid, status, 0);
    return records;
}

// The last value each mode was set to.
int LastValue(const std::vector<GrTestConsole::Record>& records, int32_t op) {
    // Stays -1 if the mode was never set, which equals none of the restored values the callers
    // expect.
    int value = -1;
    for (const auto& r : records)
        if (r.op == op) value = r.value;
    return value;
}

TEST(Console, TextConsoleRestoredOnEveryWayOut) {
    struct WayOut {
        const char* name;
        void (*body)();
        int signal;  // 0: a normal exit
    };
    const WayOut ways[] = {
        {"exit without closing", [] { std::exit(3); }, 0},
        {"terminate signal", [] { raise(SIGTERM); }, SIGTERM},
        {"abort", [] { abort(); }, SIGABRT},
        {"segmentation fault", [] { raise(SIGSEGV); }, SIGSEGV},
    };
    for (const WayOut& way : ways) {
        SCOPED_TRACE(way.name);
        int status = 0;
        auto records = InChild(way.body, &status);
        EXPECT_EQ(LastValue(records, Op::kDisplayMode), KD_TEXT);
        EXPECT_EQ(LastValue(records, Op::kKeyboardMode), K_XLATE);
        EXPECT_EQ(LastValue(records, Op::kVtMode), VT_AUTO);
        if (way.signal == 0) {
            // Restoring the console must not change how the process ends: exit keeps its status 3,
            // and the signals below still kill the child.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3);
        } else if (way.signal != SIGSEGV) {
            // (A sanitizer may report a fault itself instead of dying by the signal.)
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == way.signal) << status;
        }
    }
}

}  // namespace

}  // namespace console_test
