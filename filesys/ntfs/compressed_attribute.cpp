// Compressed and sparse data, read unit by unit.
#include <algorithm>
#include <cstring>
#include <new>

#include "filesys/block_cache.h"
#include "filesys/ntfs/attribute.h"
#include "filesys/ntfs/file_record.h"
#include "filesys/ntfs/ntfs_driver.h"
#include "runtime/file_object.h"
#include "runtime/le_bytes.h"

namespace ntfs {

namespace {

// Reads attributes whose data is compressed in units of a fixed number of clusters, and refuses
// writes, resizing and sector mapping. Read takes one unit at a time and has GatherUnit collect
// the runs behind it and count the clusters that hold data. A unit that starts sparse reads as
// zeros, a unit with all its clusters is read as plain data, and one with fewer goes through
// ReadUnit. ReadUnit loads the clusters and expands them chunk by chunk with DecompressChunk.
constexpr std::uint32_t kChunkBytes = 4096;

}  // namespace

// Each flag byte describes up to eight items, lowest bit first: a clear bit is a literal byte, a
// set bit a two-byte back reference. out must have room for 4096 bytes, as the part not produced
// is filled with zeros.
void DecompressChunk(const std::uint8_t* in, std::size_t length, std::uint8_t* out) {
    std::size_t p = 0;
    std::size_t i = 0;
    while (i < length && p < kChunkBytes) {
        const std::uint8_t flags = in[i++];
        for (unsigned bit = 0; bit < 8 && i < length && p < kChunkBytes; ++bit) {
            if (!((flags >> bit) & 1)) {
                out[p++] = in[i++];
                continue;
            }
            // A reference cut off after one byte ends the input without an error.
            if (i + 2 > length) {
                i = length;
                break;
            }
            const std::uint32_t token = Processor::Get16(in + i);
            i += 2;
            // A reference before any byte exists names nothing.
            if (p == 0) throw fe_corrupt;
            // The split between displacement and count shifts as output grows. At p = 17, k is 1,
            // so token 0x0802 means displacement (0x0802 >> 11) + 1 = 2 and count 2 + 3 = 5.
            unsigned k = 0;
            while (((p - 1) >> k) >= 16) ++k;
            const std::size_t displacement = (token >> (12 - k)) + 1;
            const std::size_t count = (token & (0x0FFFu >> k)) + 3;
            if (displacement > p || p + count > kChunkBytes) throw fe_corrupt;
            // Copied byte by byte because source and target may overlap. Displacement 1 with count
            // 5 repeats the last byte five times, which memcpy could not do.
            for (std::size_t n = 0; n < count; ++n, ++p) out[p] = out[p - displacement];
        }
    }
    std::memset(out + p, 0, kChunkBytes - p);
}

std::uint64_t CompressedAttribute::MapToSector(std::uint64_t) { throw fe_not_supported; }
std::uint32_t CompressedAttribute::Write(std::uint64_t, std::uint32_t, const void*) { throw fe_read_only; }
std::uint64_t CompressedAttribute::Resize(std::uint64_t, bool) { throw fe_read_only; }

// Returns the clusters per unit, or 0 when the data is to be read as plain. A shift of 4 gives 16
// clusters. Only the extent that starts at VCN 0 is accepted here.
std::uint32_t CompressedAttribute::UnitClusters() {
    const std::uint8_t* header = GetHeader();
    if (AttrFirstVcn(header) != 0) throw fe_corrupt;
    const std::uint8_t shift = header[kAttrCompressionUnit];
    // Sparse data that is not compressed may still name a unit size; its
    // partly filled units hold plain data, not compressed chunks.
    if (shift == 0 || !(Processor::Get16(header + kAttrFlags) & kAttrCompressionMask)) return 0;
    if (shift > 16) throw fe_corrupt;
    return std::uint32_t{1} << shift;
}

// Collects runs from w until they cover the unit or a sparse run is met. The unit may continue in
// the next extent.
std::vector<Run> CompressedAttribute::GatherUnit(NonresAttribute* extent, std::uint64_t w, std::uint32_t unit,
                                                 std::uint64_t* data_clusters) {
    std::size_t index = extent->runs().FindRunIndex(w);
    if (index == extent->runs().size()) throw fe_corrupt;
    std::vector<Run> runs;
    Run first = extent->runs().runs()[index];
    runs.push_back(first);
    // w may lie inside the first run, so only the part from w on counts.
    std::uint64_t k = first.end() - w;
    while (k < unit && !runs.back().sparse()) {
        ++index;
        if (index >= extent->runs().size()) {
            extent = extent->NextExtent();
            if (extent == nullptr) break;
            index = 0;
            if (extent->runs().empty()) break;
        }
        runs.push_back(extent->runs().runs()[index]);
        k += runs.back().length;
    }
    // The sparse tail holds no data. With a unit of 16, 5 data clusters and a sparse run of 27
    // give 32 - 27 = 5. The min keeps k from wrapping when w lies inside a sparse first run.
    if (runs.back().sparse()) k -= std::min<std::uint64_t>(k, runs.back().length);
    *data_clusters = k;
    return runs;
}

void CompressedAttribute::ReadUnit(const std::vector<Run>& runs, std::uint64_t w, std::uint32_t unit,
                                   std::uint64_t data_clusters, std::uint8_t* out) {
    const std::uint32_t cluster = driver_.cluster_size();
    std::vector<std::uint8_t> in;
    try {
        in.resize(data_clusters * cluster);
    } catch (const std::bad_alloc&) {
        throw fe_no_memory;
    }
    std::uint64_t taken = 0;
    for (std::size_t r = 0; r < runs.size() && taken < data_clusters; ++r) {
        const Run& run = runs[r];
        if (run.sparse()) break;
        // Only the first run can begin before the unit, so later ones are taken from their own
        // start.
        const std::uint64_t from = r == 0 ? w : run.vcn;
        for (std::uint64_t vcn = from; vcn < run.end() && taken < data_clusters; ++vcn, ++taken) {
            block_handle block(driver_, driver_.ClusterSector(run.lcn + (vcn - run.vcn)), driver_.sectors_per_cluster());
            std::memcpy(in.data() + taken * cluster, block.data(), cluster);
        }
    }
    const std::size_t in_size = in.size();
    const std::size_t out_size = std::size_t{unit} * cluster;
    std::size_t i = 0;
    std::size_t o = 0;
    while (i + 2 <= in_size && o + kChunkBytes <= out_size) {
        const std::uint32_t header = Processor::Get16(in.data() + i);
        if (header == 0) break;
        // Header 0xB003 means 4 compressed bytes: i moves on by 6 and o by 4096. A chunk stored
        // uncompressed must have the full size of 4096, which keeps its memcpy inside the range
        // checked below.
        const std::size_t size = (header & 0x0FFF) + 1;
        if (i + 2 + size > in_size) throw fe_corrupt;
        if ((header & 0xF000) == 0xB000)
            DecompressChunk(in.data() + i + 2, size, out + o);
        else if ((header & 0x0FFF) == 0x0FFF)
            std::memcpy(out + o, in.data() + i + 2, kChunkBytes);
        else
            throw fe_corrupt;
        i += size + 2;
        o += kChunkBytes;
    }
    // A zero header or the end of the input leaves the rest of the unit as zeros.
    std::memset(out + o, 0, out_size - o);
}

// Returns the bytes delivered, which is less than length when the extents run out first.
std::uint32_t CompressedAttribute::Read(std::uint64_t offset, std::uint32_t length, void* buffer) {
    const std::uint32_t unit = UnitClusters();
    if (unit == 0) return NonresAttribute::Read(offset, length, buffer);
    if (length == 0 || buffer == nullptr) return 0;
    auto* out = static_cast<std::uint8_t*>(buffer);
    const std::uint64_t cluster = driver_.cluster_size();
    const std::uint64_t unit_bytes = unit * cluster;
    std::vector<std::uint8_t> decompressed;
    std::uint32_t done = 0;
    NonresAttribute* extent = this;
    while (done < length && extent != nullptr) {
        // Rounded down to the unit's first cluster. With 4096-byte clusters and 16 per unit,
        // offset 100000 is in cluster 24 and w is 16.
        const std::uint64_t w = offset / cluster / unit * unit;
        const std::uint8_t* header = extent->GetHeader();
        if (w > AttrLastVcn(header)) {
            extent = extent->NextExtent();
            continue;
        }
        // The extents are walked forwards only, so a unit before this extent's first VCN falls
        // into a gap.
        if (w < AttrFirstVcn(header)) throw fe_read;
        std::uint64_t data_clusters = 0;
        const std::vector<Run> runs = GatherUnit(extent, w, unit, &data_clusters);
        const std::uint64_t unit_start = w * cluster;
        const auto piece =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(unit_start + unit_bytes - offset, length - done));
        if (runs.front().sparse()) {
            std::memset(out + done, 0, piece);
        } else if (data_clusters < unit) {
            // Allocated for the first compressed unit and reused for later ones.
            if (decompressed.empty()) {
                try {
                    decompressed.resize(unit_bytes);
                } catch (const std::bad_alloc&) {
                    throw fe_no_memory;
                }
            }
            ReadUnit(runs, w, unit, data_clusters, decompressed.data());
            std::memcpy(out + done, decompressed.data() + (offset - unit_start), piece);
        } else if (NonresAttribute::Read(offset, piece, out + done) != piece) {
            // A short plain read ends the loop, and its bytes are not counted in done.
            break;
        }
        offset += piece;
        done += piece;
    }
    return done;
}

}  // namespace ntfs
