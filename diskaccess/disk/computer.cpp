/*
 * Holds one global list of computers, which each enter on construction and leave on destruction,
 * and answers lookups and orderings by walking that list and the disks each computer owns. Making
 * the local computer runs a refresh at once: old marks on the disks are turned over, discovery
 * runs, disks marked gone lose their tables, and an installed function then handles the partition
 * tables. Sector 0 helpers read the disk signature and replace boot code through the disk's own
 * operations. A separate counter decides whether a disk change is announced at once or held as one
 * pending notice.
 */
#include "disk/computer.h"

#include "disk/discovery.h"
#include "diskaccess/hooks.h"
#include "disk/volume.h"
#include "runtime/trace.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

da_list<da_computer> computer_list;
// Ids start at 1, so the 0 that computer_id_of returns for a missing disk or computer never names
// the first one made.
std::uint32_t computer_ids = 1;
local_computer* the_local_computer = nullptr;

std::atomic<table_refresh_fn> table_refresh{nullptr};

int change_counter = 0;
bool change_pending = false;

// The lower rank sorts first. With bus_flag set the order is IDE 0, ATA RAID 1, SCSI 2; without it
// SCSI 0, IDE 1, ATA RAID 2. FireWire, USB and unlisted kinds follow in both cases.
std::uint32_t bus_rank(std::uint32_t kind, bool bus_flag) {
    switch (kind) {
    case BUS_SCSI: return bus_flag ? 2 : 0;
    case BUS_IDE: return bus_flag ? 0 : 1;
    case BUS_ATA_RAID: return bus_flag ? 1 : 2;
    case BUS_FIREWIRE: return 3;
    case BUS_USB: return 4;
    default: return 5;
    }
}

// Keeps list order and skips disks that refresh marked invalid, which stay in the computer's list.
// A null computer gives an empty list.
std::vector<stddisk*> valid_disks(da_computer* computer) {
    std::vector<stddisk*> list;
    if (computer)
        for (stddisk* d = computer->disks.first; d; d = d->next)
            if (d->valid)
                list.push_back(d);
    return list;
}

}  // namespace

// --- computers -------------------------------------------------------------

da_computer::da_computer() : id(computer_ids++) { computer_list.push_back(this); }

da_computer::~da_computer() {
    // Tables and real tables of all disks are released in a pass of their own, while every disk
    // object still exists; delete_all frees the disks only at the end.
    for (stddisk* d = disks.first; d; d = d->next) {
        d->drop_tables();
        if (owned_holder* real = d->real_table_ref())
            real->reset();
    }
    computer_list.unlink(this);
    locations.delete_all();
    disks.delete_all();
}

holder* da_computer::holder_by_letter(const char16_t*) { return nullptr; }

bool da_computer::discover(std::uint32_t) { return false; }

local_computer::local_computer(std::uint32_t init_flags) {
    the_local_computer = this;  // its disks find it while it is being made
    // Bit 0 makes refresh call discover. The call works from this constructor because the object
    // already counts as a local_computer; from the base constructor the base discover would run
    // and find nothing.
    refresh_flags |= 3;
    refresh(this, init_flags);
}

local_computer::~local_computer() {
    // Volumes of the holders go with the holders when the disks are deleted.
    da_removable_devices().clear();
    if (volume_mounter_hook* mounter = da_get_volume_mounter())
        mounter->release();
    // This body runs before the base destructor, so the global pointer is already null while the
    // disks are being deleted.
    if (the_local_computer == this)
        the_local_computer = nullptr;
}

vol_handler* local_computer::new_volume() {
    volume_mounter_hook* mounter = da_get_volume_mounter();
    return mounter ? mounter->new_volume() : nullptr;
}

holder* local_computer::holder_by_letter(const char16_t* text) {
    // Letters live on partitions, which the partition-table code owns.
    (void)text;
    return nullptr;
}

bool local_computer::discover(std::uint32_t) {
    da_discover_local_disks(da_discovery_config());
    return true;
}

bool local_computer::assign_mount_letters() {
    volume_mounter_hook* mounter = da_get_volume_mounter();
    if (!mounter)
        return false;
    mounter->assign_letters();
    own_letter_scheme = 7;
    // The mounter's mask has two more letters at the bottom than free_letters, where bit 0 is C. A
    // mask of 0x1C (bits 2 to 4) becomes 0x7, so C, D and E are free. The saved copy is set too,
    // so a later restore does not bring back an older mask.
    free_letters = saved_free_letters = mounter->free_letters() >> 2;
    return false;
}

