#pragma once
// The one check before the mount manager writes a volume: whether the system
// uses the volume's sectors by other means (mounted by the kernel or through
// FUSE, swap, part of another device, open in another program). A FUSE daemon
// opens the device without claiming it, so an exclusive open alone lets the
// write through, and the daemon's next write then undoes ours.
#include <cstdint>
#include <string>

#include "diskaccess/device_use.h"

// The first use of sectors [first, first + count) of the disk, or none. It
// clears writes, so it is a real look even in a scope that reads only (whose
// own answer is none, without a look). A use always names what it is about.
da_device_use volume_write_use(const stddisk* disk, da_sector first, da_sector count);
// The same for a device the disk-access layer does not model (a removable
// disk or floppy of the mount manager's own): a use of any of its bytes.
da_device_use device_write_use(const std::string& device);

// The refusal for the user, naming what uses the volume.
std::string volume_use_text(const da_device_use& use);

// When a drive's writes look: at the first write after each new access to
// the drive (the system's uses come and go between one access and the next),
// and again once the last look is a minute old, however long the access
// lasts; not for every block of an access. Guarded by its owner's lock; the
// look itself runs outside that lock and every lock that reads wait on, as
// it takes a while.
class VolumeWriteCheck {
public:
    static constexpr std::int64_t kLookAgainMs = 60000;

    // Whether a look is due before the next write (now: the platform's clock).
    bool Due(std::int64_t now) const
    {
        return state_ == State::unchecked || (state_ == State::cleared && now - looked_at_ >= kLookAgainMs);
    }
    // What a driver's write meets, under the driver's locks: it goes, it is
    // refused, or (a look due) it is put off until its writer has looked.
    enum class Gate { go, refused, put_off };
    Gate Pass(std::int64_t now) const
    {
        if (Due(now))
            return Gate::put_off;
        return state_ == State::cleared ? Gate::go : Gate::refused;
    }
    // Marks the start of a look; what it finds counts only when no new
    // access began meanwhile (Found then answers false and a look stays due).
    std::uint64_t Looking() const { return round_; }
    // started: the clock when the look began.
    bool Found(const da_device_use& use, std::uint64_t round, std::int64_t started)
    {
        if (round != round_)
            return false;
        refusal_ = use;
        gave_up_ = false;
        looked_at_ = started;
        state_ = use ? State::refused : State::cleared;
        return true;
    }
    // Whether the last look found nothing.
    bool IsCleared() const { return state_ == State::cleared; }
    // Whether the last look found a use (or the writes gave up).
    bool IsRefused() const { return state_ == State::refused; }
    void Recheck()
    {
        state_ = State::unchecked;
        ++round_;
    }
    // Writes put off too often, as new accesses kept coming: refused until
    // the next access. A look that counted meanwhile keeps its answer.
    void GiveUp(const std::string& device)
    {
        if (state_ != State::unchecked)
            return;
        state_ = State::refused;
        refusal_ = {};
        refusal_.device = device;
        gave_up_ = true;
    }
    // The words for the last refusal, or "".
    std::string RefusalText() const;

private:
    enum class State { unchecked, cleared, refused };
    State state_ = State::unchecked;
    std::uint64_t round_ = 0;
    std::int64_t looked_at_ = 0;
    da_device_use refusal_;
    bool gave_up_ = false;
};
