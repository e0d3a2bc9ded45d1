/*
 * Supplies the entries of a directory and their attributes. stat_iterator holds the lstat data,
 * cached wide name and link state, and asks its subclass for the native name and for loading:
 * iterator walks an open directory stream, while self_iterator stands for one known path. Getters
 * load attributes on demand and fall back to fixed values once an error is set. Each step of
 * iterator must first drop what was cached for the previous entry.
 */
#include "runtime/posix_dir_iterators.h"

#include <fcntl.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "posix_paths.h"
#include "runtime/file_name_codec.h"
#include "runtime/windows_dir.h"

using posix_paths::last_component;
using posix_paths::parent_of;
using posix_paths::widen;

// ---- iterators

bool posix_dir::stat_iterator::stat_path(const std::string& path)
{
    // lstat describes a symbolic link itself, which is what lets type report ft_symlink and
    // link_target start from the link.
    if (::lstat64(path.c_str(), &st_) != 0) {
        set_error(errno_to_file_error(fe_read));
        loaded_ = false;
        return false;
    }
    clear_error();
    loaded_ = true;
    if (S_ISLNK(st_.st_mode)) {
        // An existing link_path_ is kept, since link_target may already have moved it on to the
        // target and a repeated lstat must not undo that.
        if (link_path_.empty()) {
            link_path_ = path;
            link_resolved_ = false;
        }
    }
    return true;
}

void posix_dir::stat_iterator::forget_entry()
{
    name_w_.clear();
    name_w_made_ = false;
    loaded_ = false;
    link_path_.clear();
    link_resolved_ = false;
}

bool posix_dir::stat_iterator::have_attributes() { return !failed() && load_attributes(); }

const char16_t* posix_dir::stat_iterator::name()
{
    if (failed())
        return nullptr;
    // The flag, not an empty string, marks the cache as filled, because a name that does not
    // convert is itself cached as empty.
    if (!name_w_made_) {
        const char* native = native_name();
        if (!native)
            return nullptr;
        name_w_ = widen(native);
        name_w_made_ = true;
    }
    return name_w_.c_str();
}

// Stores the native bytes with their terminator beside the wide name, so entry_name can later
// recover the exact file name even if the wide form lost something. The caller owns the result.
i_dir::identifier* posix_dir::stat_iterator::identifier()
{
    const char16_t* wide = name();
    const char* native = wide ? native_name() : nullptr;
    if (!native)
        return nullptr;
    return new (std::nothrow) windows_dir::identifier(wide, native, std::strlen(native) + 1);
}

std::uint64_t posix_dir::stat_iterator::size() { return have_attributes() ? static_cast<std::uint64_t>(st_.st_size) : 0; }

std::uint64_t posix_dir::stat_iterator::allocated_size()
{
    // st_blocks counts units of 512 bytes whatever the file system's block size is, so 8 blocks
    // give 4096 bytes.
    return have_attributes() ? static_cast<std::uint64_t>(st_.st_blocks) * 512 : 0;
}

namespace {

file_type type_of_mode(mode_t mode)
{
    if (S_ISDIR(mode))
        return ft_directory;
    if (S_ISLNK(mode))
        return ft_symlink;
    if (S_ISSOCK(mode))
        return ft_socket;
    if (S_ISBLK(mode))
        return ft_block_device;
    if (S_ISFIFO(mode))
        return ft_fifo;
    if (S_ISCHR(mode))
        return ft_char_device;
    return ft_regular;
}

}  // namespace

file_type posix_dir::stat_iterator::type() { return have_attributes() ? type_of_mode(st_.st_mode) : ft_regular; }

std::int64_t posix_dir::stat_iterator::modified()
{
    // Whole seconds become milliseconds: 5 gives 5000. The widening comes first so the product is
    // computed in 64 bits.
    return have_attributes() ? static_cast<std::int64_t>(st_.st_mtime) * 1000 : 0;
}

std::int64_t posix_dir::stat_iterator::created()
{
    // st_ctime is the time of the last inode change.
    return have_attributes() ? static_cast<std::int64_t>(st_.st_ctime) * 1000 : 0;
}

std::int64_t posix_dir::stat_iterator::accessed()
{
    return have_attributes() ? static_cast<std::int64_t>(st_.st_atime) * 1000 : 0;
}

std::int32_t posix_dir::stat_iterator::mode() { return have_attributes() ? static_cast<std::int32_t>(st_.st_mode) : -1; }

std::int32_t posix_dir::stat_iterator::uid() { return have_attributes() ? static_cast<std::int32_t>(st_.st_uid) : -1; }

