// Volume handlers: the partitions of the local disks as drives.
#include "filesys/mount/vol_handler.h"

#include "diskaccess/device_use.h"
#include "diskaccess/disk.h"
#include "filesys/driver_adapters.h"
#include "filesys/driver_factory.h"
#include "driver_flush.h"
#include "filesys/mount/mount_platform.h"
#include "volume_use.h"

// Shared by the handler and the devices of its drivers: a driver that
// outlives its handler finds the partition gone, not freed memory.
class MountManager::VolHandler::Link : public WriteLookingDevice {
public:
    // One transfer relative to the partition; false once the partition is let
    // go or for a device that was cut off (cut, guarded by this lock). A
    // driver's write (checked) has passed its gate (WriteGate) just before;
    // once a look has found a use since, it is refused all the same.
    bool Transfer(int code, da_sector first, void* buffer, da_sector count, da_sector* done, const bool* cut,
                  bool checked)
    {
        Processor::MutexLock lock(lock_.get());
        if (done != nullptr)
            *done = 0;
        if (disk == nullptr || (cut != nullptr && *cut))
            return false;
        if (code == 3 && checked && write_check_.IsRefused()) {
            WriteLookingDevice::Refused();
            return false;
        }
        // The disk layer's own raw writes pass its gate, as every write of
        // an action does; the drivers' have their look above.
        if (code == 3 && !checked && !disk->raw_write_let_through(first + start, count))
            return false;
        if (code == 3)
            ++writes;
        // Under the lock: once the partition is let go, no transfer of it is
        // still on its way.
        return disk->raw_op(code, first + start, buffer, count, done);
    }
    bool Flush(const bool* cut)
    {
        Processor::MutexLock lock(lock_.get());
        return disk != nullptr && (cut == nullptr || !*cut) && disk->flush();
    }
    Processor::Mutex* lock() const { return lock_.get(); }

    // Whether a driver's write may go: called under the driver's locks, so
    // a write whose look is due never looks here, it is put off.
    VolumeWriteCheck::Gate WriteGate()
    {
        const std::int64_t now = mount_platform().NowMs();
        Processor::MutexLock lock(lock_.get());
        if (disk == nullptr)
            return VolumeWriteCheck::Gate::go;  // the transfer itself fails
        return write_check_.Pass(now);
    }

    // Whether a driver's writes may go on, looking when a look is due or,
    // fresh, in any case. The look runs outside the lock, so reads go on
    // meanwhile.
    bool WritesCleared(bool fresh)
    {
        stddisk* target = nullptr;
        da_sector first = 0, sectors = 0;
        std::uint64_t round = 0;
        const std::int64_t started = mount_platform().NowMs();
        {
            Processor::MutexLock lock(lock_.get());
            if (fresh)
                write_check_.Recheck();
            if (disk == nullptr)
                return true;  // the transfer itself fails
            if (!write_check_.Due(started))
                return write_check_.IsCleared();
            target = disk;
            first = start;
            sectors = count;
            round = write_check_.Looking();
        }
        const da_device_use use = volume_write_use(target, first, sectors);
        Processor::MutexLock lock(lock_.get());
        write_check_.Found(use, round, started);
        return !use;
    }
    // The drivers' next write checks again.
    void Recheck()
    {
        Processor::MutexLock lock(lock_.get());
        write_check_.Recheck();
    }
    void LookBeforeWrites() override { WritesCleared(false); }
    void GiveUpWrites() override
    {
        Processor::MutexLock lock(lock_.get());
        if (disk != nullptr)
            write_check_.GiveUp(disk->device_path);
    }
    std::string RefusalText() const
    {
        Processor::MutexLock lock(lock_.get());
        return write_check_.RefusalText();
    }

    stddisk* disk = nullptr;  // guarded by the lock, as the rest
    da_sector start = 0;
    da_sector count = 0;
    std::uint64_t writes = 0;

private:
    Processor::OwnedMutex lock_;
    VolumeWriteCheck write_check_;
};

