#include "toolkit/app_options.h"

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
            unsigned colors = 0;
            if (std::sscanf(argv[i], "%u", &colors) != 1 || colors < kFewestMaxColors)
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
