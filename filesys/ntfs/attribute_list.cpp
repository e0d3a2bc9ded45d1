// The attribute list: its entries, and reading, building and writing it.
#include "filesys/ntfs/attribute_list.h"

#include <algorithm>
#include <cstring>

#include "filesys/ntfs/attr_defs.h"
#include "filesys/ntfs/attribute.h"
#include "filesys/ntfs/base_file_record.h"
#include "filesys/ntfs/ntfs_driver.h"
#include "filesys/ntfs/record_table.h"
#include "runtime/file_object.h"
#include "runtime/le_bytes.h"

namespace ntfs {

namespace {

// The space an entry takes once stored. Entries in memory may be shorter, so both sizing and
// writing must go through this rounding.
std::size_t ListEntryRounded(const AttributeList::Entry& entry) { return (entry.size() + 7) & ~std::size_t{7}; }

}  // namespace

// Returns the record's list, reading it from disk only while the one in memory is empty, or null
// if the file has no list attribute.
AttributeList* AttributeList::Load(BaseFileRecordImpl& record) {
    AttributeList& list = record.list_;
    if (!list.empty()) return &list;
    std::uint8_t* header = record.FindIn(record.bytes_, kTypeAttributeList, 0, u"");
    if (header == nullptr) return nullptr;
    std::vector<std::uint8_t> value;
    {
        // This object is private to the scope and is not entered among the record's open
        // attributes, so no use count is involved.
        std::unique_ptr<Attribute> attribute = MakeAttribute(record.driver_, record, header);
        const std::uint64_t size = attribute->GetDataSize();
        if (size == 0 || size > kMaxAttributeListSize) throw fe_corrupt;
        value.resize(size);
        if (attribute->Read(0, static_cast<std::uint32_t>(size), value.data()) != size) throw fe_read;
    }
    // Parsed aside first, so a corrupt value throws and leaves the record's list empty rather than
    // half filled.
    AttributeList parsed;
    parsed.Parse(value.data(), value.size());
    list = std::move(parsed);
    return &list;
}

// Groups the entries by type and keeps their stored order within each type. Fewer than 4 bytes
// left at the end are ignored.
void AttributeList::Parse(const std::uint8_t* value, std::size_t size) {
    std::map<std::uint32_t, std::vector<Entry>> types;
    for (std::size_t at = 0; at + 4 <= size;) {
        const std::uint8_t* e = value + at;
        if (Processor::Get32(e) == kAttrEnd) break;
        // An entry whose fixed part is cut off gets length 0 and so fails the check that follows.
        const std::uint32_t length = at + kListEntryName <= size ? Processor::Get16(e + kListEntryLength) : 0;
        // The minimum length makes each step move forward, and the name test keeps later reads of
        // the name inside the entry's own bytes.
        if (length < kListEntryName || at + length > size ||
            e[kListEntryNameOffset] + 2u * e[kListEntryNameLength] > length)
            throw fe_corrupt;
        types[Processor::Get32(e)].emplace_back(e, e + length);
        at += length;
    }
    types_ = std::move(types);
}

// Describes the attribute at header as lying in the record that reference names. The entry's size
// is left unrounded; Serialize adds the padding.
AttributeList::Entry AttributeList::MakeEntry(const std::uint8_t* header, FileReference reference) {
    const std::uint8_t n = header[kAttrNameLength];
    Entry entry(kListEntryName + 2 * std::size_t{n}, 0);
    std::uint8_t* e = entry.data();
    Processor::Put32(e + kListEntryType, AttrType(header));
    Processor::Put16(e + kListEntryLength, static_cast<std::uint16_t>(entry.size()));
    e[kListEntryNameLength] = n;
    e[kListEntryNameOffset] = kListEntryName;
    // A resident attribute has no VCN range and is listed under VCN 0, which is also what FindIn
    // expects of it.
    Processor::Put64(e + kListEntryFirstVcn, AttrIsNonResident(header) ? AttrFirstVcn(header) : 0);
    Processor::Put64(e + kListEntryReference, reference.Pack());
    Processor::Put16(e + kListEntryId, Processor::Get16(header + kAttrId));
    std::memcpy(e + kListEntryName, header + Processor::Get16(header + kAttrNameOffset), 2 * std::size_t{n});
    return entry;
}

// Makes the list anew from the headers in the base record and in the extension records loaded so
// far. An extension not yet loaded would not be covered.
void AttributeList::Build(BaseFileRecordImpl& record) {
    AttributeList built;
    auto add_all = [&](std::uint8_t* bytes, FileReference reference) {
        // The list attribute is left out: it is found directly in the base record, not through
        // itself.
        for (AttributeWalk walk(bytes, record.driver_.record_size()); std::uint8_t* h = walk.Current(); walk.Next())
            if (AttrType(h) != kTypeAttributeList) built.Add(MakeEntry(h, reference));
    };
    add_all(record.bytes_, record.GetReference());
    for (const auto& [number, bytes] : record.extensions_)
        add_all(bytes, FileReference{number & 0xFFFFFFFFu, RecordSequence(bytes)});
    record.list_ = std::move(built);
}

void AttributeList::Add(Entry entry) { types_[TypeOf(entry)].push_back(std::move(entry)); }

// Removes the one entry with this type, record and attribute id, and tells whether there was one.
bool AttributeList::Erase(std::uint32_t type, std::uint64_t record, std::uint16_t id) {
    auto found = types_.find(type);
    if (found == types_.end()) return false;
    std::vector<Entry>& entries = found->second;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        // The low 48 bits of a reference are the record number; the upper 16 hold the sequence
        // number, which is not compared.
        if (RecordOf(*it) != (record & 0xFFFFFFFFFFFFu) || IdOf(*it) != id) continue;
        entries.erase(it);
        // No type is left with an empty group. This destroys the vector behind entries, so nothing
        // may use it afterwards.
        if (entries.empty()) types_.erase(found);
        return true;
    }
    return false;
}

