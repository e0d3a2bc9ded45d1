#pragma once
// The front's cancel flag (DA_CANCEL): the one value set from another thread.
// Setting it touches nothing else; long work reads it between steps.
#include "diskaccess/cancel.h"

// While held (during a commit), clearing the flag leaves a set flag set, so
// a cancel holds until the work it stopped is over.
void da_cancel_hold(bool on);
