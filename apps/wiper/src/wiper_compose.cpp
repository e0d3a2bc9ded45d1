// Composing a wipe algorithm's steps.
#include "wiper_compose.h"

#include <cstring>
#include <memory>

#include "algorithm_pattern_field.h"
#include "diskaccess/wipe_algorithm.h"

namespace {

constexpr const char* kComposedPatternName = "NONAME";

// Verify is tested before the pattern, so a verify step reports as such even if it carries one. A
// pattern's kind is returned unconverted, so pattern kinds and step kinds must keep the same
// numbering.
int32_t compose_kind_of(const WPass& step) {
    if (step.kind == WPass::verify) return WIPER_STEP_VERIFY;
    return step.pattern ? step.pattern->kind : WIPER_STEP_BYTES;
}

std::vector<uint8_t> compose_bytes_of(WPattern* pattern) {
    if (!pattern || pattern->size == 0) return {};
    const uint8_t* data = pattern->GetData();
    return std::vector<uint8_t>(data, data + pattern->size);
}

// The pattern of the nearest earlier step that writes; none when the
// numbering breaks off first or only verify steps come before.
WPattern* compose_earlier_written(const WAlgorithm& algorithm, int32_t number) {
    // Step numbers start at 1. For step 4 with a verify step at 3, the search passes over 3 and
    // returns the pattern of step 2.
    for (int32_t n = number - 1; n > 0; --n) {
        const WPass* step = algorithm.FindPass(n);
        if (!step) return nullptr;
        if (step->kind != WPass::verify) return step->pattern;
    }
    return nullptr;
}

}  // namespace

void wiper_shape_steps(WAlgorithm& algorithm, int32_t count) {
    if (count < 1) count = 1;
    // Ends as the smaller of the present step count and the wanted one: 2 steps with a count of 4
    // keep 2 and add numbers 3 and 4, while 5 steps with a count of 3 keep 3 and add none.
    size_t kept = 0;
    while (kept < algorithm.Passes().size() && static_cast<int32_t>(kept) < count) ++kept;
    algorithm.ErasePass(kept);
    WPattern* zero = algorithm.AppendPattern(algorithm.byte_pattern(0x00, {}));
    for (int32_t number = static_cast<int32_t>(kept) + 1; number <= count; ++number) {
        auto step = std::make_unique<WPass>();
        step->Init(number, WPass::write);
        // All steps added by one call share this single zero pattern.
        step->SetPattern(zero, 1);
        algorithm.AppendPass(std::move(step));
    }
}

WiperStepChoice wiper_step_choice(const std::vector<WPass*>& selected, bool firstIsStepOne) {
    WiperStepChoice choice;
    if (selected.empty() || !selected.front()) return choice;
    const WPass& first = *selected.front();
    choice.kind = compose_kind_of(first);
    choice.size = first.kind == WPass::verify || !first.pattern ? 0 : static_cast<int32_t>(first.pattern->size);
    choice.allowDerived = !firstIsStepOne;
    if (choice.kind == WIPER_STEP_BYTES) {
        choice.bytes = compose_bytes_of(first.pattern);
        choice.hasBytes = first.pattern != nullptr;
    }
    // Once mixed, the kind stays mixed. Byte steps that differ only in content, say 00 and FF,
    // keep the bytes kind but lose hasBytes, and the bytes are cleared below. The size is taken
    // from the first step alone.
    for (size_t i = 1; i < selected.size(); ++i) {
        if (!selected[i]) continue;
        if (compose_kind_of(*selected[i]) != choice.kind) choice.kind = WIPER_STEP_MIXED;
        if (choice.kind == WIPER_STEP_BYTES && choice.hasBytes &&
            compose_bytes_of(selected[i]->pattern) != choice.bytes)
            choice.hasBytes = false;
    }
    if (choice.kind != WIPER_STEP_BYTES) choice.hasBytes = false;
    if (!choice.hasBytes) choice.bytes.clear();
    return choice;
}

void wiper_apply_step_choice(WAlgorithm& algorithm, const std::vector<int32_t>& numbers, int32_t kind,
                             const FXWString& hex, int32_t size) {
    if (kind < WIPER_STEP_BYTES || kind > WIPER_STEP_VERIFY) return;
    for (const int32_t number : numbers) {
        WPass* step = algorithm.FindPass(number);
        if (!step) continue;
        WPattern* pattern = nullptr;
        switch (kind) {
            // This continue moves on to the next step number, past the lines after the switch that
            // would turn the step back into a write.
            case WIPER_STEP_VERIFY: step->SetKind(WPass::verify); continue;
            case WIPER_STEP_BYTES: {
                const std::vector<uint8_t> bytes = wiper_pattern_bytes(hex);
                auto made = algorithm.new_pattern(kComposedPatternName, static_cast<uint32_t>(bytes.size()), nullptr);
                made->SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
                pattern = algorithm.AppendPattern(std::move(made));
                break;
            }
            case WIPER_STEP_RANDOM: pattern = algorithm.AppendPattern(algorithm.random_pattern(size, {})); break;
            case WIPER_STEP_COMPLEMENT: {
                // Looked up afresh for each step, so the order of the numbers counts: making 2 and
                // then 3 complements lets step 2 refer to the pattern of step 1, and step 3 to the
                // new complement of step 2.
                WPattern* target = compose_earlier_written(algorithm, number);
                // Nothing written before: the step stays as it was rather
                // than become a write step without a pattern.
                if (!target) continue;
                auto made = algorithm.new_pattern(kComposedPatternName, target->size, nullptr);
                made->kind = WPattern::kind_complement;
                made->reference = target;
                pattern = algorithm.AppendPattern(std::move(made));
                break;
            }
        }
        // Needed for a step that was a verify step until now; a write step just gets its new
        // pattern.
        step->SetKind(WPass::write);
        step->SetPattern(pattern, 1);
    }
}
