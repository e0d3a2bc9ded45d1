#pragma once
// Path pieces shared by the POSIX directories and their iterators.
#include <string>

namespace posix_paths {

// Drops trailing slashes, keeping "/" itself.
std::string without_trailing_slash(std::string path);
// The directory part of an absolute path ("/" for a top-level entry).
std::string parent_of(const std::string& path);
std::string last_component(const std::string& path);
// A native name as UTF-16; empty when it does not convert.
std::u16string widen(const char* native);

}  // namespace posix_paths
