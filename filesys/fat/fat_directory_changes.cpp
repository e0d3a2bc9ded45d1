// Changes to FAT directories: new entries with their short names and
// long-name entries, removal, moves, attributes, short names, and putting
// entries first in the root.
#include <algorithm>
#include <cstring>
#include <memory>

#include "fat_entry.h"
#include "fat_names.h"
#include "fat_objects.h"

namespace {

// At 13 units to an entry, 255 units need 20 long entries, which is as far back as LongName looks.
constexpr std::uint32_t kMaxNameUnits = 255;

const char kHex[] = "0123456789ABCDEF";

// Uses one clock reading for all the stamps; the access stamp has a date only. If the time cannot
// be expressed as a FAT date, the fields keep what they held, which is zero in a new entry.
void stamp_now(std::uint8_t* e)
{
    std::uint16_t date = 0, time = 0;
    std::uint8_t ten_ms = 0;
    if (!fatentry::from_ms(CurrentTimeMs(), date, time, ten_ms))
        return;
    e[fatentry::kCreatedTenMs] = ten_ms;
    Processor::Put16(e + fatentry::kCreatedTime, time);
    Processor::Put16(e + fatentry::kCreatedDate, date);
    Processor::Put16(e + fatentry::kModifiedTime, time);
    Processor::Put16(e + fatentry::kModifiedDate, date);
    Processor::Put16(e + fatentry::kAccessedDate, date);
}

// Rounds up: 13 units take one entry, 14 take two.
std::uint32_t long_entries_for(const std::u16string& name)
{
    return static_cast<std::uint32_t>((name.size() + fatentry::kUnitsPerLong - 1) / fatentry::kUnitsPerLong);
}

}  // namespace

// Builds an 11-byte short name that FindShort does not find in this directory, ignoring the slot
// leave_out. It first tries the base with "~1" to "~9", then shorter bases with a pseudo-random
// number. An exact basis is returned without a search, because the methods that add entries have
// already run Lookup on the name.
void FATDriver::FATDirectory::MakeShortName(const std::u16string& name, std::int64_t leave_out, std::uint8_t out[11],
                                            bool* needs_long)
{
    const fatnames::Basis basis = fatnames::make_basis(name);
    *needs_long = basis.needs_long;
    std::memcpy(out, basis.name, 11);
    if (basis.exact)
        return;
    // Stops with the free name in place, so on true the candidate is the result; on false it still
    // holds the last digit tried.
    auto free_digit = [&](std::uint8_t* candidate, std::size_t at) {
        for (char digit = '1'; digit <= '9'; ++digit) {
            candidate[at] = static_cast<std::uint8_t>(digit);
            if (FindShort(candidate, leave_out) < 0)
                return true;
        }
        return false;
    };
    if (basis.base_length >= 3) {
        // At most 6 characters stay, leaving room for the tilde and digit in the 8-byte base: a
        // base of LONGFILE becomes LONGFI~1, while ABCD becomes ABCD~1 and two spaces. The
        // extension bytes are not touched.
        const std::size_t keep = std::min<std::size_t>(basis.base_length, 6);
        std::memset(out + keep, ' ', 8 - keep);
        out[keep] = '~';
        if (free_digit(out, keep + 1))
            return;
    }
    const std::size_t keep = std::min<std::size_t>(basis.base_length, 2);
    // Starts again from the basis, since the first stage has overwritten part of the base.
    std::memcpy(out, basis.name, 11);
    std::memset(out + keep, ' ', 8 - keep);
    for (int attempt = 0; attempt < 4096; ++attempt) {
        const std::uint16_t number = fat().NextShortNameNumber();
        out[keep] = '~';
        // Writes the number as four hex digits, highest first. With two characters kept they fill
        // positions 3 to 6 and the last digit goes to position 7: LO and 0x3A7F give LO~3A7F1.
        for (int i = 0; i < 4; ++i)
            out[keep + 1 + i] = static_cast<std::uint8_t>(kHex[(number >> (12 - 4 * i)) & 0xF]);
        if (free_digit(out, keep + 5))
            return;
    }
    // Reached only after 4096 numbers with nine digits each were all taken.
    throw fe_create;
}

