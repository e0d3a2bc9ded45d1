#pragma once
// Paths, files and directory trees as FXWString paths with '/' as the only
// separator (the system has no drives). Failures are results (false, 0, an
// empty text) with errno as the failing call left it; nothing is printed.
#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <memory>

#include "toolkit/wstring.h"

namespace FXFileSystem {

// ---- path names

// Before the last '/'; "/" when that is the first character; empty without '/'.
FXWString dirOf(const FXWString& path);
// After the last '/' (all of it without one).
FXWString nameOf(const FXWString& path);
// The name without its extension; a leading '.' starts no extension.
FXWString baseNameOf(const FXWString& path);
FXWString extensionOf(const FXWString& path);
FXWString withoutExtension(const FXWString& path);
FXWString driveOf(const FXWString& path);
// A leading "~" or "~user", then every "$NAME", "${NAME}" or "$(NAME)".
FXWString expandVariables(const FXWString& path);
// ".", ".." and repeated separators taken out; leading ".." of a relative
// path stay; a trailing '/' stays.
FXWString normalize(const FXWString& path);
FXWString toAbsolute(const FXWString& path);
FXWString toAbsolute(const FXWString& base, const FXWString& path);
FXWString toRelative(const FXWString& base, const FXWString& path);
FXWString toRelative(const FXWString& path);
// The path, else "path0.ext" .. "path999.ext": the first that does not
// exist; empty when all do.
FXWString freeNumberedName(const FXWString& path);
// The first existing file for the name in a ':'-separated directory list.
FXWString findInPathList(const FXWString& list, const FXWString& name);
FXWString parentOf(const FXWString& path);
bool startsAtRoot(const FXWString& path);
bool isRootPath(const FXWString& path);
// One shell word that stands for the text: quoted when it holds a
// character the shell would treat specially (or when forced).
FXWString quoteForShell(const FXWString& text, bool force = false);
// The first shell word of the text with its quoting removed.
FXWString unquoteShell(const FXWString& text);
bool matchesPattern(const FXWString& pattern, const FXWString& name, int flags);

// ---- environment, users, working directory

FXWString envValue(const FXWString& name);
FXWString programSearchPath();
// "/" when the user is unknown; the current user's for an empty name.
FXWString userHomeDir(const FXWString& user);
FXWString homeDir();
FXWString workingDir();
bool changeWorkingDir(const FXWString& path);
FXWString workingDrive();
bool changeWorkingDrive(const FXWString& drive);

// ---- tests and attributes (false, 0 or empty for an empty path)

bool pathExists(const FXWString& path);
bool isRegularFile(const FXWString& path);
bool isDir(const FXWString& path);
bool isSymbolicLink(const FXWString& path);
bool canRead(const FXWString& path);
bool canWrite(const FXWString& path);
bool canExecute(const FXWString& path);
bool modeOwnerAll(const FXWString& path);
bool modeOwnerRead(const FXWString& path);
bool modeOwnerWrite(const FXWString& path);
bool modeOwnerExec(const FXWString& path);
bool modeGroupAll(const FXWString& path);
bool modeGroupRead(const FXWString& path);
bool modeGroupWrite(const FXWString& path);
bool modeGroupExec(const FXWString& path);
bool modeOtherAll(const FXWString& path);
bool modeOtherRead(const FXWString& path);
bool modeOtherWrite(const FXWString& path);
bool modeOtherExec(const FXWString& path);
bool modeSetUser(const FXWString& path);
bool modeSetGroup(const FXWString& path);
bool modeSticky(const FXWString& path);
FXWString ownerOf(const FXWString& path);
FXWString groupOf(const FXWString& path);
int64_t modifyTime(const FXWString& path);
int64_t accessTime(const FXWString& path);
int64_t changeTime(const FXWString& path);
int64_t latestChangeTime(const FXWString& path);
uint64_t byteSize(const FXWString& path);
bool statusOf(const FXWString& path, struct stat* status);
uint32_t permissionsOf(const FXWString& path);
bool changePermissions(const FXWString& path, uint32_t mode);
// Equal texts, or the same device and inode (links not followed).
bool sameObject(const FXWString& a, const FXWString& b);

// ---- time

// Local time; empty when the text does not fit 1024 units.
FXWString formatTime(const FXWString& format, int64_t seconds);
FXWString formatTime(int64_t seconds);  // "%m/%d/%Y %H:%M:%S"
int64_t currentTime();

// ---- listing, creating and changing

// The names (unsorted, "." and ".." included) matching the pattern; the
// array is null when none were stored. An empty directory path lists "/".
int32_t listDir(std::unique_ptr<FXWString[]>& names, const FXWString& directory, const FXWString& pattern,
                int flags);
bool makeDir(const FXWString& path, uint32_t mode);
bool makeEmptyFile(const FXWString& path, uint32_t mode);
// a's bytes, then b's, into the destination; an existing destination is
// only replaced with overwrite.
bool joinFiles(const FXWString& a, const FXWString& b, const FXWString& destination, bool overwrite);
bool copyTree(const FXWString& source, const FXWString& destination, bool overwrite);
// Renames (replacing an existing file in one step with overwrite), or
// copies and removes across file systems.
bool moveTree(const FXWString& source, const FXWString& destination, bool overwrite);
bool removeTree(const FXWString& path);
bool hardLink(const FXWString& existing, const FXWString& path, bool overwrite);
bool softLink(const FXWString& existing, const FXWString& path, bool overwrite);
FXWString linkTarget(const FXWString& path);
ssize_t readRetrying(int fd, void* buffer, size_t count);
// The whole count, or -1.
ssize_t writeFully(int fd, const void* buffer, size_t count);
bool copyRegularFile(const FXWString& source, const FXWString& destination);

// The directories being copied above the current one, by identity.
struct VisitedDir {
    dev_t device;
    ino_t inode;
    const VisitedDir* above;
};
bool copyDirTree(const FXWString& source, const FXWString& destination, bool overwrite,
                 const struct stat& sourceStatus, const VisitedDir* chain);
bool copyEntry(const FXWString& source, const FXWString& destination, bool overwrite, const VisitedDir* chain);

}  // namespace FXFileSystem
