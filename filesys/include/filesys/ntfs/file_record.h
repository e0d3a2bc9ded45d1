#pragma once
// The FILE record and attribute record layouts, the update sequence that
// protects multi-sector records, and a checked walk over the attribute
// records of one FILE record.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/le_bytes.h"

namespace ntfs {

// FILE record header.
constexpr std::size_t kRecUsaOffset = 0x04;
constexpr std::size_t kRecUsaCount = 0x06;
constexpr std::size_t kRecSequence = 0x10;
constexpr std::size_t kRecLinks = 0x12;
constexpr std::size_t kRecFirstAttribute = 0x14;
constexpr std::size_t kRecFlags = 0x16;
constexpr std::size_t kRecBytesInUse = 0x18;
constexpr std::size_t kRecBytesAllocated = 0x1C;
constexpr std::size_t kRecBaseReference = 0x20;
constexpr std::size_t kRecNextAttributeId = 0x28;
constexpr std::uint16_t kRecInUse = 0x01;
constexpr std::uint16_t kRecDirectory = 0x02;
constexpr std::uint16_t kRecOtherIndex = 0x08;

// Attribute record header.
constexpr std::size_t kAttrType = 0x00;
constexpr std::size_t kAttrLength = 0x04;
constexpr std::size_t kAttrNonResident = 0x08;
constexpr std::size_t kAttrNameLength = 0x09;
constexpr std::size_t kAttrNameOffset = 0x0A;
constexpr std::size_t kAttrFlags = 0x0C;
constexpr std::size_t kAttrId = 0x0E;
// resident
constexpr std::size_t kAttrValueLength = 0x10;
constexpr std::size_t kAttrValueOffset = 0x14;
constexpr std::size_t kAttrIndexed = 0x16;
constexpr std::size_t kResidentHeaderSize = 0x18;
// non-resident
constexpr std::size_t kAttrFirstVcn = 0x10;
constexpr std::size_t kAttrLastVcn = 0x18;
constexpr std::size_t kAttrRunsOffset = 0x20;
constexpr std::size_t kAttrCompressionUnit = 0x22;
constexpr std::size_t kAttrAllocatedSize = 0x28;
constexpr std::size_t kAttrDataSize = 0x30;
constexpr std::size_t kAttrInitializedSize = 0x38;
constexpr std::size_t kNonResidentHeaderSize = 0x40;

constexpr std::uint32_t kAttrEnd = 0xFFFFFFFF;
constexpr std::uint16_t kAttrCompressionMask = 0x00FF;
constexpr std::uint16_t kAttrSparse = 0x8000;

constexpr std::uint32_t kTypeStandardInformation = 0x10;
constexpr std::uint32_t kTypeAttributeList = 0x20;
constexpr std::uint32_t kTypeFileName = 0x30;
constexpr std::uint32_t kTypeVolumeName = 0x60;
constexpr std::uint32_t kTypeVolumeInformation = 0x70;
constexpr std::uint32_t kTypeData = 0x80;
constexpr std::uint32_t kTypeIndexRoot = 0x90;
constexpr std::uint32_t kTypeIndexAllocation = 0xA0;
constexpr std::uint32_t kTypeBitmap = 0xB0;

constexpr std::uint32_t kMinFileRecordUsaOffset = 0x2A;
constexpr std::uint32_t kMinIndexBufferUsaOffset = 0x28;

// Bytes 0-5 the record number, 6-7 its sequence number.
struct FileReference {
    std::uint64_t record = ~std::uint64_t{0};
    std::uint16_t sequence = 0;

    std::uint64_t Pack() const { return (record & 0xFFFFFFFFu) | std::uint64_t{sequence} << 48; }
    static FileReference Unpack(std::uint64_t value) {
        return FileReference{value & 0xFFFFFFFFFFFFu, static_cast<std::uint16_t>(value >> 48)};
    }
    bool operator==(const FileReference&) const = default;
};

// A new FILE record header: in use, no attributes, update sequence number 1.
void InitFileRecord(std::uint8_t* record, std::uint32_t size);
// Renews the update sequence number and stores it at the end of every
// 512-byte stride, saving the words it covers.
void ApplyFixups(std::uint8_t* record);
// Tests the update sequence of bytes just read and restores the saved
// words; fe_corrupt when it does not hold.
void UndoFixups(std::uint8_t* record, std::uint32_t minimum_offset, std::uint32_t size);

// Reading the fields of an attribute record header.
inline std::uint32_t AttrType(const std::uint8_t* h) { return Processor::Get32(h + kAttrType); }
inline std::uint32_t AttrLength(const std::uint8_t* h) { return Processor::Get32(h + kAttrLength); }
inline bool AttrIsNonResident(const std::uint8_t* h) { return h[kAttrNonResident] != 0; }
inline std::u16string_view AttrName(const std::uint8_t* h) {
    return {reinterpret_cast<const char16_t*>(h + Processor::Get16(h + kAttrNameOffset)), h[kAttrNameLength]};
}
inline std::uint32_t AttrValueLength(const std::uint8_t* h) { return Processor::Get32(h + kAttrValueLength); }
inline std::uint16_t AttrValueOffset(const std::uint8_t* h) { return Processor::Get16(h + kAttrValueOffset); }
inline std::uint64_t AttrFirstVcn(const std::uint8_t* h) { return Processor::Get64(h + kAttrFirstVcn); }
inline std::uint64_t AttrLastVcn(const std::uint8_t* h) { return Processor::Get64(h + kAttrLastVcn); }
inline std::uint16_t AttrRunsOffset(const std::uint8_t* h) { return Processor::Get16(h + kAttrRunsOffset); }

// Record header fields.
inline std::uint32_t RecordBytesInUse(const std::uint8_t* r) { return Processor::Get32(r + kRecBytesInUse); }
inline std::uint32_t RecordBytesAllocated(const std::uint8_t* r) { return Processor::Get32(r + kRecBytesAllocated); }
inline std::uint16_t RecordFlags(const std::uint8_t* r) { return Processor::Get16(r + kRecFlags); }
inline std::uint16_t RecordSequence(const std::uint8_t* r) { return Processor::Get16(r + kRecSequence); }
inline std::uint16_t RecordLinks(const std::uint8_t* r) { return Processor::Get16(r + kRecLinks); }

// Walks the attribute records of a record of `size` bytes, checking as it
// goes that the header, every attribute record and its name, value or run
// list lie inside the bytes in use; fe_corrupt when one does not.
class AttributeWalk {
public:
    AttributeWalk(std::uint8_t* record, std::uint32_t size);
    // The current attribute record, none at the end marker.
    std::uint8_t* Current() const { return at_end_ ? nullptr : record_ + offset_; }
    void Next();
    // The offset of the current record, or of the end marker.
    std::uint32_t Offset() const { return offset_; }

private:
    void Check();

    std::uint8_t* record_;
    std::uint32_t in_use_;
    std::uint32_t offset_;
    bool at_end_ = false;
};

// The offset of the end marker, checking every record on the way.
std::uint32_t EndMarkerOffset(std::uint8_t* record, std::uint32_t size);

}  // namespace ntfs
