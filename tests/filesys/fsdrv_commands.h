#pragma once
// The commands of fsdrv that work on paths inside the volume, through the
// adapters of the file object model.
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "filesys/driver_adapters.h"

namespace fsdrv {

constexpr int kExitUsage = 64;

// One open volume, and the handles a script holds.
struct Session {
    FileSystemDriver::RootDirReference* root = nullptr;
    std::uint32_t sector_size = 512;
    std::map<std::string, std::unique_ptr<file_object>> held;
    bool in_script = false;
};

// True when the word names a volume command.
bool is_volume_command(const std::string& command);
// Runs one command; answers its file_error value, or kExitUsage for a wrong
// command line. Output goes to standard output, errors to standard error.
int run_volume_command(Session& session, const std::vector<std::string>& words);

}  // namespace fsdrv
