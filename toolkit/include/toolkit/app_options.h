#pragma once
// The toolkit's own command-line options: "-tracelevel LEVEL" and
// "-maxcolors COUNT". A program may judge them before it builds anything;
// the application's init takes them out of the command line.
#include <cstdint>
#include <string>

// The options; each takes the argument after it as its value.
inline constexpr const char* kFXTraceLevelOption = "-tracelevel";
inline constexpr const char* kFXMaxColorsOption = "-maxcolors";
// The highest trace level taken: the level is a signed word, and a minus
// sign read into the toolkit's unsigned one would trace everything.
inline constexpr int kFXHighestTraceLevel = INT32_MAX;

enum class FXAppOptionProblem {
    kNone,
    kMissingValue,   // the option is the last argument
    kBadTraceLevel,  // not digits alone, or above the highest level
    kBadMaxColors,   // not a number, or fewer than two
};

struct FXAppOptions {
    bool have_trace_level = false;
    int trace_level = 0;
    bool have_max_colors = false;
    uint32_t max_colors = 0;
    // The first option refused, with its value (none when missing).
    FXAppOptionProblem problem = FXAppOptionProblem::kNone;
    std::string option;
    std::string value;
};

// True when `argument` is one of the toolkit's options.
bool IsAppOption(const char* argument);
// Reads the options; unless one is refused, takes them and their values out
// of argv (argc shrinks, argv[argc] becomes null).
FXAppOptions TakeAppOptions(int& argc, char** argv);
// The same reading on a copy: argv stays as it is.
FXAppOptions CheckAppOptions(int argc, char** argv);
