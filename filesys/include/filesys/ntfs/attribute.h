#pragma once
// Attribute objects: reading, writing and resizing one attribute's value,
// resident inside its FILE record or non-resident in clusters described by
// a run list, over one or more extents.
#include <cstdint>
#include <memory>
#include <vector>

#include "filesys/ntfs/run_list.h"

namespace ntfs {

class BaseFileRecord;
class NTFSDriver;

class Attribute {
public:
    Attribute(NTFSDriver& driver, BaseFileRecord& record) : driver_(driver), record_(record) {}
    Attribute(const Attribute&) = delete;
    Attribute& operator=(const Attribute&) = delete;
    virtual ~Attribute() = default;

    // The volume sector holding the byte.
    virtual std::uint64_t MapToSector(std::uint64_t offset) = 0;
    // Bytes read; a non-resident read is not limited to the data size.
    virtual std::uint32_t Read(std::uint64_t offset, std::uint32_t length, void* buffer) = 0;
    // Bytes written (zeros without data); grows the value first when the
    // write ends beyond it.
    virtual std::uint32_t Write(std::uint64_t offset, std::uint32_t length, const void* data) = 0;
    // The data size reached, which may fall short of a growth asked for.
    virtual std::uint64_t Resize(std::uint64_t size, bool make_room) = 0;
    virtual std::uint64_t GetDataSize() = 0;
    virtual std::uint64_t GetAllocatedSize() = 0;
    virtual std::uint8_t* GetHeader() = 0;
    virtual void SetIndexed() = 0;
    // The record moved this attribute's header, or rebuilt it.
    virtual void Rebind(std::uint8_t* header) = 0;

    NTFSDriver& driver() const { return driver_; }
    BaseFileRecord& record() const { return record_; }

protected:
    NTFSDriver& driver_;
    BaseFileRecord& record_;
};

// The object for an attribute record header of the record.
std::unique_ptr<Attribute> MakeAttribute(NTFSDriver& driver, BaseFileRecord& record, std::uint8_t* header);

// A non-resident header holding the resident header's value in newly
// allocated clusters (fe_disk_full when too few are free).
std::vector<std::uint8_t> BuildNonResidentHeader(NTFSDriver& driver, const std::uint8_t* resident_header);

// Writes `length` bytes (zeros without data) at byte `offset` of the runs,
// starting at run `index`, cluster by cluster through the block cache. A
// cluster whose piece starts at its first byte is taken without reading
// when the piece fills it or when `ends_beyond_data` says nothing after the
// write is data; the rest of such a cluster is zeroed. Sparse runs refuse
// writes (fe_corrupt).
std::uint32_t WriteRuns(NTFSDriver& driver, const RunTable& runs, std::size_t index, std::uint64_t offset,
                        bool ends_beyond_data, const std::uint8_t* data, std::uint32_t length);

class ResAttribute : public Attribute {
public:
    ResAttribute(NTFSDriver& driver, BaseFileRecord& record, std::uint8_t* header)
        : Attribute(driver, record), header_(header) {}

    std::uint64_t MapToSector(std::uint64_t offset) override;
    std::uint32_t Read(std::uint64_t offset, std::uint32_t length, void* buffer) override;
    std::uint32_t Write(std::uint64_t offset, std::uint32_t length, const void* data) override;
    std::uint64_t Resize(std::uint64_t size, bool make_room) override;
    std::uint64_t GetDataSize() override;
    std::uint64_t GetAllocatedSize() override;
    std::uint8_t* GetHeader() override;
    void SetIndexed() override;
    void Rebind(std::uint8_t* header) override;

    // The non-resident object it became, or none.
    Attribute* converted() const { return converted_.get(); }

private:
    std::uint64_t Shrink(std::uint64_t size);
    std::uint64_t Grow(std::uint64_t size, bool make_room);

    std::uint8_t* header_;
    std::unique_ptr<Attribute> converted_;
};

class NonresAttribute : public Attribute {
public:
    // Decodes the header's run list (fe_corrupt when malformed).
    NonresAttribute(NTFSDriver& driver, BaseFileRecord& record, std::uint8_t* header);
    // Releases the next extent.
    ~NonresAttribute() override;

    std::uint64_t MapToSector(std::uint64_t offset) override;
    std::uint32_t Read(std::uint64_t offset, std::uint32_t length, void* buffer) override;
    std::uint32_t Write(std::uint64_t offset, std::uint32_t length, const void* data) override;
    std::uint64_t Resize(std::uint64_t size, bool make_room) override;
    std::uint64_t GetDataSize() override;
    std::uint64_t GetAllocatedSize() override;
    std::uint8_t* GetHeader() override { return header_; }
    void SetIndexed() override {}
    void Rebind(std::uint8_t* header) override;

    // The extent that follows this one, or none.
    NonresAttribute* NextExtent();
    const RunTable& runs() const { return runs_; }
    // Gives back the whole clusters of the last `bytes` of the allocation.
    void ReleaseTail(std::uint64_t bytes);
    // Adds clusters for `bytes` more (fewer when the volume has fewer).
    void AllocateClusters(std::uint64_t bytes, bool make_room);

private:
    NonresAttribute& FirstExtent();
    NonresAttribute& LastExtent();
    // Grows to `size`, zeroing from the old data size up to `zero_until`.
    std::uint64_t Grow(std::uint64_t size, bool make_room, std::uint64_t zero_until);
    std::uint64_t Shrink(std::uint64_t size);
    void SetSizes(std::uint64_t data_size);
    // Compressed or sparse data is not changed.
    void CheckWritable() const;
    std::uint32_t WriteExtents(std::uint64_t offset, std::uint32_t length, const std::uint8_t* data,
                               bool ends_beyond_data);

    std::uint8_t* header_;
    RunTable runs_;
    NonresAttribute* next_ = nullptr;
    NonresAttribute* previous_ = nullptr;
};

// Compressed or sparse data: read through its compression units, never
// changed (fe_read_only) nor mapped to sectors (fe_not_supported).
class CompressedAttribute : public NonresAttribute {
public:
    using NonresAttribute::NonresAttribute;

    std::uint64_t MapToSector(std::uint64_t offset) override;
    std::uint32_t Read(std::uint64_t offset, std::uint32_t length, void* buffer) override;
    std::uint32_t Write(std::uint64_t offset, std::uint32_t length, const void* data) override;
    std::uint64_t Resize(std::uint64_t size, bool make_room) override;

    // Clusters of a compression unit; 0 when the data is only sparse.
    std::uint32_t UnitClusters();

private:
    // The runs of the unit at VCN w, and the clusters of data at its start.
    std::vector<Run> GatherUnit(NonresAttribute* extent, std::uint64_t w, std::uint32_t unit,
                                std::uint64_t* data_clusters);
    void ReadUnit(const std::vector<Run>& runs, std::uint64_t w, std::uint32_t unit, std::uint64_t data_clusters,
                  std::uint8_t* out);
};

// One LZNT1 chunk of `length` bytes into 4096 bytes of output (zeros after
// what it produces); fe_corrupt when it is broken.
void DecompressChunk(const std::uint8_t* chunk, std::size_t length, std::uint8_t* out);

}  // namespace ntfs