std::int32_t posix_dir::stat_iterator::gid() { return have_attributes() ? static_cast<std::int32_t>(st_.st_gid) : -1; }

std::uint32_t posix_dir::stat_iterator::link_count()
{
    return have_attributes() ? static_cast<std::uint32_t>(st_.st_nlink) : 1;
}

// A failed or nameless entry counts as hidden, as does a name that starts with a dot.
bool posix_dir::stat_iterator::is_hidden()
{
    if (failed())
        return true;
    const char* native = native_name();
    return !native || !native[0] || native[0] == '.';
}

// Follows the chain to its end and returns that path as a directory and an identifier, both owned
// by the caller. A link "/a/l" to "../b/f" becomes "/b/f", hence directory "/b" and name "f". A
// dangling link still reports where it points.
i_dir::iterator::target posix_dir::stat_iterator::link_target()
{
    if (!have_attributes() || !S_ISLNK(st_.st_mode) || link_path_.empty())
        return {};
    if (!link_resolved_) {
        std::vector<char> target(4096);
        // readlink fails on anything that is not a link, which ends the walk; the limit of 128
        // stops links that lead round in a circle.
        for (int round = 0; round < 128; ++round) {
            // One byte of the buffer is left for the terminator written below.
            ssize_t n = ::readlink(link_path_.c_str(), target.data(), 4095);
            if (n < 0)
                break;
            target[static_cast<std::size_t>(n)] = 0;
            // Relative targets count from the link's own directory.
            link_path_ = resolve_native(parent_of(link_path_), target.data());
        }
        link_resolved_ = true;
    }
    auto* dir = new (std::nothrow) posix_dir(parent_of(link_path_));
    if (!dir)
        return {};
    std::string last = last_component(link_path_);
    std::u16string wide = widen(last.c_str());
    auto* id = new (std::nothrow) windows_dir::identifier(wide.c_str(), last.c_str(), last.size() + 1);
    // The directory was already made, so it must be freed when the pair cannot be completed.
    if (!id) {
        delete dir;
        return {};
    }
    return {dir, id};
}

// The prefix ends in exactly one slash, so load_attributes can append the entry name directly. The
// closing call to next reads the first entry.
posix_dir::iterator::iterator(const std::string& dir_path, DIR* stream)
    : prefix_(dir_path.size() > 1 ? dir_path + "/" : dir_path), stream_(stream)
{
    next();
}

void posix_dir::iterator::next()
{
    // Cached name, attributes and link state belong to the old entry and would otherwise be
    // reported for the new one.
    forget_entry();
    // An entry that vanished between listing and lstat does not end the listing.
    if (failed() && error() != fe_end)
        clear_error();
    if (failed())
        return;
    have_entry_ = false;
    for (;;) {
        struct dirent64* e = ::readdir64(stream_.get());
        if (!e) {
            set_error(fe_end);
            return;
        }
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        // The name is copied because the next readdir64 call may overwrite the record.
        entry_ = e->d_name;
        entry_type_ = e->d_type;
        have_entry_ = true;
        return;
    }
}

file_type posix_dir::iterator::type()
{
    if (failed())
        return ft_regular;
    // The type in the directory record saves an lstat. File systems that report DT_UNKNOWN fall
    // through to the loaded mode.
    if (!loaded_) {
        switch (entry_type_) {
        case DT_FIFO: return ft_fifo;
        case DT_CHR: return ft_char_device;
        case DT_DIR: return ft_directory;
        case DT_BLK: return ft_block_device;
        case DT_REG: return ft_regular;
        case DT_LNK: return ft_symlink;
        case DT_SOCK: return ft_socket;
        default: break;
        }
    }
    return stat_iterator::type();
}

const char* posix_dir::iterator::native_name() { return have_entry_ ? entry_.c_str() : nullptr; }

bool posix_dir::iterator::load_attributes()
{
    if (!have_entry_) {
        set_error(fe_read);
        return false;
    }
    return stat_path(prefix_ + entry_);
}

// entry_ is built from the member path_, as the parameter has been moved from, so path_ must be
// declared before entry_. A failed lstat is left in the error for adopt to find.
posix_dir::self_iterator::self_iterator(std::string path)
    : path_(std::move(path)), entry_(last_component(path_))
{
    stat_path(path_);
}

// There is just the one entry, so stepping on is an error; an earlier error is kept.
void posix_dir::self_iterator::next()
{
    if (!failed())
        set_error(fe_not_supported);
}

const char* posix_dir::self_iterator::native_name() { return entry_.c_str(); }

bool posix_dir::self_iterator::load_attributes() { return loaded_ || stat_path(path_); }
