#pragma once
// The question put to the user when an object is found in use just before
// its first write, and the objects a run left out on the answer.
#include "diskaccess/device_use.h"
#include "runtime/string.h"

enum class da_in_use_answer { free, left_out, stopped };

// Guards sectors [first, first + count) of the disk in `scope` (count 0:
// all of it) and, while its look finds a use, asks the lock question with
// LOCK_QUESTION_IN_USE and a text naming `object` and the use. Looking
// again renews the scope's look; leaving it out records the range as left
// out for the rest of the run; any other answer stops. A range that meets
// one left out before in the run is left out without a look or a question.
da_in_use_answer da_guard_or_ask(da_device_use_scope& scope, const stddisk* disk, da_sector first,
                                 da_sector count, const Processor::String& object);

// Whether a range left out in this run meets [first, first + count) of the
// disk (count 0: all of it).
bool da_left_out(const stddisk* disk, da_sector first, da_sector count);
// A new run: nothing is left out.
void da_forget_left_out();
