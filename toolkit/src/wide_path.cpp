/*
 * Offers the C library's file, directory and environment calls for 16-bit text. A call turns its
 * text arguments into system bytes through SystemPath, runs the library function and, where text
 * comes back, widens it with from_system. An argument that is empty or does not convert never
 * reaches the system; the calls that report through errno then set ENOENT. fxwreaddir, fxwgetenv
 * and fxhomedir keep static storage, so their results are shared between callers.
 */
#include "toolkit/wide_path.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "runtime/file_name_codec.h"
#include "toolkit/diagnostics.h"
#include "toolkit/memory.h"

namespace {

// A path in the system's bytes for the length of one call; null for an
// empty path (the call then fails) or one that does not convert.
class SystemPath {
public:
    // The text is terminated in a local copy, which leaves the caller's string alone. name_ owns
    // the converted bytes, so a pointer from get() lasts no longer than this object.
    explicit SystemPath(const FXWString& path) {
        if (path.isEmpty()) return;
        FXWString copy(path);
        name_.reset(to_native_name(copy.getTerminatedBuffer()));
    }
    const char* get() const { return name_.get(); }
    explicit operator bool() const { return name_ != nullptr; }

private:
    native_name name_;
};

// Fails as the C library fails for no name.
int no_path() {
    errno = ENOENT;
    return -1;
}

// Null and bytes that do not convert both come back as an empty string, so a caller cannot tell
// these from text that was empty.
FXWString from_system(const char* bytes) {
    if (!bytes) return {};
    wide_name wide(from_native_name(bytes));
    return wide ? FXWString(wide.get()) : FXWString();
}

// Copies the text into a buffer of `size` units with its terminator; false
// when it does not fit.
bool copy_units(char16_t* destination, size_t size, const FXWString& text) {
    size_t length = static_cast<size_t>(text.length());
    // The terminator needs a unit of its own: text of 4 units fits a size of 5 but not 4. Nothing
    // is written when the text does not fit.
    if (length + 1 > size) return false;
    for (size_t i = 0; i < length; ++i) destination[i] = text.charAt(static_cast<int32_t>(i));
    destination[length] = u'\0';
    return true;
}

// A static inside a function is built on first use, so the cache is ready even if another static's
// constructor asks for it.
FXWString& home_cache() {
    static FXWString home;
    return home;
}

}  // namespace

int fxwstat(const FXWString& path, struct stat* status) {
    SystemPath p(path);
    return p ? ::stat(p.get(), status) : no_path();
}

// Reports on a symbolic link itself, where fxwstat follows it to its target.
int fxwlstat(const FXWString& path, struct stat* status) {
    SystemPath p(path);
    return p ? ::lstat(p.get(), status) : no_path();
}

int fxwchmod(const FXWString& path, mode_t mode) {
    SystemPath p(path);
    return p ? ::chmod(p.get(), mode) : no_path();
}

int fxwaccess(const FXWString& path, int how) {
    SystemPath p(path);
    return p ? ::access(p.get(), how) : no_path();
}

int fxwrename(const FXWString& from, const FXWString& to) {
    // Both names must convert before the system is called, so a bad second name leaves the first
    // file untouched.
    SystemPath a(from), b(to);
    return a && b ? ::rename(a.get(), b.get()) : no_path();
}

int fxwremove(const FXWString& path) {
    SystemPath p(path);
    return p ? ::remove(p.get()) : no_path();
}

int fxwchdir(const FXWString& path) {
    SystemPath p(path);
    return p ? ::chdir(p.get()) : no_path();
}

char16_t* fxwgetcwd(char16_t* buffer, size_t size) {
    // With a null buffer getcwd allocates the bytes itself, as glibc does, and the deleter frees
    // them on each way out.
    std::unique_ptr<char, free_deleter> bytes(::getcwd(nullptr, 0));
    if (!bytes) return nullptr;
    FXWString text = from_system(bytes.get());
    // With no buffer given, one is allocated and passes to the caller, who frees it. A size of 0
    // means just enough for the text and its terminator; another size is taken in units of two
    // bytes and can still be too small, giving ERANGE.
    if (!buffer) {
        size_t units = size ? size : static_cast<size_t>(text.length()) + 1;
        if (!fxmalloc(&buffer, 2 * units)) return nullptr;
        if (!copy_units(buffer, units, text)) {
            fxfree(&buffer);
            errno = ERANGE;
            return nullptr;
        }
        return buffer;
    }
    if (!copy_units(buffer, size, text)) {
        errno = ERANGE;
        return nullptr;
    }
    return buffer;
}

