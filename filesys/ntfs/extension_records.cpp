// Making room in a full FILE record: converting a large resident value,
// moving a large attribute record out, or moving the record's second half
// into a new extension record.
#include <algorithm>
#include <cstring>
#include <vector>

#include "filesys/ntfs/attr_defs.h"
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
using Processor::Get32;
using Processor::Put16;
using Processor::Put32;

// Frees space in a FILE record by turning a resident value non-resident, by moving one attribute
// record to a new extension record, or by moving the record's tail there. MakeRoom picks the way,
// and both moves copy through MoveToNewExtension before the source is cut. Header bytes, entries
// in list_ and nodes in open_ must change together, as list entries name a record and id while
// open nodes are keyed by header address. Nodes are therefore taken out before their bytes move
// and put back at the new address. Failed steps try to restore the earlier state and rethrow the
// first error.
std::uint32_t FreeBytesOf(const std::uint8_t* record) { return RecordBytesAllocated(record) - RecordBytesInUse(record); }

// Gives back the clusters named by the run list of a built non-resident header. ConvertInPlace
// needs this when the conversion fails.
void FreeHeaderClusters(NTFSDriver& driver, const std::vector<std::uint8_t>& header) {
    const std::uint8_t* h = header.data();
    RunTable runs;
    runs.Decode(h + AttrRunsOffset(h), header.size() - AttrRunsOffset(h), AttrFirstVcn(h), AttrLastVcn(h));
    runs.FreeClusters(driver);
}

}  // namespace

// Tries the three largest attribute records first and splits the record only if none of them can
// be converted or moved. Attribute records may shift or leave the record, so header pointers taken
// before the call can be stale after it.
void BaseFileRecordImpl::MakeRoom(std::uint8_t* record, std::uint32_t needed, std::uint8_t* growing) {
    const std::uint64_t number = NumberOf(record);
    const std::uint32_t used_before = RecordBytesInUse(record);
    std::vector<std::uint8_t*> headers;
    for (AttributeWalk walk(record, driver_.record_size()); std::uint8_t* h = walk.Current(); walk.Next())
        headers.push_back(h);
    // An extension record holding one attribute record has nothing to give.
    if (record != bytes_ && headers.size() < 2) throw fe_disk_full;
    // The sort is stable, so records of equal length are tried in the order they have in the FILE
    // record.
    std::stable_sort(headers.begin(), headers.end(),
                     [](const std::uint8_t* a, const std::uint8_t* b) { return AttrLength(a) > AttrLength(b); });
    if (headers.size() > 3) headers.resize(3);
    bool done = false;
    for (std::uint8_t* h : headers) {
        if (!IsLarge(record, h)) continue;
        if (!AttrIsNonResident(h)) {
            const AttrDefTable::Entry* definition = driver_.attr_defs().Find(AttrType(h));
            // A type that is unknown or must stay resident is passed over, and the next largest is
            // tried.
            if (definition == nullptr || (AttrDefTable::Flags(*definition) & kAttrDefMustBeResident)) continue;
            ConvertInPlace(record, h);
            done = true;
            break;
        }
        // The attribute list itself is not moved out; the loop goes on to the next candidate.
        if (AttrType(h) != kTypeAttributeList) {
            MoveAttributeOut(record, h);
            done = true;
            break;
        }
    }
    if (!done) SplitTail(record, growing, needed);
    // Room making that changed nothing would be asked again for ever.
    if (number != number_ && extensions_.count(number) == 0) return;
    // An extension record that has left extensions_ is no longer looked at, so this test reads
    // only a record the file still holds.
    if (RecordBytesInUse(record) == used_before) throw fe_disk_full;
}

