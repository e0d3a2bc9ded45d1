// Attribute records inside a file's FILE record.
#include "filesys/ntfs/base_file_record.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "filesys/ntfs/attr_defs.h"
#include "filesys/ntfs/attribute_list.h"
#include "filesys/ntfs/attribute.h"
#include "filesys/ntfs/mft.h"
#include "filesys/ntfs/ntfs_driver.h"
#include "filesys/ntfs/record_table.h"
#include "runtime/file_object.h"
#include "runtime/le_bytes.h"

namespace ntfs {

namespace {

using Processor::Get16;
using Processor::Get32;
using Processor::Put16;
using Processor::Put32;

// Offsets into a file-name value, which begins with the 8-byte reference of the parent directory.
// The length at 0x40 counts 16-bit units, not bytes.
constexpr std::size_t kFileNameLength = 0x40;
constexpr std::size_t kFileNameSpace = 0x41;
constexpr std::size_t kFileNameName = 0x42;
constexpr std::uint8_t kSpacePosix = 0;
constexpr std::uint8_t kSpaceWin32 = 1;
constexpr std::uint8_t kSpaceDos = 2;
// Records below this are the volume's own files, never deleted here.
constexpr std::uint64_t kFirstUserRecord = 16;

// The view points into value and must not outlive it. A length of 5 needs at least 0x42 + 10 = 76
// bytes.
std::u16string_view FileNameOf(const std::vector<std::uint8_t>& value) {
    if (value.size() < kFileNameName || kFileNameName + 2 * std::size_t{value[kFileNameLength]} > value.size())
        throw fe_corrupt;
    return {reinterpret_cast<const char16_t*>(value.data() + kFileNameName), value[kFileNameLength]};
}

// Reads take a 32-bit length, so a larger value is refused with the error the caller picks.
std::vector<std::uint8_t> ReadWhole(Attribute& attribute, file_error too_large) {
    const std::uint64_t size = attribute.GetDataSize();
    if (size >= (std::uint64_t{1} << 32)) throw too_large;
    std::vector<std::uint8_t> value(size);
    if (size != 0 && attribute.Read(0, static_cast<std::uint32_t>(size), value.data()) != size) throw fe_read;
    return value;
}

}  // namespace

BaseFileRecordImpl::BaseFileRecordImpl(NTFSDriver& driver, std::uint64_t number, std::uint8_t* bytes)
    : driver_(driver), number_(number), bytes_(bytes) {}

// Closes the attributes, deletes the file if its last name went, and then gives back the extension
// records and the base. DeleteFile reads the records' bytes, so they are released only after it.
BaseFileRecordImpl::~BaseFileRecordImpl() {
    if (bytes_ == nullptr) return;
    // The attribute objects go first; what they release on the way finds
    // nothing left to do.
    std::map<std::uint8_t*, OpenAttribute_> open;
    open.swap(open_);
    open.clear();
    try {
        DeleteFile();
    } catch (...) {
        // A corrupt record keeps what it holds.
    }
    for (const auto& [number, bytes] : extensions_) {
        try {
            driver_.mft().ReleaseRecord(FileReference{number, RecordSequence(bytes)});
        } catch (...) {
            // Only read: nothing of it is lost.
        }
    }
    try {
        driver_.mft().ReleaseRecord(GetReference());
    } catch (...) {
        // Freeing it on disk failed; the device's error is reported by the
        // flush that follows.
    }
}

// Frees the clusters and records of a file that has lost its last name, and returns quietly when
// one of the conditions does not hold.
void BaseFileRecordImpl::DeleteFile() {
    // Only a base record in use that lost its last name here goes: an
    // extension or free record opened by number has no names to lose, and
    // a count read as 0 from the disk is damage, not a deletion.
    if (!live_ || !unlinked_here_ || RecordLinks(bytes_) != 0 || !(RecordFlags(bytes_) & kRecInUse) ||
        Processor::Get64(bytes_ + kRecBaseReference) != 0 || number_ < kFirstUserRecord)
        return;
    // A name still held (a count damaged low) keeps the file.
    if (FindAttributeRecord(kTypeFileName, 0, u"") != nullptr) return;
    // Every record of the file is read before anything is freed, so a
    // damaged list frees nothing.
    std::vector<std::uint8_t*> records{bytes_};
    // Extension checks that each listed record belongs to this file and throws if not, which ends
    // the deletion before a cluster is freed.
    if (HasList())
        for (std::uint64_t number : list_.Records())
            if (number != number_) records.push_back(Extension(number));
    for (std::uint8_t* record : records) {
        for (AttributeWalk walk(record, driver_.record_size()); std::uint8_t* h = walk.Current(); walk.Next()) {
            if (!AttrIsNonResident(h)) continue;
            RunTable runs;
            runs.Decode(h + AttrRunsOffset(h), AttrLength(h) - AttrRunsOffset(h), AttrFirstVcn(h), AttrLastVcn(h));
            runs.FreeClusters(driver_);
        }
    }
    // Extension has put the listed records into extensions_, so this reaches each of them; the
    // base record goes last.
    for (const auto& [number, bytes] : extensions_) driver_.mft().FreeRecord(FileReference{number, RecordSequence(bytes)});
    driver_.mft().FreeRecord(GetReference());
}

// Answers without reading the list's value. Attributes lie in ascending type order, so the walk
// can stop at the first higher type.
bool BaseFileRecordImpl::HasAttributeList() {
    if (!list_.empty()) return true;
    for (AttributeWalk walk(bytes_, driver_.record_size()); std::uint8_t* h = walk.Current(); walk.Next()) {
        if (AttrType(h) == kTypeAttributeList) return true;
        if (AttrType(h) > kTypeAttributeList) return false;
    }
    return false;
}

// Loads the list if needed, so it may throw; a list attribute without entries counts as no list.
bool BaseFileRecordImpl::HasList() {
    if (!list_.empty()) return true;
    return AttributeList::Load(*this) != nullptr && !list_.empty();
}

// Finds which of the file's loaded records contains the header, by its address.
std::uint8_t* BaseFileRecordImpl::HolderOf(const std::uint8_t* header) const {
    const std::uint32_t size = driver_.record_size();
    if (header >= bytes_ && header < bytes_ + size) return bytes_;
    for (const auto& [number, bytes] : extensions_)
        if (header >= bytes && header < bytes + size) return bytes;
    throw fe_corrupt;
}

std::uint64_t BaseFileRecordImpl::NumberOf(const std::uint8_t* record) const {
    if (record == bytes_) return number_;
    for (const auto& [number, bytes] : extensions_)
        if (bytes == record) return number;
    throw fe_corrupt;
}

FileReference BaseFileRecordImpl::ReferenceOf(const std::uint8_t* record) const {
    return FileReference{NumberOf(record) & 0xFFFFFFFFu, RecordSequence(record)};
}

// Returns an extension record, loading it on first use. It then stays held in extensions_ until it
// is freed or this object ends.
std::uint8_t* BaseFileRecordImpl::Extension(std::uint64_t number) {
    auto found = extensions_.find(number);
    if (found != extensions_.end()) return found->second;
    if (number == number_ || number > 0xFFFFFFFFu) throw fe_corrupt;
    std::uint8_t* bytes = driver_.mft().GetRecord(number);
    // Only a record in use whose base is this one belongs to the file.
    const std::uint64_t base = Processor::Get64(bytes + kRecBaseReference);
    // Base 0 is tested by itself, because for record number 0 it would otherwise pass as a match.
    // The mask drops the sequence number from the comparison.
    if (!(RecordFlags(bytes) & kRecInUse) || base == 0 || (base & 0xFFFFFFFFFFFFu) != number_) {
        // Not yet in extensions_, so the destructor would not release it; that must happen here
        // before the throw.
        driver_.mft().ReleaseRecord(FileReference{number, RecordSequence(bytes)});
        throw fe_corrupt;
    }
    extensions_[number] = bytes;
    return bytes;
}

// Goes through the list when the file has one, since the attribute may lie in an extension record.
// The list attribute itself is sought directly in the base record.
std::uint8_t* BaseFileRecordImpl::FindAttributeRecord(std::uint32_t type, std::uint64_t first_vcn,
                                                      std::u16string_view name) {
    if (type == kTypeAttributeList || !HasList()) return FindIn(bytes_, type, first_vcn, name);
    const AttributeList::Entry* entry = list_.Find(type, name, first_vcn);
    if (entry == nullptr) return nullptr;
    const std::uint64_t number = AttributeList::RecordOf(*entry);
    std::uint8_t* record = number == number_ ? bytes_ : Extension(number);
    const std::uint16_t id = AttributeList::IdOf(*entry);
    // The id matters because several attributes, such as a file's names, can share type, name and
    // first VCN.
    return FindIn(record, type, first_vcn, name, &id);
}

// Gives the headers in list order; the list must already be loaded. The pointers hold only until a
// record's contents move.
std::vector<std::uint8_t*> BaseFileRecordImpl::ListedHeaders() {
    std::vector<std::uint8_t*> headers;
    std::uint8_t* list_header = FindIn(bytes_, kTypeAttributeList, 0, u"");
    for (const auto& [type, entries] : list_.types()) {
        for (const AttributeList::Entry& entry : entries) {
            const std::uint64_t number = AttributeList::RecordOf(entry);
            std::uint8_t* record = number == number_ ? bytes_ : Extension(number);
            const std::uint16_t id = AttributeList::IdOf(entry);
            std::uint8_t* header =
                FindIn(record, type, AttributeList::FirstVcnOf(entry), AttributeList::NameOf(entry), &id);
            // An entry without a matching attribute is passed over, and a header named twice is
            // given once.
            if (header != nullptr && header != list_header &&
                std::find(headers.begin(), headers.end(), header) == headers.end())
                headers.push_back(header);
        }
    }
    return headers;
}

// Types are in ascending order, so a higher one ends the search. Names are compared exactly, and
// id is checked only if given.
std::uint8_t* BaseFileRecordImpl::FindIn(std::uint8_t* record, std::uint32_t type, std::uint64_t first_vcn,
                                         std::u16string_view name, const std::uint16_t* id) {
    for (AttributeWalk walk(record, driver_.record_size()); std::uint8_t* h = walk.Current(); walk.Next()) {
        const std::uint32_t t = AttrType(h);
        if (t < type) continue;
        if (t > type) return nullptr;
        // A resident attribute holds its whole value and so answers only to VCN 0.
        const bool vcn_matches = AttrIsNonResident(h) ? AttrFirstVcn(h) == first_vcn : first_vcn == 0;
        if (vcn_matches && AttrName(h) == name && (id == nullptr || Get16(h + kAttrId) == *id)) return h;
    }
    return nullptr;
}

// Keeps one object per header and counts its users, so each call must be matched by one
// ReleaseAttribute.
Attribute* BaseFileRecordImpl::AttributeFor(std::uint8_t* header) {
    auto found = open_.find(header);
    if (found != open_.end()) {
        ++found->second.use;
        return found->second.attribute.get();
    }
    // Made before the map entry, so a throw leaves no entry without an object.
    std::unique_ptr<Attribute> attribute = MakeAttribute(driver_, *this, header);
    OpenAttribute_& entry = open_[header];
    entry.use = 1;
    entry.attribute = std::move(attribute);
    return entry.attribute.get();
}

BaseFileRecordImpl::OpenAttribute_* BaseFileRecordImpl::EntryOf(Attribute* attribute) {
    for (auto& [header, entry] : open_)
        if (entry.attribute.get() == attribute) return &entry;
    return nullptr;
}

// Together with PutOpen, carries an open object and its use count along while its header is moved
// elsewhere. Between the two calls the object is not in open_.
BaseFileRecordImpl::OpenNode BaseFileRecordImpl::TakeOpen(std::uint8_t* header) { return open_.extract(header); }

void BaseFileRecordImpl::PutOpen(OpenNode node, std::uint8_t* header) {
    if (node.empty()) return;
    // The new address must not be a key already, since insert would keep the entry that is there.
    node.key() = header;
    // Fetched first because the insert empties the node.
    Attribute* attribute = node.mapped().attribute.get();
    open_.insert(std::move(node));
    attribute->Rebind(header);
}

Attribute* BaseFileRecordImpl::OpenAttribute(std::uint32_t type, std::uint64_t first_vcn, std::u16string_view name) {
    std::uint8_t* header = FindAttributeRecord(type, first_vcn, name);
    return header == nullptr ? nullptr : AttributeFor(header);
}

// Null starts at the first attribute. The object passed in must still be open, as its header marks
// the place to go on from, and its use is left for the caller to release.
Attribute* BaseFileRecordImpl::NextAttribute(Attribute* after) {
    if (HasList()) {
        const std::vector<std::uint8_t*> headers = ListedHeaders();
        auto at = headers.begin();
        if (after != nullptr) {
            at = std::find(headers.begin(), headers.end(), after->GetHeader());
            if (at != headers.end()) ++at;
        }
        return at == headers.end() ? nullptr : AttributeFor(*at);
    }
    AttributeWalk walk(bytes_, driver_.record_size());
    if (after != nullptr) {
        const std::uint8_t* header = after->GetHeader();
        while (walk.Current() != nullptr && walk.Current() != header) walk.Next();
        if (walk.Current() == nullptr) return nullptr;
        walk.Next();
    }
    std::uint8_t* next = walk.Current();
    return next == nullptr ? nullptr : AttributeFor(next);
}

// Creates an attribute with a zeroed value of its type's minimum size and returns it with one use
// held for the caller. A failure on the way undoes what was done.
Attribute* BaseFileRecordImpl::CreateAttribute(std::uint32_t type, std::u16string_view name, bool prefer_resident) {
    const AttrDefTable::Entry* definition = driver_.attr_defs().Find(type);
    if (definition == nullptr) throw fe_not_supported;
    if (name.size() > 255) throw fe_invalid;
    const std::uint64_t minimum = AttrDefTable::MinimumSize(*definition) & 0xFFFFFFFFu;
    // The 31 is the 24-byte resident header plus 7 for rounding up to 8: a minimum of 48 and a
    // name of 4 units give 48 + 8 + 31 = 87, rounded down to 80.
    const std::uint64_t length = (minimum + 2 * name.size() + 31) & ~std::uint64_t{7};
    if (length > driver_.record_size()) throw fe_disk_full;
    std::vector<std::uint8_t> header(length, 0);
    std::uint8_t* h = header.data();
    Put32(h + kAttrType, type);
    Put32(h + kAttrLength, static_cast<std::uint32_t>(length));
    h[kAttrNameLength] = static_cast<std::uint8_t>(name.size());
    Put16(h + kAttrNameOffset, kResidentHeaderSize);
    Put32(h + kAttrValueLength, static_cast<std::uint32_t>(minimum));
    Put16(h + kAttrValueOffset, static_cast<std::uint32_t>(kResidentHeaderSize + 2 * name.size()));
    for (std::size_t i = 0; i < name.size(); ++i) Put16(h + kResidentHeaderSize + 2 * i, name[i]);
    bool built = false;
    // A definition that demands residence overrides the caller's wish.
    if (!prefer_resident && !(AttrDefTable::Flags(*definition) & kAttrDefMustBeResident)) {
        header = BuildNonResidentHeader(driver_, header.data());
        built = true;
    }
    std::uint8_t* placed = nullptr;
    try {
        // Loading the list can throw, so it is done before the record is changed.
        HasList();
        placed = InsertAttributeRecord(bytes_, header.data());
    } catch (...) {
        // No record names the new clusters yet, so the header just built is the only way to find
        // and free them.
        if (built) {
            std::uint8_t* b = header.data();
            RunTable runs;
            runs.Decode(b + AttrRunsOffset(b), AttrLength(b) - AttrRunsOffset(b), 0, AttrLastVcn(b));
            runs.FreeClusters(driver_);
        }
        throw;
    }
    // The object follows its header while the list's store moves records.
    Attribute* attribute = AttributeFor(placed);
    // Once a file has a list, lookups go through it, and an attribute without an entry would not
    // be found.
    if (HasList()) {
        try {
            list_.Add(AttributeList::MakeEntry(placed, GetReference()));
            AttributeList::Store(*this);
        } catch (...) {
            try {
                DeleteAttribute(attribute, false);
            } catch (...) {
                // The first error is the one reported.
            }
            throw;
        }
    }
    return attribute;
}

// Puts a copy of the header into the record at its sorted place, makes room if needed, and returns
// its address there. The address is good until the record's contents move again.
std::uint8_t* BaseFileRecordImpl::InsertAttributeRecord(std::uint8_t* record, const std::uint8_t* header) {
    const std::uint32_t type = AttrType(header);
    const std::u16string name(AttrName(header));
    const std::uint32_t length = AttrLength(header);
    const std::uint64_t number = NumberOf(record);
    // An attribute too long even for a record holding nothing else is refused at once, since
    // making room could not help.
    if (length + std::uint64_t{Get16(record + kRecFirstAttribute)} + 8 > RecordBytesAllocated(record))
        throw fe_disk_full;
    for (;;) {
        AttributeWalk walk(record, driver_.record_size());
        for (; std::uint8_t* h = walk.Current(); walk.Next()) {
            const std::uint32_t t = AttrType(h);
            // Sorted by type, then by name; a new attribute goes in front of those with the same
            // type and name.
            if (t > type || (t == type && CollateNamesOrdered(driver_.upcase(), AttrName(h), name) >= 0)) break;
        }
        const std::uint32_t at = walk.Offset();
        const std::uint32_t end = EndMarkerOffset(record, driver_.record_size());
        // The 8 bytes are the end marker and the word after it. With 1024 allocated and the end at
        // 900, 120 more bytes would need 1028, so room must be made.
        if (RecordBytesAllocated(record) < std::uint64_t{end} + 8 + length) {
            MakeRoom(record, length, nullptr);
            // Room making may have moved the record itself out of the map.
            if (number != number_ && extensions_.count(number) == 0) throw fe_corrupt;
            // Making room may have shifted everything, so the place is looked up afresh.
            continue;
        }
        MoveTail(record, at, length);
        std::memcpy(record + at, header, length);
        // The record hands out the id, replacing whatever id the caller's header carried.
        const std::uint16_t id = Get16(record + kRecNextAttributeId);
        Put16(record + at + kAttrId, id);
        Put16(record + kRecNextAttributeId, id + 1u);
        driver_.mft().WriteRecord(number);
        return record + at;
    }
}

// Shifts everything from at to the end marker by delta. A positive delta opens a gap before at; a
// negative one overwrites the bytes just before it.
void BaseFileRecordImpl::MoveTail(std::uint8_t* record, std::uint32_t at, std::int64_t delta) {
    const std::uint32_t end = EndMarkerOffset(record, driver_.record_size());
    const std::int64_t new_end = std::int64_t{end} + delta;
    // Checked before anything changes, so a refusal leaves the record intact.
    if (std::int64_t{at} + delta < 0 || new_end + 8 > std::int64_t{RecordBytesAllocated(record)}) throw fe_disk_full;
    std::memmove(record + at + delta, record + at, end - at);
    Put32(record + new_end, kAttrEnd);
    Put32(record + new_end + 4, 0);
    // The bytes in use reach through the end marker: with the end at 400 and a delta of -48, it
    // moves to 352 and 360 bytes are in use.
    Put32(record + kRecBytesInUse, static_cast<std::uint32_t>(new_end + 8));
    if (delta == 0) return;
    // Rebind every open attribute whose header moved, re-keyed through a
    // temporary map so that no entry overwrites another.
    std::map<std::uint8_t*, OpenAttribute_> moved;
    for (auto it = open_.begin(); it != open_.end();) {
        // Headers before at keep their address, so an attribute being resized in front of the tail
        // needs no rebinding.
        if (it->first >= record + at && it->first < record + end) {
            moved[it->first + delta] = std::move(it->second);
            it = open_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& [header, entry] : moved) {
        Attribute* attribute = entry.attribute.get();
        open_[header] = std::move(entry);
        attribute->Rebind(header);
    }
}

// Returns null when the deletion is accepted, and otherwise the attribute with its use still held.
// The header goes only when the last user releases it; sole_user refuses instead if there are
// others.
Attribute* BaseFileRecordImpl::DeleteAttribute(Attribute* attribute, bool sole_user) {
    if (attribute == nullptr) return nullptr;
    OpenAttribute_* entry = EntryOf(attribute);
    if (entry == nullptr) return attribute;
    if (sole_user && entry->use != 1) return attribute;
    entry->delete_when_released = true;
    ReleaseAttribute(attribute);
    return nullptr;
}

void BaseFileRecordImpl::ReleaseAttribute(Attribute* attribute) {
    for (auto it = open_.begin(); it != open_.end(); ++it) {
        if (it->second.attribute.get() != attribute) continue;
        if (--it->second.use != 0) return;
        std::uint8_t* header = it->first;
        const bool remove = it->second.delete_when_released;
        std::unique_ptr<Attribute> gone = std::move(it->second.attribute);
        // The entry leaves the map before the object is destroyed, and both go before the header,
        // so the shifting in MoveTail meets no stale key.
        open_.erase(it);
        gone.reset();
        if (remove) RemoveAttributeRecord(header);
        return;
    }
}

// Takes the attribute out of its record, the link count and the list, and then frees its clusters.
// Its object must already be gone from open_.
void BaseFileRecordImpl::RemoveAttributeRecord(std::uint8_t* header) {
    std::uint8_t* record = HolderOf(header);
    const std::uint64_t number = NumberOf(record);
    const bool listed = HasList();
    // The runs, type and id are read now because MoveTail overwrites the header.
    RunTable runs;
    if (AttrIsNonResident(header))
        runs.Decode(header + AttrRunsOffset(header), AttrLength(header) - AttrRunsOffset(header), AttrFirstVcn(header),
                    AttrLastVcn(header));
    const std::uint32_t type = AttrType(header);
    const std::uint16_t id = Get16(header + kAttrId);
    const auto at = static_cast<std::uint32_t>(header - record);
    MoveTail(record, at + AttrLength(header), -std::int64_t{AttrLength(header)});
    if (type == kTypeFileName && RecordLinks(bytes_) != 0) {
        // The count is kept in the base record even when the name lay in an extension. Reaching 0
        // here is what allows DeleteFile to act.
        Put16(bytes_ + kRecLinks, RecordLinks(bytes_) - 1u);
        if (RecordLinks(bytes_) == 0) unlinked_here_ = true;
    }
    const bool list_changed = listed && type != kTypeAttributeList && list_.Erase(type, number, id);
    // An end marker where the first attribute would be means that the record is empty.
    if (record != bytes_ && Get32(record + Get16(record + kRecFirstAttribute)) == kAttrEnd) {
        // An extension record left empty goes back to the MFT.
        const FileReference reference = ReferenceOf(record);
        extensions_.erase(number);
        FreeExtensionRecord(reference);
    } else if (record != bytes_) {
        driver_.mft().WriteRecord(number);
    }
    driver_.mft().WriteRecord(number_);
    if (list_changed) AttributeList::Store(*this);
    // Only once no record names them do the clusters go back.
    runs.FreeClusters(driver_);
}

void BaseFileRecordImpl::Write() {
    driver_.mft().WriteRecord(number_);
    // A value changed in place may live in an extension record.
    for (const auto& [number, bytes] : extensions_) driver_.mft().WriteRecord(number);
}

// Adds a name and counts it as a link; the caller keeps no use of the attribute.
void BaseFileRecordImpl::AddFileName(const std::uint8_t* value, std::uint16_t length) {
    Attribute* attribute = CreateAttribute(kTypeFileName, u"", true);
    attribute->SetIndexed();
    // Raised before the write, so that on failure removing the attribute lowers it again by the
    // same one.
    Put16(bytes_ + kRecLinks, RecordLinks(bytes_) + 1u);
    std::uint32_t written = 0;
    try {
        written = attribute->Write(0, length, value);
    } catch (...) {
        // If the deletion is refused, the use held here must still be given back.
        if (DeleteAttribute(attribute, true) != nullptr) ReleaseAttribute(attribute);
        throw;
    }
    if (written < length) {
        if (DeleteAttribute(attribute, true) != nullptr) ReleaseAttribute(attribute);
        throw fe_write;
    }
    ReleaseAttribute(attribute);
}

// Removes a name and, for a Win32 or DOS name, its counterpart in the same directory. Returns the
// removed name first and the counterpart second, empty if there was none.
std::pair<std::u16string, std::u16string> BaseFileRecordImpl::RemoveFileName(const std::uint8_t* value,
                                                                             std::size_t length) {
    const std::vector<std::uint8_t> wanted(value, value + length);
    const std::u16string_view wanted_name = FileNameOf(wanted);
    const std::uint8_t space = wanted[kFileNameSpace];
    const bool paired = space == kSpaceWin32 || space == kSpaceDos;
    std::pair<std::u16string, std::u16string> names;
    Attribute* remove = nullptr;
    Attribute* partner = nullptr;
    // Gives back whichever uses are still held, on each way out that fails.
    auto drop = [&] {
        if (remove != nullptr) ReleaseAttribute(remove);
        if (partner != nullptr) ReleaseAttribute(partner);
    };
    try {
        Attribute* at = OpenAttribute(kTypeFileName, 0, u"");
        while (at != nullptr) {
            const std::uint8_t* h = at->GetHeader();
            // Names lie together by type, so the first attribute of another type ends the search.
            if (AttrType(h) != kTypeFileName) {
                ReleaseAttribute(at);
                break;
            }
            bool kept = false;
            bool stop = false;
            if (h[kAttrNameLength] == 0) {
                std::vector<std::uint8_t> found;
                try {
                    found = ReadWhole(*at, fe_read);
                } catch (...) {
                    ReleaseAttribute(at);
                    throw;
                }
                const std::u16string_view name = FileNameOf(found);
                const std::uint8_t found_space = found[kFileNameSpace];
                // A name of the same spelling in another directory (a move
                // under way) is another name.
                const bool same_parent = Processor::Get64(found.data()) == Processor::Get64(wanted.data());
                // The spelling may differ in case, but the name space must be the same, so asking
                // for a Win32 name does not take the DOS one.
                if (same_parent && remove == nullptr && found_space == space &&
                    CollateNames(driver_.upcase(), name, wanted_name, false) == 0) {
                    names.first = std::u16string(name);
                    remove = at;
                    kept = true;
                    stop = !paired || partner != nullptr;
                } else if (same_parent && paired && partner == nullptr &&
                           ((space == kSpaceWin32 && found_space == kSpaceDos) ||
                            (space == kSpaceDos && found_space == kSpaceWin32))) {
                    names.second = std::u16string(name);
                    partner = at;
                    kept = true;
                    stop = remove != nullptr;
                }
            }
            // The next attribute is opened before this one is released, because its header marks
            // the position.
            Attribute* next = stop ? nullptr : NextAttribute(at);
            if (!kept) ReleaseAttribute(at);
            at = next;
        }
    } catch (...) {
        drop();
        throw;
    }
    if (remove == nullptr) {
        drop();
        throw fe_corrupt;
    }
    // Another user of the name makes this fail before anything is removed.
    if (DeleteAttribute(remove, true) != nullptr) {
        drop();
        throw fe_in_use;
    }
    // Its use went with the deletion, so drop must not release it again.
    remove = nullptr;
    if (partner != nullptr && DeleteAttribute(partner, true) != nullptr) {
        drop();
        throw fe_in_use;
    }
    (void)kSpacePosix;
    return names;
}

// Marks the file as a directory or as holding another kind of index, after checking that the named
// index root exists and indexes the expected type.
void BaseFileRecordImpl::SetIndexFlag(std::u16string_view index_name, std::uint32_t expected_type) {
    AttributeRef root(*this, OpenAttribute(kTypeIndexRoot, 0, index_name));
    if (!root) throw fe_corrupt;
    const std::uint64_t size = root->GetDataSize();
    if (size < 48 || size >= (std::uint64_t{1} << 32)) throw fe_corrupt;
    const std::vector<std::uint8_t> value = ReadWhole(*root.get(), fe_corrupt);
    if (Get32(value.data()) != expected_type) throw fe_corrupt;
    const std::uint16_t flag = expected_type == kTypeFileName ? kRecDirectory : kRecOtherIndex;
    // The records are written only if the flag was not set yet.
    if (!(RecordFlags(bytes_) & flag)) {
        Put16(bytes_ + kRecFlags, RecordFlags(bytes_) | flag);
        Write();
    }
}

FileReference BaseFileRecordImpl::GetReference() {
    return FileReference{number_ & 0xFFFFFFFFu, RecordSequence(bytes_)};
}

// Takes from the allocated size two bytes for each sector, rounded up to 8, and 56 more: 1024
// bytes in 512-byte sectors give 1024 - 8 - 56 = 960.
std::uint32_t BaseFileRecordImpl::MaxAttributeLength() {
    const std::uint32_t allocated = RecordBytesAllocated(bytes_);
    return allocated - ((2 * (allocated / driver_.sector_size()) + 7) & ~7u) - 56;
}

// Without this call live_ is not set here, and DeleteFile does nothing unless it is set.
BaseFileRecord* BaseFileRecordImpl::Acquire() {
    live_ = true;
    return this;
}

// Large means at least five sixteenths of a record, which is 320 bytes of 1024. The list attribute
// counts as large whatever its length.
bool BaseFileRecordImpl::IsLarge(const std::uint8_t*, const std::uint8_t* header) {
    return AttrLength(header) >= driver_.record_size() * 5 / 16 || AttrType(header) == kTypeAttributeList;
}

bool BaseFileRecordImpl::IsLargeAttribute(const std::uint8_t* header) { return IsLarge(HolderOf(header), header); }

// Returns true once the header has its new length. False means that room was made instead and
// headers may have moved, so the caller must find the header again and retry. Writing the record
// is left to the caller.
bool BaseFileRecordImpl::ResizeAttributeRecord(std::uint8_t* header, std::uint32_t new_length, bool make_room) {
    std::uint8_t* record = HolderOf(header);
    const std::uint32_t length = AttrLength(header);
    const auto at = static_cast<std::uint32_t>(header - record);
    if (new_length < length) {
        // Only what follows the attribute moves, so the header keeps its address; going from 96 to
        // 72 bytes pulls the rest down by 24.
        MoveTail(record, at + length, std::int64_t{new_length} - length);
        Put32(header + kAttrLength, new_length);
        return true;
    }
    if (new_length == length) return true;
    const std::uint32_t growth = new_length - length;
    const std::uint32_t end = EndMarkerOffset(record, driver_.record_size());
    if (RecordBytesAllocated(record) < std::uint64_t{end} + 8 + growth) {
        if (!make_room) throw fe_disk_full;
        MakeRoom(record, growth, header);
        return false;
    }
    // The bytes gained are not cleared and still hold old contents, which the caller has to fill.
    MoveTail(record, at + length, growth);
    Put32(header + kAttrLength, new_length);
    return true;
}

}  // namespace ntfs
