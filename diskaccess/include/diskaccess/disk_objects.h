#pragma once
// Descriptions of disk objects: small values that name a computer, a disk, a
// partition or another holder of the model without pointing into it. They
// are kept, compared and copied like any browser item and select their
// object again through the front when it is needed.
#include "diskaccess/da_types.h"
#include "runtime/browser_item.h"
#include "runtime/string.h"

#include <cstdint>
#include <memory>

namespace DaProcessor {

// Saves the front's selection (computer, disk, view disk filter, holder and
// an image computer's index) for the life of a scope and puts it back on
// every way out.
class SettingsFrame {
public:
    SettingsFrame();
    ~SettingsFrame();
    SettingsFrame(const SettingsFrame&) = delete;
    SettingsFrame& operator=(const SettingsFrame&) = delete;
};

class Holder : public Processor::BrowserItem {};

class DaHolder : public Holder {
public:
    // The object path of the object, through the front.
    bool GetPath(Processor::String& path) const override;

    virtual bool IsComputer() const { return false; }
    virtual bool IsDisk() const { return false; }
    virtual bool IsTable() const { return false; }
    virtual bool IsPartition() const { return false; }
    virtual bool IsFreeSpace() const { return false; }
    // Computer id, disk handle or holder identity, by kind; 0 otherwise.
    virtual da_value GetKey() const { return 0; }
    virtual std::uint32_t GetComputer() const { return 0; }
    // The disk's name handle (for a partition: read through the front).
    virtual da_value GetDisk() const { return 0; }
    virtual da_sector GetFirstSector() const { return 0; }
    // Makes the object the front's current selection; false when it is gone.
    virtual bool Select() const = 0;
    // Deletes the object.
    virtual void Release() { delete this; }
};

class DaComputer : public DaHolder {
public:
    explicit DaComputer(std::uint32_t computer) : computer_(computer) {}
    int Compare(const Processor::BrowserItem& other) const override;
    std::unique_ptr<Processor::BrowserItem> Clone() const override;
    bool IsComputer() const override { return true; }
    da_value GetKey() const override { return computer_; }
    std::uint32_t GetComputer() const override { return computer_; }
    bool Select() const override;

private:
    std::uint32_t computer_;
};

class DaDisk : public DaHolder {
public:
    DaDisk(std::uint32_t computer, da_value disk) : computer_(computer), disk_(disk) {}
    int Compare(const Processor::BrowserItem& other) const override;
    std::unique_ptr<Processor::BrowserItem> Clone() const override;
    bool IsDisk() const override { return true; }
    da_value GetKey() const override { return disk_; }
    std::uint32_t GetComputer() const override { return computer_; }
    da_value GetDisk() const override { return disk_; }
    bool Select() const override;

private:
    std::uint32_t computer_;
    da_value disk_;
};

class DaPartition : public DaHolder {
public:
    explicit DaPartition(std::uint32_t identity) : identity_(identity) {}
    int Compare(const Processor::BrowserItem& other) const override;
    std::unique_ptr<Processor::BrowserItem> Clone() const override;
    bool IsPartition() const override { return true; }
    da_value GetKey() const override { return identity_; }
    da_value GetDisk() const override;
    bool Select() const override;

private:
    std::uint32_t identity_;
};

// Free space (flag 1) or a partition table (flag 0), found again by its disk
// and first sector.
class DaAnything : public DaHolder {
public:
    DaAnything(std::uint32_t computer, da_value disk, da_sector first, std::uint32_t free_space)
        : computer_(computer), disk_(disk), first_(first), free_space_(free_space) {}
    int Compare(const Processor::BrowserItem& other) const override;
    std::unique_ptr<Processor::BrowserItem> Clone() const override;
    bool IsTable() const override { return free_space_ == 0; }
    bool IsFreeSpace() const override { return free_space_ == 1; }
    std::uint32_t GetComputer() const override { return computer_; }
    da_value GetDisk() const override { return disk_; }
    da_sector GetFirstSector() const override { return first_; }
    bool Select() const override;

private:
    std::uint32_t computer_;
    da_value disk_;
    da_sector first_;
    std::uint32_t free_space_;
};

// A description of the front's current selection (holder, else disk, else
// computer), or none.
std::unique_ptr<DaHolder> CreateHolder();
// The same for a given object; the front's selection is left as it was.
std::unique_ptr<DaHolder> CreateComputerHolder(std::uint32_t computer);
std::unique_ptr<DaHolder> CreateDiskHolder(da_value disk);
// The partition with this drive letter (either case).
std::unique_ptr<DaHolder> CreateLetterHolder(char16_t letter);
// A letter and a colon, NUL-ended.
std::unique_ptr<DaHolder> CreateLetterTextHolder(const char16_t* text);
// A zero-terminated object path of 32-bit characters.
std::unique_ptr<DaHolder> CreatePathHolder(const char32_t* path);

}  // namespace DaProcessor
