#pragma once
// The front's cancel flag (DA_CANCEL): the one value set from another thread.
// Setting it touches nothing else; long work reads it between steps.

void da_set_cancel(bool on);
bool da_cancel_requested();