da_list<da_computer>& da_computers() { return computer_list; }

local_computer* local_computer_get() { return the_local_computer; }

local_computer* local_computer_get_or_create(std::uint32_t init_flags) {
    // The constructor stores the pointer itself, so the result of new is not needed here. When the
    // computer already exists, init_flags has no effect.
    if (!the_local_computer)
        new local_computer(init_flags);
    return the_local_computer;
}

da_computer* da_find_computer(std::uint32_t id) {
    for (da_computer* c = computer_list.first; c; c = c->next)
        if (c->id == id)
            return c;
    return nullptr;
}

// A null `after` starts at the front of the list, and an empty predicate accepts every computer.
// Passing the last result back in continues the walk.
da_computer* da_next_computer(da_computer* after,
                              const std::function<bool(da_computer*)>& predicate) {
    for (da_computer* c = after ? after->next : computer_list.first; c; c = c->next)
        if (!predicate || predicate(c))
            return c;
    return nullptr;
}

void delete_computers_matching(const std::function<bool(da_computer*)>& predicate) {
    da_computer* c = computer_list.first;
    while (c) {
        // The next link is read before the delete, because the destructor unlinks the computer and
        // frees it. An empty predicate deletes all computers.
        da_computer* next = c->next;
        if (!predicate || predicate(c))
            delete c;
        c = next;
    }
}

bool any_computer_changed() {
    for (da_computer* c = computer_list.first; c; c = c->next)
        if (c->changed)
            return true;
    return false;
}

// There is one saved mask per computer, so a second save replaces the first; saves do not nest.
void save_letter_masks() {
    for (da_computer* c = computer_list.first; c; c = c->next)
        c->saved_free_letters = c->free_letters;
}

void restore_letter_masks() {
    for (da_computer* c = computer_list.first; c; c = c->next)
        c->free_letters = c->saved_free_letters;
}

// --- disk lookups ----------------------------------------------------------

stddisk* da_find_disk(da_value handle) {
    for (da_computer* c = computer_list.first; c; c = c->next)
        for (stddisk* d = c->disks.first; d; d = d->next)
            if (d->handle() == handle)
                return d;
    return nullptr;
}

// Walks the disks of all computers as one sequence. Null starts it, computers without disks are
// passed over, and a last disk that has no computer ends it.
stddisk* da_next_disk(stddisk* disk) {
    if (disk && disk->next)
        return disk->next;
    da_computer* c = disk ? (disk->computer ? disk->computer->next : nullptr) : computer_list.first;
    for (; c; c = c->next)
        if (c->disks.first)
            return c->disks.first;
    return nullptr;
}

stddisk* disk_by_bios_number(da_computer* computer, std::uint8_t number) {
    if (!computer)
        return nullptr;
    // The number counts only while has_bios_number is set, so a value left in bios_number cannot
    // match by itself.
    for (stddisk* d = computer->disks.first; d; d = d->next)
        if (d->has_bios_number && d->bios_number == number)
            return d;
    return nullptr;
}

stddisk* first_bios_disk(stddisk* disk) {
    if (!disk || !disk->has_bios_number)
        return nullptr;
    // BIOS numbers hard disks from 0x80, so this finds the first one on the same computer, which
    // may be the given disk itself.
    return disk_by_bios_number(disk->computer, 0x80);
}

// Returns the first match in list order. With `duplicate` given, the search goes on to a second
// match and then sets it to true; it is never set to false here, so the caller must clear it
// first.
stddisk* disk_by_signature(da_computer* computer, std::uint32_t signature, bool* duplicate) {
    if (!computer)
        return nullptr;
    stddisk* found = nullptr;
    for (stddisk* d = computer->disks.first; d; d = d->next) {
        if (d->signature() != signature)
            continue;
        if (!found) {
            found = d;
            if (!duplicate)
                break;
        } else {
            *duplicate = true;
            break;
        }
    }
    return found;
}

stddisk* disk_by_reserved_value(da_computer* computer, std::uint32_t value) {
    // A value of 0 means none and is refused, since it would otherwise match the first disk whose
    // value is 0.
    if (!computer || value == 0)
        return nullptr;
    for (stddisk* d = computer->disks.first; d; d = d->next)
        if (d->reserved_value() == value)
            return d;
    return nullptr;
}

