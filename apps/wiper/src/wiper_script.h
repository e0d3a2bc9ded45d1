#pragma once
// A scripted run of the wiper: the events file named by WIPER_EVENTS is
// replayed into whatever loop runs, from the disk scan's on. Its dump tells
// the wizard's page and the texts of text views; "wait page N" waits for
// the wizard to show page N. When the lines are over and nothing works in
// the background, the innermost window is closed, so the run ends. The run
// ends when the wizard closes, as a user's does: input lines after that
// are left over, never replayed into the hidden wizard.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "widgets/events_file.h"

class FXWindow;
class WiperApplication;

// The dump's lines of a list view's rows, written after its list's window
// line: one "row INDEX X Y W H FLAGS \"TEXTS\"" per row in sight, X and Y on
// the screen, FLAGS of s (selected), c (current), d (disabled) or "-", the
// texts of the shown columns joined by '|'.
void WiperDumpRows(const FXWindow* window, int32_t x, int32_t y, std::string* out);
// The dump's lines of a tree list's items in sight (every ancestor
// expanded), written after its window line in the form of a row with
// "node" for "row": INDEX is the item's depth, TEXTS its text.
void WiperDumpNodes(const FXWindow* window, int32_t x, int32_t y, std::string* out);

namespace eventsreplay {
class Replay;
}

class WiperScript {
public:
    // The events of the file; false with the reason on a bad file.
    static bool Read(const std::string& path, std::vector<eventsfile::Event>* events, std::string* error);

    // Replays from now on; the events must outlive the script.
    WiperScript(WiperApplication& app, const std::vector<eventsfile::Event>& events);
    ~WiperScript();
    WiperScript(const WiperScript&) = delete;
    WiperScript& operator=(const WiperScript&) = delete;

    // The lines left after the wizard's loop: those that wait or look (a
    // last shot or dump) run; from the first that would act on, nothing is
    // replayed, as a user's run ends when the wizard closes, and that line
    // is reported on standard error as left over.
    void finish();

private:
    const std::vector<eventsfile::Event>& events_;
    std::unique_ptr<eventsreplay::Replay> replay_;
};
