#pragma once
// The C library's path functions taking UTF-16 paths. Paths cross to the
// system through the runtime's file-name codec, so bytes that the code page
// cannot decode come back as they were. An empty path always fails. Results
// are the C function's (-1 or null on failure, errno set). The directory
// entry, environment buffer and home cache are process-wide: GUI thread only.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <cstdio>

#include "toolkit/wstring.h"

int fxwstat(const FXWString& path, struct stat* status);
int fxwlstat(const FXWString& path, struct stat* status);
int fxwchmod(const FXWString& path, mode_t mode);
int fxwaccess(const FXWString& path, int how);
int fxwrename(const FXWString& from, const FXWString& to);
int fxwremove(const FXWString& path);
int fxwchdir(const FXWString& path);
// Into the caller's buffer of `size` units, or without one a new buffer
// (free it with fxfree); null when the directory cannot be read or does not fit.
char16_t* fxwgetcwd(char16_t* buffer, size_t size);
int fxwmkdir(const FXWString& path, mode_t mode);
int fxwrmdir(const FXWString& path);
DIR* fxwopendir(const FXWString& path);

struct FXWDirEntry {
    uint64_t inode;
    char16_t name[270];
};
// The next entry, in one record that every call overwrites; null at the end.
FXWDirEntry* fxwreaddir(DIR* directory);

int fxwmkfifo(const FXWString& path, mode_t mode);
int fxwmknod(const FXWString& path, mode_t mode, dev_t device);
int fxwlink(const FXWString& existing, const FXWString& path);
int fxwsymlink(const FXWString& target, const FXWString& path);
// The link text into `size` bytes' worth of units, terminated: the byte
// count read, or -1.
ssize_t fxwreadlink(const FXWString& path, char16_t* destination, size_t size);
int fxwopen(const FXWString& path, int flags);
int fxwopenmode(const FXWString& path, int flags, mode_t mode);
FILE* fxwfopen(const FXWString& path, const FXWString& mode);
FILE* fxwpopen(const FXWString& command, const FXWString& mode);
// Null when unset or for an empty name; else the value in a shared buffer
// of 1024 units that the next call overwrites.
const char16_t* fxwgetenv(const FXWString& name);
// One line of at most n - 1 bytes into the destination; null at the end.
char16_t* fxwfgets(char16_t* destination, int n, FILE* stream);

// "HOME", cached once it is set.
FXWString fxhomedir();
// Ends the program when the working directory cannot be read.
void fxgetcurrentdir(FXWString& directory);

bool fxexists(const FXWString& path);
bool fxisdir(const FXWString& path);
bool fxisfile(const FXWString& path);
// The same device and inode, links not followed.
bool fxsamefile(const FXWString& a, const FXWString& b);
// The name from the user (group) database, else the number.
FXWString fxownername(uid_t user);
FXWString fxgroupname(gid_t group);
// "drwxr-xr-x": type, then owner, group and other permissions.
FXWString fxmodestring(uint32_t mode);
int fxmakedir(const FXWString& path, mode_t mode);
