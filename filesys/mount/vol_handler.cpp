// Volume handlers: the partitions of the local disks as drives.
#include "filesys/mount/vol_handler.h"

#include "filesys/driver_adapters.h"
#include "filesys/driver_factory.h"
#include "driver_flush.h"

MountManager::VolHandler::VolHandler() : vol_handler(0)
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
    // Open objects of the volume keep the driver until they go.
    FileSystemDriver::Abandon(driver_.release());
}

void MountManager::VolHandler::Detach()
{
    if (disk_ == nullptr)
        return;
    DropDriver();
    locked_ = true;
    BindLetter(0);
    disk_ = nullptr;
    start_ = 0;
}

void MountManager::VolHandler::bind_partition(holder* partition)
{
    Processor::MutexLock lock(volume_lock_.get());
    Detach();
    partition_extent extent;
    if (MountManager::Current() == nullptr || !da_partition_extent(partition, &extent) || extent.disk == nullptr)
        return;
    disk_ = extent.disk;
    start_ = extent.first;
    attach_to_disk(disk_, start_);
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
    Processor::MutexLock lock(volume_lock_.get());
    return disk_ != nullptr;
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
    Processor::MutexLock lock(volume_lock_.get());
    return writes_;
}

bool MountManager::VolHandler::raw_op(int code, da_sector first, void* buffer, da_sector count, da_sector* done)
{
    stddisk* disk = nullptr;
    da_sector start = 0;
    {
        Processor::MutexLock lock(volume_lock_.get());
        if (done != nullptr)
            *done = 0;
        if (disk_ == nullptr)
            return false;
        if (code == 3)
            ++writes_;
        disk = disk_;
        start = start_;
    }
    return disk->raw_op(code, first + start, buffer, count, done);
}

bool MountManager::VolHandler::flush()
{
    Processor::MutexLock lock(volume_lock_.get());
    return disk_ != nullptr && disk_->flush();
}

bool MountManager::VolHandler::try_lock()
{
    Processor::MutexLock lock(volume_lock_.get());
    if (!locked_) {
        if (!driver_)
            locked_ = true;
        else
            locked_ = driver_->FlushIfIdle();
    }
    return locked_;
}

bool MountManager::VolHandler::apply_letter(char letter, bool* changed)
{
    Processor::MutexLock lock(volume_lock_.get());
    bool table_changed = false;
    if (disk_ != nullptr)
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
    if (disk_ != nullptr)
        locked_ = false;
    return true;
}

rio_dir* MountManager::VolHandler::OpenPath(const std::u16string& path)
{
    Processor::MutexLock lock(volume_lock_.get());
    if (locked_)
        return nullptr;
    if (!driver_) {
        driver_ = create_fs_driver(*this, 0, sector_count(), nullptr);
        if (!driver_)
            return nullptr;
    }
    return new FileSystemDriver::DirReference(*driver_, path);
}

file_error MountManager::VolHandler::Dismount()
{
    Processor::MutexLock lock(volume_lock_.get());
    if (!driver_ || locked_)
        return fe_none;
    if (const file_error error = flush_mounted_driver(*driver_); error != fe_none)
        return error;
    return disk_->flush() ? fe_none : fe_write;
}
