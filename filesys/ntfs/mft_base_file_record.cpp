// The MFT's own record: whatever the MFT needs to find its own data stays
// readable through record 0 alone.
#include <cstring>
#include <vector>

#include "filesys/ntfs/attribute.h"
#include "filesys/ntfs/attribute_list.h"
#include "filesys/ntfs/base_file_record.h"
#include "filesys/ntfs/mft.h"
#include "filesys/ntfs/ntfs_driver.h"
#include "runtime/file_object.h"
#include "runtime/le_bytes.h"

namespace ntfs {

namespace {

using Processor::Get16;
using Processor::Put16;
using Processor::Put32;

// Overrides how a base record makes room, for the one record that describes the MFT itself. When
// the unnamed data attribute has to leave, its first clusters stay in record 0 and just the tail
// moves to an extension record. The first such extension is record 15, which lies in the clusters
// that stay, so loading it does not depend on the extent it holds. Other attributes take the
// general path of BaseFileRecordImpl.
constexpr std::uint64_t kMftFirstExtension = 15;
constexpr std::uint64_t kMftRecordsInBase = 16;

// Rounds up to a multiple of 8: 13 becomes 16, and 16 stays 16.
std::uint32_t Round8(std::uint64_t n) { return static_cast<std::uint32_t>((n + 7) & ~std::uint64_t{7}); }

}  // namespace

void MftBaseFileRecordImpl::MoveAttributeOut(std::uint8_t* record, std::uint8_t* header) {
    if (record != bytes_ || AttrType(header) != kTypeData || header[kAttrNameLength] != 0 ||
        !AttrIsNonResident(header)) {
        BaseFileRecordImpl::MoveAttributeOut(record, header);
        return;
    }
    // The clusters of records 0 to 15 stay in the base record, so that
    // record 15 and every record below it are read through it alone.
    const std::uint64_t cluster = driver_.cluster_size();
    // Rounded up to whole clusters. With 1024-byte records and 4096-byte clusters, 16384 bytes
    // make 4, so clusters 0 to 3 stay and the tail starts at 4.
    const std::uint64_t kept = (kMftRecordsInBase * driver_.record_size() + cluster - 1) / cluster;
    const std::uint64_t last = AttrLastVcn(header);
    // The header must be the first extent and reach past the kept clusters, or there is no tail to
    // move.
    if (AttrFirstVcn(header) != 0 || last < kept) throw fe_disk_full;
    const std::uint32_t runs_offset = AttrRunsOffset(header);
    RunTable runs;
    runs.Decode(header + runs_offset, AttrLength(header) - runs_offset, 0, last);
    // Runs below the kept count stay in runs; tail holds those from that cluster on.
    RunTable tail = runs.Split(kept);
    const std::uint32_t name_length = header[kAttrNameLength];
    const std::uint32_t tail_runs_offset = Round8(kNonResidentHeaderSize + 2 * name_length);
    std::vector<std::uint8_t> extent(Round8(tail_runs_offset + tail.EncodedLength()), 0);
    std::uint8_t* h = extent.data();
    Put32(h + kAttrType, kTypeData);
    Put32(h + kAttrLength, static_cast<std::uint32_t>(extent.size()));
    h[kAttrNonResident] = 1;
    h[kAttrNameLength] = static_cast<std::uint8_t>(name_length);
    Put16(h + kAttrNameOffset, kNonResidentHeaderSize);
    Put16(h + kAttrFlags, Get16(header + kAttrFlags));
    // The tail's header carries its own cluster range, while its size fields stay zero because
    // sizes are read from the first extent.
    Processor::Put64(h + kAttrFirstVcn, kept);
    Processor::Put64(h + kAttrLastVcn, last);
    Put16(h + kAttrRunsOffset, static_cast<std::uint16_t>(tail_runs_offset));
    tail.Encode(h + tail_runs_offset);
    const bool listed = HasList();
    FileReference reference;
    // Done while this method has not yet changed the base header, so a throw here leaves that
    // header naming the whole run list.
    const std::vector<std::uint8_t*> copies = MoveToNewExtension({h}, reference);
    // The base record's run list shrinks in place.
    const std::uint32_t new_length = Round8(runs_offset + runs.EncodedLength());
    if (new_length < AttrLength(header)) ResizeAttributeRecord(header, new_length, false);
    Processor::Put64(header + kAttrLastVcn, kept - 1);
    runs.Encode(header + runs_offset);
    auto open = open_.find(header);
    // An open attribute object decodes its runs from the header, so it is rebound after both the
    // last cluster number and the runs are in place.
    if (open != open_.end()) open->second.attribute->Rebind(header);
    // An existing list needs just the one new entry; without one, the list is built from the whole
    // record.
    if (listed)
        list_.Add(AttributeList::MakeEntry(copies.front(), reference));
    else
        AttributeList::Build(*this);
    // Written before and after the list is stored, so the disk gets the shortened runs first and
    // then any change Store makes to this record.
    driver_.mft().WriteRecord(number_);
    AttributeList::Store(*this);
    driver_.mft().WriteRecord(number_);
}

// Any call fails. The MFT's data is divided in MoveAttributeOut instead, at a fixed cluster.
void MftBaseFileRecordImpl::SplitTail(std::uint8_t*, std::uint8_t*, std::uint32_t) { throw fe_corrupt; }

// A data extent outside the base record is reported as not large, whatever its length.
bool MftBaseFileRecordImpl::IsLarge(const std::uint8_t* record, const std::uint8_t* header) {
    if (record != bytes_ && AttrType(header) == kTypeData) return false;
    return BaseFileRecordImpl::IsLarge(record, header);
}

std::uint8_t* MftBaseFileRecordImpl::AllocateExtensionRecord(FileReference& out) {
    bool first = true;
    if (HasList()) {
        const std::vector<std::uint64_t> records = list_.Records();
        first = records.size() < 2;
    }
    // Later extensions come from AllocateRecord with this record as requester, which hands out the
    // spare instead of searching for a free record on the spot.
    if (!first || extensions_.count(kMftFirstExtension) != 0) return driver_.mft().AllocateRecord(out, this);
    // Record 15 lies within the clusters the base record keeps.
    std::uint8_t* bytes = driver_.mft().GetRecord(kMftFirstExtension);
    InitFileRecord(bytes, driver_.record_size());
    out = FileReference{kMftFirstExtension, RecordSequence(bytes)};
    return bytes;
}

}  // namespace ntfs
