// FILE record headers, update sequences and the checked attribute walk.
#include "filesys/ntfs/file_record.h"

#include <cstring>

#include "runtime/file_object.h"

namespace ntfs {

using Processor::Get16;
using Processor::Get32;
using Processor::Get64;
using Processor::Put16;
using Processor::Put32;
using Processor::Put64;

// A nonzero sequence number survives, so reusing the record does not restart it. For 1024 bytes
// there are 3 entries, (6 + 0x31) & ~7 puts the first attribute at 48, and the bytes in use come
// to 56, just past the 8-byte end marker.
void InitFileRecord(std::uint8_t* record, std::uint32_t size) {
    const std::uint32_t entries = size / 512 + 1;
    const std::uint32_t first = (2 * entries + 0x31) & ~7u;
    std::memcpy(record, "FILE", 4);
    Put16(record + kRecUsaOffset, kMinFileRecordUsaOffset);
    Put16(record + kRecUsaCount, entries);
    if (Get16(record + kRecSequence) == 0) Put16(record + kRecSequence, 1);
    Put16(record + kRecLinks, 0);
    Put16(record + kRecFirstAttribute, first);
    Put16(record + kRecFlags, kRecInUse);
    Put32(record + kRecBytesInUse, first + 8);
    Put32(record + kRecBytesAllocated, size);
    Put64(record + kRecBaseReference, 0);
    Put16(record + kRecNextAttributeId, 0);
    Put16(record + kMinFileRecordUsaOffset, 1);
    // What a freed record held behind its end marker goes.
    std::memset(record + first, 0, size - first);
    Put32(record + first, kAttrEnd);
    Put32(record + first + 4, 0x11477982);
}

// Moves the last word of each 512-byte sector into the array and puts the new number in its place,
// so that UndoFixups can tell a sector that was not written with the rest. The header's offset and
// count must already be right.
void ApplyFixups(std::uint8_t* record) {
    const std::uint32_t offset = Get16(record + kRecUsaOffset);
    const std::uint32_t entries = Get16(record + kRecUsaCount);
    std::uint32_t number = (Get16(record + offset) + 1) & 0xFFFF;
    // 0xFFFF is followed by 1, because UndoFixups takes 0 for corruption.
    if (number == 0) number = 1;
    Put16(record + offset, number);
    for (std::uint32_t i = 0; i + 1 < entries; ++i) {
        std::uint8_t* word = record + 512 * i + 510;
        Put16(record + offset + 2 * (i + 1), Get16(word));
        Put16(word, number);
    }
}

void UndoFixups(std::uint8_t* record, std::uint32_t minimum_offset, std::uint32_t size) {
    const std::uint32_t entries = Get16(record + kRecUsaCount);
    const std::uint32_t offset = Get16(record + kRecUsaOffset);
    // For 1024 bytes the count must be 3. The array has to end by byte 510, or it would overlap
    // the first word it restores.
    if (size < 512 || entries != size / 512 + 1 || offset < minimum_offset || offset + 2 * entries > 510)
        throw fe_corrupt;
    const std::uint16_t number = Get16(record + offset);
    if (number == 0) throw fe_corrupt;
    for (std::uint32_t i = 0; i + 1 < entries; ++i) {
        std::uint8_t* word = record + 512 * i + 510;
        // Sectors before the mismatch are already restored when this throws, so the buffer is then
        // a mix of both forms.
        if (Get16(word) != number) throw fe_corrupt;
        Put16(word, Get16(record + offset + 2 * (i + 1)));
    }
}

AttributeWalk::AttributeWalk(std::uint8_t* record, std::uint32_t size) : record_(record) {
    in_use_ = RecordBytesInUse(record);
    offset_ = Get16(record + kRecFirstAttribute);
    if (RecordBytesAllocated(record) != size || in_use_ > size || offset_ % 8 != 0 || offset_ < kRecNextAttributeId + 2)
        throw fe_corrupt;
    Check();
}

void AttributeWalk::Next() {
    if (at_end_) return;
    offset_ += AttrLength(record_ + offset_);
    Check();
}

void AttributeWalk::Check() {
    // An end marker needs only its 4-byte type within the bytes in use; the full header is
    // demanded after that test. The 64-bit sums cannot wrap.
    if (std::uint64_t{offset_} + 4 > in_use_) throw fe_corrupt;
    const std::uint8_t* h = record_ + offset_;
    if (AttrType(h) == kAttrEnd) {
        at_end_ = true;
        return;
    }
    if (std::uint64_t{offset_} + kResidentHeaderSize > in_use_) throw fe_corrupt;
    const std::uint32_t length = AttrLength(h);
    // The minimum length also makes Next advance, so a walk cannot stay on one attribute.
    if (length < kResidentHeaderSize || length % 8 != 0 || std::uint64_t{offset_} + length > in_use_) throw fe_corrupt;
    const std::uint32_t name_length = h[kAttrNameLength];
    const std::uint32_t name_offset = Get16(h + kAttrNameOffset);
    if (name_length != 0 && (name_offset % 2 != 0 || name_offset + 2 * name_length > length)) throw fe_corrupt;
    if (!AttrIsNonResident(h)) {
        if (std::uint64_t{AttrValueOffset(h)} + AttrValueLength(h) > length) throw fe_corrupt;
        return;
    }
    // A last VCN one below the first is accepted as an empty range: first 5 and last 4 compare as
    // 5 > 5.
    if (length < kNonResidentHeaderSize || AttrRunsOffset(h) >= length || AttrFirstVcn(h) > AttrLastVcn(h) + 1)
        throw fe_corrupt;
}

std::uint32_t EndMarkerOffset(std::uint8_t* record, std::uint32_t size) {
    AttributeWalk walk(record, size);
    while (walk.Current() != nullptr) walk.Next();
    return walk.Offset();
}

}  // namespace ntfs
