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

private:
    // Puts the handler into the table at c ('A' to 'Z'; 0 only unbinds).
    // True when the table changed.
    bool BindLetter(char16_t c);
    void Detach();
    void DropDriver();

    Processor::OwnedMutex volume_lock_;
    std::unique_ptr<FileSystemDriver> driver_;
    bool locked_ = true;
    char16_t letter_[2] = {0, 0};
    stddisk* disk_ = nullptr;
    da_sector start_ = 0;
    std::uint64_t writes_ = 0;
};
