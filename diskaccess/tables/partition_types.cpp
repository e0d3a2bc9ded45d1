/*
 * Interprets partition type bytes and switches FAT and extended entries between their CHS and LBA
 * variants. The repair pass works on each disk's model table in two stages: it first puts eligible
 * entries back to CHS types, then raises to LBA types those whose sectors lie past the CHS limit.
 * The second stage only ever raises, so it depends on the first to undo an LBA type that is no
 * longer needed. Types are changed through a holder's parent entry, so a holder without one is
 * left alone. The predicates and the name lookup work on the byte alone.
 */
#include "tables/partition_types.h"

#include "disk/chs.h"
#include "disk/computer.h"
#include "tables/holder.h"
#include "tables/partition_entries.h"
#include "tables/table_check.h"

// Marked FAT12 data wins over size. Otherwise the sector count decides: 65535 sectors give 0x04,
// 65536 give 0x06. A null holder gives 0x06.
std::uint8_t chs_fat16_type(const holder* h) {
    if (h && h->user_data() && h->user_data()->marks_fat12())
        return 0x01;
    return h && h->count <= 65535 ? 0x04 : 0x06;
}

namespace {
// Returns early when the type already matches, so a table is flagged as changed only when one of
// its bytes really differs. With `mark` false the entry changes but the table's flag does not.
void retype(holder* h, std::uint8_t type, bool mark) {
    decoded_entry* e = h->parent_entry();
    if (!e || e->type() == type)
        return;
    e->set_type(type);
    if (mark)
        h->parent->changed = true;
}

// A null computer or disk places no restriction; a disk that is not valid never matches.
bool disk_matches(stddisk* d, da_computer* computer, stddisk* disk) {
    return d->valid && (!computer || d->computer == computer) && (!disk || d == disk);
}
}  // namespace

namespace {
// Climbs the parent links from above `h`, so a table at any depth over it counts, but `h` does not
// hold itself. A null `h` gives false.
bool holds(const holder* table, const holder* h) {
    for (const holder* t = h ? h->parent : nullptr; t; t = t->parent)
        if (t == table)
            return true;
    return false;
}
}  // namespace

