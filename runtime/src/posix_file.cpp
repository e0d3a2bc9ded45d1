#include "runtime/posix_file.h"

#include <fcntl.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "runtime/file_name_codec.h"
#include "runtime/hooks.h"
#include "runtime/windows_dir.h"

// ---- errno

file_error errno_to_file_error(file_error fallback)
{
    switch (errno) {
    case ENOENT: return fe_not_found;
    case ENOMEM: return fe_no_memory;
    case EBUSY: return fe_not_ready;
    case EEXIST: return fe_exists;
    case ENODEV: return fe_not_ready;
    case ENOSPC: return fe_disk_full;
    case EROFS: return fe_read_only;
    case ENOMEDIUM: return fe_not_ready;
    default: return fallback;
    }
}

// ---- posix_file

posix_file::~posix_file()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void posix_file::read(void* buffer, std::size_t count, std::size_t& done)
{
    done = 0;
    if (failed() || count == 0)
        return;
    ssize_t n;
    do
        n = ::read(fd_, buffer, count);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        keep_error(errno_to_file_error(fe_read));
        return;
    }
    done = static_cast<std::size_t>(n);
}

void posix_file::write(const void* buffer, std::size_t count, std::size_t& done)
{
    done = 0;
    if (failed())
        return;
    const auto* bytes = static_cast<const char*>(buffer);
    while (done < count) {
        ssize_t n = ::write(fd_, bytes + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            keep_error(errno_to_file_error(fe_write));
            return;
        }
        if (n == 0) {
            keep_error(fe_disk_full);
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

void posix_file::flush()
{
    if (failed())
        return;
    if (::fsync(fd_) != 0)
        keep_error(errno_to_file_error(fe_write));
}

std::uint64_t posix_file::seek_to(std::int64_t offset, int whence)
{
    off64_t at = ::lseek64(fd_, offset, whence);
    if (at < 0) {
        keep_error(errno_to_file_error(fe_seek));
        return 0;
    }
    return static_cast<std::uint64_t>(at);
}

std::uint64_t posix_file::seek(std::uint64_t position)
{
    if (position > static_cast<std::uint64_t>(INT64_MAX)) {
        keep_error(fe_seek);
        return 0;
    }
    return seek_to(static_cast<std::int64_t>(position), SEEK_SET);
}

std::uint64_t posix_file::seek_relative(std::int64_t offset) { return seek_to(offset, SEEK_CUR); }

std::uint64_t posix_file::seek_from_end(std::int64_t offset) { return seek_to(offset, SEEK_END); }

void posix_file::truncate(std::uint64_t size)
{
    if (failed())
        return;
    if (size > static_cast<std::uint64_t>(INT64_MAX) || ::ftruncate64(fd_, static_cast<off64_t>(size)) != 0)
        keep_error(errno_to_file_error(fe_write));
}

// ---- posix_dir: names

namespace {

std::string without_trailing_slash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.empty())
        path = "/";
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

}  // namespace

posix_dir::posix_dir(std::string path) : path_(without_trailing_slash(std::move(path))) {}

std::string posix_dir::resolve_native(const std::string& base, const char* name)
{
    std::string result = name[0] == '/' ? std::string("/") : base;
    const char* p = name;
    while (*p) {
        while (*p == '/')
            ++p;
        const char* end = p;
        while (*end && *end != '/')
            ++end;
        std::string_view part(p, static_cast<std::size_t>(end - p));
        p = end;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            result = parent_of(result);
            continue;
        }
        if (result != "/")
            result += '/';
        result += part;
    }
    return result;
}

bool posix_dir::resolve(const char16_t* name, std::string& out) const
{
    if (!name)
        return false;
    native_name native(to_native_name(name));
    if (!native)
        return false;
    out = resolve_native(path_, native.get());
    return true;
}

const char* posix_dir::entry_name(i_dir::iterator* entry)
{
    auto* it = dynamic_cast<stat_iterator*>(entry);
    if (!it || it->failed())
        return nullptr;
    return it->native_name();
}

const char* posix_dir::entry_name(const i_dir::identifier* id)
{
    auto* wid = dynamic_cast<const windows_dir::identifier*>(id);
    if (!wid || !wid->extra() || wid->extra_length() == 0 || wid->extra()[wid->extra_length() - 1] != 0)
        return nullptr;
    return reinterpret_cast<const char*>(wid->extra());
}

// ---- posix_dir: opening files

posix_file* posix_dir::open_path(const std::string& path, int kind)
{
    static const int flags[] = {O_RDONLY, O_WRONLY, O_RDWR, O_WRONLY | O_CREAT | O_TRUNC};
    int fd = ::open64(path.c_str(), flags[kind] | O_CLOEXEC, 0644);
    if (fd < 0) {
        file_error e = errno_to_file_error(fe_invalid);
        set_error(kind == 3 && e == fe_invalid ? fe_create : e);
        return nullptr;
    }
    auto* file = new (std::nothrow) posix_file(fd);
    if (!file) {
        ::close(fd);
        set_error(fe_no_memory);
        return nullptr;
    }
    clear_error();
    return file;
}

posix_file* posix_dir::open_named(const char16_t* name, int kind)
{
    std::string path;
    if (!resolve(name, path)) {
        set_error(fe_no_memory);
        return nullptr;
    }
    return open_path(path, kind);
}

posix_file* posix_dir::open_entry(const char* native, int kind)
{
    if (!native) {
        set_error(fe_invalid);
        return nullptr;
    }
    return open_path(resolve_native(path_, native), kind);
}

si_file* posix_dir::open_file(const char16_t* name, std::uint8_t)
{
    return open_named(name, 0);
}

si_file* posix_dir::open_file(i_dir::iterator* entry, std::uint8_t)
{
    return open_entry(entry_name(entry), 0);
}

si_file* posix_dir::open_file(const i_dir::identifier* id, std::uint8_t)
{
    return open_entry(entry_name(id), 0);
}

o_file* posix_dir::open_write(const char16_t* name) { return open_named(name, 1); }

o_file* posix_dir::open_write(i_dir::iterator* entry)
{
    return open_entry(entry_name(entry), 1);
}

o_file* posix_dir::open_write(const i_dir::identifier* id)
{
    return open_entry(entry_name(id), 1);
}

rio_file* posix_dir::open_read_write(const char16_t* name)
{
    return open_named(name, 2);
}

rio_file* posix_dir::open_read_write(i_dir::iterator* entry)
{
    return open_entry(entry_name(entry), 2);
}

rio_file* posix_dir::open_read_write(const i_dir::identifier* id)
{
    return open_entry(entry_name(id), 2);
}

o_file* posix_dir::create_file(const char16_t* name) { return open_named(name, 3); }

// ---- posix_dir: directories

i_dir* posix_dir::open_dir_native(const char* native)
{
    if (!native) {
        set_error(fe_invalid);
        return nullptr;
    }
    auto* dir = new (std::nothrow) posix_dir(resolve_native(path_, native));
    set_error(dir ? fe_none : fe_no_memory);
    return dir;
}

i_dir* posix_dir::open_dir(const char16_t* name)
{
    std::string path;
    if (!resolve(name, path)) {
        set_error(fe_no_memory);
        return nullptr;
    }
    auto* dir = new (std::nothrow) posix_dir(path);
    set_error(dir ? fe_none : fe_no_memory);
    return dir;
}

i_dir* posix_dir::open_dir(i_dir::iterator* entry) { return open_dir_native(entry_name(entry)); }

i_dir* posix_dir::open_dir(const i_dir::identifier* id) { return open_dir_native(entry_name(id)); }

i_dir* posix_dir::open_path_dir(const char16_t** path)
{
    if (!path || !*path) {
        set_error(fe_invalid);
        return nullptr;
    }
    std::u16string_view whole(*path);
    std::size_t slash = whole.rfind(u'/');
    if (slash == std::u16string_view::npos)
        return open_dir(u".");
    std::u16string head(whole.substr(0, slash + 1));
    i_dir* dir = open_dir(head.c_str());
    if (dir)
        *path += slash + 1;
    return dir;
}

i_dir::iterator* posix_dir::iterate()
{
    DIR* stream = ::opendir(path_.c_str());
    if (!stream) {
        set_error(errno_to_file_error(fe_invalid));
        return nullptr;
    }
    auto* it = new (std::nothrow) iterator(path_, stream);
    if (!it) {
        ::closedir(stream);
        set_error(fe_no_memory);
        return nullptr;
    }
    clear_error();
    return it;
}

i_dir::iterator* posix_dir::adopt(stat_iterator* it)
{
    if (!it) {
        set_error(fe_no_memory);
        return nullptr;
    }
    set_error(it->error());
    if (it->failed()) {
        delete it;
        return nullptr;
    }
    return it;
}

i_dir::iterator* posix_dir::find(const char16_t* name)
{
    std::string path;
    if (!resolve(name, path) || path.empty()) {
        set_error(fe_invalid);
        return nullptr;
    }
    return adopt(new (std::nothrow) self_iterator(path));
}

i_dir::iterator* posix_dir::find(const i_dir::identifier* id)
{
    const char* native = entry_name(id);
    if (!native) {
        set_error(fe_invalid);
        return nullptr;
    }
    std::string path = path_;
    if (path != "/")
        path += '/';
    path += native;
    return adopt(new (std::nothrow) self_iterator(path));
}

i_dir::iterator* posix_dir::self() { return adopt(new (std::nothrow) self_iterator(path_)); }

const char16_t* posix_dir::path()
{
    if (!path_w_made_) {
        std::string with_slash = path_ == "/" ? path_ : path_ + "/";
        wide_name w(from_native_name(with_slash.c_str()));
        if (!w)
            return nullptr;
        path_w_ = w.get();
        path_w_made_ = true;
    }
    return path_w_.c_str();
}

int posix_dir::compare_dir(i_dir* other)
{
    auto* o = dynamic_cast<posix_dir*>(other);
    if (!o)
        return 2;
    if (o == this)
        return 0;
    const std::string& mine = path_;
    const std::string& theirs = o->path_;
    if (theirs.compare(0, mine.size(), mine) != 0)
        return 2;
    if (theirs.size() == mine.size())
        return 0;
    if (mine != "/" && theirs[mine.size()] != '/')
        return 2;
    return 1;
}

int posix_dir::compare_identifiers(const i_dir::identifier* a, const i_dir::identifier* b)
{
    const char* na = entry_name(a);
    const char* nb = entry_name(b);
    if (!na || !nb) {
        set_error(fe_invalid);
        return 0;
    }
    clear_error();
    return std::strcmp(na, nb);
}

void posix_dir::get_space(std::uint64_t& total, std::uint64_t& free, std::uint64_t& available)
{
    struct statfs64 fs {};
    if (::statfs64(path_.c_str(), &fs) != 0) {
        total = free = available = 0;
        set_error(errno_to_file_error(fe_read));
        return;
    }
    auto block = static_cast<std::uint64_t>(fs.f_bsize);
    total = block * fs.f_blocks;
    free = block * fs.f_bfree;
    available = block * fs.f_bavail;
    clear_error();
}

// ---- posix_dir: changes

void posix_dir::remove_file(const char16_t* name)
{
    std::string path;
    if (!resolve(name, path) || path.empty())
        set_error(fe_remove);
    else if (::unlink(path.c_str()) != 0)
        set_error(errno_to_file_error(fe_remove));
    else
        clear_error();
}

void posix_dir::remove_dir(const char16_t* name)
{
    std::string path;
    if (!resolve(name, path) || path.empty())
        set_error(fe_remove);
    else if (::rmdir(path.c_str()) != 0)
        set_error(errno_to_file_error(fe_remove));
    else
        clear_error();
}

void posix_dir::create_dir(const char16_t* name)
{
    std::string path;
    if (!resolve(name, path) || path.empty())
        set_error(fe_create);
    else if (::mkdir(path.c_str(), 0755) != 0)
        set_error(errno_to_file_error(fe_create));
    else
        clear_error();
}

void posix_dir::rename(const char16_t* old_name, const char16_t* new_name)
{
    std::string from, to;
    if (!resolve(old_name, from) || !resolve(new_name, to) || from.empty() || to.empty())
        set_error(fe_rename);
    else if (::rename(from.c_str(), to.c_str()) != 0)
        set_error(errno_to_file_error(fe_rename));
    else
        clear_error();
}

// ---- iterators

bool posix_dir::stat_iterator::stat_path(const std::string& path)
{
    if (::lstat64(path.c_str(), &st_) != 0) {
        set_error(errno_to_file_error(fe_read));
        loaded_ = false;
        return false;
    }
    clear_error();
    loaded_ = true;
    if (S_ISLNK(st_.st_mode)) {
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
    if (!name_w_made_) {
        const char* native = native_name();
        if (!native)
            return nullptr;
        name_w_ = widen(native);
        name_w_made_ = true;
    }
    return name_w_.c_str();
}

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
    return have_attributes() ? static_cast<std::uint64_t>(st_.st_blocks) * 512 : 0;
}

static file_type type_of_mode(mode_t mode)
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

file_type posix_dir::stat_iterator::type() { return have_attributes() ? type_of_mode(st_.st_mode) : ft_regular; }

std::int64_t posix_dir::stat_iterator::modified()
{
    return have_attributes() ? static_cast<std::int64_t>(st_.st_mtime) * 1000 : 0;
}

std::int64_t posix_dir::stat_iterator::created()
{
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

bool posix_dir::stat_iterator::is_hidden()
{
    if (failed())
        return true;
    const char* native = native_name();
    return !native || !native[0] || native[0] == '.';
}

i_dir::iterator::target posix_dir::stat_iterator::link_target()
{
    if (!have_attributes() || !S_ISLNK(st_.st_mode) || link_path_.empty())
        return {};
    if (!link_resolved_) {
        std::vector<char> target(4096);
        for (int round = 0; round < 128; ++round) {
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
    if (!id) {
        delete dir;
        return {};
    }
    return {dir, id};
}

posix_dir::iterator::iterator(const std::string& dir_path, DIR* stream)
    : prefix_(dir_path.size() > 1 ? dir_path + "/" : dir_path), stream_(stream)
{
    next();
}

void posix_dir::iterator::next()
{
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

posix_dir::self_iterator::self_iterator(std::string path)
    : path_(std::move(path)), entry_(last_component(path_))
{
    stat_path(path_);
}

void posix_dir::self_iterator::next()
{
    if (!failed())
        set_error(fe_not_supported);
}

const char* posix_dir::self_iterator::native_name() { return entry_.c_str(); }

bool posix_dir::self_iterator::load_attributes() { return loaded_ || stat_path(path_); }

// ---- process-wide objects

posix_dir* get_current_dir()
{
    static posix_dir* root = [] {
        std::vector<char> buffer(4096);
        const char* cwd = ::getcwd(buffer.data(), buffer.size());
        return new posix_dir(cwd && cwd[0] == '/' ? std::string(cwd) : std::string("/"));
    }();
    return root;
}

std::string exe_path()
{
    char buffer[4096];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n < 0)
        return {};
    return std::string(buffer, static_cast<std::size_t>(n));
}

// ---- credentials prompt hook

namespace {

Processor::HookCell<password_hook>& password_cell()
{
    static Processor::HookCell<password_hook> cell;
    return cell;
}

}  // namespace

password_hook set_password_hook(password_hook hook, bool global) { return password_cell().Set(hook, global); }

password_hook get_password_hook() { return password_cell().Get(); }
