#pragma once
// How the disk-tool application's hooks reach the GUI thread: a call record
// on the caller's stack, run by a body through callGuiLocked; and the front
// state that the GUI side must hand back to a waiting commit untouched.
#include <cstdint>

#include "appframe/quorvel_app.h"
#include "diskaccess/da_types.h"

class FXQDaApp;

namespace disktools {

// Runs fn(app) on the GUI thread (directly when already there) and answers
// its result.
template <class Fn>
int32_t CallOnGui(FXQuorvelApp* app, Fn&& fn) {
    struct Record {
        Fn* fn;
    } record{&fn};
    return app->callGuiLocked(
        [](void* data) -> int32_t { return static_cast<int32_t>((*static_cast<Record*>(data)->fn)()); }, &record);
}

// The front's error and cancel flag, kept over GUI-side front commands made
// while a commit waits for the GUI: every command clears both, and the
// commit's outcome must not change because a progress text was looked up.
class FrontStateKeeper {
public:
    FrontStateKeeper();
    ~FrontStateKeeper();
    FrontStateKeeper(const FrontStateKeeper&) = delete;
    FrontStateKeeper& operator=(const FrontStateKeeper&) = delete;

private:
    da_value error_;
    bool cancel_;
};

// A 64-bit figure and its total brought into the 32 bits of a bar, both
// scaled alike.
void ScaleForBar(uint64_t value, uint64_t total, uint32_t* scaled_value, uint32_t* scaled_total);

}  // namespace disktools