// Fills the slots from first up to the one before the short entry, with the first piece of the
// name nearest to that entry. The checksum ties the pieces to the short name, so they must be
// written again whenever the short name changes, or LongName no longer accepts them.
void FATDriver::FATDirectory::StoreLongName(const std::u16string& name, const std::uint8_t* short_name,
                                            std::uint32_t first)
{
    const std::uint32_t n = long_entries_for(name);
    const std::uint8_t sum = fatnames::checksum(short_name);
    for (std::uint32_t k = 1; k <= n; ++k) {
        std::uint8_t* e = Entry(first + n - k);
        std::memset(e, 0, fatentry::kSize);
        e[fatentry::kSequence] = static_cast<std::uint8_t>(k | (k == n ? fatentry::kLastLong : 0));
        e[fatentry::kAttributes] = fatentry::kLongName;
        e[fatentry::kChecksum] = sum;
        for (int u = 0; u < fatentry::kUnitsPerLong; ++u) {
            const std::size_t at = (k - 1) * fatentry::kUnitsPerLong + static_cast<std::size_t>(u);
            // The name is followed by one zero unit and then 0xFFFF: a name of 5 units has the
            // zero at unit 5 and filler in units 6 to 12. A name of exactly 13 units gets neither.
            const std::uint32_t unit = at < name.size() ? name[at] : at == name.size() ? 0 : 0xFFFF;
            Processor::Put16(e + fatentry::kUnitOffsets[u], unit);
        }
        MarkDirty(first + n - k);
    }
}

// Adds one cluster at the end of the directory. The cluster is cleared before it is linked, since
// the zero bytes make its slots read as the end of the directory; old contents would show up as
// entries.
void FATDriver::FATDirectory::Grow()
{
    FATDriver& driver = fat();
    if (std::uint64_t{count_} + per_block_ > fatentry::kMaxDirectoryEntries)
        throw fe_create;
    const std::uint32_t cluster = driver.AllocateCluster();
    try {
        block_handle block(driver, driver.ClusterSector(cluster), driver.sectors_per_cluster(), true);
        std::memset(block.data(), 0, driver.cluster_bytes());
        block.mark_structure_dirty();
        driver.handler().SetEntry(last_cluster_, cluster);
        blocks_.push_back(std::move(block));
    } catch (...) {
        driver.FreeChain(cluster);
        throw;
    }
    // Updated only once the block is in the list, so count_ never covers slots that Entry cannot
    // reach.
    last_cluster_ = cluster;
    count_ += per_block_;
}

// Writes a new entry with its long-name pieces and returns the slot of the short entry. That entry
// has a name and times only: attributes, first cluster and size are zero and left to the caller.
// Naming and the slot search come before any write, so a bad name or a full fixed root changes
// nothing.
std::uint32_t FATDriver::FATDirectory::AddEntry(const std::u16string& name, std::int64_t leave_out)
{
    if (name.empty() || name.size() > kMaxNameUnits)
        throw fe_create;
    std::uint8_t short_name[11];
    bool needs_long = false;
    MakeShortName(name, leave_out, short_name, &needs_long);
    const std::uint32_t n = (needs_long ? long_entries_for(name) : 0) + 1;

    // n free slots: deleted entries, or the slots from the end mark on.
    std::uint32_t run_start = 0, run = 0;
    bool at_end = false;
    std::uint32_t i = 0;
    // Looks for the first run of n deleted slots in a row; a used slot in between starts the count
    // anew.
    for (; i < count_ && run < n; ++i) {
        const std::uint8_t* e = Entry(i);
        if (e[0] == 0) {
            at_end = true;
            break;
        }
        if (fatentry::is_deleted(e)) {
            if (run++ == 0)
                run_start = i;
        } else {
            run = 0;
        }
    }
    // The run reaches the end of the used slots and continues into the unused ones. For n = 3 with
    // slots 6 and 7 deleted and the end mark at 8, run_start stays 6, end is 9 and the short entry
    // goes to slot 8.
    if (run < n) {
        if (run == 0)
            run_start = i;
        at_end = true;
    }
    const std::uint64_t end = std::uint64_t{run_start} + n;  // one past the short entry
    // The fixed root of FAT12 and FAT16 has no cluster chain to extend.
    if (end > count_ && id == 0 && !fat().fat32())
        throw fe_create;
    // With every slot in use run_start equals count_, which has no block yet, so the last existing
    // entry is taken instead.
    Probe(run_start < count_ ? run_start : count_ - 1);
    while (end > count_)
        Grow();
    const std::uint32_t slot = static_cast<std::uint32_t>(end - 1);
    if (needs_long)
        StoreLongName(name, short_name, run_start);
    std::uint8_t* e = Entry(slot);
    std::memset(e, 0, fatentry::kSize);
    std::memcpy(e, short_name, 11);
    stamp_now(e);
    MarkDirty(slot);
    // The old end mark has been overwritten, and the slot behind it may hold leftover bytes. A new
    // mark there keeps them from being read as entries.
    if (at_end && slot + 1 < count_ && !IsEnd(slot + 1)) {
        Entry(slot + 1)[0] = 0;
        MarkDirty(slot + 1);
    }
    return slot;
}

