// Loading a FAT directory, its entries, long names and lookups.
#include <algorithm>
#include <cstring>
#include <memory>

#include "fat_entry.h"
#include "fat_names.h"
#include "fat_objects.h"
#include "runtime/windows_dir.h"

namespace {

// The name must match all 11 bytes, padding included, so callers pass it filled up with spaces.
// Requiring the volume bit to be clear keeps out long-name entries, whose attributes include that
// bit.
bool is_dot_entry(const std::uint8_t* e, const char* name)
{
    return std::memcmp(e, name, 11) == 0 && (e[fatentry::kAttributes] & fatentry::kDirectory) &&
           !(e[fatentry::kAttributes] & fatentry::kVolume);
}

}  // namespace

// Id 0 stands for the root, any other id is the directory's first cluster. The root of FAT12 and
// FAT16 is a fixed run of sectors just before the data area and becomes a single block; a FAT32
// root or a subdirectory gets one block per cluster of its chain. With 512-byte sectors and
// 32-byte entries a sector holds 16 entries, so a fixed root of 32 sectors has 512.
FATDriver::FATDirectory::FATDirectory(FATDriver& driver, std::uint32_t id) : DirectoryObject(driver, id)
{
    const std::uint32_t per_sector = driver.sector_size() / fatentry::kSize;
    if (id == 0 && !driver.fat32()) {
        const std::uint32_t sectors = driver.root_dir_sectors();
        blocks_.emplace_back(driver, driver.first_data_sector() - sectors, sectors);
        per_block_ = count_ = per_sector * sectors;
        return;
    }
    per_block_ = per_sector * driver.sectors_per_cluster();
    std::vector<std::uint32_t> clusters;
    ChainWalk walk(driver, id == 0 ? driver.root_cluster() : id);
    while (walk.Next()) {
        for (std::uint32_t c = walk.run_start(); c < walk.run_end(); ++c) {
            // Checked in 64 bits and before the cluster is added, so an overlong chain is rejected
            // while the list is still within the limit.
            if ((clusters.size() + 1) * std::uint64_t{per_block_} > fatentry::kMaxDirectoryEntries)
                throw fe_corrupt;
            clusters.push_back(c);
        }
    }
    if (clusters.empty())
        throw fe_corrupt;
    blocks_.reserve(clusters.size());
    for (std::uint32_t c : clusters)
        blocks_.emplace_back(driver, driver.ClusterSector(c), driver.sectors_per_cluster());
    last_cluster_ = clusters.back();
    count_ = per_block_ * static_cast<std::uint32_t>(clusters.size());
    // A subdirectory must begin with "." naming its own first cluster, followed by "..". The count
    // is tested before Entry(1) is read. Where ".." leads is checked in LookupDirectory, which
    // knows the parent.
    if (id != 0) {
        const std::uint8_t* dot = Entry(0);
        if (count_ < 2 || !is_dot_entry(dot, ".          ") || fatentry::first_cluster(dot, driver.fat32()) != id ||
            !is_dot_entry(Entry(1), "..         "))
            throw fe_corrupt;
    }
}

FATDriver::FATDirectory::~FATDirectory() = default;

// Finds the block by division and the place in it by remainder: with 128 entries per block, index
// 130 is entry 2 of block 1, at byte 64. The index must be below count_, as nothing is checked
// here.
std::uint8_t* FATDriver::FATDirectory::Entry(std::uint32_t index) const
{
    return blocks_[index / per_block_].data() + (index % per_block_) * fatentry::kSize;
}

// Works on the whole block that holds the entry. Callers here run it before they change the
// entry's bytes.
void FATDriver::FATDirectory::Probe(std::uint32_t index) const
{
    driver.WriteProbe(blocks_[index / per_block_].start());
}

// Entry hands out a plain pointer, so a write through it goes unnoticed until this is called for
// the same index.
void FATDriver::FATDirectory::MarkDirty(std::uint32_t index) const
{
    blocks_[index / per_block_].mark_structure_dirty();
}

// Long-name entries carry the volume bit too, so this one test drops them along with the volume
// label. The "." and ".." entries do count as named.
bool FATDriver::FATDirectory::IsNamed(std::uint32_t index) const
{
    const std::uint8_t* e = Entry(index);
    return e[0] != 0 && !fatentry::is_deleted(e) && !(e[fatentry::kAttributes] & fatentry::kVolume);
}

