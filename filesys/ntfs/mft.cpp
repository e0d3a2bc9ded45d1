// Reading, caching, writing, freeing and allocating FILE records.
#include "filesys/ntfs/mft.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "filesys/block_cache.h"
#include "filesys/ntfs/attribute.h"
#include "filesys/ntfs/ntfs_driver.h"
#include "filesys/ntfs/record_table.h"
#include "runtime/file_object.h"
#include "runtime/le_bytes.h"

namespace ntfs {

namespace {

// Keeps FILE records as shared, counted buffers and moves them between the cache and the volume.
// Cached bytes are in plain form: fixups are undone after a read and applied just for the length
// of a store. Record 0 is located from the boot sector's cluster and the others through the MFT's
// own data attribute, so Open must run before other records are read. GetRecord pairs with
// ReleaseRecord, changes reach the disk through WriteRecord, and freeing a held record waits for
// its last holder. One spare record is kept back for requests that name a requester.
constexpr std::uint64_t kMirroredRecords = 4;
constexpr std::uint64_t kMirrorRecord = 1;
constexpr std::uint64_t kFirstFreeableRecord = 16;
// Record numbers the driver handles are 32-bit.
constexpr std::uint64_t kMaxRecordNumber = 0xFFFFFFFFu;

}  // namespace

Mft::Mft(NTFSDriver& driver) : driver_(driver) {}

// Loading record 0 does not go through own_, which is why it can come first. The allocator is
// built last because it works on *own_.
void Mft::Open() {
    std::uint8_t* bytes = GetRecord(0);
    try {
        own_ = std::make_unique<MftBaseFileRecordImpl>(driver_, 0, bytes);
    } catch (const std::bad_alloc&) {
        ReleaseRecord(FileReference{0, 0});
        throw fe_no_memory;
    }
    own_->Acquire();
    allocator_ = std::make_unique<FileRecordAllocator>(*own_);
}

// Freeing the spare goes through StoreRecord and allocator_, so it has to happen while both
// allocator_ and own_ still exist. FreeRecord just marks the cached spare; ReleaseRecord then
// drops its one hold and does the work. Exceptions stop here because a destructor must not throw.
Mft::~Mft() {
    if (spare_bytes_ != nullptr) {
        try {
            FreeRecord(spare_);
            ReleaseRecord(spare_);
        } catch (...) {
        }
    }
    // The allocator refers to *own_, so it goes first.
    allocator_.reset();
    own_.reset();
}

// Falls back to the first sector of the MFT when the record cannot be mapped, for instance when it
// lies past the data size and MapToSector throws fe_end.
std::uint32_t Mft::RecordSector(std::uint64_t number) {
    if (number == 0) return driver_.ClusterSector(driver_.mft_cluster());
    try {
        AttributeRef data(*own_, own_->OpenAttribute(kTypeData, 0, u""));
        if (data) return static_cast<std::uint32_t>(data->MapToSector(number * driver_.record_size()));
    } catch (file_error) {
    }
    return driver_.ClusterSector(driver_.mft_cluster());
}

// Fills the buffer with the on-disk form; the caller undoes the fixups.
void Mft::ReadRecord(std::uint64_t number, std::uint8_t* into) {
    const std::uint32_t size = driver_.record_size();
    if (number == 0) {
        // Record 0 says where the MFT lies, so it is read from the boot
        // sector's cluster directly.
        const std::uint32_t per_cluster = driver_.sectors_per_cluster();
        const std::uint32_t first = driver_.ClusterSector(driver_.mft_cluster());
        // Handles records smaller and larger than a cluster. With 512-byte sectors and 1024-byte
        // records, a 4096-byte cluster gives span 8 and one pass copying 1024 bytes, while a
        // 512-byte cluster gives span 2 and two passes of 512 bytes.
        const std::uint32_t span = std::max(driver_.sectors_per_record(), per_cluster);
        const std::uint32_t piece = std::min(driver_.cluster_size(), size);
        for (std::uint32_t k = 0; k < span; k += per_cluster) {
            block_handle block(driver_, first + k, per_cluster);
            std::memcpy(into + std::size_t{k} * driver_.sector_size(), block.data(), piece);
        }
        return;
    }
    // A 32-bit number times a 32-bit size cannot overflow the 64-bit offset below.
    if (number > kMaxRecordNumber) throw fe_corrupt;
    AttributeRef data(*own_, own_->OpenAttribute(kTypeData, 0, u""));
    if (!data) throw fe_corrupt;
    const std::uint64_t offset = number * size;
    // The limit is the allocated size, not the data size; a short read counts as a failure.
    if (offset >= data->GetAllocatedSize() || data->Read(offset, size, into) < size) throw fe_read;
}

// Each successful call adds one hold that a ReleaseRecord must drop. All holders of a number share
// one buffer and see each other's changes. The buffer is cached after the read and the fixups
// succeed, so a failed load leaves no entry behind.
std::uint8_t* Mft::GetRecord(std::uint64_t number) {
    auto found = cache_.find(number);
    if (found != cache_.end()) {
        ++found->second->use;
        return found->second->bytes.data();
    }
    std::unique_ptr<CachedRecord> record;
    try {
        record = std::make_unique<CachedRecord>();
        record->bytes.assign(driver_.record_size() + 1, 0);
    } catch (const std::bad_alloc&) {
        throw fe_no_memory;
    }
    // Reading a record that is needed to find itself (an extension record
    // of the MFT that lies in the extent it holds) would never end.
    if (!loading_.insert(number).second) throw fe_corrupt;
    // Takes the number out of loading_ on every way out, exceptions included; otherwise a failed
    // load would make later tries fail as corrupt.
    struct LoadingMark {
        std::set<std::uint64_t>& loading;
        std::uint64_t number;
        ~LoadingMark() { loading.erase(number); }
    } mark{loading_, number};
    ReadRecord(number, record->bytes.data());
    UndoFixups(record->bytes.data(), kMinFileRecordUsaOffset, driver_.record_size());
    record->use = 1;
    std::uint8_t* bytes = record->bytes.data();
    cache_[number] = std::move(record);
    return bytes;
}

// The last release discards the buffer without storing it, so a change that was not passed to
// WriteRecord is lost. The exception is a record marked by FreeRecord, which is stored as free
// here. The sequence in the reference is not compared.
void Mft::ReleaseRecord(FileReference reference) {
    auto found = cache_.find(reference.record);
    if (found == cache_.end()) return;
    if (--found->second->use != 0) return;
    // Taking ownership keeps the bytes alive for MarkRecordFree after the cache entry is gone.
    std::unique_ptr<CachedRecord> record = std::move(found->second);
    cache_.erase(found);
    if (record->free_on_release) MarkRecordFree(reference.record, record->bytes.data());
}

// Does nothing for a record that is not cached or is waiting to be freed; the latter is left to
// the last ReleaseRecord.
void Mft::WriteRecord(std::uint64_t number) {
    auto found = cache_.find(number);
    if (found != cache_.end() && !found->second->free_on_release) StoreRecord(number, found->second->bytes.data());
}

void Mft::StoreRecord(std::uint64_t number, std::uint8_t* bytes) {
    const std::uint32_t size = driver_.record_size();
    // The probe and the log file's reset come before the bytes take their
    // protected form: the reset reads records of its own.
    driver_.BeforeChange(RecordSector(number));
    // The fixups are applied in the caller's own buffer, which may be the cached one others hold.
    // Both the normal and the failing path therefore undo them.
    ApplyFixups(bytes);
    std::vector<std::uint8_t> mirror;
    try {
        // Copied while the fixups are in place, since the mirror takes the same protected form as
        // the record.
        if (number < kMirroredRecords) mirror.assign(bytes, bytes + size);
        if (number == 0) {
            const std::uint32_t per_cluster = driver_.sectors_per_cluster();
            const std::uint32_t first = driver_.ClusterSector(driver_.mft_cluster());
            const std::uint32_t span = std::max(driver_.sectors_per_record(), per_cluster);
            const std::uint32_t piece = std::min(driver_.cluster_size(), size);
            // True when the record fills each cluster it touches. It is false for a 1024-byte
            // record in a 4096-byte cluster, where the other 3072 bytes are not part of the record
            // and must survive.
            const bool whole = driver_.sectors_per_record() >= per_cluster;
            for (std::uint32_t k = 0; k < span; k += per_cluster) {
                block_handle block(driver_, first + k, per_cluster, whole);
                std::memcpy(block.data(), bytes + std::size_t{k} * driver_.sector_size(), piece);
                block.mark_dirty();
            }
        } else {
            AttributeRef data(*own_, own_->OpenAttribute(kTypeData, 0, u""));
            if (!data) throw fe_corrupt;
            if (data->Write(number * size, size, bytes) < size) throw fe_write;
        }
    } catch (...) {
        UndoFixups(bytes, kMinFileRecordUsaOffset, size);
        throw;
    }
    UndoFixups(bytes, kMinFileRecordUsaOffset, size);
    if (!mirror.empty()) {
        try {
            FileRecordRef record(driver_, driver_.record_table().OpenRecord(kMirrorRecord));
            AttributeRef data(*record, record->OpenAttribute(kTypeData, 0, u""));
            if (data) data->Write(number * size, size, mirror.data());
        } catch (file_error) {
            // The mirror is a copy; the record itself is written.
        }
    }
}

// Records below 16 stay in use, and a record already free is left alone so its sequence is not
// raised twice. The new sequence number makes references to the old use stale.
void Mft::MarkRecordFree(std::uint64_t number, std::uint8_t* bytes) {
    if (number < kFirstFreeableRecord || !(RecordFlags(bytes) & kRecInUse)) return;
    Processor::Put16(bytes + kRecSequence, RecordSequence(bytes) + 1u);
    Processor::Put16(bytes + kRecFlags, RecordFlags(bytes) & ~kRecInUse);
    // Stored before the bit is cleared: if the store throws, the number stays taken in the bitmap
    // and is not handed out.
    StoreRecord(number, bytes);
    allocator_->Free(number, 1);
}

// A cached record is just marked, as its holders still use the bytes. One that nobody holds is
// read into a private buffer and freed at once.
void Mft::FreeRecord(FileReference reference) {
    auto found = cache_.find(reference.record);
    if (found != cache_.end()) {
        found->second->free_on_release = true;
        return;
    }
    std::vector<std::uint8_t> bytes(driver_.record_size() + 1, 0);
    ReadRecord(reference.record, bytes.data());
    UndoFixups(bytes.data(), kMinFileRecordUsaOffset, driver_.record_size());
    MarkRecordFree(reference.record, bytes.data());
}

// Tries bitmap numbers until one is neither cached nor marked in use on disk. Rejected numbers
// keep their bit set, so the loop moves on. The returned buffer is cached with one hold for the
// caller.
std::uint8_t* Mft::TakeFreeRecord(FileReference& out) {
    const std::uint32_t size = driver_.record_size();
    for (;;) {
        std::uint32_t obtained = 0;
        const std::vector<Extent> bits = allocator_->Allocate(1, &obtained, true);
        if (obtained == 0 || bits.empty()) throw fe_disk_full;
        const std::uint64_t number = bits.front().first;
        if (number > kMaxRecordNumber) throw fe_disk_full;
        // Someone holds it: it is not free, whatever the bit said.
        if (cache_.count(number) != 0) continue;
        AttributeRef data(*own_, own_->OpenAttribute(kTypeData, 0, u""));
        if (!data) throw fe_corrupt;
        const std::uint64_t data_size = data->GetDataSize();
        // The MFT's data is extended to cover the new record. With 1024-byte records and a data
        // size of 65536, record 64 needs 65 * 1024 - 65536 = 1024 more bytes; record 70 would need
        // 7168, covering the gap as well.
        if (number * size >= data_size) {
            const std::uint64_t grow = (number + 1) * size - data_size;
            if (grow > 0xFFFFFFFFu || data->Write(data_size, static_cast<std::uint32_t>(grow), nullptr) < grow)
                throw fe_disk_full;
        }
        auto record = std::make_unique<CachedRecord>();
        record->bytes.assign(size + 1, 0);
        if (data->Read(number * size, size, record->bytes.data()) < size) throw fe_read;
        // A record in use under a clear bit keeps its bit, which is now set,
        // and the next one is tried.
        if (RecordFlags(record->bytes.data()) & kRecInUse) continue;
        InitFileRecord(record->bytes.data(), size);
        // StoreRecord leaves the buffer in plain form again, ready for the cache.
        StoreRecord(number, record->bytes.data());
        out = FileReference{number, RecordSequence(record->bytes.data())};
        record->use = 1;
        std::uint8_t* bytes = record->bytes.data();
        cache_[number] = std::move(record);
        return bytes;
    }
}

// Taking a free record can grow the MFT, which may itself need an extension record. A call with a
// requester gets the spare, already in hand; one without leaves the spare in place and takes
// another record.
std::uint8_t* Mft::AllocateRecord(FileReference& out, BaseFileRecord* requester) {
    if (spare_bytes_ == nullptr) {
        // Reached when refilling the spare asks for a record itself; without this check the two
        // calls would recurse into each other.
        if (spare_allocating_) throw fe_disk_full;
        spare_allocating_ = true;
        try {
            spare_bytes_ = TakeFreeRecord(spare_);
        } catch (...) {
            spare_allocating_ = false;
            throw;
        }
        spare_allocating_ = false;
    }
    if (requester == nullptr) return TakeFreeRecord(out);
    if (spare_bytes_ == nullptr) throw fe_corrupt;
    // The spare's single hold passes to the caller, who must release it. The next call refills the
    // spare.
    out = spare_;
    std::uint8_t* bytes = spare_bytes_;
    spare_ = FileReference{};
    spare_bytes_ = nullptr;
    return bytes;
}

// Cuts off the part of the range below record 16. Free(10, 10) skips 6 and frees 16 to 19; Free(3,
// 5) skips 13, more than its count, and frees nothing.
void Mft::FileRecordAllocator::Free(std::uint64_t first, std::uint32_t count) {
    if (first < kFirstFreeableRecord) {
        const std::uint64_t skip = kFirstFreeableRecord - first;
        if (count <= skip) return;
        count -= static_cast<std::uint32_t>(skip);
        first = kFirstFreeableRecord;
    }
    Bitmap::Free(first, count);
}

}  // namespace ntfs
