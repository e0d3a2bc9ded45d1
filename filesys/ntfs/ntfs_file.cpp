// New records, files, and the time stamps and sizes every name repeats.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "filesys/ntfs/attribute.h"
#include "filesys/ntfs/file_record.h"
#include "ntfs_objects.h"
#include "runtime/file_object.h"
#include "runtime/le_bytes.h"

namespace ntfs {

namespace {

using Processor::Get32;
using Processor::Get64;
using Processor::Put32;
using Processor::Put64;

// Creates, opens, reads, writes and resizes files, and keeps their time stamps, flags and sizes
// alike in the standard information, in each name attribute and in the parents' index entries.
// Write, SetSize and SetTimes gather pointers to the new values in a FileChange and hand it to
// ApplyChange, which patches these copies one after another. Open file objects are shared through
// the driver's open_files map, keyed by record number: Enter adds an object once it is complete,
// and the destructor takes it out while the record is still held.
constexpr std::int64_t kEpochDifference = 116444736000000000;  // 1601 to 1970 in 100 ns
constexpr std::uint32_t kSettableFlags = 0x3127;
// Both lengths a new value can have, 48 and 72, cover these leading bytes. ApplyChange reads and
// writes just them, so the last 24 bytes of a longer value stay as they were.
constexpr std::uint32_t kStandardInformationUpdated = 48;

std::uint64_t NowNtfs() { return NtfsTimeFromMs(static_cast<std::int64_t>(CurrentTimeMs())); }

// Reads a whole value into memory. Sizes from 64 KiB up count as corrupt, which also keeps the
// cast to 32 bits exact, and a short read is an error rather than a partial value.
std::vector<std::uint8_t> ReadValue(Attribute& attribute) {
    const std::uint64_t size = attribute.GetDataSize();
    if (size >= 0x10000) throw fe_corrupt;
    std::vector<std::uint8_t> value(size);
    if (size != 0 && attribute.Read(0, static_cast<std::uint32_t>(size), value.data()) != size) throw fe_read;
    return value;
}

// Sets a 64-bit field when it differs; true when it did.
bool Set64(std::uint8_t* at, const std::uint64_t* value) {
    // Null means that the caller leaves this field alone. An equal value also reports no change,
    // which lets ApplyChange skip the write.
    if (value == nullptr || Get64(at) == *value) return false;
    Put64(at, *value);
    return true;
}

// Takes the settable bits from the new value and the rest from the old one. With old 0x10000020
// and new 0x01 the result is 0x10000001: bit 0x20 is settable and goes, the high bit stays.
bool SetFlags(std::uint8_t* at, const std::uint32_t* value) {
    if (value == nullptr) return false;
    const std::uint32_t old = Get32(at);
    const std::uint32_t now = (old & ~kSettableFlags) | (*value & kSettableFlags);
    if (now == old) return false;
    Put32(at, now);
    return true;
}

}  // namespace

// One millisecond is 10000 units, so 0 gives 116444736000000000 and 1 gives 116444736000010000.
std::uint64_t NtfsTimeFromMs(std::int64_t ms) {
    return static_cast<std::uint64_t>(ms * 10000 + kEpochDifference);
}

// The division drops what is below a millisecond: 19999 units past the 1970 mark give 1.
// Milliseconds survive the way there and back, arbitrary NTFS times do not.
std::int64_t MsFromNtfsTime(std::uint64_t time) {
    return (static_cast<std::int64_t>(time) - kEpochDifference) / 10000;
}

// Builds the record from the inside out: the standard information first, then the parent's index
// entry, and the name attribute last. A name has 1 to 255 UTF-16 units.
NTFSDriver::NTFSFileObject::NTFSFileObject(NTFSDriver& driver, NTFSDirectory& parent, std::u16string_view name,
                                           bool directory)
    : ntfs_(driver) {
    if (name.empty() || name.size() > 255) throw fe_create;
    ntfs::FileReference made;
    record_ = FileRecordRef(driver, driver.record_table().CreateRecord(made));
    const std::uint32_t flags = directory ? kFileFlagDirectory : 0;
    const std::uint64_t now = NowNtfs();
    {
        AttributeRef information(*record_, record_->CreateAttribute(kTypeStandardInformation, u"", true));
        // A volume version up to 0x2FF gets the short form. Bytes past the four time stamps and
        // the flags stay zero.
        std::vector<std::uint8_t> value(driver.version() <= 0x2FF ? 48 : 72, 0);
        for (std::size_t at = 0; at < 32; at += 8) Put64(value.data() + at, now);
        Put32(value.data() + 0x20, flags);
        const auto size = static_cast<std::uint32_t>(value.size());
        if (information->Write(0, size, value.data()) != size) throw fe_write;
    }
    std::vector<std::uint8_t> key = NameKey(name);
    // The full packed reference goes in here, while ApplyChange later reads only its low 32 bits
    // to find the parent.
    Put64(key.data() + kNameParent, parent.record().GetReference().Pack());
    for (std::size_t at = kNameCreated; at <= kNameAccessed; at += 8) Put64(key.data() + at, now);
    Put32(key.data() + kNameFlags, flags);
    const ntfs::FileReference reference = record_->GetReference();
    // If this throws, the record has no name attribute yet and there is no entry to take back.
    // From here on a failure has to remove the entry again.
    parent.AddEntry(reference, key.data(), key.size());
    try {
        record_->AddFileName(key.data(), static_cast<std::uint16_t>(key.size()));
    } catch (...) {
        try {
            parent.RemoveEntryByKey(key.data(), key.size());
        } catch (...) {
            // The first error is the one reported.
        }
        // The inner handler has ended, so this rethrows the error from AddFileName, not one from
        // the removal.
        throw;
    }
}

void NTFSDriver::NTFSFileObject::ApplyChange(const FileChange& change) {
    BaseFileRecord& record = *record_;
    {
        AttributeRef information(record, record.OpenAttribute(kTypeStandardInformation, 0, u""));
        if (!information) throw fe_corrupt;
        std::uint8_t value[kStandardInformationUpdated];
        // A value shorter than 48 bytes fails here, before anything is patched.
        if (information->Read(0, sizeof value, value) < sizeof value) throw fe_read;
        bool changed = Set64(value + 0x00, change.created);
        // A new modified time also goes into the stamp at 0x10. When the modified time is already
        // equal, that stamp is left alone.
        if (Set64(value + 0x08, change.modified)) {
            Set64(value + 0x10, change.modified);
            changed = true;
        }
        changed |= Set64(value + 0x18, change.accessed);
        changed |= SetFlags(value + 0x20, change.flags);
        if (changed && information->Write(0, sizeof value, value) != sizeof value) throw fe_write;
    }
    // Other systems may leave the sizes of a $FILE_NAME stale; a copy
    // written here carries the file's own.
    std::uint64_t data_size = 0;
    std::uint64_t allocated_size = 0;
    // The copy may point at the two locals above, so they have to live until the loop over the
    // names is done.
    FileChange sized = change;
    // Without a size from the caller, the current ones come from the unnamed data attribute. If
    // the record has none, both pointers stay as given and the size fields are not touched.
    if (change.data_size == nullptr) {
        AttributeRef data(record, record.OpenAttribute(kTypeData, 0, u""));
        if (data) {
            data_size = data->GetDataSize();
            allocated_size = data->GetAllocatedSize();
            sized.data_size = &data_size;
            sized.allocated_size = &allocated_size;
        }
    }
    // Every $FILE_NAME of the record, in record order.
    Attribute* name = record.OpenAttribute(kTypeFileName, 0, u"");
    if (name == nullptr) throw fe_corrupt;
    AttributeRef holder(record, name);
    while (holder) {
        // The walk ends at the first attribute of another type, so it counts on the names standing
        // next to each other.
        if (AttrType(holder->GetHeader()) != kTypeFileName) break;
        std::vector<std::uint8_t> value = ReadValue(*holder.get());
        (void)KeyName(value.data(), value.size());
        const std::uint64_t parent = Get32(value.data() + kNameParent);
        // Record 5 is the root directory; other parents below 16 are refused. Directory ids are
        // record numbers less 5: parent 5 becomes id 0, parent 40 becomes id 35.
        if (parent != 5 && parent < 16) throw fe_invalid;
        auto& directory = static_cast<NTFSDirectory&>(*ntfs_.GetDirectory(static_cast<std::uint32_t>(parent - 5)));
        // Counts a use of the directory for this pass. The guard below takes it back at the end of
        // the pass, also when something throws.
        ++directory.refs;
        struct Unhold {
            DirectoryObject& d;
            ~Unhold() { --d.refs; }
        } unhold{directory};
        std::uint8_t* v = value.data();
        bool changed = Set64(v + kNameCreated, sized.created);
        if (Set64(v + kNameModified, sized.modified)) {
            Set64(v + kNameChanged, sized.modified);
            changed = true;
        }
        changed |= Set64(v + kNameAccessed, sized.accessed);
        changed |= SetFlags(v + kNameFlags, sized.flags);
        changed |= Set64(v + kNameDataSize, sized.data_size);
        changed |= Set64(v + kNameAllocatedSize, sized.allocated_size);
        const auto size = static_cast<std::uint32_t>(value.size());
        if (changed && holder->Write(0, size, v) != size) throw fe_write;
        // Runs even when the name attribute did not change, so an index copy that differs from it
        // is still brought up to date.
        directory.UpdateEntryKey(v, value.size());
        // NextAttribute starts from the current attribute, so it has to run before holder is
        // replaced.
        Attribute* next = record.NextAttribute(holder.get());
        holder = AttributeRef(record, next);
    }
}

// The unique_ptr owns the file until the last line, so a failure on the way destroys it. Enter
// comes last, which keeps a file without its data attribute out of the shared map.
NTFSDriver::NTFSFile* NTFSDriver::NTFSFile::Create(NTFSDirectory& directory, std::u16string_view name) {
    NTFSDriver& driver = directory.volume();
    std::unique_ptr<NTFSFile> file;
    try {
        file.reset(new NTFSFile(driver, directory, name));
    } catch (const std::bad_alloc&) {
        throw fe_no_memory;
    }
    file->data_ = AttributeRef(file->record(), file->record().CreateAttribute(kTypeData, u"", true));
    file->Enter();
    return file.release();
}

NTFSDriver::NTFSFile* NTFSDriver::NTFSFile::Open(NTFSDirectory& directory, const std::uint8_t* entry, bool* made) {
    NTFSDriver& driver = directory.volume();
    const std::uint64_t number = EntryRecord(entry);
    if (made != nullptr) *made = false;
    auto found = driver.open_files.find(number);
    // An object already open for this record is handed out again, with made left false, so its
    // users share one data attribute.
    if (found != driver.open_files.end()) return found->second;
    const std::uint8_t* key = entry + kEntryKey;
    const std::uint64_t parent = Get32(key + kNameParent);
    if ((Get32(key + kNameFlags) & kFileFlagDirectory) || number < 16 || (parent < 16 && parent != 5))
        throw fe_not_found;
    std::unique_ptr<NTFSFile> file;
    try {
        file.reset(new NTFSFile(driver, driver.record_table().OpenRecord(number)));
    } catch (const std::bad_alloc&) {
        throw fe_no_memory;
    }
    // An entry whose record was reused for another file names nothing.
    if (file->record().GetReference().Pack() != Get64(entry + kEntryReference)) throw fe_corrupt;
    file->Enter();
    if (made != nullptr) *made = true;
    return file.release();
}

void NTFSDriver::NTFSFile::Enter() {
    ntfs_.open_files[record().GetReference().record] = this;
    // Set after the insertion, so that the destructor looks for an entry only if one was made.
    entered_ = true;
}

// The map entry goes first, because finding it needs the record number from record_. It is erased
// only if it still points to this object.
NTFSDriver::NTFSFile::~NTFSFile() {
    if (entered_) {
        auto found = ntfs_.open_files.find(record().GetReference().record);
        if (found != ntfs_.open_files.end() && found->second == this) ntfs_.open_files.erase(found);
    }
    try {
        // The attribute goes back before the record, since releasing it calls into the record.
        // Nothing may escape from here: an exception leaving a destructor ends the program.
        data_.reset();
        record_.reset();
    } catch (...) {
        // Freeing a file that lost its names failed; the flush reports the
        // device's error.
    }
}

// Opens the unnamed data attribute on first use and keeps it for later calls. Create has already
// filled data_ for a new file.
Attribute& NTFSDriver::NTFSFile::Data() {
    if (!data_) {
        Attribute* data = record().OpenAttribute(kTypeData, 0, u"");
        if (data == nullptr) throw fe_corrupt;
        data_ = AttributeRef(record(), data);
    }
    return *data_.get();
}

std::uint64_t NTFSDriver::NTFSFile::GetSize() { return Data().GetDataSize(); }

// Data still resident in the record has no sector of its own, and MapToSector then throws
// fe_not_supported.
std::uint32_t NTFSDriver::NTFSFile::SectorAt(std::uint64_t position) {
    const std::uint64_t sector = Data().MapToSector(position);
    if (sector > 0xFFFFFFFFu) throw fe_corrupt;
    return static_cast<std::uint32_t>(sector);
}

void NTFSDriver::NTFSFile::Read(void* buffer, std::uint64_t position, std::uint32_t count, std::uint32_t* done) {
    Attribute& data = Data();
    const std::uint64_t size = data.GetDataSize();
    if (position > size) throw fe_end;
    // Cuts the request at the end of the data: size 100, position 90 and count 50 read 10 bytes. A
    // position equal to the size is no error.
    count = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, size - position));
    if (count == 0) return;
    const std::uint32_t got = data.Read(position, count, buffer);
    if (done != nullptr) *done = got;
}

