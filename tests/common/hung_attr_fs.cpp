// hung_attr_fs: a file system in user space for the tests that stops
// answering, as a FUSE or network file system whose server hangs does.
//
//   hung_attr_fs MOUNTPOINT
//
// The mount point holds one empty file, "held". Once "hang" has been looked
// up (stat MOUNTPOINT/hang, which fails), every request for the attributes
// of "held" waits 30 seconds before it is answered. Attributes are never
// cached, so each stat of the file reaches the program. It runs in the
// foreground until it is killed or the mount point is unmounted.
#define FUSE_USE_VERSION 31

#include <fuse.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr unsigned kHangSeconds = 30;

std::atomic<bool> hanging{false};

void* hung_init(struct fuse_conn_info*, struct fuse_config* config) {
    config->attr_timeout = 0;
    config->entry_timeout = 0;
    config->negative_timeout = 0;
    return nullptr;
}

int hung_getattr(const char* path, struct stat* st, struct fuse_file_info*) {
    std::memset(st, 0, sizeof *st);
    if (std::strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    if (std::strcmp(path, "/held") == 0) {
        if (hanging.load()) ::sleep(kHangSeconds);
        st->st_mode = S_IFREG | 0644;
        st->st_nlink = 1;
        return 0;
    }
    if (std::strcmp(path, "/hang") == 0) hanging.store(true);
    return -ENOENT;
}

int hung_open(const char* path, struct fuse_file_info*) { return std::strcmp(path, "/held") == 0 ? 0 : -ENOENT; }

int hung_read(const char*, char*, size_t, off_t, struct fuse_file_info*) { return 0; }

int hung_readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, struct fuse_file_info*,
                 enum fuse_readdir_flags) {
    if (std::strcmp(path, "/") != 0) return -ENOENT;
    fill(buffer, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buffer, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buffer, "held", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: hung_attr_fs MOUNTPOINT\n");
        return 2;
    }
    struct fuse_operations operations {};
    operations.init = hung_init;
    operations.getattr = hung_getattr;
    operations.open = hung_open;
    operations.read = hung_read;
    operations.readdir = hung_readdir;
    char name[] = "hung_attr_fs";
    char foreground[] = "-f";
    char* arguments[] = {name, foreground, argv[1], nullptr};
    return fuse_main(3, arguments, &operations, nullptr);
}