int fxwmkdir(const FXWString& path, mode_t mode) {
    SystemPath p(path);
    return p ? ::mkdir(p.get(), mode) : no_path();
}

int fxwrmdir(const FXWString& path) {
    SystemPath p(path);
    return p ? ::rmdir(p.get()) : no_path();
}

DIR* fxwopendir(const FXWString& path) {
    SystemPath p(path);
    if (!p) {
        // Called for errno alone; its -1 has no use where a pointer is returned.
        no_path();
        return nullptr;
    }
    return ::opendir(p.get());
}

FXWDirEntry* fxwreaddir(DIR* directory) {
    // One entry serves all callers, so the next call overwrites the last result. A caller that
    // keeps a name has to copy it.
    static FXWDirEntry entry;
    dirent* found = directory ? ::readdir(directory) : nullptr;
    if (!found) return nullptr;
    entry.inode = found->d_ino;
    FXWString name = from_system(found->d_name);
    // Names are cut at 269 units, which leaves the 270th for the terminator.
    int32_t length = std::min<int32_t>(name.length(), 269);
    for (int32_t i = 0; i < length; ++i) entry.name[i] = name.charAt(i);
    entry.name[length] = u'\0';
    return &entry;
}

int fxwmkfifo(const FXWString& path, mode_t mode) {
    SystemPath p(path);
    return p ? ::mkfifo(p.get(), mode) : no_path();
}

int fxwmknod(const FXWString& path, mode_t mode, dev_t device) {
    SystemPath p(path);
    return p ? ::mknod(p.get(), mode, device) : no_path();
}

int fxwlink(const FXWString& existing, const FXWString& path) {
    SystemPath a(existing), b(path);
    return a && b ? ::link(a.get(), b.get()) : no_path();
}

int fxwsymlink(const FXWString& target, const FXWString& path) {
    // The target is only text to the system and need not exist, but an empty one is refused here
    // with ENOENT.
    SystemPath a(target), b(path);
    return a && b ? ::symlink(a.get(), b.get()) : no_path();
}

ssize_t fxwreadlink(const FXWString& path, char16_t* destination, size_t size) {
    SystemPath p(path);
    if (!p) return no_path();
    // size counts bytes, and fewer than 2 cannot hold even the terminator.
    if (!destination || size < 2) {
        errno = ERANGE;
        return -1;
    }
    // readlink adds no terminator, so one byte beyond the limit is kept for it.
    std::vector<char> bytes(size + 1);
    ssize_t count = ::readlink(p.get(), bytes.data(), size);
    if (count < 0) return -1;
    bytes[static_cast<size_t>(count)] = '\0';
    // The destination holds size / 2 units: a size of 20 lets readlink deliver 20 bytes, but only
    // 9 units of text fit beside the terminator.
    if (!copy_units(destination, size / 2, from_system(bytes.data()))) {
        errno = ERANGE;
        return -1;
    }
    // This counts the system's bytes, which can differ from the number of units stored.
    return count;
}

int fxwopen(const FXWString& path, int flags) {
    SystemPath p(path);
    return p ? ::open(p.get(), flags) : no_path();
}

int fxwopenmode(const FXWString& path, int flags, mode_t mode) {
    SystemPath p(path);
    // The system uses mode only when the flags let it create a file, and the process's umask still
    // applies.
    return p ? ::open(p.get(), flags, mode) : no_path();
}

FILE* fxwfopen(const FXWString& path, const FXWString& mode) {
    // The mode text is converted like a path, so an empty mode also fails with ENOENT.
    SystemPath p(path), m(mode);
    if (!p || !m) {
        no_path();
        return nullptr;
    }
    return std::fopen(p.get(), m.get());
}

FILE* fxwpopen(const FXWString& command, const FXWString& mode) {
    SystemPath c(command), m(mode);
    if (!c || !m) {
        no_path();
        return nullptr;
    }
    // The stream has to be closed with pclose, which also waits for the command.
    return ::popen(c.get(), m.get());
}

const char16_t* fxwgetenv(const FXWString& name) {
    // The value sits in one static buffer that the next successful lookup overwrites, cut to 1023
    // units plus the terminator.
    static char16_t value[1024];
    SystemPath n(name);
    if (!n) return nullptr;
    const char* bytes = std::getenv(n.get());
    if (!bytes) return nullptr;
    FXWString text = from_system(bytes);
    int32_t length = std::min<int32_t>(text.length(), 1023);
    for (int32_t i = 0; i < length; ++i) value[i] = text.charAt(i);
    value[length] = u'\0';
    return value;
}

