#pragma once
// The disk browser's items: the computer, its disks, extended-partition
// containers and holders (partitions and free areas). An item names one
// object of the disk-access library by its handles, is copied freely, can
// make its object current again and reads the object's properties only
// when loaded. Items are compared by what they stand for: a disk by its
// handle, a partition by its identity, free space by disk and first sector.
//
// Every constructor reads the library's current selection: the caller has
// selected the object first.
#include <cstdint>

#include "diskaccess/da_types.h"
#include "toolkit/wstring.h"
#include "views/browser_item.h"

class FXQDaBrowserItem : public FXQBrowserItem {
    FX_OBJECT_CLASS(FXQDaBrowserItem)

public:
    // Item kinds.
    enum : uint32_t {
        KIND_COMPUTER = 1,
        KIND_DISK = 2,
        KIND_DISK_STATE = 3,
        KIND_DISK_STATE_66 = 4,
        KIND_DISK_VOLUMES = 5,
        KIND_EXTENDED = 6,
        KIND_HOLDER_NEW = 7,
        KIND_FREE = 8,  // free space that cannot take a partition; also an unread area (isUnread)
        KIND_FREE_USABLE = 9,
        KIND_PRIMARY = 10,
        KIND_LOGICAL = 11,
        KIND_VOLUME = 12,
    };
    // Flag bits.
    enum : uint32_t {
        FLAG_LOADED = 1u << 0,
        FLAG_CARRIED = 0xEu,  // bits 1 to 3 survive every reload
        FLAG_ACTIVE = 1u << 5,
        FLAG_HIDDEN = 1u << 7,
        FLAG_FREE_KNOWN = 1u << 10,
        FLAG_TYPE_WITHHELD = 1u << 11,
        FLAG_NO_HANDLE = 1u << 14,
    };

    FXQDaBrowserItem();
    FXQDaBrowserItem(uint32_t kind, const FXQDaBrowserItem* parent);
    FXQDaBrowserItem(const FXQDaBrowserItem& other);
    FXQDaBrowserItem& operator=(const FXQDaBrowserItem&) = delete;
    ~FXQDaBrowserItem() override;

    uint32_t getKind() const override { return kind_; }
    // 1 the same object, 2 the other lies inside this one, else 0.
    virtual uint32_t relationTo(const FXQDaBrowserItem* other) const;
    uint32_t relation(const FXQBrowserItem* other) const override;
    bool equals(const FXQBrowserItem* other) const override;
    FXQBrowserItem* clone() const override;
    bool isContainer() const override { return kind_ < KIND_HOLDER_NEW; }
    using FXQBrowserItem::load;
    void load() override {}

    const FXQDaBrowserItem* getParent() const { return parent_; }
    // A text of the item for a text type; false when it has none.
    virtual bool getText(uint32_t type, FXWString& text) const;
    // Makes the item's object the library's current one. Nothing is pushed:
    // a caller that must restore the selection brackets it with a frame.
    virtual void makeCurrent() const;
    // makeCurrent, then whether the library's current object is still the
    // one the item names (a deleted partition, a free area taken by another
    // holder or a disk gone all answer false).
    bool makeCurrentChecked() const;
    // The next load reads everything again.
    virtual void unload() { flags_ &= ~FLAG_LOADED; }

    // The disk handle the item names; 0 for the computer.
    virtual da_value diskHandle() const { return 0; }

    bool isLoaded() const { return (flags_ & FLAG_LOADED) != 0; }
    uint32_t getFlags() const { return flags_; }
    bool isDiskKind() const { return kind_ >= KIND_DISK && kind_ <= KIND_DISK_VOLUMES; }
    bool isHolderKind() const { return kind_ >= KIND_HOLDER_NEW && kind_ <= KIND_VOLUME; }

protected:
    uint32_t kind_ = 0;
    uint32_t flags_ = 0;

private:
    FXQDaBrowserItem* parent_ = nullptr;
};

class FXQDaComputer : public FXQDaBrowserItem {
    FX_OBJECT_CLASS(FXQDaComputer)

public:
    FXQDaComputer();
    explicit FXQDaComputer(const FXQDaBrowserItem* parent);
    FXQDaComputer(const FXQDaComputer& other) = default;

    uint32_t relationTo(const FXQDaBrowserItem* other) const override;
    FXQBrowserItem* clone() const override;
    void makeCurrent() const override;
    bool getText(uint32_t type, FXWString& text) const override;

    da_value computer() const { return computer_; }

private:
    da_value computer_ = 0;
};

class FXQDaDisk : public FXQDaBrowserItem {
    FX_OBJECT_CLASS(FXQDaDisk)

public:
    FXQDaDisk();
    explicit FXQDaDisk(const FXQDaBrowserItem* parent);
    FXQDaDisk(const FXQDaDisk& other);

    uint32_t relationTo(const FXQDaBrowserItem* other) const override;
    FXQBrowserItem* clone() const override;
    using FXQDaBrowserItem::load;
    void load() override;
    void makeCurrent() const override;
    bool getText(uint32_t type, FXWString& text) const override;

