#include "tables/table_entry.h"

#include "disk/chs.h"
#include "disk/computer.h"
#include "disk/in_use_question.h"
#include "runtime/message_catalogue.h"
#include "tables/boot_area.h"
#include "tables/boot_code.h"
#include "tables/holder.h"
#include "tables/partition_types.h"

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <optional>

#include "runtime/le_bytes.h"

// --- decoded entries ---------------------------------------------------------------

std::uint32_t decoded_entry::start() const { return Processor::Get32(raw.data() + 8); }
std::uint32_t decoded_entry::count() const { return Processor::Get32(raw.data() + 12); }
void decoded_entry::set_start(std::uint32_t value) { Processor::Put32(raw.data() + 8, value); }
void decoded_entry::set_count(std::uint32_t value) { Processor::Put32(raw.data() + 12, value); }

namespace {

thread_local bool quiet_reads = false;

// Every failing sector of a quiet read ends the transfer.
class refuse_all final : public io_error_answerer {
public:
    int answer(da_value, int, da_sector, da_value) override { return DA_IO_ABORT; }
};

enum class table_read { ok, failed, skipped };

// One sector read for the tables: asked about where it fails, or quietly.
table_read read_table_sector(stddisk* disk, da_sector sector, std::uint8_t* buffer) {
    const std::uint64_t skipped_before = disk->reads_skipped.load();
    refuse_all refuse;
    if (!disk->op_answered(DISK_OP_READ, sector, buffer, 1, nullptr, quiet_reads ? &refuse : nullptr))
        return table_read::failed;
    if (disk->reads_skipped.load() == skipped_before)
        return table_read::ok;
    // Zeros in place of the sector (an "ignore" now or from before).
    return quiet_reads ? table_read::failed : table_read::skipped;
}

// Decodes one sector's entries and boot-area record into a table.
void decode_table(stddisk* disk, table_holder* t, const std::uint8_t* sector) {
    const boot_area_parse record = parse_boot_area(sector, disk);
    if (!t->parent) {
        if (boot_area_record* area = disk->boot_area()) {
            area->start = record.has_start ? record.start : 0;
            area->bytes = {record.bytes[0], record.bytes[1], record.bytes[2], 0};
        }
        disk->set_boot_area_marked(record.layout != 0 ? 1 : 0);
        disk->set_signature(Processor::Get32(sector + 440));
    }
    for (int i = 0; i < 4; ++i) {
        decoded_entry& e = t->entry[i];
        std::memcpy(e.raw.data(), sector + 446 + 16 * i, 16);
        e.hidden = HIDDEN_NONE;
        e.target = nullptr;
        const std::uint8_t mapped = record.type_map[i];
        const std::uint8_t type = e.type();
        if (mapped != 0 && type == 0xBB) {
            e.set_type(mapped);
            e.hidden = HIDDEN_TYPE_BIT;
        } else if (mapped != 0 && type == 0 && e.start() != 0 && e.count() != 0) {
            e.set_type(mapped);
            e.hidden = HIDDEN_TYPE_MAP;
        } else if ((type & 0x10) && is_fat_or_ntfs_type(type & 0xEF)) {
            e.set_type(type & 0xEF);
            e.hidden = HIDDEN_TYPE_BIT;
        }
    }
}
// An entry whose place is what the disk holds keeps the CHS fields the disk
// holds for it: written by another system, they may follow another geometry.
void keep_disk_chs(table_holder* t) {
    if (!t->on_disk)
        return;
    for (int i = 0; i < 4; ++i) {
        decoded_entry& e = t->entry[i];
        const std::uint8_t* was = t->disk_bytes.data() + 16 * i;
        if (e.empty() || was[4] == 0 || std::memcmp(e.raw.data() + 8, was + 8, 8) != 0)
            continue;
        std::memcpy(e.raw.data() + 1, was + 1, 3);
        std::memcpy(e.raw.data() + 5, was + 5, 3);
    }
}
}  // namespace

