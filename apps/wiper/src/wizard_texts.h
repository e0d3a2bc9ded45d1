#pragma once
// Small helpers the wizard's page files share.
#include <cstdint>

#include "runtime/message_catalogue.h"
#include "toolkit/window.h"
#include "toolkit/wstring.h"

// A catalogue text as the wizard's items take it.
inline FXWString wizard_message(int32_t number) { return FXWString(Processor::message_text(number)); }

inline void wizard_enable(FXWindow* window, bool on) {
    if (!window) return;
    if (on)
        window->enable();
    else
        window->disable();
}