// Walks back from the short entry, since the pieces lie in reverse order before it: for a short
// entry at 7 with two pieces, slot 6 has sequence 1 and slot 5 has sequence 2 with kLastLong, and
// first becomes 5. One piece with a wrong sequence number or checksum voids the whole name. On
// false, name and first are left as they were.
bool FATDriver::FATDirectory::LongName(std::uint32_t index, std::u16string& name, std::uint32_t* first) const
{
    const std::uint8_t sum = fatnames::checksum(Entry(index));
    std::u16string units;
    for (std::uint32_t k = 1; k <= 20; ++k) {
        // The slot numbers are unsigned, so index - k would wrap for an entry near the start.
        if (k > index)
            return false;
        const std::uint8_t* e = Entry(index - k);
        if (!fatentry::is_long(e) || Processor::Get16(e + fatentry::kClusterLow) != 0 ||
            (e[fatentry::kSequence] & ~fatentry::kLastLong) != k || e[fatentry::kChecksum] != sum)
            return false;
        for (int offset : fatentry::kUnitOffsets)
            units.push_back(static_cast<char16_t>(Processor::Get16(e + offset)));
        if (e[fatentry::kSequence] & fatentry::kLastLong) {
            // The name ends at a zero unit, with padding behind it. A name that fills its last
            // piece exactly has no zero and is kept whole.
            const std::size_t end = units.find(u'\0');
            if (end != std::u16string::npos)
                units.resize(end);
            if (units.empty())
                return false;
            name = std::move(units);
            if (first != nullptr)
                *first = index - k;
            return true;
        }
    }
    return false;
}

std::u16string FATDriver::FATDirectory::Name(std::uint32_t index) const
{
    std::u16string name;
    if (LongName(index, name))
        return name;
    return fatnames::display_form(Entry(index));
}

// Compares the 11 raw bytes up to the end mark and returns the slot or -1. The result is 64-bit so
// that it holds every index besides -1; a leave_out of -1 matches no slot and so excludes nothing.
std::int64_t FATDriver::FATDirectory::FindShort(const std::uint8_t* short_name, std::int64_t leave_out) const
{
    for (std::uint32_t i = 0; i < count_ && !IsEnd(i); ++i)
        if (std::int64_t{i} != leave_out && IsNamed(i) && std::memcmp(Entry(i), short_name, 11) == 0)
            return i;
    return -1;
}

// Tries the short names first, then compares upper-cased long names, so a short-name match wins
// over a long-name match in another slot. It throws fe_not_found rather than returning a marker,
// and the creating methods catch that to learn that a name is free.
std::uint32_t FATDriver::FATDirectory::Lookup(const std::u16string& name) const
{
    std::uint8_t short_name[11];
    if (fatnames::short_form(name, short_name)) {
        const std::int64_t found = FindShort(short_name);
        if (found >= 0)
            return static_cast<std::uint32_t>(found);
    }
    const std::u16string wanted = fatnames::upper(name);
    std::u16string long_name;
    for (std::uint32_t i = 0; i < count_ && !IsEnd(i); ++i)
        if (IsNamed(i) && Entry(i)[0] != '.' && LongName(i, long_name) && fatnames::upper(long_name) == wanted)
            return i;
    throw fe_not_found;
}

FileSystemDriver::IteratorObject* FATDriver::FATDirectory::Iterate()
{
    // Held by a unique_ptr because Next may throw; after release the iterator belongs to the
    // caller.
    auto iterator = std::make_unique<FATIterator>(*this);
    iterator->Next();
    return iterator.release();
}

FileSystemDriver::IteratorObject* FATDriver::FATDirectory::FindByName(const char16_t* name)
{
    return new FATIterator(*this, Lookup(name));
}

// The identifier must carry the 11 bytes of a short name as its extra data. One of another type or
// length is reported as not found.
FileSystemDriver::IteratorObject* FATDriver::FATDirectory::FindByIdentifier(const i_dir::identifier* id)
{
    auto* own = dynamic_cast<const windows_dir::identifier*>(id);
    if (own == nullptr || own->extra() == nullptr || own->extra_length() != 11)
        throw fe_not_found;
    const std::int64_t found = FindShort(own->extra());
    if (found < 0)
        throw fe_not_found;
    return new FATIterator(*this, found);
}

std::uint32_t FATDriver::FATDirectory::LookupDirectory(const char16_t* name)
{
    const std::uint8_t* e = Entry(Lookup(name));
    if (!fatentry::is_directory(e))
        throw fe_invalid;
    // An entry may name the FAT32 root by its real cluster; that is turned into 0, the id used for
    // the root, and then refused below.
    std::uint32_t cluster = fatentry::first_cluster(e, fat().fat32());
    if (fat().fat32() && cluster == fat().root_cluster())
        cluster = 0;
    // A subdirectory names its parent in "..": one that names another
    // directory (or is the root) would make the tree loop.
    if (cluster == 0 || !fat().IsCluster(cluster))
        throw fe_corrupt;
    block_handle child(driver, fat().ClusterSector(cluster), fat().sectors_per_cluster());
    // The second entry of the child's first cluster is its "..". Its parent cluster is normalised
    // in the same way, so a child of the FAT32 root passes whether it stores 0 or the root
    // cluster.
    const std::uint8_t* dotdot = child.data() + fatentry::kSize;
    std::uint32_t parent = fatentry::first_cluster(dotdot, fat().fat32());
    if (fat().fat32() && parent == fat().root_cluster())
        parent = 0;
    if (!is_dot_entry(dotdot, "..         ") || parent != id)
        throw fe_corrupt;
    return cluster;
}

