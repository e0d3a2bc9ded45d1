#pragma once
// Locking the volumes of partitions before their disk is changed, with the
// lock question and lock progress hooks. Where no mount manager is
// installed, a disk's exclusive open stands for the lock of its volumes.
#include "diskaccess/hooks.h"
#include "disk/volume.h"

#include <atomic>
#include <cstdint>

// Lock flags. (Not LOCK_WRITE: <fcntl.h> names flock's flag so with _GNU_SOURCE.)
enum : std::uint32_t {
    LOCK_WRITING = 1,
    LOCK_DISMOUNT = 2,
    LOCK_CHECK = 8,
};

bool da_lock_volume(vol_handler* volume, std::uint32_t flags, da_value context, bool quiet);
void da_unlock_volume(vol_handler* volume, std::uint32_t flags);
bool da_lock_disk_volumes(stddisk* disk, std::uint32_t flags, const std::atomic<bool>* cancel,
                          bool quiet);
void da_unlock_disk_volumes(stddisk* disk, std::uint32_t flags, holder* stop);
void da_unlock_all_volumes(std::uint32_t flags, holder* stop);

std::uint32_t da_ignored_locks();
std::uint32_t da_ignored_dismounts();
void da_reset_ignored_locks();

// The stand-in volume of a disk opened without a mount manager: locked when
// the disk holds its device exclusively. Reopening is asked of the disk.
class exclusive_disk_volume : public vol_handler {
public:
    explicit exclusive_disk_volume(stddisk* disk);
    [[nodiscard]] bool raw_op(int code, da_sector first, void* buffer, da_sector count, da_sector* done) override;
    [[nodiscard]] bool raw_zero(da_sector first, da_sector count) override;
    bool is_real_volume() const override { return true; }
    std::uint32_t volume_flags() const override { return 0; }
    void bind_partition(holder*) override {}
    void drop_state() override {}
    std::string volume_name() const override;
    std::string label_text() const override { return {}; }
    bool try_lock() override;
    bool apply_letter(char, bool* changed) override {
        if (changed)
            *changed = false;
        return false;
    }
    bool force_dismount() override { return false; }
    bool release_lock() override { return true; }
    stddisk* disk() const { return disk_; }

private:
    stddisk* disk_;
};

// How a disk is asked to hold its device exclusively (again); none installed
// means a disk counts as held when it is writable.
using exclusive_reopen_fn = bool (*)(stddisk* disk);
void da_set_exclusive_reopen(exclusive_reopen_fn fn);