bool table_sector_read(stddisk* disk, table_holder* t) {
    if (!t->parent && disk_state_check(disk))
        return true;  // an overlay or special disk: its MBR is not ours to read
    sector_buffer buffer(disk->sector_size);
    std::uint8_t* sector = buffer.data();
    const table_read read =
        disk->sector_size < 512 || !sector ? table_read::failed : read_table_sector(disk, t->first, sector);
    // A sector skipped at the user's answer reads as zeros: what it holds is
    // as unknown as a sector whose read failed, and it is kept so.
    t->read_skipped = read == table_read::skipped;
    if (read != table_read::ok) {
        t->flags |= HOLDER_READ_FAILED;
        return false;
    }
    t->mark_read();
    std::memcpy(t->disk_bytes.data(), sector + table_holder::kDiskBytesOffset, t->disk_bytes.size());
    t->on_disk = true;
    if (sector[510] != 0x55 || sector[511] != 0xAA) {
        t->flags |= HOLDER_NO_SIGNATURE;
        return true;
    }
    decode_table(disk, t, sector);
    return true;
}

bool table_sector_write(stddisk* disk, table_holder* t) {
    sector_buffer buffer(disk->sector_size);
    std::uint8_t* sector = buffer.data();
    const bool mbr = !t->parent;
    const bool marked = mbr && disk->boot_area_marked();
    // A sector that could not be read is never rebuilt from zeros.
    if (disk->sector_size < 512 || !sector || table_unread(t)) {
        t->flags |= HOLDER_WRITE_FAILED;
        return false;
    }
    keep_disk_chs(t);
    if (mbr) {
        // Read for the boot code it keeps, and asked nothing: a sector that
        // cannot be read (a weak one, that this write heals) gets a new one.
        bool readable = false;
        {
            quiet_table_reads quiet;
            readable = read_table_sector(disk, 0, sector) == table_read::ok;
        }
        const bool signed_sector = readable && sector[510] == 0x55 && sector[511] == 0xAA;
        if (!signed_sector)
            std::memset(sector, 0, disk->sector_size);
        const boot_area_record* area = disk->boot_area();
        if (!signed_sector || (marked && area && area->bytes[3] != 0))
            std::memcpy(sector, mbr_boot_code_template().data(), 426);
    } else {
        std::memset(sector, 0, disk->sector_size);
    }
    sector[510] = 0x55;
    sector[511] = 0xAA;

    // The MBR's boot flags are the user's: the writer never makes a
    // partition active that nobody chose. A logical table has no business
    // with them: without an active data entry all four are cleared.
    if (!mbr) {
        bool active_data = false;
        for (const decoded_entry& e : t->entry)
            if (!e.empty() && !is_extended_partition_type(e.type()) && (e.boot() & 0x80))
                active_data = true;
        if (!active_data)
            for (decoded_entry& e : t->entry)
                e.raw[0] = 0x00;
    }

    // Logical tables and a marked MBR carry a type map, written afresh.
    std::array<std::uint8_t, 4> type_map{};
    for (int i = 0; i < 4; ++i) {
        const decoded_entry& e = t->entry[i];
        std::uint8_t* out = sector + 446 + 16 * i;
        std::memcpy(out, e.raw.data(), 16);
        if (e.hidden == HIDDEN_NONE)
            continue;
        if (e.hidden == HIDDEN_TYPE_BIT && is_fat_or_ntfs_type(e.type())) {
            out[4] = e.type() | 0x10;
        } else if (!mbr || marked) {
            type_map[i] = e.type();
            if (e.type() != 0)
                out[4] = e.hidden == HIDDEN_TYPE_MAP ? 0x00 : 0xBB;
        }
    }
    if (!mbr || marked) {
        da_sector start = 0;
        std::array<std::uint8_t, 3> bytes{};
        if (marked)
            if (const boot_area_record* area = disk->boot_area()) {
                start = area->start;
                bytes = {area->bytes[0], area->bytes[1], area->bytes[2]};
            }
        write_boot_area(sector, type_map, start, bytes);
    }
    // A table sector the action did not guard with the rest of what it
    // writes (a partition edit's table) is looked at and asked about now;
    // one left out or in use is not written, and the command fails. An
    // overlay's sector 0 is written to sector 1.
    const da_sector guarded = t->first == 0 && disk->sector0_remapped() ? 2 : 1;
    std::optional<da_device_use_scope> guard;
    if (!disk->device_path.empty() && !da_write_guarded(disk, t->first, guarded)) {
        guard.emplace();
        // The walk compared the tables as it began; after a question that
        // waited they are read again, so that another program's table is
        // not undone.
        da_in_use_object object = da_in_use_object::by_tables(
            Processor::format_message_text(1763, static_cast<std::int64_t>(disk->disk_number())), disk,
            da_chosen_action::table_write, 0);
        object.compared_just_before = true;
        if (da_ask_before_write(*guard, disk, t->first, guarded, object) != da_in_use_answer::free) {
            t->flags |= HOLDER_WRITE_FAILED;
            return false;
        }
    }
    const bool written = disk->op(DISK_OP_WRITE, t->first, sector, 1, nullptr);
    // A sector whose write failed holds what nobody knows.
    t->on_disk = written;
    if (written)
        std::memcpy(t->disk_bytes.data(), sector + table_holder::kDiskBytesOffset, t->disk_bytes.size());
    else
        t->flags |= HOLDER_WRITE_FAILED;
    t->flags &= ~HOLDER_NO_SIGNATURE;
    t->changed = false;
    return written;
}

