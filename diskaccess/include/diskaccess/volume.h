#pragma once
// Volumes and the mount manager as the disk model sees them. A volume is a
// partition that the operating system may be using, addressed as a disk of
// its own; the mount manager makes the concrete volumes through one
// process-wide interface object, of which none is installed by default.
#include "diskaccess/disk.h"

#include <cstdint>
#include <string>
#include <vector>

class holder;

// Lock state bits of a volume.
enum : std::uint32_t {
    VOL_LOCKED = 1,
    VOL_DISMOUNT = 2,
    VOL_LOCK_IGNORED = 4,
    VOL_CHECKED = 8,
};

class vol_handler : public smart_op_disk {
public:
    explicit vol_handler(std::uint32_t lock_state = 0);

    da_value handle() const override { return disk_handle; }
    da_value error_tag() const override { return tag; }
    da_sector base_sector() const override { return base; }
    bool is_cancelled() const override { return false; }
    // raw_op stays pure: reads and writes relative to the partition.

    virtual bool is_real_volume() const = 0;
    virtual std::uint32_t fs_id() const { return 0; }
    virtual std::uint32_t volume_flags() const = 0;
    virtual void bind_partition(holder* partition) = 0;
    virtual void drop_state() = 0;
    virtual void reserved_14() {}
    // An allocated text for the lock question, or none.
    virtual std::string volume_name() const { return {}; }
    virtual std::string label_text() const = 0;
    virtual bool try_lock() = 0;
    virtual bool try_check_lock() { return false; }
    // Makes the operating system use the letter; `changed` tells whether
    // the system's letters changed.
    virtual bool apply_letter(char letter, bool* changed) = 0;
    virtual bool force_dismount() = 0;
    virtual void reserved_23() {}
    virtual bool release_lock() = 0;

    // Copies the disk's sector size and geometry and takes its handle.
    void attach_to_disk(const stddisk* disk, da_sector base_sector);

    da_sector base = 0;
    da_value disk_handle = 0;
    bool continue_unlocked = false;
    std::uint32_t lock_state = 0;
    da_value tag = 0;
    std::uint32_t word = 1;
    bool dismount_requested = false;
};

// The mount manager's side: installed when the mount manager is made.
class volume_mounter_hook {
public:
    virtual ~volume_mounter_hook() = default;
    // Gives every volume that has none a drive letter; nothing by default.
    virtual void assign_letters() {}
    // Forgets every drive handler of the 26 letters.
    virtual void release() = 0;
    // A new volume object, or none when it cannot be made. The caller owns it.
    virtual vol_handler* new_volume() = 0;
    // Bit i set when letter 'A' + i has no drive handler.
    virtual std::uint32_t free_letters() = 0;
};

volume_mounter_hook* da_get_volume_mounter();
// Installs the interface (none removes it); the caller keeps ownership.
void da_set_volume_mounter(volume_mounter_hook* mounter);

// The device paths of removable devices that discovery left out; the mount
// manager gives each a drive letter.
std::vector<std::string>& da_removable_devices();

// What a volume learns of its partition when it is bound to it.
struct partition_extent {
    stddisk* disk = nullptr;
    da_sector first = 0;
    da_sector count = 0;
    std::uint8_t letter = 0;  // 'C' to 'Z', 0 for none
};
// False for no partition.
bool da_partition_extent(const holder* partition, partition_extent* out);
