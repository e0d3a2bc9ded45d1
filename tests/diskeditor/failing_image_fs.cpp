// failing_image_fs: a file system in user space for the tests that serves
// one image file whose chosen sectors cannot be read, as a disk with bad
// sectors would answer.
//
//   failing_image_fs IMAGE MOUNTPOINT [--bad S,S...] [--sector-size N]
//
// The mount point then holds "disk.img", the image's bytes. A read that
// starts on a bad sector fails with EIO; one that reaches a bad sector later
// answers the bytes before it, so the reader's next request names the
// sector. Writes go through to the image. Files are opened for direct
// transfers: the kernel's cache would widen every read to whole pages. The
// program runs in the foreground until the mount point is unmounted.
#define FUSE_USE_VERSION 31

#include <fuse.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

const char kFileName[] = "disk.img";
const char kFilePath[] = "/disk.img";

struct ServedImage {
    int fd = -1;
    std::uint64_t sector_size = 512;
    std::set<std::uint64_t> bad;
};

ServedImage served;

std::uint64_t image_bytes() {
    struct stat st {};
    return ::fstat(served.fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

int fs_getattr(const char* path, struct stat* st, struct fuse_file_info*) {
    std::memset(st, 0, sizeof *st);
    if (std::strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    if (std::strcmp(path, kFilePath) != 0)
        return -ENOENT;
    st->st_mode = S_IFREG | 0644;
    st->st_nlink = 1;
    st->st_size = static_cast<off_t>(image_bytes());
    return 0;
}

int fs_readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, struct fuse_file_info*,
               enum fuse_readdir_flags) {
    if (std::strcmp(path, "/") != 0)
        return -ENOENT;
    fill(buffer, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buffer, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buffer, kFileName, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    return 0;
}

int fs_open(const char* path, struct fuse_file_info* info) {
    if (std::strcmp(path, kFilePath) != 0)
        return -ENOENT;
    info->direct_io = 1;
    info->keep_cache = 0;
    return 0;
}

int fs_read(const char*, char* buffer, size_t size, off_t offset, struct fuse_file_info*) {
    if (offset < 0)
        return -EINVAL;
    const std::uint64_t total = image_bytes();
    const std::uint64_t start = static_cast<std::uint64_t>(offset);
    if (start >= total || size == 0)
        return 0;
    std::uint64_t end = start + size < total ? start + size : total;
    const std::uint64_t first = start / served.sector_size;
    const auto bad = served.bad.lower_bound(first);
    if (bad != served.bad.end() && *bad * served.sector_size < end) {
        if (*bad == first)
            return -EIO;
        end = *bad * served.sector_size;
    }
    std::uint64_t moved = 0;
    while (start + moved < end) {
        const ssize_t n = ::pread(served.fd, buffer + moved, end - start - moved, static_cast<off_t>(start + moved));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return moved ? static_cast<int>(moved) : -errno;
        if (n == 0)
            break;
        moved += static_cast<std::uint64_t>(n);
    }
    return static_cast<int>(moved);
}

int fs_write(const char*, const char* buffer, size_t size, off_t offset, struct fuse_file_info*) {
    if (offset < 0)
        return -EINVAL;
    // The image never grows: a disk has the size it has.
    const std::uint64_t total = image_bytes();
    const std::uint64_t start = static_cast<std::uint64_t>(offset);
    if (start >= total)
        return -ENOSPC;
    const std::uint64_t length = start + size < total ? size : total - start;
    std::uint64_t moved = 0;
    while (moved < length) {
        const ssize_t n = ::pwrite(served.fd, buffer + moved, length - moved, static_cast<off_t>(start + moved));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return moved ? static_cast<int>(moved) : -(n < 0 ? errno : EIO);
        moved += static_cast<std::uint64_t>(n);
    }
    return static_cast<int>(moved);
}

int fs_fsync(const char*, int, struct fuse_file_info*) {
    return ::fdatasync(served.fd) == 0 ? 0 : -errno;
}

bool parse_count(const std::string& text, std::uint64_t* out) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    errno = 0;
    *out = std::strtoull(text.c_str(), nullptr, 10);
    return errno == 0;
}

bool parse_bad_list(const std::string& text, std::set<std::uint64_t>* out) {
    std::string list = text + ",";
    for (std::size_t at = 0, comma; (comma = list.find(',', at)) != std::string::npos; at = comma + 1) {
        std::uint64_t sector = 0;
        if (!parse_count(list.substr(at, comma - at), &sector))
            return false;
        out->insert(sector);
    }
    return true;
}

int usage() {
    std::fputs("usage: failing_image_fs IMAGE MOUNTPOINT [--bad S,S...] [--sector-size N]\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--bad" && i + 1 < argc) {
            if (!parse_bad_list(argv[++i], &served.bad))
                return usage();
        } else if (arg == "--sector-size" && i + 1 < argc) {
            if (!parse_count(argv[++i], &served.sector_size) || served.sector_size < 512 ||
                (served.sector_size & (served.sector_size - 1)) != 0)
                return usage();
        } else if (arg.rfind("--", 0) == 0) {
            return usage();
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2)
        return usage();
    served.fd = ::open(positional[0].c_str(), O_RDWR | O_CLOEXEC);
    if (served.fd < 0) {
        std::fprintf(stderr, "failing_image_fs: %s: %s\n", positional[0].c_str(), std::strerror(errno));
        return 1;
    }

    struct fuse_operations operations {};
    operations.getattr = fs_getattr;
    operations.readdir = fs_readdir;
    operations.open = fs_open;
    operations.read = fs_read;
    operations.write = fs_write;
    operations.fsync = fs_fsync;
    // In the foreground, one request at a time: the tests stop the program
    // by unmounting.
    std::string program = argv[0];
    std::string mountpoint = positional[1];
    std::string foreground = "-f", single = "-s";
    std::vector<char*> fuse_argv = {program.data(), foreground.data(), single.data(), mountpoint.data()};
    const int status = fuse_main(static_cast<int>(fuse_argv.size()), fuse_argv.data(), &operations, nullptr);
    ::close(served.fd);
    return status;
}
