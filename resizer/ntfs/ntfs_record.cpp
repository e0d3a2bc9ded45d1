// FILE records and the attribute view of a base record.
#include <algorithm>
#include <cstring>

#include "ntfs_messages.h"
#include "resizer/ntfs/fs_ntfs.h"

namespace resizer {

using namespace ntfs;

// ---- FileRecord ----

FileRecord::FileRecord(NTFSProcessor* volume, unsigned records)
    : volume_(volume), records_(std::max(1u, records)) {
    // With records above 1 the buffer is larger than one record on disk, so attributes can grow in
    // memory past the disk size. Save still refuses a record in that state.
    buffer_.Allocate(volume_->RecordBytes() * records_, 512);
}

void FileRecord::Read(std::uint64_t number, const std::uint8_t* from) {
    // A record already held is not loaded again, even when from points to other bytes. A caller
    // that wants fresh contents under the same number has to call Forget first.
    if (valid_ && number_ == number) return;
    // Cleared before loading, so an exception from the read or from Validate leaves the object
    // invalid instead of half loaded under its old number.
    valid_ = false;
    if (from != nullptr)
        std::memcpy(Data(), from, volume_->RecordBytes());
    else
        volume_->ReadRecords(number, 1, Data());
    number_ = number;
    Validate();
    valid_ = true;
}

// Checks the header, undoes the update sequence in place and then walks the attributes, so that
// the pointer steps in Atributes, Next and FindAttr can go without bounds checks of their own.
void FileRecord::Validate() {
    std::uint8_t* d = Data();
    const std::uint32_t bytes = static_cast<std::uint32_t>(volume_->RecordBytes());
    if (std::memcmp(d, "FILE", 4) != 0) throw NTFSProcessor::NoFileRecordMagic();
    if (Get32(d + 28) != bytes) Raise(msg::FileRecordCorrupted);
    const bool inUse = (Get16(d + 22) & 1) != 0;
    if (!ApplyUpdateSequence(d, volume_->recordSize, 42)) {
        // A broken update sequence counts as corruption only for a record in use. A free one is
        // reported like a record without the magic, a separate exception type that callers can
        // tell apart.
        if (inUse) Raise(msg::FileRecordCorrupted);
        throw NTFSProcessor::NoFileRecordMagic();
    }
    allocated_ = bytes * records_;
    // The attributes of a free record are not examined, which is why Atributes refuses such a
    // record.
    if (!inUse) return;
    const std::uint32_t used = Get32(d + 24);
    const std::uint32_t first = Get16(d + 20);
    // The update sequence array ends at its offset plus two bytes per entry: offset 42 with 3
    // entries ends at 48, and no attribute may begin before that.
    const std::uint32_t sequenceEnd = Get16(d + 4) + 2u * Get16(d + 6);
    if (used > bytes || first < sequenceEnd || first + 4 > used) Raise(msg::FileRecordCorrupted);
    std::uint32_t p = first;
    std::uint32_t previous = 0;
    for (;;) {
        if (p + 4 > used) Raise(msg::FileRecordCorrupted);
        const std::uint8_t* a = d + p;
        const std::uint32_t type = AttrType(a);
        if (type == kEndMarker) {
            // Up to four bytes may follow the four-byte end marker. Init produces exactly that by
            // setting the used size to first + 8.
            if (used - (p + 4) > 4) Raise(msg::FileRecordCorrupted);
            break;
        }
        if (p + 16 > used) Raise(msg::FileRecordCorrupted);
        const std::uint32_t length = AttrLength(a);
        // The length is compared with used - p rather than added to p, so a huge value cannot wrap
        // around. Types must not decrease, and the minimum of 16 keeps the walk moving forward.
        if (length < 16 || length > used - p || type < previous) Raise(msg::FileRecordCorrupted);
        previous = type;
        const std::uint32_t nameBytes = 2 * AttrNameLength(a);
        const std::uint32_t nameOffset = AttrNameOffset(a);
        if (AttrNonResident(a)) {
            // A non-resident header takes 64 bytes before the name. The sizes are compared only in
            // the piece that starts at VCN 0, since later pieces do not carry them.
            if (length < 64 + nameBytes || (nameBytes != 0 && (nameOffset < 64 || nameOffset + nameBytes > length)) ||
                PairsOffset(a) >= length || (StartVcn(a) == 0 && InitializedSize(a) > AllocatedSize(a)))
                Raise(msg::FileRecordCorrupted);
        } else {
            // The sum is formed in 64 bits, because a 32-bit value length near the maximum would
            // otherwise wrap and pass the test.
            if (length < 24 + nameBytes || (nameBytes != 0 && nameOffset + nameBytes > length) ||
                std::uint64_t{ValueOffset(a)} + ValueLength(a) > length)
                Raise(msg::FileRecordCorrupted);
        }
        p += length;
    }
}

// Builds an empty record in use. The buffer is zeroed before the template is copied, so templ must
// not point into this record's own buffer.
void FileRecord::Init(std::uint64_t number, const std::uint8_t* templ) {
    std::uint8_t* d = Data();
    const unsigned sectors = volume_->recordSize;
    const std::uint32_t bytes = static_cast<std::uint32_t>(volume_->RecordBytes());
    std::memset(d, 0, buffer_.size());
    // The first 48 bytes keep the template's sequence number, link count and base reference; the
    // fields that depend on the layout are overwritten below.
    if (templ != nullptr) std::memcpy(d, templ, 48);
    std::memcpy(d, "FILE", 4);
    Put16(d + 4, 42);
    Put16(d + 6, sectors + 1);
    if (templ == nullptr) Put16(d + 16, number == 0 ? 1 : static_cast<std::uint32_t>(number & 0xFFFF));
    // The array at 42 holds sectors + 1 entries of two bytes, and the first attribute follows at
    // the next multiple of 8. For 2 sectors this is 55 rounded down to 48, for 8 sectors 67
    // rounded down to 64.
    const std::uint32_t first = (2 * sectors + 51) & ~7u;
    Put16(d + 20, first);
    Put16(d + 22, (Get16(d + 22) & 2) | 1);
    Put32(d + 24, first + 8);
    Put32(d + 28, bytes);
    if (first > 47) Put32(d + 44, static_cast<std::uint32_t>(number));
    Put32(d + first, kEndMarker);
    number_ = number;
    allocated_ = bytes * records_;
    valid_ = true;
}

void FileRecord::Save(std::uint8_t* to) {
    if (!valid_) Raise(ntfsmsg::SaveInvalid);
    std::uint8_t* d = Data();
    const std::uint32_t bytes = static_cast<std::uint32_t>(volume_->RecordBytes());
    if (InUse()) {
        if (BytesInUse() > bytes) Raise(ntfsmsg::SaveExpanded);
        // Clears what lies behind the used bytes, so remains of removed or shortened attributes do
        // not reach the disk.
        std::memset(d + BytesInUse(), 0, bytes - BytesInUse());
    }
    Put32(d + 28, bytes);
    // The update sequence replaces the last two bytes of each sector, so it is applied to a copy
    // and the record in memory stays readable after the save.
    AlignedBuffer out(bytes, 512);
    std::memcpy(out.data(), d, bytes);
    PrepareUpdateSequence(out.data(), volume_->recordSize);
    // Keep the new number, so a second save counts on from it.
    const unsigned offset = Get16(d + 4);
    Put16(d + offset, Get16(out.data() + offset));
    if (to != nullptr)
        std::memcpy(to, out.data(), bytes);
    else
        volume_->WriteRecords(number_, 1, out.data());
}

std::uint8_t* FileRecord::Atributes() {
    if (!valid_ || !InUse()) Raise(ntfsmsg::UnusedAttributes);
    std::uint8_t* a = Data() + Get16(Data() + 20);
    return AttrType(a) == kEndMarker ? nullptr : a;
}

std::uint8_t* FileRecord::Next(std::uint8_t* a) {
    a += AttrLength(a);
    return AttrType(a) == kEndMarker ? nullptr : a;
}

// Searches this record alone; pieces in extension records are reached through AttributeView. A
// resident attribute counts as starting at VCN 0, so it is found only when vcn is 0.
std::uint8_t* FileRecord::FindAttr(std::uint32_t type, std::uint64_t vcn, const NameFilter& name) {
    if (type == kEndMarker) Raise(ntfsmsg::FindAttrType);
    for (std::uint8_t* a = Atributes(); a != nullptr; a = Next(a)) {
        if (AttrType(a) != type) continue;
        const std::uint64_t start = AttrNonResident(a) ? StartVcn(a) : 0;
        if (start == vcn && NameMatches(a, name)) return a;
    }
    return nullptr;
}

// Changes the attribute's length in place and moves everything behind it. The pointer a stays
// good, but pointers to later attributes do not. A length of 75 becomes 80.
void FileRecord::ResizeAttr(std::uint8_t* a, std::uint32_t length) {
    length = (length + 7) & ~7u;
    std::uint8_t* d = Data();
    const std::uint32_t old = AttrLength(a);
    const std::uint32_t offset = static_cast<std::uint32_t>(a - d);
    const std::uint32_t used = BytesInUse();
    const std::uint64_t newUsed = std::uint64_t{used} - old + length;
    // Checked before any byte moves, so the record is unchanged when this throws.
    if (newUsed > allocated_) throw NTFSProcessor::FullCopyingRequired(ntfsmsg::RecordOverflow);
    std::memmove(a + length, a + old, used - offset - old);
    if (length > old)
        std::memset(a + old, 0, length - old);
    else
        std::memset(d + newUsed, 0, used - newUsed);
    Put32(a + 4, length);
    Put32(d + 24, static_cast<std::uint32_t>(newUsed));
}

// Compares the record already held with a reference, reading nothing: the low 48 bits are the
// record number, the high 16 bits the sequence number.
void FileRecord::CheckReference(std::uint64_t reference) const {
    const std::uint64_t number = reference & 0xFFFFFFFFFFFFULL;
    if (!valid_ || number_ != number || !InUse() || Sequence() != (reference >> 48))
        Raise(msg::InvalidFileReference);
}

// ---- AttributeView ----

AttributeView::AttributeView(NTFSProcessor* volume, FileRecord& base)
    : volume_(volume), base_(base) {
    if (!base.Valid() || !base.InUse() || base.BaseReference() != 0) Raise(msg::InvalidFileReference);
    std::uint8_t* a = base.FindAttr(kAttributeList, 0, std::nullopt);
    if (a == nullptr) return;
    hasList_ = true;
    if (AttrNonResident(a)) {
        const std::uint64_t size = RealSize(a);
        if ((AttrFlags(a) & kAttrCompressed) != 0 || size < 1 || size > 0x7FFFFFFF)
            Raise(msg::AttributeListCorrupted);
        StoredRunlist runs;
        for (const Run& r : DecodeRuns(a, volume->blockCount)) runs.Add(r.vcn, r.lcn, r.length);
        // Rounded up to whole sectors: 513 bytes take 2. The list itself is then cut back to its
        // real size.
        listSectors_ = (size + 511) / 512;
        AlignedBuffer buffer(listSectors_ * 512, 512);
        volume->ReadRunSectors(runs, 0, listSectors_, buffer.data(), msg::AttributeListCorrupted);
        list_.assign(buffer.data(), buffer.data() + size);
    } else {
        const std::uint8_t* value = a + ValueOffset(a);
        list_.assign(value, value + ValueLength(a));
    }
    std::size_t p = 0;
    std::uint32_t previous = 0;
    while (p < list_.size()) {
        const std::uint8_t* e = list_.data() + p;
        if (p + 26 > list_.size()) Raise(msg::AttributeListCorrupted);
        const std::uint32_t length = Get16(e + 4);
        const std::uint32_t nameLength = e[6];
        const std::uint32_t nameOffset = e[7];
        const std::uint32_t type = Get32(e);
        // Bytes 16 to 21 of an entry hold the record number. The upper two must be zero, so the
        // rest of the class can use the lower 32 bits alone. Checking each entry here lets
        // EnumAttrs step through the list without guards.
        if (length < 26 || p + length > list_.size() || nameOffset < 26 || nameOffset + 2 * nameLength > length ||
            type < previous || Get32(e + 16) >= volume->recordCount || Get16(e + 20) != 0)
            Raise(msg::AttributeListCorrupted);
        if (Get32(e + 16) == base.Number() && Get16(e + 22) != base.Sequence()) Raise(msg::InvalidFileReference);
        previous = type;
        p += length;
    }
}

// Visits matching attributes until the visitor returns false. Records other than the base share
// one buffer, so a record or attribute pointer given to the visitor may be overwritten when the
// next entry is looked up.
void AttributeView::EnumAttrs(std::uint32_t type, const NameFilter& name, const Visitor& visit) {
    if (type == kEndMarker) Raise(ntfsmsg::EnumAttrsType);
    if (!hasList_) {
        for (std::uint8_t* a = base_.Atributes(); a != nullptr; a = base_.Next(a))
            if (AttrType(a) == type && NameMatches(a, name) && !visit(base_, a)) return;
        return;
    }
    for (std::size_t p = 0; p < list_.size(); p += Get16(list_.data() + p + 4)) {
        const std::uint8_t* e = list_.data() + p;
        if (Get32(e) != type) continue;
        const std::u16string_view entryName(reinterpret_cast<const char16_t*>(e + e[7]), e[6]);
        std::u16string entryCopy(entryName.size(), u'\0');
        for (std::size_t i = 0; i < entryName.size(); ++i)
            entryCopy[i] = static_cast<char16_t>(Get16(e + e[7] + 2 * i));
        if (name && !NameEquals(entryCopy, *name)) continue;
        const std::uint64_t number = Get32(e + 16);
        FileRecord* record = &base_;
        if (number != base_.Number()) {
            if (!extension_) extension_.emplace(volume_);
            extension_->Read(number);
            if (!extension_->InUse() || extension_->Sequence() != Get16(e + 22)) Raise(msg::InvalidFileReference);
            record = &*extension_;
        }
        std::uint8_t* found = nullptr;
        for (std::uint8_t* a = record->Atributes(); a != nullptr; a = record->Next(a)) {
            // Type, instance number, start VCN and name must all agree with the list entry; an
            // entry without such an attribute means a corrupted list.
            if (AttrType(a) != type || AttrInstance(a) != Get16(e + 24)) continue;
            const std::uint64_t start = AttrNonResident(a) ? StartVcn(a) : 0;
            if (start != Get64(e + 8) || AttrNameLength(a) != entryCopy.size()) continue;
            bool same = true;
            for (std::size_t i = 0; i < entryCopy.size() && same; ++i)
                same = Get16(a + AttrNameOffset(a) + 2 * i) == entryCopy[i];
            if (same) {
                found = a;
                break;
            }
        }
        if (found == nullptr) Raise(msg::AttributeListCorrupted);
        if (!visit(*record, found)) return;
    }
}

std::uint8_t* AttributeView::FindAttr(std::uint32_t type, std::uint64_t vcn, const NameFilter& name,
                                      FileRecord** holder) {
    std::uint8_t* result = nullptr;
    EnumAttrs(type, name, [&](FileRecord& record, std::uint8_t* a) {
        const std::uint64_t start = AttrNonResident(a) ? StartVcn(a) : 0;
        if (start != vcn) return true;
        result = a;
        if (holder != nullptr) *holder = &record;
        return false;
    });
    return result;
}

void AttributeView::LoadRunlist(std::uint32_t type, const NameFilter& name, StoredRunlist* out,
                                std::uint64_t* realSize, std::uint16_t* flags) {
    out->Clear();
    EnumAttrs(type, name, [&](FileRecord&, std::uint8_t* a) {
        if (!AttrNonResident(a)) Raise(ntfsmsg::ResidentRunlist);
        // Pieces have to arrive in order and without gaps: after one covering VCNs 0 to 99 the
        // next must start at 100. If no attribute matches, out stays empty and realSize and flags
        // keep their old values.
        if (StartVcn(a) != out->EndVcn()) Raise(msg::RunlistCorrupted);
        if (StartVcn(a) == 0) {
            if (realSize != nullptr) *realSize = RealSize(a);
            if (flags != nullptr) *flags = AttrFlags(a);
        }
        std::uint64_t total = 0;
        for (const Run& r : DecodeRuns(a, volume_->blockCount)) {
            out->Add(r.vcn, r.lcn, r.length);
            total += r.length;
        }
        if (total != LastVcn(a) - StartVcn(a) + 1) Raise(msg::RunlistCorrupted);
        return true;
    });
}

}  // namespace resizer