// Marks the short entry and its long-name pieces as deleted. Only the first byte of each changes
// and no clusters are freed, so a caller that gives up the contents must free the chain itself,
// while a move can leave it alone.
void FATDriver::FATDirectory::RemoveEntry(std::uint32_t index)
{
    std::u16string name;
    std::uint32_t first = index;
    if (!LongName(index, name, &first))
        first = index;
    Probe(index);
    for (std::uint32_t i = first; i <= index; ++i) {
        Entry(i)[0] = fatentry::kDeleted;
        MarkDirty(i);
    }
}

// Opens an existing file and empties it, or adds a new entry if Lookup finds none. Other errors
// from Lookup pass through.
FileSystemDriver::FileObject* FATDriver::FATDirectory::CreateFile(const char16_t* name)
{
    std::uint32_t index;
    try {
        index = Lookup(name);
    } catch (file_error error) {
        if (error != fe_not_found)
            throw;
        index = AddEntry(name, -1);
    }
    // Emptying a file under someone who has it open is refused.
    if (open_files.count(index) != 0)
        throw fe_create;
    // The unique_ptr frees the file object if SetSize or Commit throws.
    auto file = std::make_unique<FATFile>(*this, index);
    file->SetSize(0);
    file->Commit();
    return file.release();
}

void FATDriver::FATDirectory::DeleteFile(const char16_t* name)
{
    const std::uint32_t index = Lookup(name);
    const std::uint8_t* e = Entry(index);
    if (fatentry::is_directory(e))
        throw fe_remove;
    // An open handle would go on writing into clusters another file may own.
    if (open_files.count(index) != 0)
        throw fe_remove;
    const std::uint32_t first = fatentry::first_cluster(e, fat().fat32());
    // The entry goes first and the chain after it, so no live entry points at clusters that are
    // already free.
    RemoveEntry(index);
    fat().FreeChain(first);
}

void FATDriver::FATDirectory::RemoveDirectory(const char16_t* name)
{
    const std::uint32_t index = Lookup(name);
    const std::uint8_t* e = Entry(index);
    if (!fatentry::is_directory(e))
        throw fe_remove;
    const std::uint32_t first = fatentry::first_cluster(e, fat().fat32());
    RemoveEntry(index);
    // Cluster 0 and the FAT32 root cluster both mean the root, whose chain must not be freed
    // through a subdirectory's entry.
    if (first != 0 && !(fat().fat32() && first == fat().root_cluster()))
        fat().FreeChain(first);
}

