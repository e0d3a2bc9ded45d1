// The letter table and the manager's side of the disk-access layer.
#include "filesys/mount/mount_manager.h"

#include "filesys/mount/mount_directory.h"
#include "filesys/mount/vol_handler.h"

// Keeps the table from letters to drive handlers and decides when a handler taken out of it may be
// deleted. Use looks up a handler and counts the use, and the returned HandlerUse gives the count
// back through EndUse. Bind and ReleaseDrives pass removed handlers to Retire, which waits for the
// count to reach zero and then deletes an owned handler, or parks it in retired_ while it has open
// objects. Later calls of Sweep delete parked ones.
MountManager::MountManager() { da_set_volume_mounter(this); }

MountManager::~MountManager()
{
    root_.reset();
    Sweep();
    // Drives whose objects outlive the manager stay with them.
    for (std::unique_ptr<DriveHandler>& handler : retired_)
        static_cast<void>(handler.release());
    // Another manager may have installed itself in the meantime, and its registration must stay.
    if (da_get_volume_mounter() == this)
        da_set_volume_mounter(nullptr);
}

MountManager* MountManager::Current() { return dynamic_cast<MountManager*>(da_get_volume_mounter()); }

void MountManager::ReleaseDrives()
{
    std::array<Slot, kLetters> taken;
    {
        // The table is copied and emptied under the lock, but the handlers are retired after it is
        // released, because Retire takes the same non-recursive mutex and may wait for other
        // threads.
        std::lock_guard<std::mutex> lock(table_lock_);
        taken = handlers_;
        handlers_.fill(Slot{});
    }
    for (const Slot& slot : taken)
        Retire(slot);
}

MountManager::VolHandler* MountManager::CreateVolumeHandler() { return new VolHandler(); }

vol_handler* MountManager::new_volume() { return CreateVolumeHandler(); }

std::uint32_t MountManager::GetFreeLetters()
{
    std::lock_guard<std::mutex> lock(table_lock_);
    std::uint32_t mask = 0;
    for (int i = 0; i < kLetters; ++i)
        if (handlers_[i].handler == nullptr)
            mask |= 1u << i;
    return mask;
}

i_dir* MountManager::GetDirectory(file_type kind)
{
    if (kind == ft_drive_list)
        return new Directory(u"");
    return nullptr;
}

i_dir* MountManager::GetComputerDir()
{
    // The root directory is made on first request and kept, so the caller gets a borrowed pointer
    // and must not delete it.
    Processor::MutexLock lock(root_lock_.get());
    if (!root_)
        root_.reset(GetDirectory(ft_drive_list));
    return root_.get();
}

MountManager::HandlerUse MountManager::Use(int index)
{
    if (index < 0 || index >= kLetters)
        return {};
    std::lock_guard<std::mutex> lock(table_lock_);
    DriveHandler* handler = handlers_[index].handler;
    if (handler == nullptr)
        return {};
    // Counting under the same lock as the lookup leaves no moment in which Retire could delete the
    // handler between the two.
    ++handler->uses_;
    return HandlerUse(this, handler);
}

bool MountManager::HasHandler(int index)
{
    if (index < 0 || index >= kLetters)
        return false;
    std::lock_guard<std::mutex> lock(table_lock_);
    return handlers_[index].handler != nullptr;
}

void MountManager::Bind(int index, DriveHandler* handler, bool owned)
{
    Slot previous;
    {
        std::lock_guard<std::mutex> lock(table_lock_);
        previous = handlers_[index];
        handlers_[index] = Slot{handler, owned};
    }
    // Binding the same handler again must not retire it, as it is still in the table.
    if (previous.handler != handler)
        Retire(previous);
}

void MountManager::Unbind(int index, DriveHandler* handler)
{
    if (index < 0 || index >= kLetters)
        return;
    std::lock_guard<std::mutex> lock(table_lock_);
    // The letter may already belong to a newer handler, which must stay. Nothing is deleted or
    // waited for here; WaitUnused does the waiting.
    if (handlers_[index].handler == handler)
        handlers_[index] = Slot{};
}

void MountManager::WaitUnused(DriveHandler* handler)
{
    std::unique_lock<std::mutex> lock(table_lock_);
    unused_.wait(lock, [&] { return handler->uses_ == 0; });
}

int MountManager::FindDevice(const std::string& device)
{
    std::lock_guard<std::mutex> lock(table_lock_);
    for (int i = 0; i < kLetters; ++i)
        if (handlers_[i].owned && handlers_[i].handler->DeviceName() == device)
            return i;
    return -1;
}

void MountManager::EndUse(DriveHandler* handler)
{
    std::lock_guard<std::mutex> lock(table_lock_);
    // Waiters for different handlers share one condition variable, so all of them wake and test
    // their own count.
    if (--handler->uses_ == 0)
        unused_.notify_all();
}

void MountManager::Retire(const Slot& slot)
{
    Sweep();
    if (slot.handler == nullptr || !slot.owned)
        return;
    // The handler is already out of the table, so no new use can begin there. A thread that still
    // holds a use of it must not come here, or the wait does not end.
    WaitUnused(slot.handler);
    std::unique_ptr<DriveHandler> handler(slot.handler);
    if (!handler->HasOpenObjects())
        return;
    std::lock_guard<std::mutex> lock(table_lock_);
    retired_.push_back(std::move(handler));
}

void MountManager::Sweep()
{
    // Declared outside the locked block, so the handlers are destroyed after the lock is released.
    std::vector<std::unique_ptr<DriveHandler>> done;
    {
        std::lock_guard<std::mutex> lock(table_lock_);
        for (auto at = retired_.begin(); at != retired_.end();) {
            if ((*at)->HasOpenObjects()) {
                ++at;
                continue;
            }
            done.push_back(std::move(*at));
            at = retired_.erase(at);
        }
    }
}

MountManager::HandlerUse& MountManager::HandlerUse::operator=(HandlerUse&& other) noexcept
{
    if (this != &other) {
        reset();
        manager_ = other.manager_;
        handler_ = other.handler_;
        // The source gives up its handler, so that the use is ended once and not twice.
        other.handler_ = nullptr;
    }
    return *this;
}

void MountManager::HandlerUse::reset()
{
    // A use without a manager stands for a directory acting as its own handler, which is not
    // counted.
    if (handler_ != nullptr && manager_ != nullptr)
        manager_->EndUse(handler_);
    handler_ = nullptr;
}

// Renames through the drive's root directory, with both paths given from that root, such as
// "\dir\a". Drives with another way to rename can replace this.
file_error MountManager::DriveHandler::Rename(const std::u16string& from, const std::u16string& to)
{
    std::unique_ptr<rio_dir> root(OpenPath(u"\\"));
    if (!root)
        return fe_rename;
    root->rename(from.c_str(), to.c_str());
    const file_error error = root->error();
    root->clear_error();
    return error;
}

file_error MountManager::DriveHandler::CountChanges(std::uint32_t& changes)
{
    changes = 0;
    return fe_not_supported;
}
