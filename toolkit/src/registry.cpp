#include "toolkit/registry.h"

#include "runtime/file_name_codec.h"
#include "runtime/replacement_file.h"
#include "toolkit/diagnostics.h"
#include "toolkit/file_system.h"
#include "toolkit/wide_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr char16_t kSystemDirs[] = u"/etc:/usr/lib:/usr/local/lib";
constexpr uint32_t kDirMode = 0777;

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

FXWString wide_of(const std::string& bytes) {
    wide_name wide(from_native_name(bytes.c_str()));
    return wide ? FXWString(wide.get()) : FXWString();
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

void FXRegistry::openForWriting(FXSettingsHandle& handle, const FXWString& file) {
    if (pending_fd_ < 0 || bytes_of(file) != pending_name_) {
        FXSettings::openForWriting(handle, file);
        return;
    }
    // The new file made for the write-back, by its descriptor: opening its
    // name again could meet something else by then.
    handle = reinterpret_cast<FXSettingsHandle>(::fdopen(pending_fd_, "w"));
    if (handle) pending_fd_ = -1;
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
    const std::string target_bytes = bytes_of(target);
    if (!replaceable(target_bytes)) {
        fxwarn("%s: cannot be read, so it is left as it is and the settings of this run are not saved.\n",
               target_bytes.c_str());
        return false;
    }
    // A new file no one else can have put in the way, renamed over the
    // user's file once complete: neither a link nor a file planted at its
    // name is ever written through, and the old file stays whole till then.
    std::string temporary;
    pending_fd_ = Processor::create_replacement_file(target_bytes, &temporary);
    if (pending_fd_ < 0) {
        // A folder that may not be written, a read-only or full disk: the
        // run's settings are lost, which the user is told.
        fxwarn("%s: unable to save registry (%s).\n", target_bytes.c_str(), std::strerror(errno));
        return false;
    }
    pending_name_ = temporary;
    bool saved = saveText(wide_of(temporary));
    // Settings without sections open no file: the new file stays empty,
    // or the removed entries would come back.
    if (pending_fd_ >= 0) {
        saved = ::fsync(pending_fd_) == 0 && saved;
        ::close(pending_fd_);
        pending_fd_ = -1;
    }
    pending_name_.clear();
    if (!saved) {
        fxwarn("%s: unable to save registry.\n", target_bytes.c_str());
        ::unlink(temporary.c_str());
        return false;
    }
    // A directory in the target's place is the user's, not ours to clear.
    // A link there is replaced, never written through.
    if (FXFileSystem::isDir(target) || ::rename(temporary.c_str(), target_bytes.c_str()) != 0) {
        fxwarn("Unable to save registry.\n");
        ::unlink(temporary.c_str());
        return false;
    }
    setModified(false);
    return true;
}