// The built header names clusters that no record refers to yet. Until it is placed, a failure has
// to free them, which the outer handler does.
void BaseFileRecordImpl::ConvertInPlace(std::uint8_t* record, std::uint8_t* header) {
    std::vector<std::uint8_t> built = BuildNonResidentHeader(driver_, header);
    const auto built_length = static_cast<std::uint32_t>(built.size());
    const std::uint32_t length = AttrLength(header);
    const std::uint32_t type = AttrType(header);
    const std::uint64_t number = NumberOf(record);
    const auto at = static_cast<std::uint32_t>(header - record);
    try {
        // A 72-byte header replacing a 40-byte record needs 32 more bytes. With 32 free it is
        // rewritten in place, with 24 it takes the longer way.
        if (built_length > length && FreeBytesOf(record) < built_length - length) {
            // Out and in again: the insertion makes the room it needs.
            const bool listed = HasList() && type != kTypeAttributeList;
            // Closing the gap overwrites these bytes, so a copy is kept for putting the value
            // back.
            const std::vector<std::uint8_t> original(header, header + length);
            OpenNode node = TakeOpen(header);
            if (listed) list_.Erase(type, number, Get16(header + kAttrId));
            MoveTail(record, at + length, -std::int64_t{length});
            std::uint8_t* placed = nullptr;
            try {
                placed = InsertAttributeRecord(record, built.data());
            } catch (...) {
                // The resident value goes back where it was.
                try {
                    // Opens a gap of the old length at the old offset, the reverse of the removal
                    // above.
                    MoveTail(record, at, length);
                    std::memcpy(record + at, original.data(), length);
                    if (listed) list_.Add(AttributeList::MakeEntry(record + at, ReferenceOf(record)));
                    PutOpen(std::move(node), record + at);
                } catch (...) {
                }
                // Errors while putting things back are swallowed, so the caller sees the one from
                // the insertion. The outer handler still frees the clusters.
                throw;
            }
            PutOpen(std::move(node), placed);
            if (listed) {
                list_.Add(AttributeList::MakeEntry(placed, ReferenceOf(record)));
                AttributeList::Store(*this);
            }
            return;
        }
    } catch (...) {
        FreeHeaderClusters(driver_, built);
        throw;
    }
    // In place: the id and so the list entry stay.
    MoveTail(record, at + length, std::int64_t{built_length} - length);
    // The tail moves first, or a longer header would overwrite the next attribute record. A
    // shorter one closes up the tail: 72 bytes in place of 600 move it by -528.
    std::memcpy(header, built.data(), built_length);
    driver_.mft().WriteRecord(number);
    auto open = open_.find(header);
    // The address and so the key in open_ are unchanged, but the open attribute must take up the
    // new header.
    if (open != open_.end()) open->second.attribute->Rebind(header);
}

// Only copies the attribute records; the originals stay until the caller removes them. Returns the
// copies' addresses in the order of headers, and sets placed only on success.
std::vector<std::uint8_t*> BaseFileRecordImpl::MoveToNewExtension(const std::vector<const std::uint8_t*>& headers,
                                                                  FileReference& placed) {
    FileReference reference;
    std::uint8_t* bytes = AllocateExtensionRecord(reference);
    std::vector<std::uint8_t*> copies;
    try {
        const std::uint32_t first = Get16(bytes + kRecFirstAttribute);
        std::uint64_t total = 0;
        for (const std::uint8_t* h : headers) total += AttrLength(h);
        // The 8 extra bytes hold the end mark and the zero word after it. Records of 900 bytes
        // starting at offset 56 need 964.
        if (first + total + 8 > RecordBytesAllocated(bytes)) throw fe_disk_full;
        Processor::Put64(bytes + kRecBaseReference, GetReference().Pack());
        std::uint32_t at = first;
        std::uint16_t id = 0;
        for (const std::uint8_t* h : headers) {
            const std::uint32_t length = AttrLength(h);
            std::memmove(bytes + at, h, length);
            // Ids start again from 0 in the new record. A caller that must find the old list
            // entries has to save the old ids beforehand.
            Put16(bytes + at + kAttrId, id++);
            copies.push_back(bytes + at);
            at += length;
        }
        Put32(bytes + at, kAttrEnd);
        Put32(bytes + at + 4, 0);
        Put32(bytes + kRecBytesInUse, at + 8);
        Put16(bytes + kRecNextAttributeId, id);
        extensions_[reference.record] = bytes;
        driver_.mft().WriteRecord(reference.record);
    } catch (...) {
        // Erasing does no harm if the record was not entered yet. It comes before the release so
        // that the map does not keep a pointer to a freed record.
        extensions_.erase(reference.record);
        try {
            FreeExtensionRecord(reference);
        } catch (...) {
        }
        throw;
    }
    placed = reference;
    return copies;
}

