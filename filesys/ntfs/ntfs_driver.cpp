// The NTFS volume: boot-sector checks, geometry, the volume-wide objects,
// space, label and names.
#include "filesys/ntfs/ntfs_driver.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "filesys/block_cache.h"
#include "filesys/ntfs/attribute.h"
#include "filesys/ntfs/file_record.h"
#include "filesys/ntfs/mft.h"
#include "filesys/ntfs/record_table.h"
#include "runtime/le_bytes.h"
#include "runtime/windows_dir.h"

namespace ntfs {

namespace {

using Processor::Get16;
using Processor::Get32;

// NTFS fixes these record numbers for $LogFile, $Volume and $Bitmap.
constexpr std::uint64_t kLogFileRecord = 2;
constexpr std::uint64_t kVolumeRecord = 3;
constexpr std::uint64_t kBitmapRecord = 6;
constexpr std::uint32_t kLogPiece = 4096;
// Larger FILE records or index buffers cannot carry their update sequence.
constexpr std::uint32_t kMaxRecordBytes = 65536;

// Destroys the object while the owner still reaches it: what it releases
// on the way goes through the driver's other objects and through itself.
template <typename T>
void DestroyInPlace(std::unique_ptr<T>& owner) {
    // A plain reset() would clear the pointer before the destructor runs. Here it is cleared
    // afterwards, and release() keeps the owner from deleting twice.
    delete owner.get();
    (void)owner.release();
}

// Sectors of a record or index buffer from its boot-sector byte; 0 when
// the size is refused or comes out below one sector.
std::uint32_t SizeSectors(std::int8_t value, std::uint32_t per_cluster, std::uint32_t sector_size) {
    // A positive byte counts clusters, a negative one is a power of two in bytes. With 512-byte
    // sectors, -10 gives 1024 bytes or 2 sectors; 1 with 8 sectors per cluster gives 4096 bytes or
    // 8 sectors. Bytes below -31 leave 0, and -17 gives 131072, which is over the limit.
    std::uint64_t bytes = 0;
    if (value > 0)
        bytes = std::uint64_t(value) * per_cluster * sector_size;
    else if (value < 0 && value >= -31)
        bytes = std::uint64_t{1} << -value;
    if (bytes > kMaxRecordBytes) return 0;
    return static_cast<std::uint32_t>(bytes / sector_size);
}

}  // namespace

NTFSDriver::NTFSDriver(smart_op_disk& device, std::uint64_t partition_start, std::uint64_t volume_size,
                       const std::uint8_t* boot_sector)
    : FileSystemDriver(device, partition_start, volume_size) {
    // The boot sector is copied as 512 bytes out of one device sector, so a sector may not be
    // smaller.
    if (sector_size() < 512) throw fe_corrupt;
    std::vector<std::uint8_t> boot(512);
    if (boot_sector != nullptr) {
        std::memcpy(boot.data(), boot_sector, 512);
    } else {
        block_handle block(*this, 0, 1);
        std::memcpy(boot.data(), block.data(), 512);
    }
    // Comes before the objects below because it sets the geometry they work with.
    CheckBootSector(boot.data());
    try {
        mft_ = std::make_unique<Mft>(*this);
        mft_->Open();
        records_ = std::make_unique<FileRecordTable>(*this);
        attr_defs_ = std::make_unique<AttrDefTable>();
        attr_defs_->Load(*this);
        upcase_ = std::make_unique<UpcaseTable>();
        upcase_->Load(*this);
        cluster_allocator_ = std::make_unique<ClusterAllocator>(*this);
        // Needs records_ to open the volume record. If this or a step above throws, the destructor
        // does not run and the unique_ptr members free what was made.
        ReadVersion();
    } catch (const std::bad_alloc&) {
        throw fe_no_memory;
    }
}

NTFSDriver::~NTFSDriver() {
    // Directories hold records of the table, so they go first; the rest follow in the reverse of
    // the order they were made.
    DropDirectories();
    DestroyInPlace(cluster_allocator_);
    DestroyInPlace(upcase_);
    DestroyInPlace(attr_defs_);
    DestroyInPlace(records_);
    DestroyInPlace(mft_);
    Processor::MutexLock lock(driver_lock());
    // Comes last so that blocks changed while the objects above were destroyed are written too.
    Flush();
}

void NTFSDriver::CheckBootSector(const std::uint8_t* boot) {
    if (Get16(boot + 510) != 0xAA55 || std::memcmp(boot + 3, "NTFS    ", 8) != 0) throw fe_corrupt;
    const std::uint32_t per_cluster = boot[13];
    // A power of two has one bit set: 8 & 7 is 0 and passes, 6 & 5 is 4 and is refused.
    if (per_cluster == 0 || per_cluster > 128 || (per_cluster & (per_cluster - 1)) != 0) throw fe_corrupt;
    // These are the upper halves of the 64-bit sector count and the two MFT cluster numbers. With
    // them zero, the 32-bit reads of the lower halves lose nothing.
    if (Get32(boot + 44) != 0 || Get32(boot + 52) != 0 || Get32(boot + 60) != 0) throw fe_corrupt;
    const std::uint32_t mft = Get32(boot + 48);
    const std::uint32_t mirror = Get32(boot + 56);
    if (mft == 0 || mirror == 0 || mft == mirror) throw fe_corrupt;
    const auto record_byte = static_cast<std::int8_t>(boot[64]);
    // Negative values from -9 to -16 mean records of 512 to 65536 bytes.
    if (!(record_byte > 0 || (record_byte >= -16 && record_byte <= -9))) throw fe_corrupt;
    const auto index_byte = static_cast<std::int8_t>(boot[68]);
    if (index_byte == 0) throw fe_corrupt;
    total_sectors_ = Get32(boot + 40);
    if (total_sectors_ > volume_size()) throw fe_corrupt;
    sectors_per_cluster_ = per_cluster;
    cluster_size_ = per_cluster * sector_size();
    sectors_per_record_ = SizeSectors(record_byte, per_cluster, sector_size());
    sectors_per_index_ = SizeSectors(index_byte, per_cluster, sector_size());
    // Records or buffers smaller than one device sector cannot be read.
    if (sectors_per_record_ == 0 || sectors_per_index_ == 0) throw fe_corrupt;
    record_size_ = sectors_per_record_ * sector_size();
    index_size_ = sectors_per_index_ * sector_size();
    mft_cluster_ = mft;
    mftmirr_cluster_ = mirror;
    // At least one record and one cluster of the MFT must lie inside the volume. With the MFT at
    // cluster 4, 8 sectors per cluster and 2 per record, the end is 32 + 8 = 40 sectors. The
    // product is 64-bit so that a high cluster number cannot wrap.
    const std::uint64_t mft_end = std::uint64_t{mft} * per_cluster + std::max(sectors_per_record_, per_cluster);
    if (clusters() == 0 || mft_end > total_sectors_) throw fe_corrupt;
}

void NTFSDriver::ReadVersion() {
    FileRecordRef record(*this, records_->OpenRecord(kVolumeRecord));
    AttributeRef information(*record, record->OpenAttribute(kTypeVolumeInformation, 0, u""));
    if (!information) throw fe_corrupt;
    std::uint8_t bytes[12] = {};
    if (information->GetDataSize() < sizeof bytes || information->Read(0, sizeof bytes, bytes) < sizeof bytes)
        throw fe_read;
    // The major version goes in the high byte and the minor in the low one, so 3.1 is kept as
    // 0x0301.
    version_ = static_cast<std::uint16_t>(bytes[8] << 8 | bytes[9]);
}

std::uint32_t NTFSDriver::ClusterSector(std::uint64_t lcn) const {
    // Checked before the product is narrowed to 32 bits. Cluster 100 with 8 sectors per cluster
    // starts at sector 800.
    if (lcn >= clusters()) throw fe_corrupt;
    return static_cast<std::uint32_t>(lcn * sectors_per_cluster_);
}

void NTFSDriver::GetSpace(std::uint64_t& total, std::uint64_t& free, std::uint64_t& available) {
    total = std::uint64_t{sector_size()} * total_sectors_;
    // Both figures are the same count: no quota or reserve is taken off what is available.
    free = available = cluster_allocator_->FreeCount() * cluster_size_;
}

void NTFSDriver::GetVolumeLabel(char16_t* buffer, std::size_t capacity) {
    if (buffer == nullptr || capacity == 0) return;
    // Set first, so a volume without a label, or an error on the way, leaves an empty string.
    buffer[0] = 0;
    FileRecordRef record(*this, records_->OpenRecord(kVolumeRecord));
    AttributeRef name(*record, record->OpenAttribute(kTypeVolumeName, 0, u""));
    if (!name) return;
    const std::uint64_t size = name->GetDataSize();
    // Capacity counts units with the closing zero: room for 12 reads at most 22 bytes, and a
    // longer label is cut to 11 units. A capacity of 1 wants nothing and skips the read.
    const auto wanted = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, 2 * (capacity - 1)));
    std::vector<std::uint8_t> bytes(wanted);
    const std::uint32_t got = wanted == 0 ? 0 : name->Read(0, wanted, bytes.data());
    const std::uint32_t units = got / 2;
    for (std::uint32_t i = 0; i < units; ++i) buffer[i] = static_cast<char16_t>(Get16(bytes.data() + 2 * i));
    buffer[units] = 0;
}

