#pragma once
// The $ATTRIBUTE_LIST of a file whose attribute records spread over
// extension records: one entry per attribute record, naming the FILE record
// that holds it. Kept per type, each entry a copy of its on-disk bytes.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "filesys/ntfs/file_record.h"

namespace ntfs {

class BaseFileRecordImpl;
class UpcaseTable;

// Attribute list entry.
constexpr std::size_t kListEntryType = 0x00;
constexpr std::size_t kListEntryLength = 0x04;
constexpr std::size_t kListEntryNameLength = 0x06;
constexpr std::size_t kListEntryNameOffset = 0x07;
constexpr std::size_t kListEntryFirstVcn = 0x08;
constexpr std::size_t kListEntryReference = 0x10;
constexpr std::size_t kListEntryId = 0x18;
constexpr std::size_t kListEntryName = 0x1A;
// The largest list a record may carry.
constexpr std::uint64_t kMaxAttributeListSize = 0x40000;

class AttributeList {
public:
    using Entry = std::vector<std::uint8_t>;

    // The record's list, read from its $ATTRIBUTE_LIST while the list in
    // memory is empty; null when the base record has none. fe_corrupt for a
    // damaged list, fe_read for a short one.
    static AttributeList* Load(BaseFileRecordImpl& record);
    // An entry for every attribute record of the base record and of the
    // loaded extension records.
    static void Build(BaseFileRecordImpl& record);
    // Writes the list into the base record's $ATTRIBUTE_LIST, creating it;
    // nothing while a store is already under way.
    static void Store(BaseFileRecordImpl& record);
    static Entry MakeEntry(const std::uint8_t* header, FileReference reference);

    // Fills the list from an on-disk value (fe_corrupt when malformed).
    void Parse(const std::uint8_t* value, std::size_t size);
    void Add(Entry entry);
    // Erases the entry of the attribute record with that id in that FILE
    // record; false when there is none.
    bool Erase(std::uint32_t type, std::uint64_t record, std::uint16_t id);
    const Entry* Find(std::uint32_t type, std::u16string_view name, std::uint64_t first_vcn) const;
    // Types ascending; within a type by name, then by first VCN.
    std::vector<std::uint8_t> Serialize(const UpcaseTable& upcase) const;
    std::size_t SerializedSize() const;
    // The FILE records the entries name, each once, in entry order.
    std::vector<std::uint64_t> Records() const;

    bool empty() const { return types_.empty(); }
    void Clear() { types_.clear(); }
    const std::map<std::uint32_t, std::vector<Entry>>& types() const { return types_; }

    static std::uint32_t TypeOf(const Entry& e) { return Processor::Get32(e.data() + kListEntryType); }
    static std::u16string_view NameOf(const Entry& e) {
        return {reinterpret_cast<const char16_t*>(e.data() + e[kListEntryNameOffset]), e[kListEntryNameLength]};
    }
    static std::uint64_t FirstVcnOf(const Entry& e) { return Processor::Get64(e.data() + kListEntryFirstVcn); }
    static std::uint64_t RecordOf(const Entry& e) {
        return Processor::Get64(e.data() + kListEntryReference) & 0xFFFFFFFFFFFFu;
    }
    static std::uint16_t IdOf(const Entry& e) { return Processor::Get16(e.data() + kListEntryId); }

private:
    std::map<std::uint32_t, std::vector<Entry>> types_;
};

}  // namespace ntfs
