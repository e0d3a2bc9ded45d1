#pragma once
// The driver of NTFS volumes: the boot sector's checks and geometry, and the
// volume-wide objects every other part uses (the MFT, the table of open
// records, the attribute definitions, the upper-case table, the cluster
// allocator).
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "filesys/driver.h"
#include "filesys/ntfs/attr_defs.h"
#include "filesys/ntfs/bitmap.h"

namespace ntfs {

class Mft;
class FileRecordTable;

class NTFSDriver : public FileSystemDriver {
public:
    class NTFSFileObject;
    class NTFSFile;
    class NTFSDirectory;
    class NTFSIterator;
    struct FileChange;

    // The volume's cluster bitmap (record 6's $DATA). Clusters at or beyond
    // the volume's cluster count are never handed out, whatever the
    // bitmap's padding says.
    class ClusterAllocator : public Bitmap {
    public:
        explicit ClusterAllocator(NTFSDriver& driver);
        bool IsReserved(std::uint64_t bit) override;
        std::uint64_t Limit(std::uint64_t bits) override;
    };

    // Opens the volume (the given boot sector, else sector 0); fe_corrupt
    // when it is not an NTFS volume this driver can use.
    NTFSDriver(smart_op_disk& device, std::uint64_t partition_start, std::uint64_t volume_size,
               const std::uint8_t* boot_sector);
    ~NTFSDriver() override;

    DirectoryObject* OpenDirectory(std::uint32_t id) override;
    void GetSpace(std::uint64_t& total, std::uint64_t& free, std::uint64_t& available) override;
    void GetVolumeLabel(char16_t* buffer, std::size_t capacity) override;
    int CompareNames(const i_dir::identifier* a, const i_dir::identifier* b) override;
    void NormalizeName(std::u16string& name) override;

    // Runs before any block of the volume changes: the write probe on that
    // sector, then, before the volume's first change, the log file's reset.
    void BeforeChange(std::uint32_t sector);
    // Overwrites the log file's data with 0xFF, once per volume. A piece
    // that fails, or sizes and runs that do not hold the data, fail the
    // change that asked (fe_corrupt for damage) and leave the reset to the
    // next change.
    void ResetLogFile();

    std::uint64_t total_sectors() const { return total_sectors_; }
    std::uint32_t sectors_per_cluster() const { return sectors_per_cluster_; }
    std::uint32_t cluster_size() const { return cluster_size_; }
    std::uint64_t clusters() const { return total_sectors_ / sectors_per_cluster_; }
    std::uint32_t sectors_per_record() const { return sectors_per_record_; }
    std::uint32_t record_size() const { return record_size_; }
    std::uint32_t sectors_per_index() const { return sectors_per_index_; }
    std::uint32_t index_size() const { return index_size_; }
    std::uint32_t mft_cluster() const { return mft_cluster_; }
    std::uint32_t mftmirr_cluster() const { return mftmirr_cluster_; }
    std::uint16_t version() const { return version_; }
    // The first sector of a cluster; fe_corrupt for a cluster not on the volume.
    std::uint32_t ClusterSector(std::uint64_t lcn) const;

    Mft& mft() { return *mft_; }
    FileRecordTable& record_table() { return *records_; }
    const AttrDefTable& attr_defs() const { return *attr_defs_; }
    const UpcaseTable& upcase() const { return *upcase_; }
    ClusterAllocator& cluster_allocator() { return *cluster_allocator_; }

    // The open files by record number; each file removes its own entry.
    std::map<std::uint64_t, NTFSFile*> open_files;

private:
    void CheckBootSector(const std::uint8_t* boot);
    void ReadVersion();

    std::uint64_t total_sectors_ = 0;
    std::uint32_t sectors_per_cluster_ = 0;
    std::uint32_t cluster_size_ = 0;
    std::uint32_t sectors_per_record_ = 0;
    std::uint32_t record_size_ = 0;
    std::uint32_t sectors_per_index_ = 0;
    std::uint32_t index_size_ = 0;
    std::uint32_t mft_cluster_ = 0;
    std::uint32_t mftmirr_cluster_ = 0;
    bool log_reset_pending_ = true;
    std::unique_ptr<Mft> mft_;
    std::unique_ptr<FileRecordTable> records_;
    std::unique_ptr<AttrDefTable> attr_defs_;
    std::unique_ptr<UpcaseTable> upcase_;
    std::unique_ptr<ClusterAllocator> cluster_allocator_;
    std::uint16_t version_ = 0;
};

}  // namespace ntfs
