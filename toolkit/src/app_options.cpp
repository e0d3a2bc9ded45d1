#include "toolkit/app_options.h"

#include <cstdint>
#include <cstdio>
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

// Digits only: sscanf's %u takes "-1" as a count of four thousand million.
bool ReadColourCount(const char* text, uint32_t* colors) {
    if (*text == '\0') return false;
    uint64_t value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + static_cast<uint64_t>(*p - '0');
        if (value > UINT32_MAX) return false;
    }
    *colors = static_cast<uint32_t>(value);
    return true;
}

}  // namespace

FXAppOptions TakeAppOptions(int& argc, char** argv) {
    FXAppOptions options;
    int kept = 1;
    bool removed = false;
    for (int i = 1; i < argc; ++i) {
        const bool trace = std::strcmp(argv[i], "-tracelevel") == 0;
        if (!trace && std::strcmp(argv[i], "-maxcolors") != 0) {
            argv[kept++] = argv[i];
            continue;
        }
        const char* option = argv[i];
        if (++i >= argc) return RefuseAppOption(options, FXAppOptionProblem::kMissingValue, option, nullptr);
        if (trace) {
            int level = 0;
            if (std::sscanf(argv[i], "%d", &level) != 1)
                return RefuseAppOption(options, FXAppOptionProblem::kBadTraceLevel, option, argv[i]);
            options.have_trace_level = true;
            options.trace_level = level;
        } else {
            uint32_t colors = 0;
            if (!ReadColourCount(argv[i], &colors) || colors < kFewestMaxColors)
                return RefuseAppOption(options, FXAppOptionProblem::kBadMaxColors, option, argv[i]);
            options.have_max_colors = true;
            options.max_colors = colors;
        }
        removed = true;
    }
    if (removed) {
        argc = kept;
        argv[kept] = nullptr;
    }
    return options;
}

FXAppOptions CheckAppOptions(int argc, char** argv) {
    std::vector<char*> copy(argv, argv + argc);
    copy.push_back(nullptr);
    return TakeAppOptions(argc, copy.data());
}
