// Mounting shares through the helper, the hosts' credentials, and the
// unmounting of every share when the browser ends.
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "filesys/helper_commands.h"
#include "filesys/samba_browser.h"
#include "runtime/file_name_codec.h"

namespace filesys {

namespace {

constexpr std::size_t kShareNameBytes = 255;
constexpr std::size_t kCredentialBytes = 256;
// The helper's result for refused credentials. It alone leads to another prompt; other failures
// end the attempt.
constexpr int kMountDenied = 5;

// A mount point's path is plain ASCII: one unit a byte.
std::u16string mount_point_text(const std::string& path) {
    std::u16string text;
    for (char c : path) text += static_cast<char16_t>(static_cast<unsigned char>(c));
    return text;
}

// Reverses mount_point_text. The narrowing loses nothing, because each unit was made from a single
// byte.
std::string mount_point_bytes(const std::u16string& text) {
    std::string path;
    for (char16_t c : text) path += static_cast<char>(c);
    return path;
}

// Removes an empty share directory; one the helper left mounted after a
// failure is unmounted first.
void discard_share_directory(const std::string& directory) {
    // A directory with something mounted on it fails with EBUSY, and only then is an unmount
    // tried. After other errors the directory is left as it is.
    if (rmdir(directory.c_str()) == 0 || errno != EBUSY) return;
    if (umount(directory.c_str()) == 0) rmdir(directory.c_str());
}

// Remounts the share's mount point (a bind remount, which changes only
// this mount) without set-uid programs, device files or programs to run,
// keeping its other flags. False when the kernel refuses.
bool restrict_share_mount(const std::string& directory) {
    struct statvfs info {};
    // The remount sets the mount's flags anew, so the present ones are read first; a flag left out
    // below would be cleared.
    if (statvfs(directory.c_str(), &info) != 0) return false;
    unsigned long flags = MS_REMOUNT | MS_BIND | MS_NOSUID | MS_NODEV | MS_NOEXEC;
    if (info.f_flag & ST_RDONLY) flags |= MS_RDONLY;
    if (info.f_flag & ST_NOATIME) flags |= MS_NOATIME;
    if (info.f_flag & ST_NODIRATIME) flags |= MS_NODIRATIME;
    if (info.f_flag & ST_RELATIME) flags |= MS_RELATIME;
    return mount(nullptr, directory.c_str(), nullptr, flags, nullptr) == 0;
}

}  // namespace

// Returns 0 with mount_point set, 7 for an unusable host, share name or directory, 11 when the
// address, the mount or its restriction fails, and 15 when the prompt yields no credentials. A
// share already mounted gives its recorded path without running the helper.
int SambaBrowser::mount_share(HostInfo* host, const std::u16string& share, std::u16string& mount_point) {
    if (host == nullptr || host->lock == nullptr) return 7;
    const std::u16string key = name_key(share);
    ShareInfo* record = nullptr;
    std::string share8;
    {
        Processor::MutexLock browse(browse_lock.get());
        auto found = host->shares.find(key);
        if (found != host->shares.end()) {
            // The pointer is used after browse_lock is let go, so it relies on the entry staying
            // in place in host->shares.
            record = &found->second;
            if (!record->mount_point.empty()) {
                mount_point = record->mount_point;
                return 0;
            }
            share8 = record->name8;
        }
    }
    if (!resolve_address(host)) return 11;
    if (record == nullptr) {
        char buffer[kShareNameBytes + 1];
        const std::size_t length = share.empty() ? 0 : to_local_text(buffer, kShareNameBytes, share);
        if (length == 0) return 7;
        share8.assign(buffer, length);
    }
    std::string directory = share_mount_base() + "/net_XXXXXX";
    // mkdtemp replaces the X's in place, so directory now names a new, empty directory. Each later
    // return must either record it as a mount point or remove it.
    if (mkdtemp(directory.data()) == nullptr) return 7;
    std::string address, name8;
    {
        // Copied under browse_lock so that the helper can run without holding that lock.
        Processor::MutexLock browse(browse_lock.get());
        address = host->address;
        name8 = host->name8;
    }
    // Each round that ends in refused credentials asks for new ones and tries again; first is true
    // in the opening round only.
    for (bool first = true;; first = false) {
        std::u16string prompt_name;
        {
            // Held while the helper runs, so two threads cannot mount shares of one host at once.
            // The host's lock comes before browse_lock, the same order as in set_credentials.
            Processor::MutexLock host_lock(host->lock->get());
            {
                // Another thread may have listed or mounted the share meanwhile.
                Processor::MutexLock browse(browse_lock.get());
                if (record == nullptr) {
                    auto found = host->shares.find(key);
                    if (found != host->shares.end()) record = &found->second;
                }
                if (record != nullptr && !record->mount_point.empty()) {
                    // The other thread's mount wins: this call removes its own unused directory
                    // and reports the recorded one.
                    rmdir(directory.c_str());
                    mount_point = record->mount_point;
                    return 0;
                }
            }
            const int code = run_with_credentials(
                host, first,
                [&](const HelperCredentials* credentials) {
                    return mount_command(paths_.helper, address, name8, share8, directory, credentials);
                },
                {});
            if (code == 0) {
                // A share that cannot be restricted is not kept: it is unmounted and the call
                // fails.
                if (!restrict_share_mount(directory)) {
                    discard_share_directory(directory);
                    return 11;
                }
                Processor::MutexLock browse(browse_lock.get());
                if (record == nullptr) {
                    // browse_lock was free while the helper ran, so an entry may have appeared
                    // meanwhile. Its names are then kept and only the mount point is filled in.
                    auto [added, fresh] = host->shares.try_emplace(key);
                    record = &added->second;
                    if (fresh) {
                        record->name = share;
                        record->name8 = share8;
                    }
                }
                record->mount_point = mount_point_text(directory);
                mount_point = record->mount_point;
                return 0;
            }
            if (code != kMountDenied) {
                discard_share_directory(directory);
                return 11;
            }
            Processor::MutexLock browse(browse_lock.get());
            prompt_name = record != nullptr ? record->name : share;
        }
        // Both locks are released by now; set_credentials takes both, so holding either across the
        // prompt could block the new credentials from being stored.
        if (!prompt_credentials(host, prompt_name)) {
            discard_share_directory(directory);
            return 15;
        }
    }
}

void SambaBrowser::set_credentials(HostInfo* host, std::u16string_view user, std::u16string_view password) {
    if (host == nullptr || host->lock == nullptr) return;
    char buffer[kCredentialBytes + 1];
    // A text that does not convert or fit becomes empty.
    const std::u16string wide_user(user);
    std::string user8(buffer, user.empty() ? 0 : to_local_text(buffer, kCredentialBytes, wide_user));
    std::u16string wide_password(password);
    SecretBytes password8(
        std::string_view(buffer, password.empty() ? 0 : to_local_text(buffer, kCredentialBytes, wide_password)));
    // Both the wide copy and the shared conversion buffer have held the password. explicit_bzero
    // is used because a plain memset before the end of a lifetime may be optimised away.
    explicit_bzero(wide_password.data(), wide_password.size() * sizeof(char16_t));
    explicit_bzero(buffer, sizeof buffer);
    Processor::MutexLock host_lock(host->lock->get());
    {
        // browse_lock covers only the displayed user name; user8 and password8 are guarded by the
        // host's lock alone.
        Processor::MutexLock browse(browse_lock.get());
        host->user = wide_user;
    }
    host->user8 = std::move(user8);
    host->password8 = password8;
}

void SambaBrowser::unmount_shares() {
    Processor::MutexLock browse(browse_lock.get());
    for (auto& [group_key, workgroup] : workgroups) {
        for (auto& [host_key, host] : workgroup.hosts) {
            for (auto& [share_key, share] : host.shares) {
                if (share.mount_point.empty()) continue;
                const std::string path = mount_point_bytes(share.mount_point);
                // A share still in use keeps its directory.
                if (umount(path.c_str()) == 0 || errno == ENOENT || errno == EINVAL) rmdir(path.c_str());
                // Cleared even when the unmount failed, so a second call does not try this share
                // again.
                share.mount_point.clear();
            }
            host.password8.wipe();
            // Without its lock the host is finished: mount_share then returns 7 and
            // set_credentials does nothing.
            host.lock.reset();
        }
    }
}

}  // namespace filesys