class MountManager::VolHandler::LinkedDevice : public smart_op_disk, public WriteLookingDevice {
public:
    LinkedDevice(const VolHandler& handler, std::shared_ptr<Link> link)
        : link_(std::move(link)), handle_(handler.handle()), tag_(handler.error_tag()), base_(handler.base_sector())
    {
        sector_size = handler.sector_size;
        last_sector = handler.last_sector;
        sectors_per_track = handler.sectors_per_track;
        highest_head = handler.highest_head;
        highest_cylinder = handler.highest_cylinder;
    }

    bool op(int code, da_sector first, void* buffer, da_sector count, da_sector* done) override
    {
        // A refused or put-off write is no medium error: nobody is asked to
        // retry it.
        if (code == 3) {
            const VolumeWriteCheck::Gate gate = link_->WriteGate();
            if (gate != VolumeWriteCheck::Gate::go) {
                if (gate == VolumeWriteCheck::Gate::put_off)
                    PutOff();
                else
                    Refused();
                if (done != nullptr)
                    *done = 0;
                return false;
            }
        }
        return smart_op_disk::op(code, first, buffer, count, done);
    }
    bool raw_op(int code, da_sector first, void* buffer, da_sector count, da_sector* done) override
    {
        return link_->Transfer(code, first, buffer, count, done, &cut_, true);
    }
    bool flush() override { return link_->Flush(&cut_); }
    void LookBeforeWrites() override
    {
        {
            Processor::MutexLock lock(link_->lock());
            if (cut_)
                return;  // its writes fail without a look
        }
        link_->WritesCleared(false);
    }
    void GiveUpWrites() override { link_->GiveUpWrites(); }
    da_value handle() const override { return handle_; }
    da_value error_tag() const override { return tag_; }
    da_sector base_sector() const override { return base_; }
    void Cut()
    {
        Processor::MutexLock lock(link_->lock());
        cut_ = true;
    }

private:
    const std::shared_ptr<Link> link_;
    bool cut_ = false;
    const da_value handle_;
    const da_value tag_;
    const da_sector base_;
};

MountManager::VolHandler::VolHandler() : vol_handler(0), link_(std::make_shared<Link>())
{
    sectors_per_track = 63;
    highest_head = 15;
}

MountManager::VolHandler::~VolHandler()
{
    {
        Processor::MutexLock lock(volume_lock_.get());
        Detach();
    }
    // A directory operation that found the handler in the table still runs.
    if (MountManager* manager = MountManager::Current())
        manager->WaitUnused(this);
}

bool MountManager::VolHandler::BindLetter(char16_t c)
{
    MountManager* manager = MountManager::Current();
    if (manager == nullptr) {
        letter_[0] = 0;
        return false;
    }
    const char16_t before = letter_[0];
    if (before != 0) {
        manager->Unbind(before - u'A', this);
        letter_[0] = 0;
    }
    if (c >= u'A' && c <= u'Z') {
        manager->Bind(c - u'A', this, false);
        letter_[0] = c;
    }
    return before != letter_[0];
}

void MountManager::VolHandler::DropDriver()
{
    if (!driver_)
        return;
    // What the driver still writes (its open files) would land in a
    // partition that someone else now changes.
    driver_device_->Cut();
    driver_device_ = nullptr;
    FileSystemDriver::Abandon(driver_.release());
}

void MountManager::VolHandler::Detach()
{
    {
        Processor::MutexLock lock(link_->lock());
        if (link_->disk == nullptr)
            return;
    }
    DropDriver();
    locked_ = true;
    BindLetter(0);
    Processor::MutexLock lock(link_->lock());
    link_->disk = nullptr;
    link_->start = 0;
    link_->count = 0;
}

void MountManager::VolHandler::bind_partition(holder* partition)
{
    Processor::MutexLock lock(volume_lock_.get());
    Detach();
    partition_extent extent;
    if (MountManager::Current() == nullptr || !da_partition_extent(partition, &extent) || extent.disk == nullptr)
        return;
    {
        Processor::MutexLock link(link_->lock());
        link_->disk = extent.disk;
        link_->start = extent.first;
        link_->count = extent.count;
    }
    attach_to_disk(extent.disk, extent.first);
    last_sector = extent.count != 0 ? extent.count - 1 : 0;
    const da_sector heads = da_sector{highest_head} + 1;
    highest_cylinder = sectors_per_track != 0 ? last_sector / heads / sectors_per_track : 0;
    BindLetter(extent.letter);
    locked_ = false;
}

