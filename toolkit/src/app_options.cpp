/*
 * Takes the toolkit's own options, a trace level and a colour limit, out of the command line and
 * checks their values. TakeAppOptions walks argv once, closes the gaps as it goes and stops at the
 * first refusal, which the returned record describes. CheckAppOptions runs the same walk over a
 * copied pointer array, so the caller's argc and argv stay as they were.
 */
#include "toolkit/app_options.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// At least this many colours for "-maxcolors".
constexpr uint32_t kFewestMaxColors = 2;

FXAppOptions& RefuseAppOption(FXAppOptions& options, FXAppOptionProblem problem, const char* option,
                              const char* value) {
    options.problem = problem;
    options.option = option;
    if (value) options.value = value;
    return options;
}

// Digits only, up to `highest`: sscanf takes "5x" as 5 and "-1" as four
// thousand million.
bool ReadOptionNumber(const char* text, uint64_t highest, uint64_t* number) {
    if (*text == '\0') return false;
    uint64_t value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + static_cast<uint64_t>(*p - '0');
        // Tested after each digit, so the product cannot overflow: with UINT32_MAX as the limit
        // the largest value reached is 42949672959, well inside 64 bits.
        if (value > highest) return false;
    }
    *number = value;
    return true;
}

}  // namespace

FXAppOptions TakeAppOptions(int& argc, char** argv) {
    FXAppOptions options;
    int kept = 1;
    bool removed = false;
    for (int i = 1; i < argc; ++i) {
        const bool trace = std::strcmp(argv[i], kFXTraceLevelOption) == 0;
        if (!trace && std::strcmp(argv[i], kFXMaxColorsOption) != 0) {
            argv[kept++] = argv[i];
            continue;
        }
        const char* option = argv[i];
        // The next argument is the value whatever it looks like.
        if (++i >= argc) return RefuseAppOption(options, FXAppOptionProblem::kMissingValue, option, nullptr);
        if (trace) {
            uint64_t level = 0;
            if (!ReadOptionNumber(argv[i], kFXHighestTraceLevel, &level))
                return RefuseAppOption(options, FXAppOptionProblem::kBadTraceLevel, option, argv[i]);
            options.have_trace_level = true;
            options.trace_level = static_cast<int>(level);
        } else {
            uint64_t colors = 0;
            if (!ReadOptionNumber(argv[i], UINT32_MAX, &colors) || colors < kFewestMaxColors)
                return RefuseAppOption(options, FXAppOptionProblem::kBadMaxColors, option, argv[i]);
            options.have_max_colors = true;
            options.max_colors = static_cast<uint32_t>(colors);
        }
        removed = true;
    }
    if (removed) {
        argc = kept;
        // Each option drops two entries, so this slot exists: {prog, option, 5, file} ends as
        // {prog, file, null} with argc 2.
        argv[kept] = nullptr;
    }
    return options;
}

bool IsAppOption(const char* argument) {
    return std::strcmp(argument, kFXTraceLevelOption) == 0 || std::strcmp(argument, kFXMaxColorsOption) == 0;
}

FXAppOptions CheckAppOptions(int argc, char** argv) {
    std::vector<char*> copy(argv, argv + argc);
    copy.push_back(nullptr);
    return TakeAppOptions(argc, copy.data());
}
