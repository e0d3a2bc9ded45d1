// The NTFS driver opening a volume held in memory (boot sector, MFT,
// attribute definitions, upper-case table, cluster bitmap, volume
// information) and reading FILE records: each record of the first ones is
// opened, its attributes enumerated, their run lists decoded and some of
// their data read and mapped. Nothing may write.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "filesys/ntfs/attribute.h"
#include "filesys/ntfs/mft.h"
#include "filesys/ntfs/ntfs_driver.h"
#include "filesys/ntfs/record_table.h"
#include "sparse_disk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // 64 MiB: room for every seed.
    fuzzdisk::sparse_disk disk(data, size, 1u << 17);
    std::unique_ptr<ntfs::NTFSDriver> driver;
    try {
        driver = std::make_unique<ntfs::NTFSDriver>(disk, 0, disk.sector_count(), nullptr);
    } catch (file_error) {
        return 0;
    }
    Processor::MutexLock lock(driver->structure_lock());
    unsigned sum = 0;
    try {
        std::uint64_t total = 0, free = 0, available = 0;
        driver->GetSpace(total, free, available);
        char16_t label[64];
        driver->GetVolumeLabel(label, 64);
    } catch (file_error) {
    }
    std::vector<std::uint8_t> buffer(65536);
    for (std::uint64_t number = 0; number < 40; ++number) {
        try {
            // A record object of its own that was never handed out as live:
            // closing it never deletes a nameless file, which would write.
            std::unique_ptr<ntfs::BaseFileRecordImpl> own;
            ntfs::BaseFileRecord* record = &driver->mft().own_record();
            if (number != 0) {
                std::uint8_t* bytes = driver->mft().GetRecord(number);
                own = std::make_unique<ntfs::BaseFileRecordImpl>(*driver, number, bytes);
                record = own.get();
            }
            for (ntfs::Attribute* at = record->NextAttribute(nullptr); at != nullptr;) {
                ntfs::AttributeRef held(*record, at);
                try {
                    const std::uint64_t length = at->GetDataSize();
                    const auto n = static_cast<std::uint32_t>(length < buffer.size() ? length : buffer.size());
                    if (n != 0) sum += at->Read(0, n, buffer.data());
                    if (length != 0) sum += static_cast<unsigned>(at->MapToSector(length - 1));
                } catch (file_error) {
                }
                at = record->NextAttribute(at);
            }
        } catch (file_error) {
        }
    }
    return sum == 0xFFFFFFFFu;
}
