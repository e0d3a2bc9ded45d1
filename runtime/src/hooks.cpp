/*
 * Keeps a single HookCell for the question hook, built on first use, and passes set and get
 * through to it.
 */
#include "runtime/hooks.h"

namespace Processor {

namespace {
HookCell<QuestionHook>& question_hook() {
    static HookCell<QuestionHook> cell;
    return cell;
}
}  // namespace

QuestionHook set_question_hook(QuestionHook hook, bool global) { return question_hook().Set(hook, global); }
QuestionHook get_question_hook() { return question_hook().Get(); }

}  // namespace Processor
