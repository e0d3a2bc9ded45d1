#pragma once
// A file reached only through a path of `length` bytes, longer than the
// kernel gives back as a descriptor's name (4,095 bytes at most): folders
// nested in `folder`, the last holding a hard link to a file, or a node of
// a block device. No call takes the whole path; each walks the folders one
// at a time. The tree goes in the object's end, folder by folder, since no
// call can remove it by its whole name either.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "held_open.h"

namespace wipertest {

class LongPathLink {
public:
    // A hard link to `target` (a regular file), or a node of the block
    // device it is, at the end of the path.
    LongPathLink(const std::string& folder, const std::string& target, std::size_t length = 4096) : top_(folder) {
        struct stat st {};
        if (::stat(target.c_str(), &st) != 0 || length < folder.size() + 16) return;
        // Folders of 200 bytes while what is left is more than a name can
        // hold (255 bytes); the name of the link takes the rest.
        std::size_t used = folder.size();
        while (length - used > 1 + 255) {
            folders_.push_back(std::string(200, 'd'));
            used += 1 + 200;
        }
        leaf_ = std::string(length - used - 1, 'f');
        int at = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (const std::string& name : folders_) {
            if (at < 0 || ::mkdirat(at, name.c_str(), 0755) != 0) break;
            const int next = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(at);
            at = next;
            ++made_;
        }
        if (at < 0 || made_ != folders_.size()) {
            if (at >= 0) ::close(at);
            return;
        }
        if (S_ISBLK(st.st_mode))
            ok_ = ::mknodat(at, leaf_.c_str(), S_IFBLK | 0600, st.st_rdev) == 0;
        else
            ok_ = ::linkat(AT_FDCWD, target.c_str(), at, leaf_.c_str(), 0) == 0;
        ::close(at);
    }
    ~LongPathLink() {
        // Deepest first: each folder is opened from the top down, and its
        // one entry removed.
        for (std::size_t depth = made_ + 1; depth > 0; --depth) {
            int at = ::open(top_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            for (std::size_t i = 0; at >= 0 && i + 1 < depth; ++i) {
                const int next = ::openat(at, folders_[i].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                ::close(at);
                at = next;
            }
            if (at < 0) return;
            if (depth == made_ + 1)
                ::unlinkat(at, leaf_.c_str(), 0);
            else
                ::unlinkat(at, folders_[depth - 1].c_str(), AT_REMOVEDIR);
            ::close(at);
        }
    }
    LongPathLink(const LongPathLink&) = delete;
    LongPathLink& operator=(const LongPathLink&) = delete;

    bool ok() const { return ok_; }
    // Opens the link; a descriptor of the caller's, or -1.
    int Open(int flags) const {
        int at = ::open(top_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (const std::string& name : folders_) {
            if (at < 0) return -1;
            const int next = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(at);
            at = next;
        }
        if (at < 0) return -1;
        const int fd = ::openat(at, leaf_.c_str(), flags);
        ::close(at);
        return fd;
    }

private:
    std::string top_;
    std::vector<std::string> folders_;
    std::size_t made_ = 0;
    std::string leaf_;
    bool ok_ = false;
};

// A second process that holds the link open, or maps 4 KiB of it and
// closes the descriptor, until released.
class HeldThroughLongPath : public HoldingProcess {
public:
    HeldThroughLongPath(const LongPathLink& link, bool mapped) {
        Start([&](auto tell) {
            const int fd = link.Open(O_RDONLY);
            if (!mapped || fd < 0) {
                tell(fd >= 0);
                return;
            }
            void* map = ::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
            ::close(fd);
            tell(map != MAP_FAILED);
        });
    }
    bool held() const { return held_; }
};

}  // namespace wipertest
