#pragma once
// A folder of the benchmark's own on tmpfs (/tmp where there is none),
// filled with many entries before the clock starts; removed when the run
// ends, however it ends.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "exit_cleanup.h"

namespace benchgui {

// A new folder named after the benchmark with `count` entries, each made by
// `make_entry(folder, i)`; empty when the folder or an entry cannot be made.
template <class MakeEntry>
std::string scratch_folder(const std::string& benchmark, int count, MakeEntry make_entry) {
    const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/" + benchmark + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) return std::string();
    benchclean::remove_at_exit(pattern);
    for (int i = 0; i < count; ++i)
        if (!make_entry(pattern, i)) return std::string();
    return pattern;
}

}  // namespace benchgui