void NTFSDriver::NTFSFile::Write(const void* buffer, std::uint64_t position, std::uint32_t count,
                                 std::uint32_t* done) {
    Attribute& data = Data();
    const std::uint64_t before = data.GetDataSize();
    const std::uint32_t written = data.Write(position, count, buffer);
    if (done != nullptr) *done = written;
    const std::uint64_t now = NowNtfs();
    FileChange change;
    change.modified = &now;
    change.accessed = &now;
    std::uint64_t size = 0;
    std::uint64_t allocated = 0;
    // Measured with the bytes really written. If the data did not pass its old end, the sizes stay
    // null and ApplyChange looks them up itself.
    if (position + written > before) {
        size = data.GetDataSize();
        allocated = data.GetAllocatedSize();
        change.data_size = &size;
        change.allocated_size = &allocated;
    }
    ApplyChange(change);
}

void NTFSDriver::NTFSFile::SetSize(std::uint64_t length) {
    Attribute& data = Data();
    if (length == data.GetDataSize()) return;
    const std::uint64_t reached = data.Resize(length, true);
    const std::uint64_t now = NowNtfs();
    const std::uint64_t allocated = data.GetAllocatedSize();
    FileChange change;
    change.modified = &now;
    change.accessed = &now;
    change.data_size = &reached;
    change.allocated_size = &allocated;
    ApplyChange(change);
    // Thrown only after ApplyChange, so that the names already carry the size that was really
    // reached.
    if (reached < length) throw fe_disk_full;
}

// Takes milliseconds since 1970. The change holds pointers to the three locals, which outlive the
// call.
void NTFSDriver::NTFSFile::SetTimes(std::uint64_t modified, std::uint64_t created, std::uint64_t accessed) {
    const std::uint64_t m = NtfsTimeFromMs(static_cast<std::int64_t>(modified));
    const std::uint64_t c = NtfsTimeFromMs(static_cast<std::int64_t>(created));
    const std::uint64_t a = NtfsTimeFromMs(static_cast<std::int64_t>(accessed));
    FileChange change;
    change.created = &c;
    change.modified = &m;
    change.accessed = &a;
    ApplyChange(change);
}

}  // namespace ntfs
