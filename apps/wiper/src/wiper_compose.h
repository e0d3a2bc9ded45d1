#pragma once
// Composing a wipe algorithm step by step: the number of steps, what the
// selected steps share when the step editor opens, and what the editor
// makes of them when it closes.
#include <cstdint>
#include <vector>

#include "toolkit/wstring.h"

class WAlgorithm;
struct WPass;

// What the step editor offers: a byte pattern, random bytes, the
// complement of the nearest earlier written pattern, or a verify step.
enum : int32_t {
    WIPER_STEP_MIXED = -1,
    WIPER_STEP_BYTES = 0,
    WIPER_STEP_RANDOM = 1,
    WIPER_STEP_COMPLEMENT = 2,
    WIPER_STEP_VERIFY = 3,
};

// Keeps the first `count` steps (at least one) and appends steps writing
// the byte 0x00 once up to `count`.
void wiper_shape_steps(WAlgorithm& algorithm, int32_t count);

// What the selected steps (in row order) have in common.
struct WiperStepChoice {
    int32_t kind = WIPER_STEP_MIXED;  // WIPER_STEP_MIXED when they differ
    int32_t size = 0;                 // the first step's pattern size; 0 for a verify step
    bool allowDerived = true;         // false when step 1 is among them
    bool hasBytes = false;            // every one writes these same bytes
    std::vector<uint8_t> bytes;
};
// `firstIsStepOne`: the first selected row is the list's first.
WiperStepChoice wiper_step_choice(const std::vector<WPass*>& selected, bool firstIsStepOne);

// Makes each step of `numbers` what the editor says: `hex` is the byte
// pattern's text for WIPER_STEP_BYTES, `size` the random pattern's.
void wiper_apply_step_choice(WAlgorithm& algorithm, const std::vector<int32_t>& numbers, int32_t kind,
                             const FXWString& hex, int32_t size);
