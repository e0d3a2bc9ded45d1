/*
 * Keeps a single HookCell for the password hook, built on first use, and both functions pass
 * straight through to it.
 */
#include "runtime/password_hook.h"

#include "runtime/hooks.h"

namespace {

Processor::HookCell<password_hook>& password_cell()
{
    static Processor::HookCell<password_hook> cell;
    return cell;
}

}  // namespace

password_hook set_password_hook(password_hook hook, bool global) { return password_cell().Set(hook, global); }

password_hook get_password_hook() { return password_cell().Get(); }
