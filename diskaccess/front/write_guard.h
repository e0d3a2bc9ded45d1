#pragma once
// The objects of the front's write actions as the in-use question knows
// them, and what its answer means for a command: what an action writes is
// looked at just before its first write and asked about as a wipe asks
// (look again, leave it out, stop). The action's writes pass the disk
// layer's gate only inside the scope that guarded them.
#include "disk/in_use_question.h"
#include "runtime/string.h"

#include <cstdint>

class holder;
class stddisk;

// The object as the in-use question names it.
Processor::String da_disk_object_name(const stddisk* d);
Processor::String da_holder_object_name(const holder* h);

// A whole disk, chosen as the device it is.
da_in_use_object da_disk_object(const stddisk* d);
// What a holder describes (a partition, a free area, with its kind for the
// question's title), chosen by its disk's tables: the command `operation` stops before its first write where they
// changed.
da_in_use_object da_holder_object(const holder* h, da_chosen_action action, std::uint32_t operation);

// True when the action may write what it asked about; false when the user
// left it out (nothing is written, no error) or it stopped (the command
// fails with DA_ERR_OPERATION, which stops a commit).
bool da_front_may_write(da_in_use_answer answer);
