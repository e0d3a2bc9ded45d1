#pragma once
// The volume object of one partition of a local disk: the disk-access layer
// makes it through the mount manager, binds it to the partition and locks it
// while it changes the partition; while it is bound, it lends itself to the
// letter table under the partition's letter.
#include <cstdint>
#include <memory>

#include "filesys/driver.h"
#include "filesys/mount/mount_manager.h"

class MountManager::VolHandler : public vol_handler, public MountManager::DriveHandler {
public:
    VolHandler();
    ~VolHandler() override;

    [[nodiscard]] bool raw_op(int code, da_sector first, void* buffer, da_sector count, da_sector* done) override;
    bool flush() override;
    bool is_real_volume() const override;
    std::uint32_t volume_flags() const override { return 4; }
    void bind_partition(holder* partition) override;
    void drop_state() override;
    // The letter as a terminated text ("C" and a zero), or empty.
    std::string label_text() const override;
    bool try_lock() override;
    bool apply_letter(char letter, bool* changed) override;
    bool force_dismount() override;
    bool release_lock() override;

    std::uint64_t write_count() const;
    // The letter text kept as terminated UTF-16, or none.
    const char16_t* letter_text() const;

    rio_dir* OpenPath(const std::u16string& path) override;
    file_type GetKind() override { return ft_volume; }
    std::uint32_t GetVolumeId() override { return static_cast<std::uint32_t>(tag); }
    file_error Dismount() override;
    std::string WriteRefusal() override;

private:
    // The partition as the handler and its drivers reach it.
    class Link;
    // A driver's device: the link, until the handler lets the driver go.
    class LinkedDevice;

    // Puts the handler into the table at c ('A' to 'Z'; 0 only unbinds).
    // True when the table changed.
    bool BindLetter(char16_t c);
    void Detach();
    // Lets the driver go: open objects keep it, but it reaches the disk no
    // more.
    void DropDriver();

    // Locks, outside in: the volume lock (the driver's life, the lock state,
    // the letter), then the table's lock or the driver's own locks, then the
    // link's lock. A transfer, which runs under the driver's locks, takes
    // only the last.
    Processor::OwnedMutex volume_lock_;
    std::unique_ptr<FileSystemDriver> driver_;
    LinkedDevice* driver_device_ = nullptr;  // the driver's, while it has one
    bool locked_ = true;
    char16_t letter_[2] = {0, 0};
    const std::shared_ptr<Link> link_;
};
