#include "views/prompt_guard.h"

// Per thread, never process-wide: the GUI thread and other workers keep
// their prompts while one worker lists quietly.
FXQPromptGuard::FXQPromptGuard()
    : credentials_(set_password_hook(nullptr, false)), medium_(Processor::set_question_hook(nullptr, false)) {}

FXQPromptGuard::~FXQPromptGuard() {
    Processor::set_question_hook(medium_, false);
    set_password_hook(credentials_, false);
}