// Builds the new directory's cluster completely before the parent gets an entry for it. If adding
// that entry fails, for instance in a full fixed root, the cluster is freed again.
void FATDriver::FATDirectory::CreateDirectory(const char16_t* name)
{
    bool exists = true;
    try {
        Lookup(name);
    } catch (file_error error) {
        if (error != fe_not_found)
            throw;
        exists = false;
    }
    if (exists)
        throw fe_exists;
    FATDriver& driver = fat();
    const std::uint32_t cluster = driver.AllocateCluster();
    try {
        {
            block_handle block(driver, driver.ClusterSector(cluster), driver.sectors_per_cluster(), true);
            std::uint8_t* data = block.data();
            std::memset(data, 0, driver.cluster_bytes());
            std::memcpy(data, ".          ", 11);
            data[fatentry::kAttributes] = fatentry::kDirectory;
            fatentry::set_first_cluster(data, cluster);
            std::uint8_t* dotdot = data + fatentry::kSize;
            std::memcpy(dotdot, "..         ", 11);
            dotdot[fatentry::kAttributes] = fatentry::kDirectory;
            // The parent's id is stored as it is, so a child of the root has 0 here on FAT32 as
            // well; LookupDirectory compares this value with the parent's id.
            fatentry::set_first_cluster(dotdot, id);
            driver.WriteProbe(block.start());
            block.mark_structure_dirty();
        }
        const std::uint32_t index = AddEntry(name, -1);
        std::uint8_t* e = Entry(index);
        fatentry::set_first_cluster(e, cluster);
        e[fatentry::kAttributes] = fatentry::kDirectory;
        MarkDirty(index);
    } catch (...) {
        driver.FreeChain(cluster);
        throw;
    }
}

// Moves by adding a new entry, copying the old one's data into it and deleting the old one; the
// contents stay in their clusters. The new entry comes first, so a failure to add it leaves the
// old one in place.
void FATDriver::FATDirectory::MoveEntry(const char16_t* name, DirectoryObject& target_object, const char16_t* new_name)
{
    auto& target = static_cast<FATDirectory&>(target_object);
    const std::uint32_t index = Lookup(name);
    const bool same = &target == this;
    // An open file belongs to this directory's table and holds a slot number in it, so it cannot
    // follow into another directory.
    if (!same && open_files.count(index) != 0)
        throw fe_rename;
    try {
        const std::uint32_t found = target.Lookup(new_name);
        // Finding the very entry being renamed is allowed, as when only the case of the name
        // changes. The fe_rename thrown here passes through the handler below, which swallows only
        // fe_not_found.
        if (!same || found != index)
            throw fe_rename;
    } catch (file_error error) {
        if (error != fe_not_found)
            throw;
    }
    // The new entry may take slots that lie before the old one's, so the
    // old one is copied first.
    std::uint8_t old[fatentry::kSize];
    std::memcpy(old, Entry(index), fatentry::kSize);
    // Within one directory the old slot is left out of the short-name search, so the new entry may
    // take over the old entry's short name.
    const std::uint32_t added = target.AddEntry(new_name, same ? index : -1);
    std::uint8_t* e = target.Entry(added);
    e[fatentry::kAttributes] = old[fatentry::kAttributes];
    // Copies everything from the creation time to the end of the entry, including first cluster
    // and size, over the stamps AddEntry has just set. A move therefore keeps the old times.
    std::memcpy(e + fatentry::kCreatedTenMs, old + fatentry::kCreatedTenMs, fatentry::kSize - fatentry::kCreatedTenMs);
    target.MarkDirty(added);
    RemoveEntry(index);
    if (same) {
        auto open = open_files.find(index);
        if (open != open_files.end()) {
            // The table is keyed by slot and the file keeps its slot too, so both must change
            // together.
            FATFile* file = open->second;
            open_files.erase(open);
            file->index = added;
            open_files[added] = file;
        }
    } else if (old[fatentry::kAttributes] & fatentry::kDirectory) {
        // A directory that changes its parent needs its ".." pointed at the new one, or
        // LookupDirectory would reject it as corrupt.
        FATDriver& driver = fat();
        const std::uint32_t cluster = fatentry::first_cluster(old, driver.fat32());
        if (driver.IsCluster(cluster)) {
            block_handle block(driver, driver.ClusterSector(cluster), driver.sectors_per_cluster());
            driver.WriteProbe(block.start());
            fatentry::set_first_cluster(block.data() + fatentry::kSize, target.id);
            block.mark_structure_dirty();
        }
    }
}

