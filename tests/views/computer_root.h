#pragma once
// viewgallery's computer root: the mount manager as mmdrv sets it up, with
// its device options, shared by the entries listing and the scenes.
#include <string>
#include <vector>

class i_dir;

namespace computerroot {

struct Options {
    bool computer = false;
    bool fuse = false;
    // The disk-access layer finds the volumes of the disks WIPER_DISKS names.
    bool disks = false;
    std::vector<std::string> removable;
    std::vector<std::string> floppies;
    std::string cdrom_dir;
    std::string mount_base;
};

// Takes argv[*i], and its value, when it is one of these options (moving *i
// past the value); false when it is not.
bool TakeOption(int argc, char** argv, int* i, Options* options);

// Checks the options and starts the disk-access layer for --disks: an empty
// text, or why the program must refuse to run.
std::string PrepareDisks(const Options& options);

// Starts the mount manager and opens its computer root (the caller's).
i_dir* Open(const Options& options);

// Lets the drives and the disks go once nothing uses the root.
void Close(const Options& options);

}  // namespace computerroot
