/*
 * Builds an image by running truncate and mkfs.fat in one shell command, and hands back the
 * command with its output when the exit status is not zero.
 */
#include "fat_images.h"

#include "temp_dir.h"

namespace filesystest {

bool have_mkfs_fat() { return wipertest::have_program("mkfs.fat"); }

std::string make_fat_image(const std::string& path, std::uint64_t bytes, const std::string& options)
{
    std::string output;
    // The options go in unquoted so that the shell splits them into words.
    const std::string command = "truncate -s " + std::to_string(bytes) + " " + wipertest::shell_quote(path) +
                                " && mkfs.fat " + options + " " + wipertest::shell_quote(path);
    if (wipertest::run_captured(command, &output) != 0)
        return command + ": " + output;
    return {};
}

}  // namespace filesystest
