/*
 * Answers questions about paths and copies, moves, links and removes files and whole directory
 * trees. The queries go through stat_of, which follows symbolic links, while the tree operations
 * use fxwlstat and so treat a link as an object of its own. copyEntry picks the way to copy by
 * file type and calls copyDirTree for a directory, which calls copyEntry again for its children; a
 * chain of VisitedDir records on the stack tells them which directories are already being copied.
 * moveTree tries a rename first and falls back on copyTree and removeTree across file systems.
 * Failures come back as false, zero or an empty string, not as exceptions raised here.
 */
#include "toolkit/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "toolkit/file_match.h"
#include "toolkit/wide_path.h"
#include "toolkit/wide_text.h"

namespace FXFileSystem {

namespace {

bool stat_of(const FXWString& path, struct stat* status) { return !path.isEmpty() && fxwstat(path, status) == 0; }

// Every bit asked for must be set: mode 0600 passes for 0400 but fails for 0700. A path that
// cannot be examined has none.
bool mode_has(const FXWString& path, uint32_t bits) {
    struct stat status;
    return stat_of(path, &status) && (status.st_mode & bits) == bits;
}

// The child's path: the parent, a '/' unless it ends with one, the name.
FXWString child_path(const FXWString& parent, const char16_t* name) {
    FXWString path(parent);
    // The test for a final '/' keeps the root from giving "//etc". An empty parent counts as the
    // root.
    if (path.isEmpty() || path.charAt(path.length() - 1) != u'/') path.append(u'/');
    path.append(name);
    return path;
}

// Tree walks must skip these two, or they would descend into the same directory again or climb
// into its parent. A name such as ".a" or "..a" is not caught.
bool is_dot_entry(const char16_t* name) {
    return name[0] == u'.' && (name[1] == 0 || (name[1] == u'.' && name[2] == 0));
}

// unique_ptr calls its deleter only for a non-null pointer, so a failed open never reaches
// closedir.
struct DirCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// Owns one file descriptor and closes it on every way out of a scope. Copying is barred because
// two owners would close the same number twice, the second time perhaps a file opened since. A
// negative number means that the open failed.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // The close's own result: a failed close can lose written data.
    bool close() {
        // The member is cleared before the close so that the destructor does not close the number
        // again, even when this close fails.
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// Copies the rest of `from` onto `to`; false on a read or write error.
bool copy_bytes(int from, int to) {
    char buffer[4096];
    for (;;) {
        ssize_t got = readRetrying(from, buffer, sizeof buffer);
        if (got == 0) return true;
        // writeFully returns either the whole count or -1, so any other value than got is an
        // error.
        if (got < 0 || writeFully(to, buffer, static_cast<size_t>(got)) != got) return false;
    }
}

// Device and inode are compared together, since an inode number is unique only within its file
// system.
bool on_chain(const struct stat& status, const VisitedDir* chain) {
    for (; chain; chain = chain->above)
        if (chain->inode == status.st_ino && chain->device == status.st_dev) return true;
    return false;
}

}  // namespace

FXWString envValue(const FXWString& name) {
    // An unset variable and one set to nothing both come back as an empty string.
    const char16_t* value = fxwgetenv(name);
    return value ? FXWString(value) : FXWString();
}

FXWString programSearchPath() { return envValue(FXWString(u"PATH")); }

// A named user is looked up in the password database alone. For an empty name the order is HOME,
// then the entry for USER or LOGNAME, then the entry for the real user id. "/" is the last resort,
// so the result is never empty.
FXWString userHomeDir(const FXWString& user) {
    auto home_of = [](const passwd* entry) {
        // getpwnam and getpwuid return a record that a later call may overwrite, so the directory
        // is turned into a string at once.
        return entry && entry->pw_dir ? FXWString::fromUTF8(entry->pw_dir) : FXWString();
    };
    FXWString home;
    if (!user.isEmpty()) {
        std::string name;
        user.toUTF8String(name);
        // A name of more than 255 bytes is not looked up and ends at "/".
        if (name.size() <= 255) home = home_of(::getpwnam(name.c_str()));
        return home.isEmpty() ? FXWString(u"/") : home;
    }
    home = envValue(FXWString(u"HOME"));
    if (!home.isEmpty()) return home;
    FXWString name = envValue(FXWString(u"USER"));
    if (name.isEmpty()) name = envValue(FXWString(u"LOGNAME"));
    if (!name.isEmpty()) {
        std::string bytes;
        name.toUTF8String(bytes);
        home = home_of(::getpwnam(bytes.c_str()));
    }
    if (home.isEmpty()) home = home_of(::getpwuid(::getuid()));
    return home.isEmpty() ? FXWString(u"/") : home;
}

FXWString homeDir() { return userHomeDir(FXWString()); }

FXWString workingDir() {
    char16_t buffer[4096];
    return fxwgetcwd(buffer, 4096) ? FXWString(buffer) : FXWString();
}

bool changeWorkingDir(const FXWString& path) { return !path.isEmpty() && fxwchdir(path) == 0; }

// There are no drives here: the current one is always empty, and changing it always succeeds.
FXWString workingDrive() { return {}; }

bool changeWorkingDrive(const FXWString&) { return true; }

bool pathExists(const FXWString& path) {
    struct stat status;
    return stat_of(path, &status);
}

bool isRegularFile(const FXWString& path) {
    struct stat status;
    return stat_of(path, &status) && S_ISREG(status.st_mode);
}

bool isDir(const FXWString& path) {
    struct stat status;
    return stat_of(path, &status) && S_ISDIR(status.st_mode);
}

bool isSymbolicLink(const FXWString& path) {
    struct stat status;
    // Needs fxwlstat, because stat_of would describe the file that the link leads to.
    return !path.isEmpty() && fxwlstat(path, &status) == 0 && S_ISLNK(status.st_mode);
}

// These three ask whether this process may use the file, whereas the mode queries below only look
// at the permission bits, whoever is asking.
bool canRead(const FXWString& path) { return !path.isEmpty() && fxwaccess(path, R_OK) == 0; }
bool canWrite(const FXWString& path) { return !path.isEmpty() && fxwaccess(path, W_OK) == 0; }
bool canExecute(const FXWString& path) { return !path.isEmpty() && fxwaccess(path, X_OK) == 0; }

bool modeOwnerAll(const FXWString& path) { return mode_has(path, 0700); }
bool modeOwnerRead(const FXWString& path) { return mode_has(path, 0400); }
bool modeOwnerWrite(const FXWString& path) { return mode_has(path, 0200); }
bool modeOwnerExec(const FXWString& path) { return mode_has(path, 0100); }
bool modeGroupAll(const FXWString& path) { return mode_has(path, 0070); }
bool modeGroupRead(const FXWString& path) { return mode_has(path, 0040); }
bool modeGroupWrite(const FXWString& path) { return mode_has(path, 0020); }
bool modeGroupExec(const FXWString& path) { return mode_has(path, 0010); }
bool modeOtherAll(const FXWString& path) { return mode_has(path, 0007); }
bool modeOtherRead(const FXWString& path) { return mode_has(path, 0004); }
bool modeOtherWrite(const FXWString& path) { return mode_has(path, 0002); }
bool modeOtherExec(const FXWString& path) { return mode_has(path, 0001); }
bool modeSetUser(const FXWString& path) { return mode_has(path, 04000); }
bool modeSetGroup(const FXWString& path) { return mode_has(path, 02000); }
bool modeSticky(const FXWString& path) { return mode_has(path, 01000); }

FXWString ownerOf(const FXWString& path) {
    struct stat status;
    return stat_of(path, &status) ? fxownername(status.st_uid) : FXWString();
}

FXWString groupOf(const FXWString& path) {
    struct stat status;
    return stat_of(path, &status) ? fxgroupname(status.st_gid) : FXWString();
}

int64_t modifyTime(const FXWString& path) {
    struct stat status;
    // Zero stands for failure here and in the other time queries, and so cannot be told from a
    // time at the epoch.
    return stat_of(path, &status) ? status.st_mtime : 0;
}

int64_t accessTime(const FXWString& path) {
    struct stat status;
    return stat_of(path, &status) ? status.st_atime : 0;
}

int64_t changeTime(const FXWString& path) {
    struct stat status;
    return stat_of(path, &status) ? status.st_ctime : 0;
}

int64_t latestChangeTime(const FXWString& path) {
    struct stat status;
    if (!stat_of(path, &status)) return 0;
    // A change of permissions moves only st_ctime, while st_mtime can be set by hand to a later
    // time, so either may be the larger.
    return status.st_mtime > status.st_ctime ? status.st_mtime : status.st_ctime;
}

uint64_t byteSize(const FXWString& path) {
    struct stat status;
    return stat_of(path, &status) ? static_cast<uint64_t>(status.st_size) : 0;
}

bool statusOf(const FXWString& path, struct stat* status) { return stat_of(path, status); }

uint32_t permissionsOf(const FXWString& path) {
    struct stat status;
    // The file type bits are left in: a regular file with permissions 0644 gives 0100644.
    return stat_of(path, &status) ? status.st_mode : 0;
}

bool changePermissions(const FXWString& path, uint32_t mode) {
    return !path.isEmpty() && fxwchmod(path, static_cast<mode_t>(mode)) == 0;
}

bool sameObject(const FXWString& a, const FXWString& b) {
    // Equal texts count as the same object without a look at the disk, even when nothing exists
    // there.
    if (a == b) return true;
    return !a.isEmpty() && !b.isEmpty() && fxsamefile(a, b);
}

FXWString formatTime(const FXWString& format, int64_t seconds) {
    time_t value = static_cast<time_t>(seconds);
    std::tm local{};
    // localtime_r fails when the year does not fit its field, and the result is then empty.
    if (!::localtime_r(&value, &local)) return {};
    char16_t buffer[1024];
    int32_t count = fxwcsftime16(buffer, 1024, format, &local);
    return FXWString(buffer, count);
}

FXWString formatTime(int64_t seconds) { return formatTime(FXWString(u"%m/%d/%Y %H:%M:%S"), seconds); }

int64_t currentTime() { return static_cast<int64_t>(::time(nullptr)); }

// Returns the number of names and leaves names null when there are none, so a directory that
// cannot be opened looks like one without matches. The names keep the order in which the directory
// yields them. "." and ".." are not filtered: a plain "*" takes them too unless flags holds
// MATCH_PERIOD.
int32_t listDir(std::unique_ptr<FXWString[]>& names, const FXWString& directory, const FXWString& pattern,
                int flags) {
    names.reset();
    // An empty directory name stands for the level above the root, whose one entry is "/".
    if (directory.isEmpty()) {
        names.reset(new FXWString[2]);
        names[0] = FXWString(u"/");
        return 1;
    }
    DirHandle dir(fxwopendir(directory));
    if (!dir) return 0;
    std::vector<FXWString> found;
    while (FXWDirEntry* entry = fxwreaddir(dir.get())) {
        FXWString name(entry->name);
        if (fxfilematch(pattern, name, flags)) found.push_back(name);
    }
    if (found.empty()) return 0;
    // One free slot after the names, as callers expect.
    names.reset(new FXWString[found.size() + 1]);
    for (size_t i = 0; i < found.size(); ++i) names[i] = found[i];
    return static_cast<int32_t>(found.size());
}

bool makeDir(const FXWString& path, uint32_t mode) { return !path.isEmpty() && fxmakedir(path, mode) == 0; }

bool makeEmptyFile(const FXWString& path, uint32_t mode) {
    // O_TRUNC empties a file that already exists. The descriptor closes as the function returns.
    Descriptor fd(fxwopenmode(path, O_WRONLY | O_CREAT | O_TRUNC, static_cast<mode_t>(mode)));
    return fd.get() >= 0;
}

bool joinFiles(const FXWString& a, const FXWString& b, const FXWString& destination, bool overwrite) {
    // The output is truncated on opening, so a source of the same name would lose its contents
    // before being read.
    if (a == destination || b == destination) return false;
    struct stat status;
    if (fxwlstat(destination, &status) == 0 && !overwrite) return false;
    Descriptor out(fxwopenmode(destination, O_WRONLY | O_CREAT | O_TRUNC, 0777));
    if (out.get() < 0) return false;
    Descriptor first(fxwopen(a, O_RDONLY));
    Descriptor second(fxwopen(b, O_RDONLY));
    if (first.get() < 0 || second.get() < 0) return false;
    bool copied = copy_bytes(first.get(), out.get()) && copy_bytes(second.get(), out.get());
    // close comes first so that it runs even after a failed copy, and its own failure also counts.
    return out.close() && copied;
}

// Repeats a read that a signal cut off before any data came. Otherwise the result is that of read:
// 0 at the end, -1 on error, and possibly fewer bytes than asked for.
ssize_t readRetrying(int fd, void* buffer, size_t count) {
    ssize_t got;
    do {
        got = ::read(fd, buffer, count);
    } while (got < 0 && errno == EINTR);
    return got;
}

// Goes on until all bytes are out, since write may take only part. If 1000 of 4096 bytes are
// taken, the next round offers the other 3096 from offset 1000. An error gives -1 even when some
// bytes were already written.
ssize_t writeFully(int fd, const void* buffer, size_t count) {
    const auto* p = static_cast<const char*>(buffer);
    size_t done = 0;
    while (done < count) {
        ssize_t put = ::write(fd, p + done, count - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        done += static_cast<size_t>(put);
    }
    return static_cast<ssize_t>(done);
}

bool copyRegularFile(const FXWString& source, const FXWString& destination) {
    Descriptor in(fxwopen(source, O_RDONLY));
    if (in.get() < 0) return false;
    struct stat status;
    // Asking the open descriptor, not the path, gives the mode of the very file that will be read.
    if (::fstat(in.get(), &status) != 0) return false;
    // The mode takes effect only if the file is created now, and the process's umask is taken off
    // it.
    Descriptor out(fxwopenmode(destination, O_WRONLY | O_CREAT | O_TRUNC, status.st_mode & 07777));
    if (out.get() < 0) return false;
    bool copied = copy_bytes(in.get(), out.get());
    return out.close() && copied;
}

bool copyDirTree(const FXWString& source, const FXWString& destination, bool overwrite,
                 const struct stat& sourceStatus, const VisitedDir* chain) {
    // A directory that turns up again below itself is skipped and counts as copied, which ends the
    // loop without failing the whole copy.
    if (on_chain(sourceStatus, chain)) return true;
    // Owner write is added so that entries can be created inside a copy of a read-only directory:
    // 0555 becomes 0755. A directory that already exists is accepted, and the tree is merged into
    // it.
    if (fxmakedir(destination, (sourceStatus.st_mode & 07777) | 0200) != 0 && errno != EEXIST) return false;
    struct stat made;
    // EEXIST also comes for a file or a link of that name. Only a real directory may take the
    // children.
    if (fxwlstat(destination, &made) != 0 || !S_ISDIR(made.st_mode)) return false;
    DirHandle dir(fxwopendir(source));
    if (!dir) return false;
    // This record lives in the current frame and points to the caller's. That is enough, because
    // the deeper calls use it only while this one is still running.
    const VisitedDir here{sourceStatus.st_dev, sourceStatus.st_ino, chain};
    while (FXWDirEntry* entry = fxwreaddir(dir.get())) {
        if (is_dot_entry(entry->name)) continue;
        // The entry record is shared: take the name before going deeper.
        FXWString name(entry->name);
        FXWString from = child_path(source, name.getTerminatedBuffer());
        FXWString to = child_path(destination, name.getTerminatedBuffer());
        if (!copyEntry(from, to, overwrite, &here)) return false;
    }
    return true;
}

// Copies one object of whatever type. chain lists the directories being copied above it and is
// null at the top.
bool copyEntry(const FXWString& source, const FXWString& destination, bool overwrite, const VisitedDir* chain) {
    struct stat status;
    if (fxwlstat(source, &status) != 0) return false;
    struct stat existing;
    if (fxwlstat(destination, &existing) == 0 && !S_ISDIR(existing.st_mode)) {
        // What stands in the way is removed, not written over: opening it would follow a symbolic
        // link, or change a file that has other hard links. An existing directory is left for the
        // directory case to merge into.
        if (!overwrite || fxwremove(destination) != 0) return false;
    }
    switch (status.st_mode & S_IFMT) {
        case S_IFDIR: return copyDirTree(source, destination, overwrite, status, chain);
        case S_IFREG: return copyRegularFile(source, destination);
        case S_IFIFO: return fxwmkfifo(destination, status.st_mode & 07777) == 0;
        case S_IFCHR:
        case S_IFBLK:
        case S_IFSOCK: return fxwmknod(destination, status.st_mode, status.st_rdev) == 0;
        case S_IFLNK: {
            // The link's text is copied as it stands, so a relative target is then resolved from
            // the new place.
            FXWString target = linkTarget(source);
            return !target.isEmpty() && fxwsymlink(target, destination) == 0;
        }
        default: return false;
    }
}

bool copyTree(const FXWString& source, const FXWString& destination, bool overwrite) {
    if (source == destination) return false;
    return copyEntry(source, destination, overwrite, nullptr);
}

// Removes the children before their directory, since rmdir accepts only an empty one. A link is
// removed itself and its target left alone. The first failure stops the walk, with whatever was
// already removed gone.
bool removeTree(const FXWString& path) {
    struct stat status;
    if (fxwlstat(path, &status) != 0) return false;
    if (!S_ISDIR(status.st_mode)) return fxwremove(path) == 0;
    // If the directory cannot be opened, rmdir below still gets its try and can succeed when it is
    // empty.
    if (DirHandle dir{fxwopendir(path)}) {
        while (FXWDirEntry* entry = fxwreaddir(dir.get())) {
            if (is_dot_entry(entry->name)) continue;
            FXWString name(entry->name);
            if (!removeTree(child_path(path, name.getTerminatedBuffer()))) return false;
        }
    }
    return fxwrmdir(path) == 0;
}

bool moveTree(const FXWString& source, const FXWString& destination, bool overwrite) {
    struct stat moved;
    // pathExists follows links, so a link whose target is gone is refused. fxwlstat then gives the
    // type of the source itself.
    if (source == destination || !pathExists(source) || fxwlstat(source, &moved) != 0) return false;
    struct stat existing;
    if (fxwlstat(destination, &existing) == 0) {
        if (!overwrite) return false;
        // A file in the way of a file is replaced by the rename itself, in
        // one step; a directory on either side needs the way cleared first.
        if ((S_ISDIR(existing.st_mode) || S_ISDIR(moved.st_mode)) && !removeTree(destination)) return false;
    }
    if (fxwrename(source, destination) == 0) return true;
    // EXDEV means that the two paths lie on different file systems, where only a copy can help.
    // Any other error is final.
    if (errno != EXDEV) return false;
    if (!copyTree(source, destination, overwrite)) return false;
    // Reached only after a complete copy, so a copy that fails partway leaves the source whole.
    return removeTree(source);
}

bool hardLink(const FXWString& existing, const FXWString& path, bool overwrite) {
    if (existing == path || !pathExists(existing)) return false;
    struct stat status;
    // With overwrite set, even a whole directory tree at path is removed to make room.
    if (fxwlstat(path, &status) == 0 && (!overwrite || !removeTree(path))) return false;
    return fxwlink(existing, path) == 0;
}

bool softLink(const FXWString& existing, const FXWString& path, bool overwrite) {
    if (existing == path || !pathExists(existing)) return false;
    struct stat status;
    if (fxwlstat(path, &status) == 0 && (!overwrite || !removeTree(path))) return false;
    return fxwsymlink(existing, path) == 0;
}

FXWString linkTarget(const FXWString& path) {
    char16_t buffer[4096 / 2 + 1];
    return fxwreadlink(path, buffer, 4096) >= 0 ? FXWString(buffer) : FXWString();
}

}  // namespace FXFileSystem
