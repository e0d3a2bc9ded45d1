#pragma once
#include "runtime/dir.h"

// Credentials prompt: asked with a directory that stands for a network
// location and its path, returns whether the user gave credentials.
using password_hook = bool (*)(i_dir* location, const char16_t* path);
// global: replaces the process-wide hook and returns the previous one.
// Otherwise overrides for the calling thread (an empty hook is an override)
// and returns its previous override, or all ones when it had none; handing
// that back removes the override.
password_hook set_password_hook(password_hook hook, bool global);
password_hook get_password_hook();
