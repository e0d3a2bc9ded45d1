#pragma once
// What a commit test watches: the operation notices and error texts the
// hooks deliver, a cancel set at the first step progress, the model's disks
// and partitions, and what the system's own tools print.
#include "disk/cancel_flag.h"
#include "disk/computer.h"
#include "diskaccess/disk.h"
#include "diskaccess/user_operations.h"
#include "tables/holder.h"
#include "temp_dir.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace commit_probes {

inline std::vector<std::uint32_t> notices;
inline void operation_hook(std::uint32_t code) { notices.push_back(code); }

inline std::vector<std::string> errors;
inline int error_hook(da_value, da_value, std::uint32_t, std::uint8_t, const char* text, std::uint8_t) {
    errors.emplace_back(text ? text : "");
    return 0;
}

// The user-operation hook of a commit: runs the queued operation.
inline std::uint8_t run_user_operation(std::uint32_t, std::uint32_t, std::uint32_t* id) {
    return id && DaProcessor::UserOperation::RunRegistered(*id) ? 1 : 0;
}

inline bool cancel_on_progress = false;
inline int step_hook(std::uint64_t, std::uint64_t) {
    if (cancel_on_progress)
        da_set_cancel(true);
    return 0;
}

inline stddisk* disk_at(const std::string& path) {
    for (da_computer* c = da_computers().first; c; c = c->next)
        for (stddisk* d = c->disks.first; d; d = d->next)
            if (d->device_path == path)
                return d;
    return nullptr;
}

inline std::vector<holder*> partitions(stddisk* d) {
    std::vector<holder*> list;
    for (holder* h = d->holders.first; h; h = h->next)
        if (h->is_partition())
            list.push_back(h);
    return list;
}

// A command run for its effect only; its exit status.
inline int quiet(const std::string& command) { return wipertest::run_command(command + " >/dev/null 2>&1"); }

// What a command prints on its standard output.
inline std::string output_of(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, n);
        pclose(p);
    }
    return out;
}

}  // namespace commit_probes
