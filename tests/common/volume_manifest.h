#pragma once
// What a mounted volume holds, read through the system that wrote it: every
// name under the mount with its type, size, link count and content (SHA-256
// of a regular file, over its first and last MiB beyond 256 MiB; the target
// of a symbolic link; major,minor of a device). The same shell text runs on
// this machine and in a guest's busybox, so manifests from both compare line
// by line.
#include <cstdint>
#include <string>
#include <vector>

namespace wipertest {

struct ManifestEntry {
    std::string path;  // "./a/b"
    unsigned mode = 0;
    std::uint64_t size = 0;
    std::uint64_t links = 0;
    std::uint64_t inode = 0;
    std::string device;   // "major,minor" in hexadecimal
    std::string content;  // SHA-256, link target or "-"

    unsigned type() const { return mode & 0xF000; }
};

struct ManifestCounts {
    std::uint64_t files = 0;       // regular files, one per inode
    std::uint64_t file_names = 0;  // names of regular files
    std::uint64_t directories = 0; // the root counts
    std::uint64_t symlinks = 0;
    std::uint64_t block_devices = 0;
    std::uint64_t char_devices = 0;
    std::uint64_t sockets = 0;
    std::uint64_t fifos = 0;
    std::uint64_t data_bytes = 0;   // sizes of regular files, one per inode
    std::uint64_t extra_links = 0;  // link counts above 1 of regular files, one per inode
};

class Manifest {
public:
    // Parses what manifest_shell() prints; false on a malformed line.
    bool parse(const std::string& text);

    const std::vector<ManifestEntry>& entries() const { return entries_; }
    const ManifestEntry* find(const std::string& path) const;
    ManifestCounts counts() const;
    // The lines without inode numbers, which a copy may change: equal texts
    // mean equal trees.
    std::string comparable() const;

private:
    std::vector<ManifestEntry> entries_;
};

// A shell function `manifest DIR` (POSIX sh; GNU or busybox find, sort,
// stat, sha256sum, readlink) that prints DIR's manifest.
const std::string& manifest_shell();

// Reads the manifest of a folder of this machine in this process (a shell
// would spend processes on every file), in the shell text's form. Empty on
// success, else what went wrong.
std::string read_manifest(const std::string& dir, Manifest* manifest);

}  // namespace wipertest