int NTFSDriver::CompareNames(const i_dir::identifier* a, const i_dir::identifier* b) {
    const auto* first = dynamic_cast<const windows_dir::identifier*>(a);
    const auto* second = dynamic_cast<const windows_dir::identifier*>(b);
    if (first == nullptr || second == nullptr) throw fe_invalid;
    // A $FILE_NAME holds at most 255 units of a name.
    std::u16string_view x(first->name());
    std::u16string_view y(second->name());
    return CollateNames(*upcase_, x.substr(0, 255), y.substr(0, 255), false);
}

void NTFSDriver::NormalizeName(std::u16string& name) {
    const std::vector<char16_t>& table = upcase_->units();
    // Works in place unit by unit, so the length stays the same, and units beyond the table stay
    // as they are.
    for (char16_t& c : name)
        if (c < table.size()) c = table[c];
}

// The probe comes first, so if it throws, the log is left alone and its reset stays pending.
void NTFSDriver::BeforeChange(std::uint32_t sector) {
    WriteProbe(sector);
    ResetLogFile();
}

void NTFSDriver::ResetLogFile() {
    if (!log_reset_pending_) return;
    // Cleared before the work so that a call coming back here while the log is being filled
    // returns at once.
    log_reset_pending_ = false;
    try {
        FileRecordRef record(*this, records_->OpenRecord(kLogFileRecord));
        AttributeRef data(*record, record->OpenAttribute(kTypeData, 0, u""));
        // With no log data there is nothing to wipe, and the flag stays clear.
        if (!data) return;
        const std::uint64_t size = data->GetDataSize();
        // A size beyond the log's clusters, or clusters beyond the volume,
        // is damage, refused before a piece is written: the claimed size
        // alone could keep the pieces coming for ever.
        if (AttrIsNonResident(data->GetHeader()) &&
            (size > data->GetAllocatedSize() || data->GetAllocatedSize() > clusters() * cluster_size_))
            throw fe_corrupt;
        // Overwriting the whole log leaves no old records in it to replay.
        const std::vector<std::uint8_t> pattern(kLogPiece, 0xFF);
        for (std::uint64_t at = 0; at < size; at += kLogPiece) {
            // The last piece may be short: 10000 bytes go as 4096, 4096 and 1808.
            const auto piece = static_cast<std::uint32_t>(std::min<std::uint64_t>(kLogPiece, size - at));
            // A log left partly as it was could be replayed over the
            // changes that follow: a failed piece stops the change.
            if (data->Write(at, piece, pattern.data()) < piece) throw fe_corrupt;
        }
    } catch (...) {
        // The next change tries again.
        log_reset_pending_ = true;
        throw;
    }
}

// One bit of the volume bitmap's unnamed data stands for one cluster.
NTFSDriver::ClusterAllocator::ClusterAllocator(NTFSDriver& driver) : Bitmap(driver, kBitmapRecord, kTypeData, u"") {}

// The bitmap can have more bits than the volume has clusters, as its size is rounded up. With 1004
// clusters and 1008 bits, bits 1004 to 1007 must never be handed out.
bool NTFSDriver::ClusterAllocator::IsReserved(std::uint64_t bit) { return bit >= driver_.clusters(); }

// Caps the bit count in the same way: 1008 bits over 1004 clusters gives 1004.
std::uint64_t NTFSDriver::ClusterAllocator::Limit(std::uint64_t bits) { return std::min(bits, driver_.clusters()); }

}  // namespace ntfs