// --- entries ----------------------------------------------------------------------------

da_sector ptable_entry_start(const decoded_entry& entry, stddisk* disk, da_sector table_sector) {
    da_sector base = table_sector;
    if (is_extended_partition_type(entry.type())) {
        base = 0;
        holder* root = disk ? disk->model_table() : nullptr;
        if (root && root->entries())
            for (int i = 0; i < 4; ++i) {
                const decoded_entry& m = root->entries()[i];
                if (is_extended_partition_type(m.type()) && m.start() <= table_sector)
                    base = std::max<da_sector>(base, m.start());
            }
    }
    return base + entry.start();
}

void ptable_entry_fix_chs(decoded_entry* e, stddisk* disk, da_sector table_sector) {
    if (!e || !disk)
        return;
    const da_sector base = ptable_entry_start(*e, disk, table_sector) - e->start();
    const chs_geometry g = geometry_of(disk);
    const bool large = da_disk_large_geometry(disk);
    const auto zero = [](const std::uint8_t* b) { return b[0] == 0 && b[1] == 0 && b[2] == 0; };
    if (zero(e->chs_first())) {
        if (e->start() != 0)
            entry_chs_from_lba(e->raw.data(), base + e->start(), disk);
    } else if (e->start() == 0) {
        const chs_address a = unpack_chs(e->chs_first(), large);
        if (chs_less_equal(a, g)) {
            const da_sector lba = chs_to_lba(a, g);
            if (lba >= base)
                e->set_start(static_cast<std::uint32_t>(lba - base));
        }
    }
    if (!zero(e->chs_last()) && e->count() == 0) {
        const chs_address a = unpack_chs(e->chs_last(), large);
        if (chs_less_equal(a, g)) {
            const da_sector lba = chs_to_lba(a, g);
            if (lba + 1 >= e->start() + base)
                e->set_count(static_cast<std::uint32_t>(lba + 1 - (e->start() + base)));
        }
    } else if (zero(e->chs_last()) && e->count() != 0) {
        entry_chs_from_lba(e->raw.data() + 4, e->start() + e->count() + base - 1, disk);
    }
}

bool disk_state_check(stddisk* disk) {
    if (!disk)
        return false;
    if (disk->state() != 0xBB)
        return disk->state() != 0;
    std::uint8_t found = 0;
    sector_buffer buffer(disk->sector_size);
    for (;;) {
        std::uint8_t* sector = buffer.data();
        if (disk->sector_size != 512 || !sector || read_table_sector(disk, 0, sector) != table_read::ok ||
            sector[510] != 0x55 || sector[511] != 0xAA)
            break;
        std::uint8_t type = 0;
        for (int i = 0; i < 4 && type == 0; ++i)
            if (is_overlay_type(sector[446 + 16 * i + 4]))
                type = sector[446 + 16 * i + 4];
        if (type == 0x55 && !disk->sector0_remapped()) {
            disk->set_sector0_remap(true);
            continue;
        }
        found = type;
        break;
    }
    disk->set_state(found);
    return found != 0;
}

quiet_table_reads::quiet_table_reads() : outer_(quiet_reads) { quiet_reads = true; }
quiet_table_reads::~quiet_table_reads() { quiet_reads = outer_; }