void MountManager::VolHandler::drop_state()
{
    Processor::MutexLock lock(volume_lock_.get());
    Detach();
}

bool MountManager::VolHandler::is_real_volume() const
{
    Processor::MutexLock lock(link_->lock());
    return link_->disk != nullptr;
}

std::string MountManager::VolHandler::label_text() const
{
    Processor::MutexLock lock(volume_lock_.get());
    if (letter_[0] == 0)
        return {};
    return std::string(1, static_cast<char>(letter_[0]));
}

const char16_t* MountManager::VolHandler::letter_text() const { return letter_[0] != 0 ? letter_ : nullptr; }

std::uint64_t MountManager::VolHandler::write_count() const
{
    Processor::MutexLock lock(link_->lock());
    return link_->writes;
}

bool MountManager::VolHandler::raw_op(int code, da_sector first, void* buffer, da_sector count, da_sector* done)
{
    return link_->Transfer(code, first, buffer, count, done, nullptr, false);
}

bool MountManager::VolHandler::flush() { return link_->Flush(nullptr); }

bool MountManager::VolHandler::try_lock()
{
    // A lock to write looks who else uses the partition; one to read only
    // needs no look, unless the driver's blocks are to be written first.
    bool look = da_device_use_looks();
    {
        Processor::MutexLock lock(volume_lock_.get());
        if (locked_)
            return true;
        if (!look && driver_)
            look = driver_->HasDirtyBlocks();
    }
    // Mounted through FUSE, swap, or open in another program: the system's,
    // whatever this program's own driver holds. Looked at outside the
    // volume's lock, so that the drive's users go on meanwhile.
    if (look && !link_->WritesCleared(true))
        return false;
    // A write that finds a look due all the same is put off: looked at
    // here again, outside the volume's lock.
    return WriteLookingDevice::Retrying(link_.get(), [this] {
        Processor::MutexLock lock(volume_lock_.get());
        if (!locked_) {
            if (!driver_)
                locked_ = true;
            else
                locked_ = driver_->FlushIfIdle(false);
        }
        return locked_;
    });
}

bool MountManager::VolHandler::apply_letter(char letter, bool* changed)
{
    Processor::MutexLock lock(volume_lock_.get());
    bool table_changed = false;
    if (is_real_volume())
        table_changed = BindLetter(static_cast<char16_t>(static_cast<unsigned char>(letter)));
    if (changed != nullptr)
        *changed = table_changed;
    return true;
}

bool MountManager::VolHandler::force_dismount()
{
    Processor::MutexLock lock(volume_lock_.get());
    if (locked_)
        DropDriver();
    return true;
}

bool MountManager::VolHandler::release_lock()
{
    Processor::MutexLock lock(volume_lock_.get());
    if (is_real_volume())
        locked_ = false;
    return true;
}

rio_dir* MountManager::VolHandler::OpenPath(const std::u16string& path)
{
    Processor::MutexLock lock(volume_lock_.get());
    if (locked_)
        return nullptr;
    // Each access checks the volume again before its first change.
    link_->Recheck();
    if (driver_)
        driver_->ProbeAgain();
    if (!driver_) {
        auto device = std::make_unique<LinkedDevice>(*this, link_);
        driver_ = create_fs_driver(*device, 0, sector_count(), nullptr);
        if (!driver_)
            return nullptr;
        driver_device_ = device.get();
        driver_->KeepDevice(std::move(device));
    }
    return new FileSystemDriver::DirReference(*driver_, path);
}

file_error MountManager::VolHandler::Dismount()
{
    bool look = false;
    {
        Processor::MutexLock lock(volume_lock_.get());
        if (!driver_ || locked_)
            return fe_none;
        look = driver_->HasDirtyBlocks();
    }
    // The look its writes need, before the locks that reads wait on.
    if (look)
        link_->WritesCleared(false);
    return WriteLookingDevice::Retrying(link_.get(), [this] {
        Processor::MutexLock lock(volume_lock_.get());
        if (!driver_ || locked_)
            return fe_none;
        if (const file_error error = flush_mounted_driver(*driver_); error != fe_none)
            return error;
        return flush() ? fe_none : fe_write;
    });
}

std::string MountManager::VolHandler::WriteRefusal()
{
    return link_->RefusalText();
}
