/*
 * Gives the nodes of the disk tree a value form that outlives the library's moving selection. An
 * item copies handles or sector numbers from whatever is current when it is built, and makeCurrent
 * later drives the library back to that object. Since the object may have gone or changed by then,
 * makeCurrentChecked reads the library again and compares. Neither restores the earlier selection,
 * so a caller that needs it kept must save it first. Items own a cloned chain of parents and
 * compare by the object they stand for, not by address.
 */
#include "diskviews/da_browser_item.h"

#include "diskviews/da_browser_codes.h"
#include "diskaccess/front.h"

FX_ABSTRACT_CLASS_RECORD(FXQDaBrowserItem, FXQBrowserItem, nullptr, 0)
FX_CLASS_RECORD(FXQDaComputer, FXQDaBrowserItem, nullptr, 0)
FX_CLASS_RECORD(FXQDaExtended, FXQDaBrowserItem, nullptr, 0)

FXQDaBrowserItem::FXQDaBrowserItem() = default;

// The parent is cloned, so the caller may pass a local and let it go afterwards. This item owns
// the clone.
FXQDaBrowserItem::FXQDaBrowserItem(uint32_t kind, const FXQDaBrowserItem* parent) : kind_(kind) {
    if (parent) parent_ = static_cast<FXQDaBrowserItem*>(parent->clone());
}

// The parent chain is copied deeply: the destructor deletes parent_, and a shared pointer would be
// deleted twice.
FXQDaBrowserItem::FXQDaBrowserItem(const FXQDaBrowserItem& other)
    : FXQBrowserItem(other), kind_(other.kind_), flags_(other.flags_) {
    if (other.parent_) parent_ = static_cast<FXQDaBrowserItem*>(other.parent_->clone());
}

FXQDaBrowserItem::~FXQDaBrowserItem() { delete parent_; }

uint32_t FXQDaBrowserItem::relationTo(const FXQDaBrowserItem*) const { return RELATION_NONE; }

uint32_t FXQDaBrowserItem::relation(const FXQBrowserItem* other) const {
    const auto* item = dynamic_cast<const FXQDaBrowserItem*>(other);
    return item ? relationTo(item) : RELATION_NONE;
}

bool FXQDaBrowserItem::equals(const FXQBrowserItem* other) const { return relation(other) == RELATION_SAME; }

FXQBrowserItem* FXQDaBrowserItem::clone() const { return new FXQDaBrowserItem(*this); }

bool FXQDaBrowserItem::getText(uint32_t, FXWString&) const { return false; }

void FXQDaBrowserItem::makeCurrent() const {}

// Answers whether the library really stands on this item's object after makeCurrent. A computer or
// disk is confirmed by its handle, which must not be 0; an extended partition by its first sector
// and by still being extended.
bool FXQDaBrowserItem::makeCurrentChecked() const {
    makeCurrent();
    if (const auto* computer = dynamic_cast<const FXQDaComputer*>(this))
        return computer->computer() != 0 && da_get_value(DA_COMPUTER) == computer->computer();
    if (const auto* disk = dynamic_cast<const FXQDaDisk*>(this))
        return disk->disk() != 0 && da_get_value(DA_DISK) == disk->disk();
    if (const auto* extended = dynamic_cast<const FXQDaExtended*>(this))
        return da_get_value(DA_PARTITION) != 0 && da_get_value(DA_FIRST_SECTOR) == extended->firstSector() &&
               da_get_value(disktools::BROWSER_IS_EXTENDED) != 0;
    const auto* holder = dynamic_cast<const FXQDaHolder*>(this);
    if (!holder || da_get_value(DA_PARTITION) == 0) return false;
    // The disk is compared first, because a holder selected on another disk could otherwise agree
    // in the values tested below.
    if (da_get_value(disktools::BROWSER_HOLDER_DISK) != holder->disk()) return false;
    // Partitions are recognised by identity alone, so one that was moved or resized still matches.
    // Free areas are held to their sectors instead: one that shrank from 1000 sectors to 600 no
    // longer matches.
    if (kind_ >= KIND_PRIMARY)
        return da_get_value(DA_IS_PARTITION) != 0 && da_get_value(DA_HOLDER) == holder->identity();
    // Free space: the holder at the first sector must be a free area that
    // still begins there and covers what the item covers.
    return da_get_value(DA_IS_PARTITION) == 0 && da_get_value(DA_IS_FREE_SPACE) != 0 &&
           da_get_value(DA_FIRST_SECTOR) == holder->firstSector() &&
           da_get_value(DA_SECTOR_COUNT) == holder->sectorCount();
}

// ---- computer

FXQDaComputer::FXQDaComputer() = default;

FXQDaComputer::FXQDaComputer(const FXQDaBrowserItem* parent)
    : FXQDaBrowserItem(KIND_COMPUTER, parent), computer_(da_get_value(DA_COMPUTER)) {}

uint32_t FXQDaComputer::relationTo(const FXQDaBrowserItem* other) const {
    // Handles are not compared: two computer items count as the same, and the computer contains an
    // item of whatever other kind.
    return other->getKind() == KIND_COMPUTER ? RELATION_SAME : RELATION_CONTAINS;
}

FXQBrowserItem* FXQDaComputer::clone() const { return new FXQDaComputer(*this); }

void FXQDaComputer::makeCurrent() const {
    // The computer is selected first; then disk and partition are cleared so that no earlier
    // selection below it stays current.
    da_command(DA_COMPUTER, computer_);
    da_command(DA_DISK, 0);
    da_command(DA_PARTITION, 0);
}

// ---- extended partition

FXQDaExtended::FXQDaExtended() = default;

FXQDaExtended::FXQDaExtended(const FXQDaBrowserItem* parent)
    : FXQDaBrowserItem(KIND_EXTENDED, parent),
      computer_(da_get_value(DA_COMPUTER)),
      disk_(da_get_value(DA_DISK)),
      first_(da_get_value(DA_FIRST_SECTOR)),
      type_(static_cast<uint32_t>(da_get_value(DA_PARTITION_TYPE))) {}

uint32_t FXQDaExtended::relationTo(const FXQDaBrowserItem* other) const {
    // The same extended partition means the same disk and the same first sector; the stored type
    // plays no part, so a type change keeps the relation.
    if (const auto* extended = dynamic_cast<const FXQDaExtended*>(other))
        return extended->getKind() == getKind() && extended->disk_ == disk_ && extended->first_ == first_
                   ? RELATION_SAME
                   : RELATION_NONE;
    // A logical partition is contained as soon as it lies on the same disk; its sectors are not
    // compared with the extended partition's range.
    if (other->getKind() == KIND_LOGICAL) {
        const auto* holder = dynamic_cast<const FXQDaHolder*>(other);
        if (holder && holder->disk() == disk_) return RELATION_CONTAINS;
    }
    return RELATION_NONE;
}

FXQBrowserItem* FXQDaExtended::clone() const { return new FXQDaExtended(*this); }

void FXQDaExtended::makeCurrent() const {
    da_command(DA_DISK, disk_);
    da_command(DA_ENUM_DISK, disk_);
    da_command(DA_PARTITION, 0);
    // No handle is stored, so the disk's holders are walked from the start until one begins at
    // first_. If none does, the walk ends with partition 0 current, which makeCurrentChecked takes
    // as not found.
    for (;;) {
        da_command(DA_NEXT_HOLDER, 0);
        if (da_get_value(DA_PARTITION) == 0 || da_get_value(DA_FIRST_SECTOR) == first_) break;
    }
}
