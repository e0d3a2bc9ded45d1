// Attributes whose value lives inside the FILE record.
#include <algorithm>
#include <cstring>

#include "filesys/ntfs/attribute.h"
#include "filesys/ntfs/base_file_record.h"
#include "filesys/ntfs/file_record.h"
#include "filesys/ntfs/ntfs_driver.h"
#include "runtime/file_object.h"
#include "runtime/le_bytes.h"

namespace ntfs {

namespace {

// Reads, writes and resizes values kept inside the record. Write extends a value through Resize,
// which hands over to Shrink or Grow, and these ask the record for space. When a value outgrows
// the record, Grow puts a non-resident header in its place and sets converted_; from then on
// reads, writes, size queries and mapping go to that object, so holders of this one can carry on.
// Any step that makes room may move the header or convert the attribute, so both are looked at
// again afterwards.
std::uint64_t round_up8(std::uint64_t n) { return (n + 7) & ~std::uint64_t{7}; }

}  // namespace

std::uint64_t ResAttribute::MapToSector(std::uint64_t offset) {
    if (converted_) return converted_->MapToSector(offset);
    throw fe_not_supported;
}

// Length 0 returns 0 at any offset; otherwise an offset at or past the end throws fe_end. With 100
// bytes, offset 90 and length 50 give 10.
std::uint32_t ResAttribute::Read(std::uint64_t offset, std::uint32_t length, void* buffer) {
    if (converted_) return converted_->Read(offset, length, buffer);
    if (length == 0 || buffer == nullptr) return 0;
    const std::uint32_t value_length = AttrValueLength(header_);
    if (offset >= value_length) throw fe_end;
    const std::uint32_t n = std::min(value_length - static_cast<std::uint32_t>(offset), length);
    std::memcpy(buffer, header_ + AttrValueOffset(header_) + offset, n);
    return n;
}

// Null data writes zeros.
std::uint32_t ResAttribute::Write(std::uint64_t offset, std::uint32_t length, const void* data) {
    if (converted_) return converted_->Write(offset, length, data);
    // Keeps offset + length from wrapping round, which would pass for a small size below.
    if (offset > ~std::uint64_t{0} - length) throw fe_write;
    if (offset + length > AttrValueLength(header_)) {
        const std::uint64_t reached = Resize(offset + length, true);
        // Growth may stop short at the type's maximum or for lack of space. If offset 90 and
        // length 20 reach only 100, length becomes 10.
        if (reached < offset + length) length = reached > offset ? static_cast<std::uint32_t>(reached - offset) : 0;
        // Resize may have just converted the attribute, and header_ then no longer describes a
        // resident value.
        if (converted_) return converted_->Write(offset, length, data);
    }
    const std::uint32_t value_length = AttrValueLength(header_);
    if (length == 0 || offset >= value_length) return 0;
    const std::uint32_t n = std::min(value_length - static_cast<std::uint32_t>(offset), length);
    std::uint8_t* value = header_ + AttrValueOffset(header_) + offset;
    if (data != nullptr)
        std::memcpy(value, data, n);
    else
        std::memset(value, 0, n);
    record_.Write();
    return n;
}

std::uint64_t ResAttribute::Resize(std::uint64_t size, bool make_room) {
    if (converted_) return converted_->Resize(size, make_room);
    const std::uint32_t value_length = AttrValueLength(header_);
    if (size < value_length) return Shrink(size);
    if (size > value_length) return Grow(size, make_room);
    return value_length;
}

std::uint64_t ResAttribute::Shrink(std::uint64_t size) {
    const AttrDefTable::Entry* definition = driver_.attr_defs().Find(AttrType(header_));
    if (definition == nullptr) throw fe_not_supported;
    // The type's minimum may lift the size back to the current length or above, and then nothing
    // shrinks.
    size = std::max(size, AttrDefTable::MinimumSize(*definition));
    const std::uint32_t value_length = AttrValueLength(header_);
    if (size >= value_length) return value_length;
    // Attribute records are multiples of 8 long: a value offset of 24 and a size of 13 make 37,
    // rounded up to 40.
    record_.ResizeAttributeRecord(header_, static_cast<std::uint32_t>(round_up8(AttrValueOffset(header_) + size)), false);
    Processor::Put32(header_ + kAttrValueLength, static_cast<std::uint32_t>(size));
    record_.Write();
    return size;
}

// Returns the size reached, which the type's maximum may hold below the one asked for.
std::uint64_t ResAttribute::Grow(std::uint64_t size, bool make_room) {
    const AttrDefTable::Entry* definition = driver_.attr_defs().Find(AttrType(header_));
    if (definition == nullptr) throw fe_not_supported;
    size = std::min(size, AttrDefTable::MaximumSize(*definition));
    const std::uint32_t value_length = AttrValueLength(header_);
    if (size <= value_length) return value_length;
    if (round_up8(AttrValueOffset(header_) + size) > record_.MaxAttributeLength()) {
        // It can never stay resident: move the value into clusters.
        std::vector<std::uint8_t> built = BuildNonResidentHeader(driver_, header_);
        try {
            for (;;) {
                // False means that this try did not resize the record. The loop tries again unless
                // the attribute was converted in the meantime.
                if (record_.ResizeAttributeRecord(header_, static_cast<std::uint32_t>(built.size()), make_room)) {
                    // Room making may have moved the record under a new id.
                    Processor::Put16(built.data() + kAttrId, Processor::Get16(header_ + kAttrId));
                    std::memcpy(header_, built.data(), built.size());
                    converted_ = MakeAttribute(driver_, record_, header_);
                    break;
                }
                // Used as a jump into the handler below, which frees the clusters and then lets
                // the call go on, because converted_ is set.
                if (converted_) throw fe_none;  // converted while room was made: the built clusters go back
            }
        } catch (...) {
            const std::uint32_t runs_offset = AttrRunsOffset(built.data());
            RunTable runs;
            // The unused header is the only list of the new clusters, so its runs are decoded to
            // free them.
            runs.Decode(built.data() + runs_offset, built.size() - runs_offset, 0, AttrLastVcn(built.data()));
            runs.FreeClusters(driver_);
            if (!converted_) throw;
        }
        // Both ways out of the loop end here, with a converted attribute that still has the old
        // size.
        return converted_->Resize(size, make_room);
    }
    for (;;) {
        if (record_.ResizeAttributeRecord(header_, static_cast<std::uint32_t>(round_up8(AttrValueOffset(header_) + size)),
                                          make_room)) {
            // The record's moved tail left old bytes where the value grew.
            std::memset(header_ + AttrValueOffset(header_) + value_length, 0, size - value_length);
            Processor::Put32(header_ + kAttrValueLength, static_cast<std::uint32_t>(size));
            record_.Write();
            return size;
        }
        // Making room can turn this very attribute non-resident; the new object then does the
        // growing.
        if (converted_) return converted_->Resize(size, make_room);
    }
}

std::uint64_t ResAttribute::GetDataSize() { return converted_ ? converted_->GetDataSize() : AttrValueLength(header_); }

std::uint64_t ResAttribute::GetAllocatedSize() {
    // Counts the padding too: a 13-byte value at offset 24 in a record of 40 bytes has 16
    // allocated.
    return converted_ ? converted_->GetAllocatedSize() : AttrLength(header_) - AttrValueOffset(header_);
}

std::uint8_t* ResAttribute::GetHeader() { return converted_ ? converted_->GetHeader() : header_; }

void ResAttribute::SetIndexed() {
    if (converted_) return;
    header_[kAttrIndexed] = 1;
    header_[kAttrIndexed + 1] = 0;
}

// Points this object at its header's new place. If the header there is non-resident, the object
// starts forwarding from now on.
void ResAttribute::Rebind(std::uint8_t* header) {
    if (converted_) {
        converted_->Rebind(header);
        return;
    }
    header_ = header;
    if (AttrIsNonResident(header)) converted_ = MakeAttribute(driver_, record_, header);
}

}  // namespace ntfs