void FATDriver::FATDirectory::SetAttributes(const char16_t* name, std::uint32_t bits)
{
    const std::uint32_t index = Lookup(name);
    std::uint8_t* e = Entry(index);
    const std::uint8_t old = e[fatentry::kAttributes];
    // The caller can set read-only, hidden, system and archive; the other bits, among them
    // directory and volume, keep their old values. With old 0x30 and bits 0x01 the result is 0x11:
    // archive is cleared and directory stays.
    const std::uint8_t now = static_cast<std::uint8_t>((bits & 0x27) | (old & 0xD8));
    if (now == old)
        return;
    Probe(index);
    e[fatentry::kAttributes] = now;
    MarkDirty(index);
}

// Gives an entry a chosen short name while its long name stays. If another entry has that short
// name, it is given a new one first. Both entries need a long name that does not fit a short name
// exactly, since otherwise the short name is itself the name.
void FATDriver::FATDirectory::SetShortName(const char16_t* name, const char16_t* short_name)
{
    const std::uint32_t index = Lookup(name);
    std::uint8_t wanted[11];
    if (!fatnames::short_form(short_name, wanted))
        throw fe_rename;
    // The range test comes first also because strchr would find a zero byte at the end of its
    // string.
    for (std::uint8_t b : wanted)
        if (b < 0x20 || std::strchr("\"*+,/:;<=>?[\\]|", b) != nullptr)
            throw fe_rename;
    if (std::memcmp(Entry(index), wanted, 11) == 0)
        return;
    std::u16string long_name;
    std::uint32_t first = 0;
    if (!LongName(index, long_name, &first) || fatnames::make_basis(long_name).exact)
        throw fe_rename;
    const std::int64_t other = FindShort(wanted, index);
    if (other >= 0) {
        std::u16string other_long;
        std::uint32_t other_first = 0;
        const auto other_index = static_cast<std::uint32_t>(other);
        if (!LongName(other_index, other_long, &other_first) || fatnames::make_basis(other_long).exact)
            throw fe_exists;
        // The other entry gets a new tail, leaving out the one that gets
        // the wanted name.
        std::uint8_t renamed[11];
        bool needs_long = false;
        // The other entry's present name still counts as taken, so it cannot be picked again,
        // while that of the entry at index is about to become free. If they hold LONGFI~1 and
        // LONGFI~2 and the first wants LONGFI~2, the two can simply swap.
        MakeShortName(other_long, index, renamed, &needs_long);
        Probe(other_index);
        std::memcpy(Entry(other_index), renamed, 11);
        MarkDirty(other_index);
        // The new short name has a new checksum, so the long pieces are rewritten in the slots
        // they already occupy.
        StoreLongName(other_long, renamed, other_first);
    }
    Probe(index);
    std::memcpy(Entry(index), wanted, 11);
    MarkDirty(index);
    StoreLongName(long_name, wanted, first);
}

