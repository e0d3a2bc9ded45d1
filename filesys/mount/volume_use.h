#pragma once
// The one check before the mount manager writes a volume: whether the system
// uses the volume's sectors by other means (mounted by the kernel or through
// FUSE, swap, part of another device, open in another program). A FUSE daemon
// opens the device without claiming it, so an exclusive open alone lets the
// write through, and the daemon's next write then undoes ours.
#include <string>

#include "diskaccess/device_use.h"

// The first use of sectors [first, first + count) of the disk, or none.
da_device_use volume_write_use(const stddisk* disk, da_sector first, da_sector count);
// The same for a device the disk-access layer does not model (a removable
// disk or floppy of the mount manager's own): a use of any of its bytes.
da_device_use device_write_use(const std::string& device);

// The refusal for the user, naming what uses the volume.
std::string volume_use_text(const da_device_use& use);

// When a drive's writes look: at the first write after each new access to
// the drive (the system's uses come and go between one access and the next),
// and not again for every block of that access. Guarded by its owner's lock.
class VolumeWriteCheck {
public:
    // Whether writes may go on; find() is the check, run when none is current.
    template <class Find>
    bool Cleared(Find find)
    {
        if (state_ == State::unchecked) {
            refusal_ = find();
            state_ = refusal_ ? State::refused : State::cleared;
        }
        return state_ == State::cleared;
    }
    void Recheck() { state_ = State::unchecked; }
    // What the last check found.
    const da_device_use& refusal() const { return refusal_; }

private:
    enum class State { unchecked, cleared, refused };
    State state_ = State::unchecked;
    da_device_use refusal_;
};
