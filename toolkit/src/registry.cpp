#include "toolkit/registry.h"

#include "runtime/file_name_codec.h"
#include "toolkit/diagnostics.h"
#include "toolkit/file_system.h"
#include "toolkit/process.h"
#include "toolkit/wide_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr char16_t kSystemDirs[] = u"/etc:/usr/lib:/usr/local/lib";
constexpr uint32_t kDirMode = 0777;
constexpr uint32_t kModeBits = 07777;

std::string bytes_of(const FXWString& path) {
    FXWString copy(path);
    native_name bytes(to_native_name(copy.getTerminatedBuffer()));
    return bytes ? std::string(bytes.get()) : std::string();
}

FXWString joined(const FXWString& directory, const FXWString& name) {
    FXWString path(directory);
    if (!path.endsWith(u'/')) path.append(u'/');
    path.append(name);
    return path;
}

FXWString user_dir() { return joined(FXFileSystem::homeDir(), FXWString(u".fxrc")); }

// Whether the user's file may be written over: it is missing, or a plain
// file this process can read. One that is there but cannot be read, or is
// no plain file, was never read in: writing over it would lose it.
bool replaceable(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return errno == ENOENT;
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

}  // namespace

FXRegistry::FXRegistry(const FXWString& application, const FXWString& vendor)
    : application_(application), vendor_(vendor), system_dirs_(kSystemDirs) {}

FXRegistry::~FXRegistry() = default;

bool FXRegistry::readFromDir(const FXWString& directory, bool mark) {
    if (directory.isEmpty()) return false;
    bool read = loadText(joined(directory, FXWString(u"Desktop")), false);
    if (!vendor_.isEmpty()) {
        const FXWString vendor_dir = joined(directory, vendor_);
        read |= loadText(joined(vendor_dir, vendor_), false);
        if (!application_.isEmpty()) read |= loadText(joined(vendor_dir, application_), mark);
    } else if (!application_.isEmpty()) {
        read |= loadText(joined(directory, application_), mark);
    }
    return read;
}

bool FXRegistry::readAll() {
    bool read = false;
    if (const char16_t* fxdir = fxwgetenv(FXWString(u"FXDIR")); fxdir && *fxdir)
        read = readFromDir(FXWString(fxdir), false);
    if (!read) read = readFromDir(FXFileSystem::findInPathList(system_dirs_, FXWString(u"fxrc")), false);
    if (!read)
        read = readFromDir(FXFileSystem::findInPathList(FXFileSystem::programSearchPath(), FXWString(u"fxrc")), false);
    read |= readFromDir(user_dir(), true);
    return read;
}

bool FXRegistry::haveDir(const FXWString& directory) {
    if (FXFileSystem::pathExists(directory)) {
        if (FXFileSystem::isDir(directory)) return true;
        fxwarn("%s: is not a directory.\n", bytes_of(directory).c_str());
        return false;
    }
    if (FXFileSystem::makeDir(directory, kDirMode)) return true;
    fxwarn("%s: unable to create directory.\n", bytes_of(directory).c_str());
    return false;
}

bool FXRegistry::writeUser() {
    if (!isModified()) return true;
    if (application_.isEmpty()) return false;
    FXWString directory = user_dir();
    if (!haveDir(directory)) return false;
    if (!vendor_.isEmpty()) {
        directory = joined(directory, vendor_);
        if (!haveDir(directory)) return false;
    }
    const FXWString target = joined(directory, application_);
    FXWString suffix;
    suffix.format(L"_%d", fxprocessid());
    const FXWString temporary = FXWString::concat(target, suffix);
    if (!replaceable(bytes_of(target))) {
        fxwarn("%s: cannot be read, so it is left as it is and the settings of this run are not saved.\n",
               bytes_of(target).c_str());
        return false;
    }
    // A private file stays private: the new one takes the old one's mode.
    struct stat kept {};
    const bool keep_mode = ::stat(bytes_of(target).c_str(), &kept) == 0 && S_ISREG(kept.st_mode);
    // Made afresh: a link planted at its name is never written through.
    ::unlink(bytes_of(temporary).c_str());
    // Made with that mode before the settings go in, so that they are never
    // readable by others on their way.
    if (keep_mode) (void)FXFileSystem::makeEmptyFile(temporary, kept.st_mode & kModeBits);
    if (!saveText(temporary)) {
        // A folder that may not be written, or a full or read-only disk:
        // the run's settings are lost, which the user is told.
        fxwarn("%s: unable to save registry.\n", bytes_of(target).c_str());
        FXFileSystem::removeTree(temporary);
        return false;
    }
    // Settings without sections write no file; the user's file then
    // becomes empty, or the removed entries would come back.
    if (!FXFileSystem::pathExists(temporary) && !FXFileSystem::makeEmptyFile(temporary, 0666)) {
        fxwarn("Unable to save registry.\n");
        return false;
    }
    // A file system without permissions has nothing to keep.
    if (keep_mode) (void)FXFileSystem::changePermissions(temporary, kept.st_mode & kModeBits);
    // A directory in the target's place is the user's, not ours to clear.
    if (FXFileSystem::isDir(target) || !FXFileSystem::moveTree(temporary, target, true)) {
        fxwarn("Unable to save registry.\n");
        FXFileSystem::removeTree(temporary);
        return false;
    }
    setModified(false);
    return true;
}