// Moves one or two root entries to slots 0 and 1 and shifts the entries before them back, keeping
// their order. The names must have a short form, because the moved entries lose their long-name
// pieces. Both lookups are done before anything changes, so a missing name leaves the root as it
// was.
void FATDriver::PutFilesFirst(const char16_t* first, const char16_t* second)
{
    if (first == nullptr)
        throw fe_not_found;
    auto* root = static_cast<FATDirectory*>(GetDirectory(0));
    ++root->refs;
    struct Hold {
        FATDirectory* dir;
        ~Hold() { --dir->refs; }
    } hold{root};
    std::uint8_t form[11];
    if (!fatnames::short_form(first, form) || (second != nullptr && !fatnames::short_form(second, form)))
        throw fe_not_found;
    const std::uint32_t a = root->Lookup(first);
    const std::int64_t b = second != nullptr ? std::int64_t{root->Lookup(second)} : -1;
    // Nothing to do if the first is at slot 0 and the second is absent, the same entry or already
    // at slot 1.
    if (a == 0 && (b < 0 || b == 0 || b == 1))
        return;

    // Copies of the entries to put first, with case flags from their long names.
    auto copy_of = [&](std::uint32_t index, std::uint8_t* out) {
        std::memcpy(out, root->Entry(index), fatentry::kSize);
        std::u16string long_name;
        // Only the case of the lost long name survives, as two flags: 0x08 for the base and 0x10
        // for the extension, each set if that part is not all upper case. Io.sys gets 0x18. An
        // entry without a long name keeps the flags it has.
        if (root->LongName(index, long_name)) {
            const std::size_t dot = long_name.find(u'.');
            const std::u16string base = long_name.substr(0, dot);
            std::uint8_t flags = 0;
            if (dot != std::u16string::npos) {
                const std::u16string ext = long_name.substr(dot + 1);
                if (ext != fatnames::upper(ext))
                    flags |= 0x10;
            }
            if (base != fatnames::upper(base))
                flags |= 0x08;
            out[fatentry::kCaseFlags] = flags;
        }
    };
    std::uint8_t copy_a[fatentry::kSize], copy_b[fatentry::kSize];
    copy_of(a, copy_a);
    const bool two = b >= 0 && b != std::int64_t{a};
    if (two)
        copy_of(static_cast<std::uint32_t>(b), copy_b);
    // Open files of the moved entries follow them to their new slots.
    std::map<std::uint32_t, FATFile*> moved;
    // Takes the files out of the table at once but holds them apart, since slots 0 and 1 may still
    // belong to other entries' open files until those have shifted.
    auto take_open = [&](std::uint32_t index, std::uint32_t to) {
        auto open = root->open_files.find(index);
        if (open != root->open_files.end()) {
            moved[to] = open->second;
            root->open_files.erase(open);
        }
    };
    take_open(a, 0);
    if (two)
        take_open(static_cast<std::uint32_t>(b), 1);
    root->RemoveEntry(a);
    if (two)
        root->RemoveEntry(static_cast<std::uint32_t>(b));

    // The n-th deleted entry from the start; the entries before it move
    // towards it, in order, freeing the first n slots.
    const std::uint32_t n = two ? 2 : 1;
    // Removing the entries has left at least n deleted slots, though earlier ones may be used
    // instead. With X, Y, deleted, Z, deleted and n = 2 the limit is 4, and the shift below gives
    // two free slots, then X, Y, Z.
    std::uint32_t seen = 0, limit = 0;
    for (std::uint32_t i = 0; i < root->count(); ++i) {
        if (fatentry::is_deleted(root->Entry(i)) && ++seen == n) {
            limit = i;
            break;
        }
    }
    if (seen < n)
        throw fe_not_found;
    std::uint32_t to = limit;
    std::map<std::uint32_t, FATFile*> shifted;
    // Runs from limit down to 0 without the unsigned counter wrapping. As to is never below from,
    // an entry is copied before its slot is overwritten. Slots beyond limit stay put, and since
    // limit is a deleted slot, no long name is split from its short entry there.
    for (std::uint32_t from = limit + 1; from-- > 0;) {
        std::uint8_t* e = root->Entry(from);
        if (fatentry::is_deleted(e))
            continue;
        if (to != from) {
            std::memcpy(root->Entry(to), e, fatentry::kSize);
            auto open = root->open_files.find(from);
            if (open != root->open_files.end()) {
                shifted[to] = open->second;
                root->open_files.erase(open);
            }
        }
        --to;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        std::memset(root->Entry(i), 0, fatentry::kSize);
        root->Entry(i)[0] = fatentry::kDeleted;
    }
    std::memcpy(root->Entry(0), copy_a, fatentry::kSize);
    if (two)
        std::memcpy(root->Entry(1), copy_b, fatentry::kSize);
    // Entered only after the whole shift, so a new slot number cannot collide with a file still
    // waiting under its old one.
    for (auto& [index, file] : shifted) {
        file->index = index;
        root->open_files[index] = file;
    }
    for (auto& [index, file] : moved) {
        file->index = index;
        root->open_files[index] = file;
    }
    // The shift wrote through Entry without marking, so all slots it could touch are marked here
    // together.
    for (std::uint32_t i = 0; i <= limit; ++i)
        root->MarkDirty(i);
}