bool fix_lba_partition_types(da_computer* computer, bool recheck, stddisk* disk, bool mark, const holder* only) {
    for (da_computer* c = da_computers().first; c; c = c->next)
        for (stddisk* d = c->disks.first; d; d = d->next) {
            if (!disk_matches(d, computer, disk))
                continue;
            // First stage: back to CHS types at every level of the chain. For example 0x0C becomes
            // 0x0B, 0x0F becomes 0x05, and 0x0E on a 40000-sector partition becomes 0x04 unless
            // its data is marked FAT12.
            for_each_in_chain(d->model_table(), [&](holder* h) {
                decoded_entry* e = h->parent_entry();
                // Holders without a parent entry have no type byte to change, and entries with a
                // nonzero `hidden` keep the type they have.
                if (!e || e->hidden != 0 || (only && h != only))
                    return;
                const std::uint8_t t = e->type();
                if (is_fat_type(t))
                    retype(h, is_fat16_type(t) ? chs_fat16_type(h) : 0x0B, mark);
                else if (is_extended_partition_type(t))
                    retype(h, 0x05, mark);
            });
        }
    if (!recheck)
        return true;
    // An explicit computer wins, then the disk's own; null means every computer is rechecked.
    da_computer* target = computer ? computer : disk ? disk->computer : nullptr;
    for (da_computer* c = da_computers().first; c; c = c->next) {
        if (target && c != target)
            continue;
        recheck_tables(c, disk);
        for (stddisk* d = c->disks.first; d; d = d->next) {
            // LBA types are given only on disks where `edd_used()` holds; elsewhere the result of
            // the first stage stands.
            if (!disk_matches(d, computer, disk) || !d->edd_used())
                continue;
            const da_sector limit = chs_limit_last_sector(d);
            auto* root = static_cast<table_holder*>(d->model_table());
            if (!root || !root->is_table())
                continue;
            // Entries of the root table are judged one by one, each by its own end.
            for (decoded_entry& e : root->entry) {
                holder* h = e.target.get();
                if (!h || !h->is_partition() || !is_fat_type(e.type()) || (only && h != only))
                    continue;
                const std::uint8_t l = h->letter_in_scheme(3);
                // Only a partition with a letter from C to Z is raised, and only when its last
                // sector is past the limit. With a limit of 1000, one ending at 1000 stays CHS,
                // while one ending at 1001 gets 0x0E or 0x0C.
                if (l >= 'C' && l <= 'Z' && h->last() > limit)
                    retype(h, is_fat16_type(e.type()) ? 0x0E : 0x0C, mark);
            }
            // The logical partition with the highest letter decides its chain.
            holder* top = nullptr;
            for_each_in_chain(root, [&](holder* h) {
                // Primaries were handled above; only logical partitions compete here.
                if (!h->is_partition() || h->is_primary())
                    return;
                const std::uint8_t l = h->letter_in_scheme(3);
                // The strict comparison keeps the first holder met if two report the same letter.
                if (l >= 'C' && l <= 'Z' && (!top || l > top->letter_in_scheme(3)))
                    top = h;
            });
            // Without a lettered logical partition nothing calls for an LBA extended type on this
            // disk.
            if (!top)
                continue;
            bool beyond = false;
            table_holder* t = top->parent;
            table_holder* first_level = nullptr;
            // Climbs from the table holding the top partition and stops below the root, so
            // `first_level` ends as the table whose entry sits in the root. That is the entry
            // retyped below.
            for (; t && t->parent; t = t->parent) {
                // A table sector past the limit is enough by itself, even if no lettered partition
                // in that table ends beyond it.
                if (t->first > limit)
                    beyond = true;
                for (decoded_entry& e : t->entry)
                    if (e.target && e.target->is_partition()) {
                        const std::uint8_t l = e.target->letter_in_scheme(3);
                        if (l >= 'C' && l <= 'Z' && e.target->last() > limit)
                            beyond = true;
                    }
                first_level = t;
            }
            // With `only` set, the extended entry changes just when that partition lies somewhere
            // under it.
            if (beyond && first_level && (!only || holds(first_level, only)))
                retype(first_level, 0x0F, mark);
        }
    }
    // The result is that of the table check, not whether a type was changed. With neither filter
    // given, the local computer is checked.
    return check_partition_tables(target ? target : local_computer_get(), 0, disk);
}

// Types outside the FAT and extended groups are passed on unchanged. With `lba` set 0x06 becomes
// 0x0E; without it 0x0E goes back to 0x01, 0x04 or 0x06 as `chs_fat16_type` decides. A null holder
// or one without a parent entry is ignored.
void set_lba_type(holder* h, bool lba, bool mark) {
    decoded_entry* e = h ? h->parent_entry() : nullptr;
    if (!e)
        return;
    std::uint8_t t = e->type();
    if (h->is_table())
        t = lba ? 0x0F : 0x05;
    else if (is_fat16_type(t))
        t = lba ? 0x0E : chs_fat16_type(h);
    else if (is_fat32_type(t))
        t = lba ? 0x0C : 0x0B;
    set_partition_type(h, t, mark);
}

// --- predicates ----------------------------------------------------------------------

bool is_extended_partition_type(std::uint8_t t) { return t == 0x05 || t == 0x0F; }
// Includes the extended type 0x0F, so a true result does not imply a FAT partition.
bool is_lba_partition_type(std::uint8_t t) { return t == 0x0C || t == 0x0E || t == 0x0F; }
bool is_chs_fat16_type(std::uint8_t t) { return t == 0x01 || t == 0x04 || t == 0x06; }
bool is_fat16_type(std::uint8_t t) { return is_chs_fat16_type(t) || t == 0x0E; }
bool is_fat32_type(std::uint8_t t) { return t == 0x0B || t == 0x0C; }
bool is_fat_type(std::uint8_t t) { return is_fat16_type(t) || is_fat32_type(t); }
bool is_fat_or_ntfs_type(std::uint8_t t) { return is_fat_type(t) || t == 0x07; }
bool is_chs_fat16_or_ntfs_type(std::uint8_t t) { return is_chs_fat16_type(t) || t == 0x07; }
bool is_overlay_type(std::uint8_t t) { return t == 0x42 || t == 0x44 || t == 0x54 || t == 0x55; }
// Ignores the CHS or LBA variant but keeps the FAT widths apart: 0x06 matches 0x0E, not 0x0B.
// Extended types get no such grouping, so 0x05 and 0x0F differ.
bool same_type_family(std::uint8_t a, std::uint8_t b) {
    return a == b || (is_fat16_type(a) && is_fat16_type(b)) || (is_fat32_type(a) && is_fat32_type(b));
}
// Wider than `same_type_family`: any two FAT types match, such as 0x06 and 0x0B.
bool same_fat_family(std::uint8_t a, std::uint8_t b) { return a == b || (is_fat_type(a) && is_fat_type(b)); }
// Zero and extended types are refused in either mode; `strict` also refuses the overlay types.
bool is_usable_partition_type(std::uint8_t t, bool strict) {
    return t != 0 && !is_extended_partition_type(t) && !(strict && is_overlay_type(t));
}