// Puts attribute records straight into a new extension record. An existing list gains one entry
// per copy, while a file without one gets its whole list from Build.
BaseFileRecord* BaseFileRecordImpl::PlaceInNewExtension(std::uint8_t** headers, std::size_t count) {
    const bool listed = HasList();
    FileReference reference;
    const std::vector<std::uint8_t*> copies =
        MoveToNewExtension(std::vector<const std::uint8_t*>(headers, headers + count), reference);
    if (listed) {
        for (std::uint8_t* copy : copies) list_.Add(AttributeList::MakeEntry(copy, reference));
    } else {
        AttributeList::Build(*this);
    }
    AttributeList::Store(*this);
    return this;
}

void BaseFileRecordImpl::MoveAttributeOut(std::uint8_t* record, std::uint8_t* header) {
    // Number, offset, type and id are read now, because removing the record overwrites the bytes
    // at header.
    const std::uint64_t number = NumberOf(record);
    const FileReference holder = ReferenceOf(record);
    const auto at = static_cast<std::uint32_t>(header - record);
    const std::uint32_t length = AttrLength(header);
    const std::uint32_t type = AttrType(header);
    const std::uint16_t id = Get16(header + kAttrId);
    const bool listed = HasList();
    const AttributeList saved_list = list_;
    const std::vector<std::uint8_t> original(header, header + length);
    FileReference reference;
    const std::vector<std::uint8_t*> copies = MoveToNewExtension({header}, reference);
    std::uint8_t* copy = copies.front();
    OpenNode node = TakeOpen(header);
    // Tells the handler whether the gap was closed, and so whether the bytes must be put back.
    bool removed = false;
    try {
        MoveTail(record, at + length, -std::int64_t{length});
        removed = true;
        driver_.mft().WriteRecord(number);
        if (listed) {
            // The old entry is found by the old record and id; the new one takes its id from the
            // copy.
            list_.Erase(type, holder.record, id);
            list_.Add(AttributeList::MakeEntry(copy, reference));
        } else {
            AttributeList::Build(*this);
        }
        PutOpen(std::move(node), copy);
        AttributeList::Store(*this);
    } catch (...) {
        // The attribute goes back as it was, and the new record is freed.
        try {
            // If the open attribute was already bound to the copy, it is taken back before the
            // extension record that holds the copy is freed.
            auto moved = open_.find(copy);
            if (moved != open_.end()) node = open_.extract(moved);
            if (removed) {
                MoveTail(record, at, length);
                std::memcpy(record + at, original.data(), length);
                driver_.mft().WriteRecord(number);
            }
            PutOpen(std::move(node), record + at);
            list_ = saved_list;
            extensions_.erase(reference.record);
            FreeExtensionRecord(reference);
            // Without an earlier list there is nothing to store again, as saved_list has put list_
            // back.
            if (listed) AttributeList::Store(*this);
        } catch (...) {
        }
        throw;
    }
}

