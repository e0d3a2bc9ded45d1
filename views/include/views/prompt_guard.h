#pragma once
// While one lives, the file layer puts no question to the user from this
// thread: the credentials prompt and the removable-medium prompt are
// switched off for the calling thread and put back when it goes. Listings
// and look-ups that the user did not start run under one, so that a
// folder's contents never pop up a password or insert-disc box.
#include "runtime/hooks.h"
#include "runtime/password_hook.h"

class FXQPromptGuard {
public:
    FXQPromptGuard();
    ~FXQPromptGuard();
    FXQPromptGuard(const FXQPromptGuard&) = delete;
    FXQPromptGuard& operator=(const FXQPromptGuard&) = delete;

private:
    // The thread's previous overrides (the "no override" value included),
    // handed back as they were.
    password_hook credentials_;
    Processor::QuestionHook medium_;
};