// Names must match exactly, without case folding. The pointer is good only until the list changes.
const AttributeList::Entry* AttributeList::Find(std::uint32_t type, std::u16string_view name,
                                                std::uint64_t first_vcn) const {
    auto found = types_.find(type);
    if (found == types_.end()) return nullptr;
    for (const Entry& entry : found->second)
        if (FirstVcnOf(entry) == first_vcn && NameOf(entry) == name) return &entry;
    return nullptr;
}

// Gives each record number once, in the order first met; the base record is included if entries
// name it.
std::vector<std::uint64_t> AttributeList::Records() const {
    std::vector<std::uint64_t> records;
    for (const auto& [type, entries] : types_)
        for (const Entry& entry : entries)
            if (std::find(records.begin(), records.end(), RecordOf(entry)) == records.end())
                records.push_back(RecordOf(entry));
    return records;
}

std::size_t AttributeList::SerializedSize() const {
    std::size_t size = 0;
    for (const auto& [type, entries] : types_)
        for (const Entry& entry : entries) size += ListEntryRounded(entry);
    return size;
}

// Writes types in ascending order and, within each, names and then first VCNs. Pointers are
// sorted, so the list in memory keeps its order.
std::vector<std::uint8_t> AttributeList::Serialize(const UpcaseTable& upcase) const {
    std::vector<std::uint8_t> bytes(SerializedSize(), 0);
    std::size_t at = 0;
    for (const auto& [type, entries] : types_) {
        std::vector<const Entry*> sorted;
        for (const Entry& entry : entries) sorted.push_back(&entry);
        // The extents of one attribute share its name: they stay in VCN
        // order.
        std::stable_sort(sorted.begin(), sorted.end(), [&](const Entry* a, const Entry* b) {
            const int by_name = CollateNamesOrdered(upcase, NameOf(*a), NameOf(*b));
            if (by_name != 0) return by_name < 0;
            return FirstVcnOf(*a) < FirstVcnOf(*b);
        });
        for (const Entry* entry : sorted) {
            std::memcpy(bytes.data() + at, entry->data(), entry->size());
            // The stored length includes the padding so that a reader steps to the next entry: one
            // of 28 bytes is stored as 32, its last four zero from the buffer's initial fill.
            Processor::Put16(bytes.data() + at + kListEntryLength, static_cast<std::uint16_t>(ListEntryRounded(*entry)));
            at += ListEntryRounded(*entry);
        }
    }
    return bytes;
}

// Brings the list attribute on disk into line with the list in memory, creating the attribute if
// the base record has none.
void AttributeList::Store(BaseFileRecordImpl& record) {
    // Making room while the list grows stores the list again: the outer
    // store writes what the list has become.
    if (record.list_guard_) return;
    record.list_guard_ = true;
    // Clears the guard on exceptions too; otherwise later stores would return without writing.
    struct GuardReset {
        bool& guard;
        ~GuardReset() { guard = false; }
    } reset{record.list_guard_};
    NTFSDriver& driver = record.driver_;
    std::uint8_t* header = record.FindIn(record.bytes_, kTypeAttributeList, 0, u"");
    if (header == nullptr) {
        const AttrDefTable::Entry* definition = driver.attr_defs().Find(kTypeAttributeList);
        if (definition == nullptr) throw fe_not_supported;
        const std::uint64_t minimum = AttrDefTable::MinimumSize(*definition) & 0xFFFFu;
        // Starts as a resident attribute with a zeroed value of the defined minimum size; the loop
        // below gives it its real size.
        std::vector<std::uint8_t> resident((minimum + kResidentHeaderSize + 7) & ~std::uint64_t{7}, 0);
        std::uint8_t* h = resident.data();
        Processor::Put32(h + kAttrType, kTypeAttributeList);
        Processor::Put32(h + kAttrLength, static_cast<std::uint32_t>(resident.size()));
        Processor::Put16(h + kAttrNameOffset, kResidentHeaderSize);
        Processor::Put32(h + kAttrValueLength, static_cast<std::uint32_t>(minimum));
        Processor::Put16(h + kAttrValueOffset, kResidentHeaderSize);
        header = record.InsertAttributeRecord(record.bytes_, resident.data());
    }
    // Opening the attribute keeps it usable when headers move, since open objects are rebound; the
    // raw header pointer is not used after this.
    AttributeRef attribute(record, record.AttributeFor(header));
    // Room making while the attribute grows may change the list itself:
    // resize until the size holds what the list has become.
    for (int tries = 0;; ++tries) {
        const std::size_t size = record.list_.SerializedSize();
        // The limit on rounds ends the loop if making room keeps changing the list's size.
        if (size > kMaxAttributeListSize || tries > 64) throw fe_disk_full;
        if (attribute->Resize(size, true) != size) throw fe_disk_full;
        if (record.list_.SerializedSize() == size) break;
    }
    // Serialized only after the size has settled, so the bytes fill the resized attribute exactly.
    const std::vector<std::uint8_t> bytes = record.list_.Serialize(driver.upcase());
    const auto size = static_cast<std::uint32_t>(bytes.size());
    if (size != 0 && attribute->Write(0, size, bytes.data()) != size) throw fe_write;
}

}  // namespace ntfs
