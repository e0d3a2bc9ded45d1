/*
 * Gives a volume handler the geometry, base sector and handle of the disk it is attached to, and
 * holds the process-wide mounter pointer in an atomic cell, which is null until a mounter is set.
 */
#include "disk/volume.h"

#include <atomic>

namespace {
std::atomic<volume_mounter_hook*> mounter_cell{nullptr};
}  // namespace

vol_handler::vol_handler(std::uint32_t state) : lock_state(state) {
    sector_size = 0;
    last_sector = 0;
}

void vol_handler::attach_to_disk(const stddisk* disk, da_sector base_sector) {
    sector_size = disk->sector_size;
    sectors_per_track = disk->sectors_per_track;
    highest_head = disk->highest_head;
    highest_cylinder = disk->highest_cylinder;
    base = base_sector;
    disk_handle = disk->handle();
}

volume_mounter_hook* da_get_volume_mounter() { return mounter_cell.load(); }
void da_set_volume_mounter(volume_mounter_hook* mounter) { mounter_cell.store(mounter); }
