// Attributes whose value lives in clusters: reading, writing, growing and
// shrinking over a chain of extents.
#include <algorithm>
#include <cstring>

#include "filesys/block_cache.h"
#include "filesys/ntfs/attribute.h"
#include "filesys/ntfs/base_file_record.h"
#include "filesys/ntfs/file_record.h"
#include "filesys/ntfs/ntfs_driver.h"
#include "runtime/file_object.h"
#include "runtime/le_bytes.h"

namespace ntfs {

namespace {

using Processor::Get16;
using Processor::Get64;
using Processor::Put64;

// Maps an attribute's byte offsets to clusters through a chain of extents, each with its own
// header and decoded run table. Extents are opened on demand and linked both ways, and the data,
// initialized and allocated sizes are kept in the first one. Write and Resize lead to Grow or
// Shrink; Grow gets clusters from AllocateClusters, and Shrink gives them back through
// ReleaseTail. The header points into a record buffer, so Rebind must follow when it moves or its
// runs are replaced from outside. Reads and writes may come up short, and callers have to check
// the count.
std::uint64_t round8(std::uint64_t n) { return (n + 7) & ~std::uint64_t{7}; }
// The most bytes one encoded run can take.
constexpr std::uint32_t kMaxRunBytes = 17;

// Appends runs of FRESH from TAKEN on to WORK while the attribute record,
// its runs starting at RUNS_OFFSET, stays within LIMIT. LENGTH is the
// record's length before and after. Answers the index of the first run
// left over.
std::size_t FillRuns(RunTable& work, const RunTable& fresh, std::size_t taken, std::uint32_t runs_offset,
                     std::uint32_t limit, std::uint32_t& length) {
    // Runs are taken strictly in order, so the first one that does not fit ends the fill even if a
    // later one is shorter.
    while (taken < fresh.size()) {
        // With a limit of 400 and a length of 296, 104 / 17 gives room for 6 runs unmeasured. The
        // real length is then computed and the loop goes round again. The test against length
        // keeps the unsigned subtraction from wrapping.
        const std::uint32_t room = limit > length ? (limit - length) / kMaxRunBytes : 0;
        if (room >= 2) {
            // Room for whole runs at their largest: no need to measure each.
            const std::size_t take = std::min<std::size_t>(room, fresh.size() - taken);
            for (std::size_t i = 0; i < take; ++i) work.Append(fresh.runs()[taken + i]);
            taken += take;
        } else {
            // Near the limit a copy is tried and measured, so a run that does not fit leaves the
            // table unchanged.
            RunTable tried = work;
            tried.Append(fresh.runs()[taken]);
            if (round8(runs_offset + tried.EncodedLength()) > limit) break;
            work = std::move(tried);
            ++taken;
        }
        length = static_cast<std::uint32_t>(round8(runs_offset + work.EncodedLength()));
    }
    return taken;
}

}  // namespace

NonresAttribute::NonresAttribute(NTFSDriver& driver, BaseFileRecord& record, std::uint8_t* header)
    : Attribute(driver, record), header_(header) {
    Rebind(header);
}

// Each extent holds the one after it, so releasing the next one releases the chain. The backward
// link is a plain pointer and holds nothing.
NonresAttribute::~NonresAttribute() {
    if (next_ != nullptr) record_.ReleaseAttribute(next_);
}

// Decodes the runs afresh from the header. The header's first and last cluster numbers, runs
// offset and length must be up to date before the call.
void NonresAttribute::Rebind(std::uint8_t* header) {
    header_ = header;
    const std::uint32_t runs_offset = AttrRunsOffset(header);
    const std::uint32_t length = AttrLength(header);
    if (runs_offset >= length) throw fe_corrupt;
    runs_.Decode(header + runs_offset, length - runs_offset, AttrFirstVcn(header), AttrLastVcn(header));
}

// Walks back over extents already linked. An extent opened on its own, not at cluster 0, has no
// such link and ends in fe_corrupt.
NonresAttribute& NonresAttribute::FirstExtent() {
    NonresAttribute* extent = this;
    while (extent->previous_ != nullptr) extent = extent->previous_;
    if (AttrFirstVcn(extent->header_) != 0) throw fe_corrupt;
    return *extent;
}

// Opens and links the extents it has not yet seen, which may load further records.
NonresAttribute& NonresAttribute::LastExtent() {
    NonresAttribute* extent = this;
    while (NonresAttribute* next = extent->NextExtent()) extent = next;
    return *extent;
}

NonresAttribute* NonresAttribute::NextExtent() {
    if (next_ != nullptr) return next_;
    const std::uint32_t type = AttrType(header_);
    // An empty extent has its last cluster number one below its first. For an extent starting at 0
    // that is all ones, and last + 1 wraps to 0, so the test still holds.
    const std::uint64_t last = AttrLastVcn(header_);
    // An attribute list has one extent; an extent of no clusters is the last.
    if (type == kTypeAttributeList || last + 1 <= AttrFirstVcn(header_)) return nullptr;
    // Copied so that the search does not lean on header bytes while other records are opened.
    const std::u16string name(AttrName(header_));
    Attribute* found = record_.OpenAttribute(type, last + 1, name);
    if (found == nullptr) return nullptr;
    auto* extent = dynamic_cast<NonresAttribute*>(found);
    // An answer of another kind, or this same extent, ends the chain; linking an extent to itself
    // would make the walks endless. The hold just gained is given back.
    if (extent == nullptr || extent == this) {
        record_.ReleaseAttribute(found);
        return nullptr;
    }
    next_ = extent;
    extent->previous_ = this;
    return next_;
}

std::uint64_t NonresAttribute::GetDataSize() { return Get64(FirstExtent().header_ + kAttrDataSize); }

std::uint64_t NonresAttribute::GetAllocatedSize() { return Get64(FirstExtent().header_ + kAttrAllocatedSize); }

// Compressed and sparse attributes can be read as far as their runs allow but are refused for any
// change.
void NonresAttribute::CheckWritable() const {
    if (Get16(header_ + kAttrFlags) & (kAttrCompressionMask | kAttrSparse)) throw fe_read_only;
}

// With 4096-byte clusters and 512-byte sectors, offset 9000 is cluster 2 and byte 808 within it. A
// run starting at cluster 0 on volume cluster 100 then gives the first sector of cluster 102 plus
// 1.
std::uint64_t NonresAttribute::MapToSector(std::uint64_t offset) {
    if (offset >= GetDataSize()) throw fe_end;
    const std::uint64_t vcn = offset / driver_.cluster_size();
    for (NonresAttribute* extent = this; extent != nullptr; extent = extent->NextExtent()) {
        // The walk goes forward from this extent, so the call belongs on one at or before the
        // wanted cluster.
        if (vcn > AttrLastVcn(extent->header_)) continue;
        const Run* run = extent->runs_.FindRun(vcn);
        if (run == nullptr || run->sparse()) throw fe_corrupt;
        const std::uint64_t within = offset % driver_.cluster_size();
        return driver_.ClusterSector(run->lcn + (vcn - run->vcn)) + within / driver_.sector_size();
    }
    throw fe_corrupt;
}

// Reads as far as the runs go and does not stop at the data size; a caller that cares must limit
// the range itself. The result is less than the length when the extents end early.
std::uint32_t NonresAttribute::Read(std::uint64_t offset, std::uint32_t length, void* buffer) {
    if (length == 0 || buffer == nullptr) return 0;
    auto* out = static_cast<std::uint8_t*>(buffer);
    const std::uint32_t cluster = driver_.cluster_size();
    std::uint64_t vcn = offset / cluster;
    std::uint32_t within = static_cast<std::uint32_t>(offset % cluster);
    std::uint32_t done = 0;
    // The next extent is looked up only while bytes remain: an extent of
    // the MFT is read while its own record is being loaded.
    for (NonresAttribute* extent = this; extent != nullptr && done < length;
         extent = done < length ? extent->NextExtent() : nullptr) {
        if (vcn > AttrLastVcn(extent->header_)) continue;
        const RunTable& runs = extent->runs_;
        std::size_t index = runs.FindRunIndex(vcn);
        if (index == runs.size()) break;
        for (; index < runs.size() && done < length; ++index) {
            const Run& run = runs.runs()[index];
            // Just the first piece can start inside a cluster. With 4096-byte clusters, 8000 bytes
            // from offset 5000 start at byte 904 of cluster 1 and go in pieces of 3192, 4096 and
            // 712.
            for (; vcn < run.end() && done < length; ++vcn, within = 0) {
                const std::uint32_t piece = std::min(cluster - within, length - done);
                // A plain attribute holds no sparse runs; one that does reads
                // as zeros and never as a cluster number.
                if (run.sparse()) {
                    std::memset(out + done, 0, piece);
                } else {
                    block_handle block(driver_, driver_.ClusterSector(run.lcn + (vcn - run.vcn)),
                                       driver_.sectors_per_cluster());
                    std::memcpy(out + done, block.data() + within, piece);
                }
                done += piece;
            }
        }
    }
    return done;
}

// Writes into clusters the attribute already has and never allocates. Null data is passed on as
// null, which is how Grow asks for zeros.
std::uint32_t NonresAttribute::WriteExtents(std::uint64_t offset, std::uint32_t length, const std::uint8_t* data,
                                            bool ends_beyond_data) {
    const std::uint32_t cluster = driver_.cluster_size();
    std::uint32_t done = 0;
    for (NonresAttribute* extent = this; extent != nullptr && done < length;
         extent = done < length ? extent->NextExtent() : nullptr) {
        // Worked out anew for each extent, since WriteRuns covers the runs of one extent and may
        // stop before the length is reached.
        const std::uint64_t vcn = (offset + done) / cluster;
        if (vcn > AttrLastVcn(extent->header_)) continue;
        const std::size_t index = extent->runs_.FindRunIndex(vcn);
        if (index == extent->runs_.size()) break;
        const std::uint32_t written = WriteRuns(driver_, extent->runs_, index, offset + done, ends_beyond_data,
                                                data ? data + done : nullptr, length - done);
        if (written == 0) break;
        done += written;
    }
    return done;
}

// Grows the attribute first when the write ends past the data. The count returned is smaller than
// the length if the volume runs out of clusters.
std::uint32_t NonresAttribute::Write(std::uint64_t offset, std::uint32_t length, const void* data) {
    CheckWritable();
    // Keeps offset + length from wrapping past 64 bits in the tests below.
    if (offset > ~std::uint64_t{0} - length) throw fe_write;
    const std::uint64_t old_size = GetDataSize();
    if (offset + length > old_size) {
        // Just the gap from the old end to offset is zeroed; the write fills the rest. With
        // 4096-byte clusters, a full one-cluster attribute and one free cluster, writing 8192
        // bytes at 4096 reaches 8192, so length drops to 4096.
        const std::uint64_t reached = Grow(offset + length, true, offset);
        if (reached < offset + length) length = reached > offset ? static_cast<std::uint32_t>(reached - offset) : 0;
    }
    if (length == 0) return 0;
    return WriteExtents(offset, length, static_cast<const std::uint8_t*>(data), offset + length >= old_size);
}

// Growth is zeroed all the way to the new end, as no data follows. The size reached is returned
// and can be below the one asked for.
std::uint64_t NonresAttribute::Resize(std::uint64_t size, bool make_room) {
    CheckWritable();
    const std::uint64_t data_size = GetDataSize();
    if (size < data_size) return Shrink(size);
    if (size > data_size) return Grow(size, make_room, size);
    return data_size;
}

// Keeps the data and initialized sizes equal. The record is changed in memory; the caller writes
// it.
void NonresAttribute::SetSizes(std::uint64_t data_size) {
    NonresAttribute& first = FirstExtent();
    Put64(first.header_ + kAttrDataSize, data_size);
    Put64(first.header_ + kAttrInitializedSize, data_size);
}

std::uint64_t NonresAttribute::Shrink(std::uint64_t size) {
    const std::uint64_t cluster = driver_.cluster_size();
    const std::uint64_t allocated = GetAllocatedSize();
    SetSizes(size);
    // With 4096-byte clusters and 20480 bytes allocated, shrinking to 5000 keeps 8192 and releases
    // 12288, three clusters. Shrinking to 0 keeps none.
    const std::uint64_t kept = (size + cluster - 1) / cluster * cluster;
    if (allocated >= kept && allocated - kept >= cluster) ReleaseTail(allocated - kept);
    record_.Write();
    return size;
}

// Returns the size reached, which is limited by the clusters obtained. Bytes from the old end up
// to zero_until are zeroed here; a caller passing less than the new size fills the remainder
// itself.
std::uint64_t NonresAttribute::Grow(std::uint64_t size, bool make_room, std::uint64_t zero_until) {
    const std::uint64_t cluster = driver_.cluster_size();
    const std::uint64_t old_size = GetDataSize();
    std::uint64_t allocated = GetAllocatedSize();
    if (size > allocated) {
        // More than the volume has is never there; asking for it all would
        // only take the last free cluster.
        const std::uint64_t wanted =
            std::min((size + cluster - 1) / cluster * cluster - allocated, driver_.clusters() * cluster);
        AllocateClusters(wanted, make_room);
        allocated = GetAllocatedSize();
    }
    const std::uint64_t reached = std::min(size, allocated);
    // Growth never shows what the clusters held before.
    const std::uint64_t zero_end = std::min(zero_until, reached);
    for (std::uint64_t at = old_size; at < zero_end;) {
        // Pieces of at most 1 MiB keep a 64-bit gap within WriteExtents' 32-bit length.
        const auto piece = static_cast<std::uint32_t>(std::min<std::uint64_t>(zero_end - at, 1u << 20));
        const std::uint32_t written = WriteExtents(at, piece, nullptr, true);
        // Without this, an extent chain shorter than the allocated size would keep the loop going
        // for ever.
        if (written == 0) throw fe_corrupt;
        at += written;
    }
    // Raised after the zeroing, so an exception on the way leaves the old data size in place.
    SetSizes(reached);
    record_.Write();
    return reached;
}

// Works back from the end, dropping whole extents and then cutting the one that remains. With
// extents of 10, 4 and 3 clusters, releasing 5 drops the last and cuts the middle one to 2. The
// first extent is never dropped, since it holds the sizes.
void NonresAttribute::ReleaseTail(std::uint64_t bytes) {
    NonresAttribute& first = FirstExtent();
    const std::uint64_t cluster = driver_.cluster_size();
    Put64(first.header_ + kAttrAllocatedSize, Get64(first.header_ + kAttrAllocatedSize) - bytes);
    std::uint64_t count = bytes / cluster;
    NonresAttribute* last = &LastExtent();
    while (last != &first) {
        const std::uint64_t span = AttrLastVcn(last->header_) + 1 - AttrFirstVcn(last->header_);
        if (count < span) break;
        NonresAttribute* previous = last->previous_;
        // Unlinked before the deletion, so the previous extent does not release an object that is
        // gone.
        previous->next_ = nullptr;
        if (record_.DeleteAttribute(last, true) != nullptr) {
            // Someone else holds it: it stays the next extent.
            previous->next_ = last;
            break;
        }
        count -= span;
        last = previous;
    }
    if (count == 0) return;
    const std::uint64_t span = AttrLastVcn(last->header_) + 1 - AttrFirstVcn(last->header_);
    count = std::min(count, span);
    // Emptying a first extent of 10 clusters gives 9 - 10, which wraps to all ones; adding 1 wraps
    // back to 0 for the split. NextExtent recognises this form as an extent of no clusters.
    const std::uint64_t new_last = AttrLastVcn(last->header_) - count;
    RunTable cut = last->runs_.Split(new_last + 1);
    Put64(last->header_ + kAttrLastVcn, new_last);
    const std::uint32_t runs_offset = AttrRunsOffset(last->header_);
    // The shortened list is encoded before the record shrinks around it, as it needs no more room
    // than the old one.
    last->runs_.Encode(last->header_ + runs_offset);
    record_.ResizeAttributeRecord(last->header_,
                                  static_cast<std::uint32_t>(round8(runs_offset + last->runs_.EncodedLength())), false);
    // Freed last, once the header no longer names these clusters; otherwise they could be handed
    // out while still part of the attribute.
    cut.FreeClusters(driver_);
}

// Adds up to the wanted clusters, first to the last extent and then in new extents. Getting fewer,
// or none, is not an error here: Grow reads the allocated size again to learn what was added.
void NonresAttribute::AllocateClusters(std::uint64_t bytes, bool make_room) {
    const std::uint64_t cluster = driver_.cluster_size();
    // The cluster allocator takes a 32-bit count.
    const std::uint64_t wanted = std::min<std::uint64_t>(bytes / cluster, 0xFFFFFFFFu);
    if (wanted == 0) return;
    NonresAttribute* last = &LastExtent();
    std::uint32_t obtained = 0;
    std::vector<Extent> extents =
        driver_.cluster_allocator().Allocate(static_cast<std::uint32_t>(wanted), &obtained, false);
    // New runs continue right after the last cluster; for an empty first extent, last + 1 wraps to
    // 0.
    RunTable fresh = RunTable::FromExtents(extents, AttrLastVcn(last->header_) + 1);
    if (fresh.empty()) return;
    const std::uint32_t limit = record_.MaxAttributeLength();
    // Counts the new runs already recorded in a header. The handler at the end relies on it to
    // tell which clusters still have no owner.
    std::size_t placed = 0;
    try {
        // As many runs as the last extent's record takes; the room making
        // of a resize may split the extent (the MFT's data), and the fill
        // starts again on the new last extent.
        for (bool again = true; again;) {
            again = false;
            const std::uint32_t runs_offset = AttrRunsOffset(last->header_);
            // A copy is filled, so the extent's own table stays true until its record has the
            // room.
            RunTable work = last->runs_;
            std::uint32_t length = AttrLength(last->header_);
            const std::size_t taken = FillRuns(work, fresh, placed, runs_offset, limit, length);
            if (taken == placed) break;
            // A false answer leads to another try with the header looked up again, because making
            // room can move it. If a first extent has meanwhile gained a successor, the copied
            // runs no longer match it, and the fill restarts on the new last extent.
            while (length != AttrLength(last->header_) &&
                   !record_.ResizeAttributeRecord(last->header_, length, make_room)) {
                if (AttrFirstVcn(last->header_) == 0 && last->NextExtent() != nullptr) {
                    last = &LastExtent();
                    again = true;
                    break;
                }
            }
            if (again) continue;
            // The runs and the last cluster number are both written before Rebind, which decodes
            // one by the other.
            work.Encode(last->header_ + runs_offset);
            Put64(last->header_ + kAttrLastVcn, work.EndVcn() - 1);
            last->Rebind(last->header_);
            // If the last run now ends before cluster 20 and clusters are 4096 bytes, the
            // allocated size is 81920.
            Put64(FirstExtent().header_ + kAttrAllocatedSize, work.EndVcn() * cluster);
            placed = taken;
            record_.Write();
        }
        // The rest goes into new extents, each in an extension record of
        // its own.
        // Placing a new extent may move the first extent's header.
        const std::uint8_t* fh = FirstExtent().header_;
        const std::uint32_t type = AttrType(fh);
        const std::uint32_t name_length = fh[kAttrNameLength];
        const std::uint32_t name_offset = Get16(fh + kAttrNameOffset);
        // New extents reuse the first one's name and runs offsets, so the copied name fits ahead
        // of the runs.
        const std::uint32_t runs_offset = AttrRunsOffset(fh);
        const std::vector<std::uint8_t> name(fh + name_offset, fh + name_offset + 2 * std::size_t{name_length});
        while (placed < fresh.size()) {
            RunTable work;
            work.SetStartVcn(fresh.runs()[placed].vcn);
            // The length of a header with no runs yet, from which FillRuns measures the room.
            std::uint32_t length = static_cast<std::uint32_t>(round8(runs_offset));
            const std::size_t taken = FillRuns(work, fresh, placed, runs_offset, limit, length);
            // Not even one run fits an otherwise empty header, so going on would loop for ever.
            if (taken == placed) throw fe_corrupt;
            std::vector<std::uint8_t> header(length, 0);
            std::uint8_t* h = header.data();
            Processor::Put32(h + kAttrType, type);
            Processor::Put32(h + kAttrLength, length);
            h[kAttrNonResident] = 1;
            h[kAttrNameLength] = static_cast<std::uint8_t>(name_length);
            Processor::Put16(h + kAttrNameOffset, static_cast<std::uint16_t>(name_offset));
            // Each new extent records its own cluster range, while its size fields stay zero
            // because sizes are read from the first extent.
            Put64(h + kAttrFirstVcn, work.runs().front().vcn);
            Put64(h + kAttrLastVcn, work.EndVcn() - 1);
            Processor::Put16(h + kAttrRunsOffset, static_cast<std::uint16_t>(runs_offset));
            std::copy(name.begin(), name.end(), h + name_offset);
            work.Encode(h + runs_offset);
            std::uint8_t* headers[] = {h};
            record_.PlaceInNewExtension(headers, 1);
            placed = taken;
            // Brought up to date after each extent is placed, so the size covers the clusters
            // recorded so far if a later one fails.
            Put64(FirstExtent().header_ + kAttrAllocatedSize, work.EndVcn() * cluster);
            record_.Write();
        }
    } catch (...) {
        // Just the runs not yet in a header go back to the allocator. Those already placed belong
        // to the attribute, and freeing them would leave its runs naming free clusters.
        for (std::size_t i = placed; i < fresh.size(); ++i)
            driver_.cluster_allocator().Free(fresh.runs()[i].lcn, fresh.runs()[i].length);
        throw;
    }
}

}  // namespace ntfs
