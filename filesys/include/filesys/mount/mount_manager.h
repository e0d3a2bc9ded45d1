#pragma once
// The mount manager: the drives of the computer under the letters A: to Z:
// and, over them, one directory tree whose root lists the letters in use.
//
// Volumes of the local disks come from the disk-access layer through the
// volume_mounter_hook; every other drive is found by the manager's scan.
// The letter table is read and changed under one lock, and a handler in use
// by a forwarded operation is never destroyed under it.
#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "diskaccess/volume.h"
#include "runtime/mutex.h"
#include "runtime/windows_dir.h"

class MountManager : public volume_mounter_hook {
public:
    class DriveHandler;
    class Directory;
    class LetterIterator;
    class VolHandler;
    class HandlerUse;

    static constexpr int kLetters = 26;

    // Installs itself as the disk-access layer's mounter.
    MountManager();
    // Deletes the root and uninstalls itself; the handlers are ReleaseDrives'.
    ~MountManager() override;
    MountManager(const MountManager&) = delete;
    MountManager& operator=(const MountManager&) = delete;

    // The installed manager, or none.
    static MountManager* Current();

    // Finds the drives that are not disk volumes; nothing here.
    virtual void ScanDrives() {}
    // Destroys the handlers the manager made and empties every slot.
    virtual void ReleaseDrives();
    // A new volume handler, detached and without a letter; the caller owns it.
    virtual VolHandler* CreateVolumeHandler();
    // Bit i set when letter i (0 = A:) has no handler.
    std::uint32_t GetFreeLetters();
    // A new directory of a special kind (the caller owns it), or none.
    virtual i_dir* GetDirectory(file_type kind);

    // The computer root, made once and kept by the manager.
    i_dir* GetComputerDir();

    // The disk-access layer's names for the four operations.
    void assign_letters() override { ScanDrives(); }
    void release() override { ReleaseDrives(); }
    vol_handler* new_volume() override;
    std::uint32_t free_letters() override { return GetFreeLetters(); }

    // The handler at a letter index, held alive until the use ends.
    HandlerUse Use(int index);
    // Whether the slot holds a handler now.
    bool HasHandler(int index);
    // Puts a handler at a letter (owned: the manager deletes it when it
    // leaves the table); a handler there before leaves the table.
    void Bind(int index, DriveHandler* handler, bool owned);
    // Empties the slot when it holds that handler.
    void Unbind(int index, DriveHandler* handler);
    // Returns once no forwarded operation uses the handler.
    void WaitUnused(DriveHandler* handler);

protected:
    // The slot a handler of this device holds, or -1 (repeated scans).
    int FindDevice(const std::string& device);

private:
    friend class HandlerUse;
    struct Slot {
        DriveHandler* handler = nullptr;
        bool owned = false;
    };
    void EndUse(DriveHandler* handler);
    // Deletes a handler taken out of the table once no operation uses it;
    // one whose volume still has open objects is kept until they are gone.
    void Retire(const Slot& slot);
    // Deletes the kept handlers whose objects are gone.
    void Sweep();

    std::mutex table_lock_;
    std::condition_variable unused_;
    std::array<Slot, kLetters> handlers_{};
    std::vector<std::unique_ptr<DriveHandler>> retired_;  // guarded by the table lock
    std::unique_ptr<i_dir> root_;
    Processor::OwnedMutex root_lock_;
};

// A drive of the letter table.
class MountManager::DriveHandler {
public:
    DriveHandler() = default;
    DriveHandler(const DriveHandler&) = delete;
    DriveHandler& operator=(const DriveHandler&) = delete;
    virtual ~DriveHandler() = default;

    // A new directory for a path on the drive ("\" the root, "\a\b\"), owned
    // by the caller, or none.
    virtual rio_dir* OpenPath(const std::u16string& path) = 0;
    // Renames between two paths of the drive (no final "\"); the error.
    virtual file_error Rename(const std::u16string& from, const std::u16string& to);
    virtual file_type GetKind() = 0;
    virtual std::uint32_t GetVolumeId() { return 0; }
    // Makes the drive's data safe for removal; the error.
    virtual file_error Dismount() { return fe_none; }
    // Media changes the drive learnt of; fe_not_supported where it keeps none.
    virtual file_error CountChanges(std::uint32_t& changes);
    // The device a scan made the handler for; empty for volumes.
    virtual std::string DeviceName() const { return {}; }
    // Whether objects opened on the drive are still open: the handler is
    // their device and must outlive them.
    virtual bool HasOpenObjects() { return false; }
    // Why the drive's volume was not written: the text naming what the
    // system uses it for, found by the last check before a write; empty when
    // that check found nothing.
    virtual std::string WriteRefusal() { return {}; }

private:
    friend class MountManager;
    int uses_ = 0;  // guarded by the table lock
};

// Keeps a handler alive while an operation forwarded to it runs. Made
// without a manager it only lends a handler that outlives it (a network
// directory that is its own handler).
class MountManager::HandlerUse {
public:
    HandlerUse() = default;
    HandlerUse(MountManager* manager, DriveHandler* handler) : manager_(manager), handler_(handler) {}
    HandlerUse(HandlerUse&& other) noexcept : manager_(other.manager_), handler_(other.handler_)
    {
        other.handler_ = nullptr;
    }
    HandlerUse& operator=(HandlerUse&& other) noexcept;
    ~HandlerUse() { reset(); }

    DriveHandler* get() const { return handler_; }
    DriveHandler* operator->() const { return handler_; }
    explicit operator bool() const { return handler_ != nullptr; }
    void reset();

private:
    MountManager* manager_ = nullptr;
    DriveHandler* handler_ = nullptr;
};

// Request records of the mount manager's directories. The write refusal
// ("USED") and the medium changes ("CCHG"), which the layers above ask too,
// are the file layer's WriteRefusalRequest and MediaChangesRequest.
struct VolumeIdRequest : file_query {
    VolumeIdRequest() { code = file_query_code("GPID"); }
    std::uint32_t volume_id = 0;
};