// Gives back the FATFile already open on the slot, so that two openings do not work with separate
// objects for one entry.
FATDriver::FATFile* FATDriver::FATDirectory::OpenFileAtIndex(std::uint32_t index)
{
    auto found = open_files.find(index);
    if (found != open_files.end())
        return found->second;
    return new FATFile(*this, index);
}

// Refuses an iterator of another type, one made by another directory, whose index would mean a
// different entry here, and one that stands on no entry.
std::uint32_t FATDriver::FATDirectory::EntryOfIterator(IteratorObject* entry) const
{
    auto* iterator = dynamic_cast<FATIterator*>(entry);
    if (iterator == nullptr || &iterator->directory != this || iterator->index() < 0)
        throw fe_invalid;
    return static_cast<std::uint32_t>(iterator->index());
}

FileSystemDriver::FileObject* FATDriver::FATDirectory::OpenFileByName(const char16_t* name)
{
    return OpenFileAtIndex(Lookup(name));
}

FileSystemDriver::FileObject* FATDriver::FATDirectory::OpenFileAt(IteratorObject* entry)
{
    return OpenFileAtIndex(EntryOfIterator(entry));
}

FileSystemDriver::FileObject* FATDriver::FATDirectory::OpenFileByIdentifier(const i_dir::identifier* id)
{
    // The iterator only serves to carry the index and is freed on return, also if opening throws.
    std::unique_ptr<IteratorObject> found(FindByIdentifier(id));
    return OpenFileAtIndex(static_cast<std::uint32_t>(static_cast<FATIterator&>(*found).index()));
}

// The driver's name operations.

void FATDriver::NormalizeName(std::u16string& name) { name = fatnames::upper(name); }

// Orders by the raw short-name bytes. An identifier without 11 such bytes sorts before one that
// has them, and two without are equal.
int FATDriver::CompareNames(const i_dir::identifier* a, const i_dir::identifier* b)
{
    auto bytes = [](const i_dir::identifier* id) -> const std::uint8_t* {
        auto* own = dynamic_cast<const windows_dir::identifier*>(id);
        return own != nullptr && own->extra_length() == 11 ? own->extra() : nullptr;
    };
    const std::uint8_t* x = bytes(a);
    const std::uint8_t* y = bytes(b);
    if (x == nullptr || y == nullptr)
        return x == y ? 0 : (x == nullptr ? -1 : 1);
    const int order = std::memcmp(x, y, 11);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// Takes the label from the root directory's volume entry, or from the boot sector if there is
// none. The result is cut to fit and always terminated: "BACKUP" with a capacity of 4 becomes
// "BAC". A capacity of 0 leaves the buffer untouched.
void FATDriver::GetVolumeLabel(char16_t* buffer, std::size_t capacity)
{
    if (capacity == 0)
        return;
    std::uint8_t bytes[11];
    bool found = false;
    {
        FATDirectory* root = static_cast<FATDirectory*>(GetDirectory(0));
        ++root->refs;
        // Gives the reference back on every way out of the block, including an exception while
        // entries are read.
        struct Hold {
            FATDirectory* dir;
            ~Hold() { --dir->refs; }
        } hold{root};
        for (std::uint32_t i = 0; i < root->count() && !root->IsEnd(i); ++i) {
            const std::uint8_t* e = root->Entry(i);
            // Long-name entries have the volume bit as well and must be excluded, or a piece of a
            // file name would be taken for the label.
            if (!fatentry::is_deleted(e) && !fatentry::is_long(e) && (e[fatentry::kAttributes] & fatentry::kVolume)) {
                std::memcpy(bytes, e, 11);
                found = true;
                break;
            }
        }
    }
    if (!found) {
        block_handle boot(*this, 0, 1);
        std::memcpy(bytes, boot.data() + (fat32() ? 71 : 43), 11);
    }
    std::u16string label = fatnames::from_oem(bytes, 11);
    // A label with a character that could not be converted is dropped whole.
    if (label.find(u'\uFFFD') != std::u16string::npos)
        label.clear();
    // Zero bytes become spaces first, so that the trimming below removes them at the end too.
    std::replace(label.begin(), label.end(), u'\0', u' ');
    while (!label.empty() && label.back() == u' ')
        label.pop_back();
    const std::size_t n = std::min(label.size(), capacity - 1);
    std::copy(label.begin(), label.begin() + static_cast<std::ptrdiff_t>(n), buffer);
    buffer[n] = 0;
}

// A state of zero would stay zero through every shift and xor, so it is replaced by a fixed start
// value.
std::uint16_t FATDriver::NextShortNameNumber()
{
    // xorshift32
    std::uint32_t x = tail_state_ == 0 ? 0x9E3779B9u : tail_state_;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    tail_state_ = x;
    // Bits 8 to 23 are returned while the full 32 bits stay as state: 0x12345678 gives 0x3456.
    return static_cast<std::uint16_t>(x >> 8);
}
