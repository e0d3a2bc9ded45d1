/*
 * Carries out directory operations on Linux by turning callers' names into absolute native paths
 * and passing those to system calls. UTF-16 names go through resolve, while iterators and
 * identifiers are reduced to native bytes by entry_name. File opens of either sort end in
 * open_path, and lookups of single entries end in adopt, which passes an iterator's error on to
 * the directory. Failed system calls leave their error on the directory object, so callers read it
 * right after the call.
 */
#include "runtime/posix_dir.h"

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
#include "runtime/posix_dir_iterators.h"
#include "runtime/windows_dir.h"

using posix_paths::last_component;
using posix_paths::parent_of;
using posix_paths::widen;
using posix_paths::without_trailing_slash;

posix_dir::posix_dir(std::string path) : path_(without_trailing_slash(std::move(path))) {}

// Joins text only, without asking the file system: empty and "." parts drop out, and ".." cuts the
// last part but stops at "/". With base "/a/b", the name "../c//d/" gives "/a/c/d"; a leading
// slash makes the base irrelevant.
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

// Writes out only on success; a null name or one that does not convert leaves it untouched.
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

// The pointer belongs to the iterator and goes stale once that moves on or is deleted. Null, a
// foreign iterator or a failed one gives null, which callers report as fe_invalid.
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
    // The extra bytes must be a native name with its terminator, as stat_iterator::identifier
    // stores them. Without a final zero, later string calls would read past the end.
    if (!wid || !wid->extra() || wid->extra_length() == 0 || wid->extra()[wid->extra_length() - 1] != 0)
        return nullptr;
    return reinterpret_cast<const char*>(wid->extra());
}

// ---- posix_dir: opening files

posix_file* posix_dir::open_path(const std::string& path, int kind)
{
    // Indexed by kind: 0 reads, 1 writes an existing file, 2 does both, 3 creates or empties, 4
    // creates but fails if the name exists. The creating kinds must stay at 3 and above, because
    // the error choice below tests for that.
    static const int flags[] = {O_RDONLY, O_WRONLY, O_RDWR, O_WRONLY | O_CREAT | O_TRUNC,
                                O_WRONLY | O_CREAT | O_EXCL};
    int fd = ::open64(path.c_str(), flags[kind] | O_CLOEXEC, 0644);
    if (fd < 0) {
        file_error e = errno_to_file_error(fe_invalid);
        // An errno with no code of its own, such as EACCES, becomes fe_create for kinds 3 and 4
        // and fe_invalid for the others.
        set_error(kind >= 3 && e == fe_invalid ? fe_create : e);
        return nullptr;
    }
    auto* file = new (std::nothrow) posix_file(fd);
    // No object has taken over the descriptor yet, so it must be closed here or it leaks.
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

o_file* posix_dir::open_write(const char16_t* name, std::uint8_t) { return open_named(name, 1); }

o_file* posix_dir::open_write(i_dir::iterator* entry, std::uint8_t)
{
    return open_entry(entry_name(entry), 1);
}

o_file* posix_dir::open_write(const i_dir::identifier* id, std::uint8_t)
{
    return open_entry(entry_name(id), 1);
}

rio_file* posix_dir::open_read_write(const char16_t* name, std::uint8_t)
{
    return open_named(name, 2);
}

rio_file* posix_dir::open_read_write(i_dir::iterator* entry, std::uint8_t)
{
    return open_entry(entry_name(entry), 2);
}

rio_file* posix_dir::open_read_write(const i_dir::identifier* id, std::uint8_t)
{
    return open_entry(entry_name(id), 2);
}

o_file* posix_dir::create_file(const char16_t* name, std::uint8_t) { return open_named(name, 3); }

o_file* posix_dir::create_new(const char16_t* name) { return open_named(name, 4); }

// ---- posix_dir: directories

i_dir* posix_dir::open_dir_native(const char* native)
{
    if (!native) {
        set_error(fe_invalid);
        return nullptr;
    }
    // The disk is not touched here: a missing directory still yields an object, and the failure
    // shows up on use, for example in iterate.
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

// Opens the directory part and moves *path on to the rest. In "a/b/c.txt" the last slash is at
// index 3, so "a/b/" is opened and the pointer moves 4 places to "c.txt". If opening fails, the
// pointer stays put.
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
    // The slash is kept so that "/x" opens "/" and not an empty name.
    std::u16string head(whole.substr(0, slash + 1));
    i_dir* dir = open_dir(head.c_str());
    if (dir)
        *path += slash + 1;
    return dir;
}

// The iterator's constructor already reads the first entry. An empty directory still returns an
// iterator, with fe_end set on the iterator and not on this object.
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

// Takes ownership of the iterator. The error is copied before the delete, because a caller who
// gets null can only ask the directory for it.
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
    // The flag is set only after a successful conversion, so a failed one is tried again on the
    // next call.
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

// Returns 0 for the same path, 1 if other lies beneath this directory and 2 otherwise, judging by
// text alone. For "/a/b", "/a/b/c" gives 1, but "/a/bc" gives 2, since the character after the
// prefix is not a slash. The root is exempt from that test because its own slash is part of the
// prefix.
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

// Orders by raw bytes, so case counts. A 0 may also mean an unusable identifier; only the stored
// error tells the two apart.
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
    // f_bfree includes blocks reserved for the superuser, while f_bavail is what ordinary users
    // can take.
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

// rmdir refuses a directory that still has entries, so nothing is removed recursively.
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

// Makes only the last part of the path; a missing parent is an error. The umask narrows 0755
// further.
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

// ---- process-wide objects

posix_dir* get_current_dir()
{
    // The working directory is captured at the first call, so a later chdir does not move it. The
    // object is shared and never deleted, which keeps it usable during exit; callers must not
    // delete it.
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
    // readlink adds no terminator, so the length has to come from its result.
    return std::string(buffer, static_cast<std::size_t>(n));
}