// Moves the attribute records from a split point to the end into a new extension record, aiming to
// leave both about half full once growing has gained needed bytes.
void BaseFileRecordImpl::SplitTail(std::uint8_t* record, std::uint8_t* growing, std::uint32_t needed) {
    const std::uint64_t number = NumberOf(record);
    std::uint64_t list_bytes = 0;
    const bool built = !HasList();
    if (built) {
        AttributeList::Build(*this);
        list_bytes = list_.SerializedSize() + 24;
    }
    // A list built here stays only once the split has moved something.
    auto drop_built = [&] {
        if (built) list_.Clear();
    };
    const std::uint64_t used = RecordBytesInUse(record) + list_bytes;
    // With 1000 bytes used and 100 needed the target is (100 + 1000 + 48) / 2 = 574. The cap of
    // used - 8 lets a very large need still find a split point.
    const std::uint64_t target = std::min<std::uint64_t>(used - 8, (needed + used + 48) / 2);
    // Where each record would end after the change: the new list sits right
    // after the first record, and the growing record is longer.
    std::uint32_t split = 0;
    std::uint64_t shift = 0;
    bool first = true;
    for (AttributeWalk walk(record, driver_.record_size()); std::uint8_t* h = walk.Current(); walk.Next()) {
        if (h == growing) shift += needed;
        // A second record at offset 400 with length 200, a new list of 100 bytes and 100 bytes of
        // earlier growth would end at 800. That is past 574, so the split falls at 400.
        const std::uint64_t end = walk.Offset() + std::uint64_t{AttrLength(h)} + shift + (first ? 0 : list_bytes);
        if (!first && end >= target) {
            // Types up to the attribute list stay in this record. If the target falls on one of
            // them, no split is made.
            if (AttrType(h) <= kTypeAttributeList) break;
            split = walk.Offset();
            break;
        }
        first = false;
    }
    // Zero means that no split point was found, since attribute records start behind the record's
    // own header. Nothing has moved yet, so dropping a newly built list is enough.
    if (split == 0) {
        drop_built();
        throw fe_no_memory;
    }
    std::vector<const std::uint8_t*> tail;
    std::vector<OpenNode> nodes;
    std::vector<std::uint16_t> ids;
    for (AttributeWalk rest(record, driver_.record_size()); std::uint8_t* h = rest.Current(); rest.Next()) {
        if (rest.Offset() < split) continue;
        tail.push_back(h);
        // Saved because the copies are renumbered while the list still holds the old ids.
        ids.push_back(Get16(h + kAttrId));
    }
    FileReference reference;
    std::vector<std::uint8_t*> copies;
    try {
        copies = MoveToNewExtension(tail, reference);
    } catch (...) {
        drop_built();
        throw;
    }
    for (std::size_t i = 0; i < tail.size(); ++i) {
        nodes.push_back(TakeOpen(const_cast<std::uint8_t*>(tail[i])));
        // The copy supplies the type, but the record number and id must be the old ones to match
        // the entry.
        list_.Erase(AttrType(copies[i]), number, ids[i]);
        list_.Add(AttributeList::MakeEntry(copies[i], reference));
    }
    // The tail is cut only now that its copies exist. The end mark and the zero word make up the 8
    // bytes added to the size in use.
    Put32(record + split, kAttrEnd);
    Put32(record + split + 4, 0);
    Put32(record + kRecBytesInUse, split + 8);
    for (std::size_t i = 0; i < tail.size(); ++i) PutOpen(std::move(nodes[i]), copies[i]);
    driver_.mft().WriteRecord(number);
    AttributeList::Store(*this);
    // The list may sit in this same record, so the record is written again after the list is
    // stored.
    driver_.mft().WriteRecord(number);
}

// Hands out a fresh record and its reference. The caller must enter it in extensions_ or give it
// back through FreeExtensionRecord.
std::uint8_t* BaseFileRecordImpl::AllocateExtensionRecord(FileReference& out) {
    return driver_.mft().AllocateRecord(out, nullptr);
}

// Callers erase the entry in extensions_ first, as the bytes must not be used after this.
void BaseFileRecordImpl::FreeExtensionRecord(FileReference reference) {
    driver_.mft().FreeRecord(reference);
    driver_.mft().ReleaseRecord(reference);
}

}  // namespace ntfs