std::uint32_t computer_id_of(const stddisk* disk) {
    return disk && disk->computer ? disk->computer->id : 0;
}

da_value handle_of(const stddisk* disk) { return disk ? disk->handle() : 0; }

// --- order -----------------------------------------------------------------

bool disk_less(const stddisk* a, const stddisk* b, bool bus_flag) {
    // Disks with a BIOS number come before those without and are ordered by that number alone. The
    // rest compare by bus rank, host, bus and target in turn; a full tie is false both ways, so
    // the stable sort keeps their list order.
    if (a->has_bios_number != b->has_bios_number)
        return a->has_bios_number;
    if (a->has_bios_number)
        return a->bios_number < b->bios_number;
    const std::uint32_t ra = bus_rank(a->location.kind, bus_flag);
    const std::uint32_t rb = bus_rank(b->location.kind, bus_flag);
    if (ra != rb)
        return ra < rb;
    if (a->location.host != b->location.host)
        return a->location.host < b->location.host;
    if (a->location.bus != b->location.bus)
        return a->location.bus < b->location.bus;
    return a->location.target < b->location.target;
}

void sort_disks(std::vector<stddisk*>& disks, bool bus_flag) {
    std::stable_sort(disks.begin(), disks.end(),
                     [bus_flag](const stddisk* a, const stddisk* b) { return disk_less(a, b, bus_flag); });
}

// With order_flag 0, every valid disk with a BIOS number is taken and sorted by it. Otherwise only
// the leading run in list order counts: for 0x81, none, 0x80 the first way gives 0x80, 0x81 and
// the second only 0x81.
std::vector<stddisk*> bios_disks(da_computer* computer) {
    std::vector<stddisk*> list;
    if (!computer)
        return list;
    for (stddisk* d : valid_disks(computer)) {
        if (computer->order_flag == 0) {
            if (d->has_bios_number)
                list.push_back(d);
        } else {
            if (!d->has_bios_number)
                break;
            list.push_back(d);
        }
    }
    if (computer->order_flag == 0)
        std::stable_sort(list.begin(), list.end(),
                         [](const stddisk* a, const stddisk* b) { return a->bios_number < b->bios_number; });
    return list;
}

// `given` goes first, unchanged, and the valid disks without a BIOS number follow, SCSI before
// IDE. It should hold numbered disks only, such as the result of bios_disks, or a disk appears
// twice. With order_flag 1 the list order is already final and `given` is ignored.
std::vector<stddisk*> all_disks_bus_sorted(da_computer* computer, const std::vector<stddisk*>& given) {
    if (!computer)
        return {};
    if (computer->order_flag == 1)
        return valid_disks(computer);
    std::vector<stddisk*> list = given;
    std::vector<stddisk*> rest;
    for (stddisk* d : valid_disks(computer))
        if (!d->has_bios_number)
            rest.push_back(d);
    sort_disks(rest, false);
    list.insert(list.end(), rest.begin(), rest.end());
    return list;
}

std::vector<stddisk*> all_disks_list_order(da_computer* computer, const std::vector<stddisk*>& given) {
    if (!computer)
        return {};
    std::vector<stddisk*> list = given;
    std::vector<stddisk*> rest;
    for (stddisk* d : valid_disks(computer))
        if (!d->has_bios_number)
            rest.push_back(d);
    // Here order_flag 1 is what causes sorting, with IDE first; any other value leaves the
    // unnumbered disks in list order.
    if (computer->order_flag == 1)
        sort_disks(rest, true);
    list.insert(list.end(), rest.begin(), rest.end());
    return list;
}

// --- sector 0 -------------------------------------------------------------

void read_signature(stddisk* disk) {
    if (!disk)
        return;
    sector_buffer buffer(disk->sector_size);
    std::uint8_t* sector = buffer.data();
    std::uint32_t signature = 0;
    // The four bytes are little-endian: 78 56 34 12 gives 0x12345678. The top byte is widened
    // before its shift so that it cannot reach the sign bit of an int. After a failed read, or
    // with sectors under 512 bytes, 0 is stored over the former signature.
    if (disk->sector_size >= 512 && sector && disk->op(DISK_OP_READ, 0, sector, 1, nullptr))
        signature = sector[440] | (sector[441] << 8) | (sector[442] << 16) |
                    (static_cast<std::uint32_t>(sector[443]) << 24);
    disk->set_signature(signature);
}

