#include <gtest/gtest.h>
#include <linux/kd.h>
#include <linux/vt.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "graphics/console.h"
#include "graphics/platform.h"
#include "graphics/screen.h"
#include "toolkit/diagnostics.h"

namespace fatal_test {

namespace {

using Op = GrTestConsole::Op;

struct ChildRun {
    std::vector<GrTestConsole::Record> before_text;  // console records before the first text byte
    std::string rest;                                // everything from the text on
    int status = 0;
};

// Runs `report` on a second thread of a child whose GUI thread holds the
// graphics lock (the screen is open). The console's records and standard
// error share one pipe, so their order shows what happened first.
ChildRun RunReportInChild(void (*report)()) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDERR_FILENO);
        auto console = std::make_unique<GrTestConsole>();
        console->set_journal(fds[1]);
        GrSetPlatform(GrMemoryFramebuffer::Preset(8, 8, 16), std::move(console));
        int32_t w, h, d;
        if (!GrOpenScreen(&w, &h, &d)) _exit(90);
        GrConsoleSetKeyboardMode(K_MEDIUMRAW);
        std::thread reporter(report);
        reporter.join();
        // The report left the screen and its lock to this thread.
        _exit(GrScreen.open ? 91 : 92);
    }
    close(fds[1]);
    std::string bytes;
    char buffer[4096];
    ssize_t got;
    while ((got = read(fds[0], buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(got));
    close(fds[0]);
    ChildRun run;
    waitpid(pid, &run.status, 0);
    size_t at = 0;
    while (bytes.size() - at >= sizeof(GrTestConsole::Record)) {
        GrTestConsole::Record r;
        std::memcpy(&r, bytes.data() + at, sizeof r);
        if (r.op < Op::kOpen || r.op > Op::kBeep) break;
        run.before_text.push_back(r);
        at += sizeof r;
    }
    run.rest = bytes.substr(at);
    return run;
}

bool Restored(const std::vector<GrTestConsole::Record>& records) {
    int display = -1, keyboard = -1, vt = -1;
    for (const auto& r : records) {
        if (r.op == Op::kDisplayMode) display = r.value;
        if (r.op == Op::kKeyboardMode) keyboard = r.value;
        if (r.op == Op::kVtMode) vt = r.value;
    }
    return display == KD_TEXT && keyboard == K_XLATE && vt == VT_AUTO;
}

TEST(FatalError, FromASecondThreadRestoresTheConsoleFirstThenAborts) {
    ChildRun run = RunReportInChild([] { fxfatal("FXTest::run: %s.\n", "broken"); });
    EXPECT_TRUE(Restored(run.before_text));
    EXPECT_EQ(run.rest, "FXTest::run: broken.\n");
    EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGABRT) << run.status;
}

TEST(FatalError, AssertionFromASecondThreadRestoresTheConsoleAndReturns) {
    ChildRun run = RunReportInChild([] { fxassertfail("count > 0", "list.cpp", 42); });
    EXPECT_TRUE(Restored(run.before_text));
    EXPECT_EQ(run.rest, "list.cpp:42: FXASSERT(count > 0) failed.\n");
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 91) << run.status;
}

}  // namespace

}  // namespace fatal_test
