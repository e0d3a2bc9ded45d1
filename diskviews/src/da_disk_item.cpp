/*
 * Describes one disk in two stages. Construction takes only the handles and the state, enough to
 * tell the kind of disk and compare it with other items. The load then fetches number, size,
 * interface and identification in one visit to the library, with the selection restored
 * afterwards. Copies carry the loaded values along, so a clone need not fetch them again.
 */
#include <cstdint>
#include <utility>

#include <unicode/unistr.h>

#include "diskviews/da_browser_codes.h"
#include "diskaccess/front.h"
#include "diskviews/da_browser_item.h"
#include "runtime/size_format.h"

FX_CLASS_RECORD(FXQDaDisk, FXQDaBrowserItem, nullptr, 0)

FXQDaDisk::FXQDaDisk() = default;

FXQDaDisk::FXQDaDisk(const FXQDaBrowserItem* parent)
    : FXQDaBrowserItem(KIND_DISK, parent), computer_(da_get_value(DA_COMPUTER)), disk_(da_get_value(DA_DISK)) {
    // A volume disk gets its kind first and its state is not read. For the others state 0 keeps
    // KIND_DISK, 66 has a kind of its own and the remaining states share KIND_DISK_STATE.
    if (disktools::BrowserVolumeDisk()) {
        kind_ = KIND_DISK_VOLUMES;
        return;
    }
    state_ = static_cast<uint32_t>(da_get_value(DA_DISK_STATE));
    if (state_ != 0) kind_ = state_ == 66 ? KIND_DISK_STATE_66 : KIND_DISK_STATE;
}

FXQDaDisk::FXQDaDisk(const FXQDaDisk& other)
    : FXQDaBrowserItem(other), computer_(other.computer_), disk_(other.disk_), state_(other.state_),
      loaded_(other.loaded_) {}

uint32_t FXQDaDisk::relationTo(const FXQDaBrowserItem* other) const {
    const uint32_t kind = other->getKind();
    // These range tests rely on the order of the kind constants: the disk kinds lie together, and
    // the kinds from extended partition to volume do too. A new kind must be placed with that in
    // mind.
    if (kind >= KIND_DISK && kind <= KIND_DISK_VOLUMES)
        return other->diskHandle() == disk_ ? RELATION_SAME : RELATION_NONE;
    if (kind >= KIND_EXTENDED && kind <= KIND_VOLUME)
        return other->diskHandle() == disk_ ? RELATION_CONTAINS : RELATION_NONE;
    return RELATION_NONE;
}

FXQBrowserItem* FXQDaDisk::clone() const { return new FXQDaDisk(*this); }

void FXQDaDisk::makeCurrent() const {
    da_command(DA_DISK, disk_);
    // Clears the partition so that later reads concern the disk itself and not a holder selected
    // before.
    da_command(DA_PARTITION, 0);
}

void FXQDaDisk::load() {
    if (isLoaded()) return;
    {
        // The inner block ends the frame, and so restores the selection, before the item is marked
        // as loaded.
        disktools::BrowserFrame frame({});
        makeCurrent();
        Loaded l;
        l.number = static_cast<uint32_t>(da_get_value(DA_DISK_NUMBER));
        l.sectorSize = static_cast<uint32_t>(da_get_value(DA_SECTOR_SIZE));
        // Sector numbers are 64-bit: a disk of 2^32 sectors or more keeps its size.
        const da_value last = da_get_value(DA_LAST_SECTOR);
        // The library gives the last sector's number, counted from 0, hence the one added: last
        // sector 999 means 1000 sectors. The test for a current disk keeps a vanished one at 0
        // instead of 1.
        l.sectorCount = da_get_value(DA_DISK) != 0 ? last + 1 : 0;
        // Both factors are 64-bit, so the product is not cut at 4 GiB: 8388608 sectors of 512
        // bytes already give 4294967296.
        const double capacity = static_cast<double>(l.sectorCount * static_cast<uint64_t>(l.sectorSize));
        l.sizeUnit = Processor::size_unit_index(capacity, 0);
        l.fractionDigits = Processor::size_fraction_digits(capacity, l.sizeUnit, 1000);
        l.interfaceCode = static_cast<uint32_t>(da_get_value(disktools::BROWSER_INTERFACE));
        // Controller, channel and position are asked for only when an interface is known;
        // otherwise they keep the defaults of the fresh record.
        if (l.interfaceCode != 0) {
            l.controller = static_cast<uint32_t>(da_get_value(disktools::BROWSER_CONTROLLER));
            l.channel = static_cast<uint32_t>(da_get_value(disktools::BROWSER_CHANNEL));
            l.position = static_cast<uint32_t>(da_get_value(disktools::BROWSER_POSITION));
        }
        flags_ = 0;
        // The value is the address of a UTF-8 text, or 0 when there is none, in which case the
        // identification keeps its default.
        if (const auto* ident = reinterpret_cast<const char*>(da_get_value(disktools::BROWSER_DISK_IDENT)))
            l.ident = FXWString(icu::UnicodeString::fromUTF8(ident));
        loaded_ = std::move(l);
    }
    // Set last, after the record is in place, because a loaded item returns at the top and is not
    // read again.
    flags_ |= FLAG_LOADED;
}