char16_t* fxwfgets(char16_t* destination, int n, FILE* stream) {
    if (!destination || n <= 0 || !stream) return nullptr;
    // n limits the bytes read, terminator included, and the same n then limits the units written.
    std::vector<char> bytes(static_cast<size_t>(n));
    if (!std::fgets(bytes.data(), n, stream)) return nullptr;
    FXWString line = from_system(bytes.data());
    int32_t length = std::min<int32_t>(line.length(), n - 1);
    for (int32_t i = 0; i < length; ++i) destination[i] = line.charAt(i);
    destination[length] = u'\0';
    return destination;
}

FXWString fxhomedir() {
    FXWString& home = home_cache();
    // Only a non-empty value is remembered. Once HOME has been found, later changes to it go
    // unseen; while it is missing or empty, each call looks again.
    if (home.isEmpty()) {
        if (const char16_t* value = fxwgetenv(FXWString(u"HOME"))) home = FXWString(value);
    }
    return home;
}

void fxgetcurrentdir(FXWString& directory) {
    char16_t* buffer = nullptr;
    // The buffer takes 4096 units of two bytes each. A longer directory name ends in the fatal
    // error, not in a cut name.
    if (!fxmalloc(&buffer, 2 * 4096) || !fxwgetcwd(buffer, 4096)) {
        fxfree(&buffer);
        fxfatal("fxgetcurrentdir: failed.\n");
    }
    directory = FXWString(buffer);
    fxfree(&buffer);
}

bool fxexists(const FXWString& path) {
    struct stat status;
    return fxwstat(path, &status) == 0;
}

bool fxisdir(const FXWString& path) {
    struct stat status;
    // The status comes through fxwstat, so a link to a directory counts as a directory.
    return fxwstat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

bool fxisfile(const FXWString& path) {
    struct stat status;
    return fxwstat(path, &status) == 0 && S_ISREG(status.st_mode);
}

bool fxsamefile(const FXWString& a, const FXWString& b) {
    struct stat sa, sb;
    // An inode number is unique only within its device, so both are compared. Links are not
    // followed: a link and its target are two different files here.
    return fxwlstat(a, &sa) == 0 && fxwlstat(b, &sb) == 0 && sa.st_ino == sb.st_ino && sa.st_dev == sb.st_dev;
}

FXWString fxownername(uid_t user) {
    // The entry belongs to the C library and a later lookup may overwrite it, so the name is
    // converted at once. A user with no entry is shown by number.
    if (passwd* entry = ::getpwuid(user)) return from_system(entry->pw_name);
    return FXWString().formatUTF16(u"%d", static_cast<int>(user));
}

FXWString fxgroupname(gid_t group) {
    if (struct group* entry = ::getgrgid(group)) return from_system(entry->gr_name);
    return FXWString().formatUTF16(u"%d", static_cast<int>(group));
}

FXWString fxmodestring(uint32_t mode) {
    // Holds ten characters without a terminator, which is why the length is passed at the end.
    // Mode 040755 gives drwxr-xr-x.
    char16_t text[10];
    switch (mode & S_IFMT) {
        case S_IFLNK: text[0] = u'l'; break;
        case S_IFREG: text[0] = u'-'; break;
        case S_IFDIR: text[0] = u'd'; break;
        case S_IFCHR: text[0] = u'c'; break;
        case S_IFBLK: text[0] = u'b'; break;
        case S_IFIFO: text[0] = u'p'; break;
        case S_IFSOCK: text[0] = u's'; break;
        default: text[0] = u'?'; break;
    }
    text[1] = (mode & 0400) ? u'r' : u'-';
    text[2] = (mode & 0200) ? u'w' : u'-';
    // The set-user-id bit takes the place of the execute letter: 0100755 gives -rwxr-xr-x and
    // 0104755 gives -rwsr-xr-x. The group place works alike, and the sticky bit puts t in the last
    // place.
    text[3] = (mode & 04000) ? u's' : (mode & 0100) ? u'x' : u'-';
    text[4] = (mode & 040) ? u'r' : u'-';
    text[5] = (mode & 020) ? u'w' : u'-';
    text[6] = (mode & 02000) ? u's' : (mode & 010) ? u'x' : u'-';
    text[7] = (mode & 04) ? u'r' : u'-';
    text[8] = (mode & 02) ? u'w' : u'-';
    text[9] = (mode & 01000) ? u't' : (mode & 01) ? u'x' : u'-';
    return FXWString(text, 10);
}

int fxmakedir(const FXWString& path, mode_t mode) { return fxwmkdir(path, mode); }
