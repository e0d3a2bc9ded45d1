#pragma once
// The guard of one write action of the front: what the action writes is
// looked at just before its first write, and what is found in use is asked
// about as a wipe asks (look again, leave it out, stop). The action's writes
// pass the disk layer's gate only inside the scope that guarded them.
#include "disk/in_use_question.h"
#include "runtime/string.h"

class holder;
class stddisk;

// The object as the in-use question names it; a holder with its kind.
Processor::String da_disk_object_name(const stddisk* d);
da_in_use_object da_holder_object_name(const holder* h);

// Guards sectors [first, first + count) of the disk (count 0: all of it) in
// `scope`. True when the action may write them; false when the user left
// them out (nothing is written, no error) or stopped (the command fails with
// DA_ERR_OPERATION, which stops a commit).
bool da_guard_front_write(da_device_use_scope& scope, const stddisk* d, da_sector first, da_sector count,
                          const da_in_use_object& object);