// The sector is read first so that bytes outside the copied ranges are written back as they were.
// `code` must hold at least 446 bytes. Both modes replace bytes 440-443, where the signature lies,
// but the signature held by the disk object is not updated here.
bool write_boot_code(const std::uint8_t* code, stddisk* disk, bool keep) {
    if (!disk || !code || disk->sector_size < 512)
        return false;
    sector_buffer buffer(disk->sector_size);
    std::uint8_t* sector = buffer.data();
    if (!sector || !disk->op(DISK_OP_READ, 0, sector, 1, nullptr))
        return false;
    if (keep) {
        // Bytes 426-439 hold the boot-area record; the partition entries
        // from byte 446 on are never taken from the code sector.
        std::memcpy(sector, code, 426);
        std::memcpy(sector + 440, code + 440, 6);
    } else {
        std::memcpy(sector, code, 446);
    }
    return disk->op(DISK_OP_WRITE, 0, sector, 1, nullptr);
}

void reread_all_tables() {
    // A disk that fails is only traced, and the walk goes on to the others.
    for (da_computer* c = computer_list.first; c; c = c->next)
        for (stddisk* d = c->disks.first; d; d = d->next)
            if (!d->op(DISK_OP_REREAD_TABLE, 0, nullptr, 0, nullptr))
                // The disk holds the tables; only the kernel's view of them is old.
                Processor::trace(3, 0x0002, 4,
                                 ("The kernel did not read the partition tables of " + d->device_path +
                                  " again")
                                     .c_str());
}

// --- refresh ---------------------------------------------------------------

void da_set_table_refresh(table_refresh_fn fn) { table_refresh.store(fn); }

std::uint32_t refresh(da_computer* computer, std::uint32_t init_flags) {
    if (!computer)
        return 0;
    const std::uint32_t flags = computer->refresh_flags;
    computer->refresh_flags &= ~3u;
    if (computer->busy)
        return 0;
    // Turns over the marks of the last scan before a new one: flags of 3 (found, gone) become 12
    // (copies, reread). As the gone mark is cleared here, one seen after discovery was set during
    // this refresh.
    for (stddisk* d = computer->disks.first; d; d = d->next) {
        std::uint32_t f = d->flags();
        if (f & DISK_FLAG_FOUND)
            f = (f & ~DISK_FLAG_FOUND) | DISK_FLAG_REREAD;
        f &= ~DISK_FLAG_GONE;
        f |= DISK_FLAG_COPIES;
        d->set_flags(f);
    }
    std::uint32_t result = 0;
    if ((flags & 1) && computer->discover(init_flags))
        result |= 1;
    if (computer->busy)
        return result;
    for (stddisk* d = computer->disks.first; d; d = d->next) {
        if (!(d->flags() & DISK_FLAG_GONE))
            continue;
        d->drop_tables();
        if (owned_holder* real = d->real_table_ref())
            real->reset();
        // The disk object stays in the list, so the positions of the disks behind it do not shift;
        // valid_disks leaves it out from now on.
        d->valid = false;
        result |= 2;
    }
    // The pointer is loaded once, so the test and the call use the same function. Its return value
    // replaces the result, so it must pass on the bits it was given.
    if (auto tables = table_refresh.load())
        result = tables(computer, result, flags);
    return result;
}

// --- disk-change notices ---------------------------------------------------

void da_disk_changes_enter() {
    // The count is raised and the pending mark cleared before the hook is called, so a change
    // reported from inside the hook is announced directly and not left pending.
    ++change_counter;
    if (change_pending) {
        change_pending = false;
        da_call_disks_changed_hook();
    }
}

void da_disk_changes_leave() {
    // The count stops at 0, so an extra leave cannot make a later enter count for nothing.
    if (change_counter > 0)
        --change_counter;
}

// Only the count is reset; a pending notice still waits for the next enter.
void da_disk_changes_reset() { change_counter = 0; }

int da_disk_changes_counter() { return change_counter; }

void da_report_disk_change() {
    if (change_counter > 0)
        da_call_disks_changed_hook();
    else
        change_pending = true;
}