// --- type names -----------------------------------------------------------------------------

namespace {
struct type_name {
    std::uint8_t type;
    const char* text;
};
// Keep 0xFF as the last row: the lookup stops there, so a row placed after it would never be
// found.
constexpr type_name type_names[] = {
    {0x00, "Unused"}, {0x01, "FAT12"}, {0x02, "Xenix root"}, {0x03, "Xenix /usr"},
    {0x04, "FAT16 (<32M)"}, {0x05, "Extended"}, {0x06, "FAT16"}, {0x07, "NTFS, HPFS"},
    {0x08, "AIX Boot"}, {0x09, "AIX Data"}, {0x0A, "OS/2 BootManager"}, {0x0B, "FAT32"},
    {0x0C, "FAT32 LBA"}, {0x0E, "FAT16 LBA"}, {0x0F, "Extended LBA"}, {0x10, "Opus"},
    {0x11, "Hidden FAT12"}, {0x12, "Compaq Setup"}, {0x13, "B-TRON"},
    {0x14, "Hidden FAT16 (<32M)"}, {0x16, "Hidden FAT16"}, {0x17, "Hidden NTFS, HPFS"},
    {0x18, "AST WinSwap"}, {0x19, "Photon"}, {0x1B, "Hidden FAT32"}, {0x1C, "Hidden FAT32 LBA"},
    {0x1E, "Hidden FAT16 LBA"}, {0x20, "OFS1"}, {0x22, "Oxygen"}, {0x24, "NEC DOS"},
    {0x35, "OS/2 JFS"}, {0x38, "Theos 3.x"}, {0x39, "Theos 4.x spanned, Plan 9"},
    {0x3A, "Theos 4.x 4G"}, {0x3B, "Theos 4.x extended"}, {0x3C, "PartitionMagic"},
    {0x40, "Venix"}, {0x41, "Minix, PersonalRisc Boot"}, {0x42, "LDM, SFS, LinuxSwp/DR-DOS"},
    {0x43, "LinuxNat/DR-DOS"}, {0x44, "Roxio GoBack"}, {0x45, "Eumel/Ergos 45h, Boot-US"},
    {0x46, "Eumel/Ergos 46h"}, {0x47, "Eumel/Ergos 47h"}, {0x48, "Eumel/Ergos 48h"},
    {0x4D, "QNX 4.x first"}, {0x4E, "QNX 4.x second"}, {0x4F, "QNX 4.x third, Oberon"},
    {0x50, "DM R/O, Lynx RTOS"}, {0x51, "DM6 Aux1, DM R/W"}, {0x52, "CP/M, Microport System V"},
    {0x53, "DM6 Aux3"}, {0x54, "Ontrack DDO"}, {0x55, "EZ-BIOS"}, {0x56, "GoldenBow VFeature"},
    {0x57, "DrivePro"}, {0x5C, "Priam EDisk"}, {0x61, "SpeedStor"}, {0x63, "Unix"},
    {0x64, "NetWare 2.x, PC-ARMOUR"}, {0x65, "NetWare 3.x+"}, {0x67, "Novell 67h"},
    {0x68, "Novell 68h"}, {0x69, "Novell 69h"}, {0x70, "DiskSecure Multi-Boot"},
    {0x74, "Scramdisk"}, {0x75, "PC/IX"}, {0x78, "XOSL"}, {0x7E, "F.I.X."},
    {0x80, "MINIX 1.1-1.4a"}, {0x81, "MINIX 1.4b+, ADM"}, {0x82, "Linux swap, Solaris"},
    {0x83, "Linux native"}, {0x84, "Hibernation, OS/2 C: Hidden"}, {0x85, "Linux extended"},
    {0x86, "FAT16 volume set"}, {0x87, "NTFS volume set"}, {0x8A, "AiR-BOOT"},
    {0x8B, "FAT32 volume set"}, {0x8C, "FAT32 LBA volume set"}, {0x8D, "Free FDISK FAT12"},
    {0x8E, "Linux LVM"}, {0x90, "Free FDISK FAT16 (<32M)"}, {0x91, "Free FDISK extended"},
    {0x92, "Free FDISK FAT16"}, {0x93, "Amoeba native"}, {0x94, "Amoeba BBT"},
    {0x95, "MIT EXOPC"}, {0x97, "Free FDISK FAT32"}, {0x98, "Free FDISK FAT32 LBA"},
    {0x99, "DCE376"}, {0x9A, "Free FDISK FAT16 LBA"}, {0x9B, "Free FDISK extended LBA"},
    {0x9F, "BSDI"}, {0xA0, "Laptop hibernation"}, {0xA1, "NEC hibernation"},
    {0xA5, "FreeBSD, BSD/386"}, {0xA6, "OpenBSD"}, {0xA7, "NEXTSTEP"}, {0xA8, "Apple UFS"},
    {0xA9, "NetBSD"}, {0xAA, "Olivetti service"}, {0xAB, "Apple Booter"},
    {0xAE, "ShagOS native"}, {0xAF, "ShagOS swap"}, {0xB0, "BootStar Dummy"},
    {0xB7, "BSDI old native"}, {0xB8, "BSDI old swap"}, {0xBB, "Quorvel hidden"},
    {0xBC, "Quorvel Vault Area"}, {0xBE, "Solaris 8 boot"}, {0xC0, "CTOS, REAL/32 small"},
    {0xC1, "DR-DOS FAT12"}, {0xC2, "Hidden Linux swap"}, {0xC3, "Hidden Linux native"},
    {0xC4, "DR-DOS FAT16 (<32M)"}, {0xC6, "DR-DOS FAT16, FAT16 set corrupted"},
    {0xC7, "Syrinx boot, NTFS set corrupted"}, {0xCB, "DR-DOS FAT32"},
    {0xCC, "DR-DOS FAT32 LBA"}, {0xCD, "CTOS memdump"}, {0xCE, "DR-DOS FAT16 LBA"},
    {0xD0, "REAL/32 big"}, {0xD1, "Multiuser DOS FAT12"}, {0xD4, "Multiuser DOS FAT16 (<32M)"},
    {0xD5, "Multiuser DOS extended"}, {0xD6, "Multiuser DOS FAT16"}, {0xD8, "CP/M-86"},
    {0xDB, "Concurrent DOS, CTOS"}, {0xDD, "Hidden CTOS memdump"}, {0xDE, "EISA configuration"},
    {0xDF, "DG/UX"}, {0xE0, "ST AVFS"}, {0xE1, "SpeedStor FAT12"}, {0xE3, "SpeedStor R/O"},
    {0xE4, "SpeedStor FAT16"}, {0xEB, "BeOS"}, {0xED, "BootIt EMBR"}, {0xEE, "EFI header"},
    {0xEF, "EFI file system"}, {0xF0, "Linux/PA-RISC boot"}, {0xF1, "StorageDimensions"},
    {0xF2, "DOS Secondary"}, {0xF4, "SpeedStor large, Prologue single"},
    {0xF5, "Prologue multi"}, {0xFB, "VMware native"}, {0xFC, "VMware swap"},
    {0xFD, "Linux raid"}, {0xFE, "SpeedStor (>1024), LanStep, PS/2 IML"}, {0xFF, "Xenix BBT"},
};
}  // namespace

// Gives null for a type with no row, such as 0x0D, so callers must test the result before printing
// it.
const char* da_partition_type_name(std::uint8_t type) {
    for (const type_name& n : type_names) {
        if (n.type == type)
            return n.text;
        if (n.type == 0xFF)
            break;
    }
    return nullptr;
}
