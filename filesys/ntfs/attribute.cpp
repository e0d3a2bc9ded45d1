// Making attribute objects, the conversion header, and writing runs.
#include "filesys/ntfs/attribute.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "filesys/block_cache.h"
#include "filesys/ntfs/base_file_record.h"
#include "filesys/ntfs/file_record.h"
#include "filesys/ntfs/ntfs_driver.h"
#include "runtime/file_object.h"
#include "runtime/le_bytes.h"

namespace ntfs {

using Processor::Put16;
using Processor::Put32;
using Processor::Put64;

// The object works on the header where it lies in the record, so it must be rebound whenever that
// header moves.
std::unique_ptr<Attribute> MakeAttribute(NTFSDriver& driver, BaseFileRecord& record, std::uint8_t* header) {
    try {
        if (!AttrIsNonResident(header)) return std::make_unique<ResAttribute>(driver, record, header);
        // Compressed and sparse attributes share one class; the flags are looked at only for
        // non-resident headers.
        if (Processor::Get16(header + kAttrFlags) & (kAttrCompressionMask | kAttrSparse))
            return std::make_unique<CompressedAttribute>(driver, record, header);
        return std::make_unique<NonresAttribute>(driver, record, header);
    } catch (const std::bad_alloc&) {
        throw fe_no_memory;
    }
}

// Allocates clusters for a resident attribute's value, copies the value there and returns the
// header that describes it. The record itself is not touched: the caller inserts the header, and
// must free the clusters if that fails.
std::vector<std::uint8_t> BuildNonResidentHeader(NTFSDriver& driver, const std::uint8_t* resident) {
    const std::uint32_t value_length = AttrValueLength(resident);
    const std::uint32_t cluster = driver.cluster_size();
    // Rounds up, in 64 bits so that a length near 4 GiB does not wrap: 5000 bytes in 4096-byte
    // clusters take 2.
    const auto clusters = static_cast<std::uint32_t>((std::uint64_t{value_length} + cluster - 1) / cluster);
    RunTable runs;
    if (clusters != 0) {
        std::uint32_t obtained = 0;
        std::vector<Extent> extents = driver.cluster_allocator().Allocate(clusters, &obtained, false);
        runs = RunTable::FromExtents(extents, 0);
        // A partial allocation is of no use here, so what was obtained goes back before the error.
        if (obtained < clusters) {
            runs.FreeClusters(driver);
            throw fe_disk_full;
        }
    }
    try {
        const std::uint32_t name_length = resident[kAttrNameLength];
        // The name follows the fixed header and the runs start at the next multiple of 4: three
        // characters take 6 bytes, so the runs begin 8 bytes past the fixed header. The whole
        // length is then rounded up to 8.
        const std::uint32_t runs_offset = (kNonResidentHeaderSize + 2 * name_length + 3) & ~3u;
        const std::size_t length = (runs_offset + runs.EncodedLength() + 7) & ~std::size_t{7};
        std::vector<std::uint8_t> header(length, 0);
        std::uint8_t* h = header.data();
        Put32(h + kAttrType, AttrType(resident));
        Put32(h + kAttrLength, static_cast<std::uint32_t>(length));
        h[kAttrNonResident] = 1;
        h[kAttrNameLength] = static_cast<std::uint8_t>(name_length);
        Put16(h + kAttrNameOffset, kNonResidentHeaderSize);
        Put16(h + kAttrId, Processor::Get16(resident + kAttrId));
        Put64(h + kAttrFirstVcn, 0);
        // An empty value has no clusters, and the subtraction gives all ones, the last VCN of an
        // empty range.
        Put64(h + kAttrLastVcn, std::uint64_t{clusters} - 1);
        Put16(h + kAttrRunsOffset, runs_offset);
        Put64(h + kAttrAllocatedSize, std::uint64_t{clusters} * cluster);
        Put64(h + kAttrDataSize, value_length);
        Put64(h + kAttrInitializedSize, value_length);
        std::memcpy(h + kNonResidentHeaderSize, resident + Processor::Get16(resident + kAttrNameOffset),
                    2 * name_length);
        runs.Encode(h + runs_offset);
        // The clusters are new, so nothing after the value is worth keeping and the last one can
        // be zero-filled.
        if (value_length != 0) WriteRuns(driver, runs, 0, 0, true, resident + AttrValueOffset(resident), value_length);
        return header;
    } catch (...) {
        runs.FreeClusters(driver);
        throw;
    }
}

// Writes length bytes at a byte offset, or zeros when data is null, and returns how many were
// written, which is fewer if the runs end first. index must name the run that holds the offset,
// otherwise nothing is written. ends_beyond_data promises that no valid data follows the piece in
// its last cluster.
std::uint32_t WriteRuns(NTFSDriver& driver, const RunTable& runs, std::size_t index, std::uint64_t offset,
                        bool ends_beyond_data, const std::uint8_t* data, std::uint32_t length) {
    const std::uint32_t cluster = driver.cluster_size();
    const std::uint32_t per_cluster = driver.sectors_per_cluster();
    std::uint64_t vcn = offset / cluster;
    std::uint32_t within = static_cast<std::uint32_t>(offset % cluster);
    std::uint32_t done = 0;
    for (; index < runs.size() && done < length; ++index) {
        const Run& run = runs.runs()[index];
        if (vcn < run.vcn || vcn >= run.end()) break;
        // A sparse run has no clusters on disk to write to.
        if (run.sparse()) throw fe_corrupt;
        for (; vcn < run.end() && done < length; ++vcn, within = 0) {
            const std::uint32_t piece = std::min(cluster - within, length - done);
            const std::uint32_t sector = driver.ClusterSector(run.lcn + (vcn - run.vcn));
            // A cluster need not be read first if it is fully replaced or its rest will be zeroed.
            // With 4096-byte clusters, 5000 bytes from offset 0 make pieces of 4096 and 904; if
            // the data ends there, the second is also taken unread and its last 3192 bytes are
            // cleared.
            const bool whole = within == 0 && (piece == cluster || ends_beyond_data);
            driver.BeforeChange(sector);
            block_handle block(driver, sector, per_cluster, whole);
            if (data != nullptr)
                std::memcpy(block.data() + within, data + done, piece);
            else
                std::memset(block.data() + within, 0, piece);
            // Taken without reading: what lies after the piece is not data,
            // and must not show what the cluster held before.
            if (whole && piece < cluster) std::memset(block.data() + piece, 0, cluster - piece);
            block.mark_dirty();
            done += piece;
        }
    }
    return done;
}

}  // namespace ntfs
