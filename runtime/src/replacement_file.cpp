#include "runtime/replacement_file.h"

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "runtime/random.h"

namespace Processor {

namespace {

constexpr mode_t kNewFileMode = 0666;  // less the umask, as for any new file
constexpr mode_t kPermissionBits = 0777;
constexpr int kReplacementTries = 16;
constexpr std::size_t kNameRandomBytes = 8;

// Whom the files this process makes belong to (the file-system user id,
// which the kernel checks and which asking with an invalid id leaves as it
// is).
uid_t file_owner() { return static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))); }

// The permissions the replacement keeps, or false for a new file's.
bool replaced_mode(const std::string& target, mode_t* mode) {
    // Only a file of this user's own (itself or where its link leads) says
    // how open the settings may be: another user's file planted at the name
    // would make them writable by anyone.
    struct stat status {};
    if (::stat(target.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != file_owner())
        return false;
    *mode = status.st_mode & kPermissionBits;
    return true;
}

std::string random_suffix() {
    static const char kHexDigits[] = "0123456789abcdef";
    unsigned char bytes[kNameRandomBytes];
    random_bytes(bytes, sizeof bytes);
    std::string text;
    for (const unsigned char byte : bytes) {
        text += kHexDigits[byte >> 4];
        text += kHexDigits[byte & 0xF];
    }
    return text;
}

}  // namespace

int create_replacement_file(const std::string& target, std::string* made) {
    if (target.empty() || target.back() == '/') {
        errno = EISDIR;
        return -1;
    }
    mode_t mode = 0;
    const bool keep_mode = replaced_mode(target, &mode);
    for (int tries = 0; tries < kReplacementTries; ++tries) {
        const std::string name = target + ".new-" + random_suffix();
        // Made with at most its final permissions, so the settings are never
        // readable by others on their way in.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              keep_mode ? mode : kNewFileMode);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        // The umask would narrow a kept mode; a file system without
        // permissions has nothing to keep.
        if (keep_mode) (void)::fchmod(fd, mode);
        *made = name;
        return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace Processor
