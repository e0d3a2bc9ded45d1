#pragma once
// The driver of FAT12, FAT16 and FAT32 volumes: recognition of the boot
// sector, the volume's geometry, the allocation table through one handler
// per entry width, cluster allocation and release, and the free count kept
// with the FAT32 information sector.
//
// Sector numbers are relative to the partition start; cluster n (n >= 2)
// starts at first data sector + (n - 2) * sectors per cluster.
#include <cstdint>
#include <map>
#include <memory>

#include "filesys/driver.h"

class FATDriver : public FileSystemDriver {
public:
    class FATHandler;
    class FATDirectory;
    class FATIterator;
    class FATFile;

    // A walk along a chain: the run of consecutive clusters found last
    // [run_start, run_end), and the cluster that follows it.
    struct ChainCursor {
        std::uint32_t run_start = 0;
        std::uint32_t run_end = 0;
        std::uint32_t next = 0;
    };
    // A run of free clusters [start, end), and where the next search begins.
    struct FreeRunCursor {
        std::uint32_t start = 0;
        std::uint32_t end = 0;
        std::uint32_t search = 2;
    };

    // Follows a chain run by run, for at most as many clusters as the volume
    // has: a longer chain loops, and gives fe_corrupt.
    class ChainWalk {
    public:
        ChainWalk(FATDriver& driver, std::uint32_t first);
        bool Next();
        std::uint32_t run_start() const { return cursor_.run_start; }
        std::uint32_t run_end() const { return cursor_.run_end; }

    private:
        FATDriver& driver_;
        ChainCursor cursor_;
        std::uint64_t visited_ = 0;
    };

    // Recognises the boot sector (the given one, else sector 0 of the volume);
    // fe_corrupt when the volume is not a FAT volume this driver can use.
    FATDriver(smart_op_disk& device, std::uint64_t partition_start, std::uint64_t volume_size,
              const std::uint8_t* boot_sector);
    // Stores a changed free count in the information sector and flushes.
    ~FATDriver() override;

    DirectoryObject* OpenDirectory(std::uint32_t id) override;
    void GetSpace(std::uint64_t& total, std::uint64_t& free, std::uint64_t& available) override;
    void GetVolumeLabel(char16_t* buffer, std::size_t capacity) override;
    int CompareNames(const i_dir::identifier* a, const i_dir::identifier* b) override;
    // Upper case in the root locale.
    void NormalizeName(std::u16string& name) override;
    void PutFilesFirst(const char16_t* first, const char16_t* second) override;
    // A block of the active FAT goes to every copy while the copies are mirrored.
    bool WriteBlock(cache_block& block) override;
    // Once the device holds every table and directory block, the clusters
    // freed before are free there too and may be handed out again.
    void Flush() override;
    // n when it names a cluster of the volume, else 2.
    virtual std::uint32_t ValidCluster(std::uint32_t n) const;

    // One cluster marked end-of-chain; the caller links it into its chain.
    // fe_disk_full when no cluster is free. A cluster freed since the last
    // flush is handed out only when no other is free.
    std::uint32_t AllocateCluster();
    void FreeChain(std::uint32_t first);
    // The cluster's entry was set to 0: until the next flush a file on the
    // device may still hold it.
    void NoteFreed(std::uint32_t cluster);
    // Strict: an information sector with a wrong signature gives fe_corrupt.
    std::uint32_t FreeCount(bool strict);

    bool IsCluster(std::uint32_t n) const { return n >= 2 && n <= clusters_ + 1; }
    std::uint32_t ClusterSector(std::uint32_t n) const { return first_data_sector_ + (n - 2) * sectors_per_cluster_; }
    FATHandler& handler() const { return *handler_; }

    unsigned fat_bits() const { return fat_bits_; }
    std::uint32_t clusters() const { return clusters_; }
    std::uint32_t root_cluster() const { return root_cluster_; }
    std::uint32_t sectors_per_cluster() const { return sectors_per_cluster_; }
    std::uint32_t reserved_sectors() const { return reserved_sectors_; }
    std::uint32_t info_sector() const { return info_sector_; }
    std::uint32_t sectors_per_fat() const { return sectors_per_fat_; }
    std::uint32_t fats() const { return fats_; }
    std::uint32_t active_fat_sector() const { return active_fat_sector_; }
    std::uint32_t root_dir_sectors() const { return root_dir_sectors_; }
    std::uint32_t first_data_sector() const { return first_data_sector_; }
    bool mirrored() const { return mirrored_; }
    bool fat32() const { return fat_bits_ == 32; }
    std::uint32_t cluster_bytes() const { return sectors_per_cluster_ * sector_size(); }

    // The pseudo-random numbers of the LO~hhhhd short names; seeded from the
    // time when made, fixed by tests.
    void SeedShortNames(std::uint32_t seed) { tail_state_ = seed; }
    std::uint16_t NextShortNameNumber();

private:
    void Recognize(const std::uint8_t* boot);
    void RecognizeFat1216(const std::uint8_t* boot);
    void RecognizeFat32(const std::uint8_t* boot);
    // The end of the run of clusters freed since the last flush that holds
    // n, at most limit; n when no such run holds it.
    std::uint32_t FreedRunEnd(std::uint32_t n, std::uint32_t limit);

    std::uint32_t clusters_ = 0;
    std::uint32_t root_cluster_ = 0;
    std::uint32_t sectors_per_cluster_ = 0;
    std::uint32_t reserved_sectors_ = 0;
    std::uint32_t info_sector_ = 0;
    std::uint32_t sectors_per_fat_ = 0;
    std::uint32_t fats_ = 0;
    std::uint32_t active_fat_sector_ = 0;
    std::uint32_t root_dir_sectors_ = 0;
    std::uint32_t first_data_sector_ = 0;
    unsigned fat_bits_ = 0;

    std::uint32_t info_free_ = 0;  // as last read from or written to the information sector
    std::uint32_t free_ = 0;       // adjusted by every change, even before it is known
    bool free_valid_ = false;
    bool mirrored_ = false;
    std::unique_ptr<FATHandler> handler_;
    FreeRunCursor window_{2, 2, 2};
    // Runs [start, end) of clusters freed since the device's table last
    // matched the cached one: their release, and so a deleted file's, waits
    // in the cache, and data the cache writes to make room must not land in
    // them. Guarded by the driver lock.
    std::map<std::uint32_t, std::uint32_t> freed_;
    std::uint64_t freed_count_ = 0;
    std::uint32_t tail_state_;
};

// Reads and changes the active allocation table.
class FATDriver::FATHandler {
public:
    explicit FATHandler(FATDriver& driver) : driver_(driver) {}
    FATHandler(const FATHandler&) = delete;
    FATHandler& operator=(const FATHandler&) = delete;
    virtual ~FATHandler() = default;

    // The next run of the chain at cursor.next; false when that is no cluster.
    virtual bool NextRun(ChainCursor& cursor) = 0;
    // The next run of free clusters from cursor.search, wrapping once round
    // the volume; false when there is none.
    virtual bool FindFreeRun(FreeRunCursor& cursor) = 0;
    // Probes the device before the first change (fe_read_only).
    virtual void SetEntry(std::uint32_t cluster, std::uint32_t value) = 0;
    virtual std::uint32_t CountFree() = 0;
    // The entry's value (FAT32: its low 28 bits).
    virtual std::uint32_t GetEntry(std::uint32_t cluster) = 0;

protected:
    FATDriver& driver_;
};
