#pragma once
// Hook cells: a process-wide function pointer that a thread may override for
// itself. A client saves the previous hook, installs its own and restores the
// saved one when done.
#include <pthread.h>

#include <atomic>
#include <cstdint>

namespace Processor {

// What setting a thread override returns when the thread had none; handing it
// back later removes the override again.
template <class Hook>
Hook no_hook_override() {
    return reinterpret_cast<Hook>(~std::uintptr_t{0});
}

template <class Hook>
class HookCell {
public:
    HookCell() { pthread_key_create(&key_, nullptr); }
    ~HookCell() { pthread_key_delete(key_); }
    HookCell(const HookCell&) = delete;
    HookCell& operator=(const HookCell&) = delete;

    // global: replaces the process-wide hook and returns the previous one.
    // Otherwise overrides for the calling thread only (null is a valid
    // override) and returns the thread's previous override, or
    // no_hook_override() when it had none.
    Hook Set(Hook hook, bool global) {
        if (global) return global_.exchange(hook);
        // Stored complemented, so that 0 means "no override" and a null hook
        // can still be an override.
        auto before = reinterpret_cast<std::uintptr_t>(pthread_getspecific(key_));
        pthread_setspecific(key_, reinterpret_cast<void*>(~reinterpret_cast<std::uintptr_t>(hook)));
        return reinterpret_cast<Hook>(~before);
    }

    // The calling thread's override when it has one, else the global hook.
    Hook Get() const {
        auto stored = reinterpret_cast<std::uintptr_t>(pthread_getspecific(key_));
        if (stored != 0) return reinterpret_cast<Hook>(~stored);
        return global_.load();
    }

private:
    std::atomic<Hook> global_{nullptr};
    pthread_key_t key_;
};

// The question hook: asked with an object and a value, returns the answer.
using QuestionHook = uint32_t (*)(void* object, uint32_t value);

QuestionHook set_question_hook(QuestionHook hook, bool global);
QuestionHook get_question_hook();

}  // namespace Processor
