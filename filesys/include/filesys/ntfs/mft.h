#pragma once
// The master file table: FILE records read, cached with use counts, written
// back (records 0 to 3 also to the mirror), freed and allocated.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "filesys/ntfs/base_file_record.h"
#include "filesys/ntfs/bitmap.h"

namespace ntfs {

class Mft {
public:
    // Never hands out records 0 to 23 and never frees 0 to 15.
    class FileRecordAllocator : public Bitmap {
    public:
        explicit FileRecordAllocator(BaseFileRecord& mft_record) : Bitmap(mft_record, kTypeBitmap, u"") {}
        void Free(std::uint64_t first, std::uint32_t count) override;
        bool IsReserved(std::uint64_t bit) override { return bit < 24; }
    };

    // Reads nothing: Open does.
    explicit Mft(NTFSDriver& driver);
    // Reads record 0 and opens its record bitmap. Apart from the
    // constructor so the driver already holds the object while they load:
    // records released as a damaged bitmap or list unwinds go back through
    // the driver's MFT.
    void Open();
    Mft(const Mft&) = delete;
    Mft& operator=(const Mft&) = delete;
    ~Mft();

    // The cached bytes (update sequence undone), one use counted.
    std::uint8_t* GetRecord(std::uint64_t number);
    void ReleaseRecord(FileReference reference);
    void WriteRecord(std::uint64_t number);
    void FreeRecord(FileReference reference);
    // A new, initialised record in use, one use counted. The requester (the
    // MFT's own record asking for an extension) gets the spare.
    std::uint8_t* AllocateRecord(FileReference& out, BaseFileRecord* requester);

    BaseFileRecordImpl& own_record() { return *own_; }
    FileRecordAllocator& allocator() { return *allocator_; }
    std::size_t cached_records() const { return cache_.size(); }

private:
    struct CachedRecord {
        std::uint32_t use = 0;
        bool free_on_release = false;
        std::vector<std::uint8_t> bytes;
    };

    void ReadRecord(std::uint64_t number, std::uint8_t* into);
    void StoreRecord(std::uint64_t number, std::uint8_t* bytes);
    void MarkRecordFree(std::uint64_t number, std::uint8_t* bytes);
    std::uint8_t* TakeFreeRecord(FileReference& out);
    std::uint32_t RecordSector(std::uint64_t number);

    NTFSDriver& driver_;
    std::map<std::uint64_t, std::unique_ptr<CachedRecord>> cache_;
    std::unique_ptr<BaseFileRecordImpl> own_;
    FileReference spare_;
    std::uint8_t* spare_bytes_ = nullptr;
    bool spare_allocating_ = false;
    // Records being read, to tell a loop from a deep chain.
    std::set<std::uint64_t> loading_;
    std::unique_ptr<FileRecordAllocator> allocator_;
};

}  // namespace ntfs
