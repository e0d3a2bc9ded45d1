#pragma once
// The replay of an events file (widgets/events_file.h) into a running
// application: the galleries' scenes, the test drivers and any program
// started with a script.
//
// Each input event goes through the application's router as the graphics
// layer would hand it over. While a Replay lives it is the event wait, so a
// modal loop that an event opens (a key that runs a dialog, a question a
// worker asks) gets the lines after it, as it would get the keyboard.
//
// Two clocks: a scripted one (the galleries' toolkit clock, which only
// "advance" moves) and the real one, where "advance" lets that much time
// pass with the loop running. The waits poll in real time in both. A wait
// that runs out, or a shot or dump that cannot be written, ends the program
// with status 2 and names the line on standard error.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/platform.h"
#include "widgets/events_file.h"

class FXApp;

namespace eventsreplay {

// The scripted clock: it moves only when the events file says so.
extern int64_t g_now;
int64_t ReadScriptedClock();

// A Linux keycode pressed or released on the console.
using KeycodeSink = std::function<void(int32_t keycode, bool pressed)>;
// What a program does once the events are over: its picture, its dump.
using EndAction = std::function<void()>;
// Lines a program adds to a dump after the windows' (each ending in '\n').
using DumpLines = std::function<std::string()>;
// Whether work outside the loop is still going on (a worker thread), for
// "wait idle". None: only the loop's own queues count.
using BusyProbe = bool (*)();
void SetBusyProbe(BusyProbe probe);

// Fetch steps without blocking, each event routed, until a step neither
// fetched nor had anything left to do.
void Settle(FXApp& app);

enum class Clock { kScripted, kReal };

class Replay {
public:
    // When the events run out inside a modal loop, the end action runs
    // there, with the dialog on the screen; with the scripted clock the
    // modal windows are then hidden and their loops ended as cancelled,
    // innermost first. Otherwise it runs after the last event has settled
    // (run) or when the program finishes the replay (finish). Once either way.
    Replay(FXApp& app, const std::vector<eventsfile::Event>& events, KeycodeSink keycodes = {},
           EndAction at_end = {}, Clock clock = Clock::kScripted);
    ~Replay();
    Replay(const Replay&) = delete;
    Replay& operator=(const Replay&) = delete;

    void setDumpLines(DumpLines lines) { dump_lines_ = std::move(lines); }
    // With the real clock: what a loop that would block does once the lines
    // are over (a driver closes the question nobody will answer).
    void setAfterEnd(std::function<void()> action) { after_end_ = std::move(action); }
    // What a "command ID" line does; without it such a line fails.
    void setCommandSink(std::function<void(int32_t id)> sink) { command_sink_ = std::move(sink); }
    // The page a "wait page N" line compares with (a wizard's current
    // page); without it such a line fails.
    void setPageProbe(std::function<int32_t()> probe) { page_probe_ = std::move(probe); }

    // The lines left, at the outer level, then the end. Modal loops opened
    // before (a scene that opens its dialog as it is shown) take lines from
    // the replay as soon as it exists.
    void run();
    // The lines left once the program's own loop is over, as far as they
    // only wait or look (waits, advances, shots, dumps); a key or button
    // let go of is passed over. The first line that would act (a key
    // pressed, the pointer, a keycode, a command) has nothing left to act
    // on: it stays unread with every line after it. Then the end. The index
    // of that line, or the number of events when none is left.
    size_t runUntilInput();
    bool ended() const { return ended_; }

private:
    enum class Step { kNone, kEvent, kDone, kHold };
    static bool wait(GrEvent* event, const GrTimeout* timeout);
    // The next line: kEvent with `raw` filled for the router, kDone when it
    // acted by itself, kHold when a wait or a real-time advance holds it
    // (the loop should wait a little), kNone when none is left.
    Step next(GrEvent* raw);
    bool conditionHolds(const eventsfile::Event& event) const;
    // The lines left at the outer level, up to the first input line when
    // `stop_at_input`; then the end.
    void runLines(bool stop_at_input);
    void end();
    [[noreturn]] void fail(const eventsfile::Event& event, const std::string& what) const;

    FXApp& app_;
    const std::vector<eventsfile::Event>& events_;
    size_t next_ = 0;
    KeycodeSink keycodes_;
    EndAction at_end_;
    Clock clock_;
    DumpLines dump_lines_;
    std::function<void()> after_end_;
    std::function<void(int32_t)> command_sink_;
    std::function<int32_t()> page_probe_;
    bool ended_ = false;
    // The real time (milliseconds of the monotonic clock) a wait or an
    // advance holds the current line until; 0 none.
    int64_t hold_until_ = 0;
    FXEventWait previous_wait_ = nullptr;
    Replay* previous_ = nullptr;
};

// Replay(...).run() in one call.
void ReplayAll(FXApp& app, const std::vector<eventsfile::Event>& events, const KeycodeSink& keycodes = {},
               const EndAction& at_end = {});

}  // namespace eventsreplay