    da_value computer() const { return computer_; }
    da_value disk() const { return disk_; }
    da_value diskHandle() const override { return disk_; }
    uint32_t state() const { return state_; }
    // Loaded properties (0 or empty before the first load).
    uint32_t number() const { return loaded_.number; }
    uint64_t sectorCount() const { return loaded_.sectorCount; }
    uint32_t sectorSize() const { return loaded_.sectorSize; }
    int sizeUnit() const { return loaded_.sizeUnit; }
    int fractionDigits() const { return loaded_.fractionDigits; }
    uint32_t interfaceCode() const { return loaded_.interfaceCode; }
    uint32_t controller() const { return loaded_.controller; }
    uint32_t channel() const { return loaded_.channel; }
    uint32_t position() const { return loaded_.position; }
    const FXWString& identText() const { return loaded_.ident; }

private:
    struct Loaded {
        uint32_t number = 0;
        uint64_t sectorCount = 0;
        uint32_t sectorSize = 0;
        int sizeUnit = 0;
        int fractionDigits = 0;
        uint32_t interfaceCode = 0;
        uint32_t controller = 0;
        uint32_t channel = 0;
        uint32_t position = 0;
        FXWString ident;
    };

    da_value computer_ = 0;
    da_value disk_ = 0;
    uint32_t state_ = 0;
    Loaded loaded_;
};

class FXQDaExtended : public FXQDaBrowserItem {
    FX_OBJECT_CLASS(FXQDaExtended)

public:
    FXQDaExtended();
    explicit FXQDaExtended(const FXQDaBrowserItem* parent);
    FXQDaExtended(const FXQDaExtended& other) = default;

    uint32_t relationTo(const FXQDaBrowserItem* other) const override;
    FXQBrowserItem* clone() const override;
    void makeCurrent() const override;
    bool getText(uint32_t type, FXWString& text) const override;

    da_value computer() const { return computer_; }
    da_value disk() const { return disk_; }
    da_value diskHandle() const override { return disk_; }
    uint64_t firstSector() const { return first_; }
    uint32_t partitionType() const { return type_; }

private:
    da_value computer_ = 0;
    da_value disk_ = 0;
    uint64_t first_ = 0;
    uint32_t type_ = 0;
};

class FXQDaHolder : public FXQDaBrowserItem {
    FX_OBJECT_CLASS(FXQDaHolder)

public:
    FXQDaHolder();
    explicit FXQDaHolder(const FXQDaBrowserItem* parent);
    FXQDaHolder(const FXQDaHolder& other);

    uint32_t relationTo(const FXQDaBrowserItem* other) const override;
    // Same kind, disk and base word; then the same first sector for free
    // space, the same identity for partitions.
    bool isSameHolder(const FXQDaBrowserItem* other) const;
    FXQBrowserItem* clone() const override;
    using FXQDaBrowserItem::load;
    void load() override;
    void makeCurrent() const override;
    bool getText(uint32_t type, FXWString& text) const override;

    // Texts of the current partition and its disk (the caller has made
    // them current): the BIOS-style number "d(0)p(1)" and the device-style
    // name "hda1"; empty when the partition has no number in the scheme.
    static FXWString schemeNumberText();
    static FXWString linuxNameText();

    da_value computer() const { return computer_; }
    da_value disk() const { return disk_; }
    da_value diskHandle() const override { return disk_; }
    da_value identity() const { return identity_; }
    uint64_t firstSector() const { return first_; }
    uint64_t sectorCount() const { return count_; }
    // The area behind a partition table that could not be read (kind 8):
    // its contents are unknown, it is no free space, and it is wiped only
    // when chosen itself or with its disk.
    bool isUnread() const { return unread_; }
    // Loaded properties (0 or empty before the first load). Views are
    // indexed 1 (the state on disk) and 0 (the pending state).
    uint32_t partitionNumber() const { return loaded_.number; }
    uint32_t partitionType() const { return loaded_.type; }
    int32_t fsIndex() const { return loaded_.fsIndex; }
    uint32_t sectorSize() const { return loaded_.sectorSize; }
    int sizeUnit() const { return loaded_.sizeUnit; }
    int fractionDigits() const { return loaded_.fractionDigits; }
    uint64_t freeSectors() const { return loaded_.freeSectors; }
    char16_t letter() const { return loaded_.letter; }
    // scheme 2 or 3, view 1 or 0.
    char16_t schemeLetter(int scheme, int view) const;
    const FXWString& schemeNumber(int view) const { return loaded_.schemeNumber[view ? 1 : 0]; }
    const FXWString& linuxName(int view) const { return loaded_.linuxName[view ? 1 : 0]; }
    const FXWString& volumeLabel() const { return loaded_.label; }
    uint32_t mark() const { return loaded_.mark; }
    uint32_t diskState() const { return loaded_.diskState; }

private:
    struct Loaded {
        uint32_t number = 0;
        uint32_t type = 0;
        int32_t fsIndex = 0;
        uint32_t sectorSize = 0;
        int sizeUnit = 0;
        int fractionDigits = 0;
        uint64_t freeSectors = 0;
        char16_t letter = 0;
        char16_t letters[2][2] = {{0, 0}, {0, 0}};  // [scheme 2/3][view 0/1]
        FXWString schemeNumber[2];
        FXWString linuxName[2];
        FXWString label;
        uint32_t mark = 0;
        uint32_t diskState = 0;
    };

    da_value computer_ = 0;
    da_value disk_ = 0;
    da_value identity_ = 0;
    uint64_t first_ = 0;
    uint64_t count_ = 0;
    bool unread_ = false;
    Loaded loaded_;
};
