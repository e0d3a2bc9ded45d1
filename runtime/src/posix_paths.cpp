/*
 * Cuts native paths into the pieces that directories and iterators need, working on text alone.
 */
#include "posix_paths.h"

#include "runtime/file_name_codec.h"

namespace posix_paths {

std::string without_trailing_slash(std::string path)
{
    // Stopping at one character keeps the root: "/a//" becomes "/a" and "///" becomes "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.empty())
        path.push_back('/');
    return path;
}

// The directory part of an absolute path ("/" for a top-level entry).
std::string parent_of(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return "/";
    return path.substr(0, slash);
}

// "/a/b" gives "b". A path ending in a slash gives "/", which suits the root, the only normalised
// path that ends so.
std::string last_component(const std::string& path)
{
    if (path.empty() || path.back() == '/')
        return "/";
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::u16string widen(const char* native)
{
    wide_name w(from_native_name(native));
    return w ? std::u16string(w.get()) : std::u16string();
}

}  // namespace posix_paths
