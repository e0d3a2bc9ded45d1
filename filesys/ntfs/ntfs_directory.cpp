// Directories: entries found, opened, made, removed and moved by name, and
// iterators over them.
#include <cstring>
#include <new>
#include <vector>

#include "filesys/ntfs/file_record.h"
#include "ntfs_objects.h"
#include "runtime/file_object.h"
#include "runtime/le_bytes.h"
#include "runtime/windows_dir.h"

namespace ntfs {

namespace {

using Processor::Get32;
using Processor::Get64;
using Processor::Put64;

// Directory ids are record numbers less this one: the root is id 0 and record 64 is id 59.
constexpr std::uint64_t kRootRecord = 5;

// True for entries of records 0 to 15, the root's own included, and for entries whose parent is
// one of those records other than the root. A user's file under the root has parent 5 and a number
// of 16 or more, so it is ordinary.
bool IsSystemEntry(const std::uint8_t* entry) {
    const std::uint64_t parent = Get32(entry + kEntryKey + kNameParent);
    return EntryRecord(entry) < 16 || (parent < 16 && parent != kRootRecord);
}

bool IsDirectoryEntry(const std::uint8_t* entry) {
    return (Get32(entry + kEntryKey + kNameFlags) & kFileFlagDirectory) != 0;
}

// The view points into the entry's bytes and lasts only as long as they do, so callers that keep a
// name copy it into a string.
std::u16string_view EntryName(const std::uint8_t* entry) {
    return KeyName(entry + kEntryKey, Processor::Get16(entry + kEntryKeyLength));
}

// A null id and an identifier of another type both fail the cast and end in fe_invalid.
std::u16string_view NameOf(const i_dir::identifier* id) {
    const auto* named = dynamic_cast<const windows_dir::identifier*>(id);
    if (named == nullptr) throw fe_invalid;
    return named->name();
}

// Holds a directory object while a driver call uses it.
struct Held {
    // Only the count changes: reaching zero closes nothing, so whoever used the directory must
    // call CloseDirectory itself, as RemoveDirectory does.
    explicit Held(FileSystemDriver::DirectoryObject* dir) : dir(dir) { ++dir->refs; }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() { --dir->refs; }
    FileSystemDriver::DirectoryObject* dir;
};

}  // namespace

// Besides system entries, an even name space other than 0 is hidden. In NTFS, 2 marks a DOS short
// name, while 0, 1 and 3 are names to show, so a file with a long and a short name is listed once.
bool IsHiddenEntry(const std::uint8_t* entry) {
    const std::uint8_t space = entry[kEntryKey + kNameSpace];
    return IsSystemEntry(entry) || (space % 2 == 0 && space != 0);
}

NTFSDriver::NTFSDirectory::NTFSDirectory(NTFSDriver& driver, std::uint32_t id)
    : DirectoryObject(driver, id),
      NTFSFileObject(driver, [&]() -> BaseFileRecord* {
          // The sum is made in 64 bits so that a large id cannot wrap round to a low record. Id 0
          // opens record 5, ids 1 to 10 would give system records 6 to 15 and are refused, and id
          // 11 gives record 16.
          const std::uint64_t number = std::uint64_t{id} + kRootRecord;
          if (number < 16 && number != kRootRecord) throw fe_not_found;
          return driver.record_table().OpenRecord(number);
      }()) {}

NTFSDriver::NTFSDirectory::NTFSDirectory(NTFSDriver& driver, NTFSDirectory& parent, std::u16string_view name,
                                         std::unique_ptr<NTFSFileObject> made)
    : DirectoryObject(driver, static_cast<std::uint32_t>(made->record().GetReference().record - kRootRecord)),
      NTFSFileObject(driver, driver.record_table().OpenRecord(made->record().GetReference().record)) {
    // The base has opened the record for itself by now, so the creating object can go before the
    // index is built.
    made.reset();
    try {
        // A directory without its index is of no use, so when this fails the name already entered
        // in the parent is taken out again and the error passed on.
        index_ = Index::Create(driver, record(), u"$I30", kTypeFileName);
    } catch (file_error) {
        try {
            auto cursor = parent.FindEntry(name);
            parent.RemoveEntry(std::move(cursor));
        } catch (...) {
            // The first error is the one reported.
        }
        throw;
    }
}

// The index was built over record(), which the base class holds, so it goes before the base does.
NTFSDriver::NTFSDirectory::~NTFSDirectory() { index_.reset(); }

// The index is opened on first use and kept. The create argument counts only on that first call;
// later calls return the kept index whatever it says.
Index& NTFSDriver::NTFSDirectory::GetIndex(bool create) {
    if (!index_) {
        try {
            index_ = create ? Index::Create(ntfs_, record(), u"$I30", kTypeFileName)
                            : Index::Open(ntfs_, record(), u"$I30");
        } catch (const std::bad_alloc&) {
            throw fe_no_memory;
        }
    }
    return *index_;
}

// A miss is an exception, so the returned cursor is never null. Names of 0 or more than 255 units
// also count as not found, since no entry can hold them.
std::unique_ptr<Index::Cursor> NTFSDriver::NTFSDirectory::FindEntry(std::u16string_view name) {
    if (name.empty() || name.size() > 255) throw fe_not_found;
    const std::vector<std::uint8_t> key = NameKey(name);
    auto cursor = GetIndex(false).Lookup(key.data(), key.size());
    if (!cursor) throw fe_not_found;
    return cursor;
}

void NTFSDriver::NTFSDirectory::AddEntry(ntfs::FileReference reference, const std::uint8_t* key, std::size_t length) {
    const std::vector<std::uint8_t> entry = MakeIndexEntry(reference.Pack(), key, length);
    GetIndex(false).Insert(entry.data());
}

// Takes the name out of the record first and the index entry second, so a failure in the record
// leaves the index as it was. The cursor is used up.
void NTFSDriver::NTFSDirectory::RemoveEntry(std::unique_ptr<Index::Cursor> cursor) {
    const std::uint8_t* entry = cursor->Entry();
    const std::uint16_t key_length = Processor::Get16(entry + kEntryKeyLength);
    // Copied so that the record's name can be matched by its whole key, without leaning on the
    // cursor's buffer while the record is changed.
    const std::vector<std::uint8_t> key(entry + kEntryKey, entry + kEntryKey + key_length);
    std::pair<std::u16string, std::u16string> names;
    {
        FileRecordRef named(ntfs_, ntfs_.record_table().OpenRecord(EntryRecord(entry)));
        names = named->RemoveFileName(key.data(), key.size());
    }
    GetIndex(false).Remove(std::move(cursor));
    // RemoveFileName may return a second name that went with the first. Its entry must go too, or
    // it would still name the record; if it has no entry, there is nothing left to do.
    if (!names.second.empty()) {
        try {
            GetIndex(false).Remove(FindEntry(names.second));
        } catch (file_error error) {
            if (error != fe_not_found) throw;
        }
    }
}

// Drops the index entry alone and leaves the record's names untouched, unlike RemoveEntry.
// MoveEntry needs just this to undo an entry whose name never reached the record.
void NTFSDriver::NTFSDirectory::RemoveEntryByKey(const std::uint8_t* key, std::size_t length) {
    GetIndex(false).Remove(FindEntry(KeyName(key, length)));
}

void NTFSDriver::NTFSDirectory::UpdateEntryKey(const std::uint8_t* key, std::size_t length) {
    try {
        Index& index = GetIndex(false);
        auto cursor = index.Lookup(key, length);
        // A key with no entry here is no error: there is simply no copy to refresh.
        if (!cursor) return;
        const std::vector<std::uint8_t> entry = MakeIndexEntry(0, key, length);
        index.ReplaceKey(*cursor, entry.data());
    } catch (file_error) {
        // The index copy is a copy: the record holds the truth.
    }
}

FileSystemDriver::IteratorObject* NTFSDriver::NTFSDirectory::Iterate() {
    try {
        // With hiding on, a directory that has only hidden entries gives fe_end from the
        // constructor, not an iterator.
        return new NTFSIterator(*this, u"", true);
    } catch (const std::bad_alloc&) {
        throw fe_no_memory;
    }
}

FileSystemDriver::IteratorObject* NTFSDriver::NTFSDirectory::FindByName(const char16_t* name) {
    // An empty name must stop here, because the iterator's constructor takes it to mean a walk
    // from the first entry.
    if (name == nullptr || *name == 0) throw fe_not_found;
    try {
        return new NTFSIterator(*this, name, true);
    } catch (const std::bad_alloc&) {
        throw fe_no_memory;
    }
}

FileSystemDriver::IteratorObject* NTFSDriver::NTFSDirectory::FindByIdentifier(const i_dir::identifier* id) {
    const std::u16string name(NameOf(id));
    return FindByName(name.c_str());
}

std::uint32_t NTFSDriver::NTFSDirectory::LookupDirectory(const char16_t* name) {
    auto cursor = FindEntry(name);
    const std::uint8_t* entry = cursor->Entry();
    const std::uint64_t number = EntryRecord(entry);
    // A plain file and a system record both give fe_invalid. The root passes, so its own entry
    // yields id 0.
    if (!IsDirectoryEntry(entry) || (number != kRootRecord && number < 16)) throw fe_invalid;
    return static_cast<std::uint32_t>(number - kRootRecord);
}

FileSystemDriver::FileObject* NTFSDriver::NTFSDirectory::OpenFileByName(const char16_t* name) {
    auto cursor = FindEntry(name);
    // Open gets a copy of the entire entry, sized by its own length field, and so does not depend
    // on the cursor's buffer.
    const std::vector<std::uint8_t> entry(cursor->Entry(), cursor->Entry() + Processor::Get16(cursor->Entry() + kEntryLength));
    return NTFSFile::Open(*this, entry.data(), nullptr);
}

FileSystemDriver::FileObject* NTFSDriver::NTFSDirectory::OpenFileAt(IteratorObject* entry) {
    auto* iterator = dynamic_cast<NTFSIterator*>(entry);
    if (iterator == nullptr) throw fe_invalid;
    // Throws fe_invalid when the iterator has run past its last entry.
    const std::uint8_t* e = iterator->Entry();
    const std::vector<std::uint8_t> copy(e, e + Processor::Get16(e + kEntryLength));
    return NTFSFile::Open(*this, copy.data(), nullptr);
}

FileSystemDriver::FileObject* NTFSDriver::NTFSDirectory::OpenFileByIdentifier(const i_dir::identifier* id) {
    const std::u16string name(NameOf(id));
    return OpenFileByName(name.c_str());
}

// An existing file is opened and cut to size 0; fe_not_found leads to a new file instead. A name
// FindEntry refuses for its length also gets as far as Create.
FileSystemDriver::FileObject* NTFSDriver::NTFSDirectory::CreateFile(const char16_t* name) {
    try {
        auto cursor = FindEntry(name);
        const std::vector<std::uint8_t> entry(cursor->Entry(),
                                              cursor->Entry() + Processor::Get16(cursor->Entry() + kEntryLength));
        cursor.reset();
        bool made = false;
        NTFSFile* file = NTFSFile::Open(*this, entry.data(), &made);
        try {
            file->SetSize(0);
        } catch (...) {
            // Only an object that Open has just made is deleted here; one it found already open
            // stays.
            if (made) delete file;
            throw;
        }
        return file;
    } catch (file_error error) {
        if (error != fe_not_found) throw;
    }
    return NTFSFile::Create(*this, name);
}

void NTFSDriver::NTFSDirectory::DeleteFile(const char16_t* name) {
    auto cursor = FindEntry(name);
    // The entry's own flag decides, so a directory is refused before its record is touched.
    if (IsDirectoryEntry(cursor->Entry())) throw fe_remove;
    RemoveEntry(std::move(cursor));
}

// Removes a directory that shows no entries. The walk runs with hiding off: one visible entry
// refuses the call with fe_remove, while hidden ones, such as a short name left without its long
// one, are collected and deleted first, going down into hidden subdirectories by recursion.
void NTFSDriver::NTFSDirectory::RemoveDirectory(const char16_t* name) {
    std::uint64_t number = 0;
    {
        auto cursor = FindEntry(name);
        const std::uint8_t* entry = cursor->Entry();
        if (!IsDirectoryEntry(entry)) throw fe_remove;
        number = EntryRecord(entry);
        if (number != kRootRecord && number < 16) throw fe_invalid;
    }
    // The root got past the check above and is refused here, as is an entry that names this very
    // directory, which would otherwise recurse into itself.
    if (number == kRootRecord || number == record().GetReference().record) throw fe_remove;
    std::vector<std::u16string> files;
    std::vector<std::u16string> directories;
    DirectoryObject* sub = ntfs_.GetDirectory(static_cast<std::uint32_t>(number - kRootRecord));
    {
        // Keeps the count above zero while the walk and the nested removals use the directory.
        Held held(sub);
        auto& s = static_cast<NTFSDirectory&>(*sub);
        std::unique_ptr<NTFSIterator> walk;
        try {
            walk = std::make_unique<NTFSIterator>(s, u"", false);
        } catch (file_error error) {
            // fe_end from the constructor means the index has no entries at all, so walk stays
            // null and there is nothing to collect.
            if (error != fe_end) throw;
        }
        if (walk) {
            if (IsSystemEntry(walk->Entry())) throw fe_remove;
            try {
                for (;;) {
                    const std::uint8_t* entry = walk->Entry();
                    if (!IsHiddenEntry(entry)) throw fe_remove;
                    (IsDirectoryEntry(entry) ? directories : files).emplace_back(EntryName(entry));
                    // The loop's normal way out is the fe_end thrown here after the last entry.
                    walk->Next();
                }
            } catch (file_error error) {
                if (error != fe_end) throw;
            }
            // The iterator and its cursor go before the deletions below start to change the index.
            walk.reset();
        }
        for (const std::u16string& file : files) s.DeleteFile(file.c_str());
        for (const std::u16string& directory : directories) s.RemoveDirectory(directory.c_str());
    }
    // Nothing may hold the record once its name goes, or it stays.
    if (sub->refs == 0) ntfs_.CloseDirectory(sub);
    // The first cursor ended with its block, so the name is looked up again.
    RemoveEntry(FindEntry(name));
}

void NTFSDriver::NTFSDirectory::CreateDirectory(const char16_t* name) {
    std::u16string_view view(name == nullptr ? u"" : name);
    std::unique_ptr<NTFSFileObject> made;
    try {
        made = std::make_unique<NTFSFileObject>(ntfs_, *this, view, true);
    } catch (const std::bad_alloc&) {
        throw fe_no_memory;
    }
    // This object lives only for its constructor, which builds the index or takes the new name
    // back, and for its destructor.
    NTFSDirectory created(ntfs_, *this, view, std::move(made));
}

// Enters the new name in the target, then adds it to the record, and only then removes the old
// name. The file thus keeps at least one name throughout: a failure in the middle step undoes the
// first, and a failure in the last leaves both names.
void NTFSDriver::NTFSDirectory::MoveEntry(const char16_t* name, DirectoryObject& target, const char16_t* new_name) {
    auto* to = dynamic_cast<NTFSDirectory*>(&target);
    if (to == nullptr) throw fe_rename;
    const std::u16string_view new_view(new_name == nullptr ? u"" : new_name);
    if (new_view.empty() || new_view.size() > 255) throw fe_rename;
    std::vector<std::uint8_t> key = NameKey(new_view);
    std::vector<std::uint8_t> entry;
    {
        auto cursor = FindEntry(name);
        const std::uint8_t* e = cursor->Entry();
        entry.assign(e, e + Processor::Get16(e + kEntryLength));
    }
    // The entry's key must hold the whole fixed part, or the copy below would read past it.
    if (Processor::Get16(entry.data() + kEntryKeyLength) < kNameName) throw fe_corrupt;
    // Times, sizes and flags come over from the old key; the parent, which lies in the copied
    // part, is then replaced, and the length and name space are set anew.
    std::memcpy(key.data(), entry.data() + kEntryKey, kNameLength);
    Put64(key.data() + kNameParent, to->record().GetReference().Pack());
    key[kNameLength] = static_cast<std::uint8_t>(new_view.size());
    // Name space 0 is one that IsHiddenEntry shows.
    key[kNameSpace] = 0;
    const std::uint64_t reference = Get64(entry.data() + kEntryReference);
    to->AddEntry(ntfs::FileReference::Unpack(reference), key.data(), key.size());
    try {
        FileRecordRef moved(ntfs_, ntfs_.record_table().OpenRecord(EntryRecord(entry.data())));
        // A packed reference holds a sequence number besides the record number, so a mismatch
        // means the record has since been reused for another file.
        if (moved->GetReference().Pack() != reference) throw fe_corrupt;
        moved->AddFileName(key.data(), static_cast<std::uint16_t>(key.size()));
    } catch (...) {
        // No entry may name a record that lacks the name.
        try {
            to->RemoveEntryByKey(key.data(), key.size());
        } catch (...) {
            // The first error is the one reported.
        }
        throw;
    }
    RemoveEntry(FindEntry(name));
}

void NTFSDriver::NTFSDirectory::SetAttributes(const char16_t* name, std::uint32_t bits) {
    std::uint64_t number = 0;
    {
        auto cursor = FindEntry(name);
        number = EntryRecord(cursor->Entry());
    }
    NTFSFileObject object(ntfs_, ntfs_.record_table().OpenRecord(number));
    const std::uint64_t now = NtfsTimeFromMs(static_cast<std::int64_t>(CurrentTimeMs()));
    // Bits outside the mask are dropped: 0x31 becomes 0x21, so a caller cannot turn a file into a
    // directory.
    const std::uint32_t flags = bits & 0x3127;
    FileChange change;
    // The change holds addresses of locals, which must live until ApplyChange returns.
    change.modified = &now;
    change.accessed = &now;
    change.flags = &flags;
    object.ApplyChange(change);
}

// Iterators.

NTFSDriver::NTFSIterator::NTFSIterator(NTFSDirectory& directory, std::u16string_view name, bool hide)
    : IteratorObject(directory), hide_(hide) {
    Index& index = directory.GetIndex(false);
    if (!name.empty()) {
        cursor_ = directory.FindEntry(name);
        // A hidden entry asked for by name is reported as missing, in line with what a walk would
        // show.
        if (hide_ && IsHiddenEntry(cursor_->Entry())) throw fe_not_found;
    } else {
        cursor_ = index.First();
        while (hide_ && IsHiddenEntry(cursor_->Entry()))
            if (!index.Next(*cursor_)) throw fe_end;
    }
    Take();
}

// Copies the entry and notes the index's generation, so that the accessors work without the cursor
// and Next can tell whether the index has changed since.
void NTFSDriver::NTFSIterator::Take() {
    const std::uint8_t* e = cursor_->Entry();
    entry_.assign(e, e + Processor::Get16(e + kEntryLength));
    generation_ = cursor_->index().generation();
}

const std::uint8_t* NTFSDriver::NTFSIterator::Entry() const {
    if (entry_.empty()) throw fe_invalid;
    return entry_.data();
}

// Steps to the next shown entry even if entries came or went since the last call. Standing on b in
// a, b, c with b then deleted, the search misses and stops at c, which is taken as it is. With b
// still there, the search finds it and the loop steps on to c.
void NTFSDriver::NTFSIterator::Next() {
    if (!cursor_ || entry_.empty()) throw fe_end;
    Index& index = cursor_->index();
    bool landed = false;
    if (generation_ != index.generation()) {
        // The index changed: find the place of the last entry again.
        const std::u16string last(EntryName(entry_.data()));
        if (!index.Search(*cursor_, last)) {
            const std::uint8_t* at = cursor_->Entry();
            // Flag 2 marks the end entry of an index node, which carries no name; from there the
            // loop must still step on.
            landed = (Get32(at + kEntryFlags) & 2) == 0;
        }
    }
    do {
        // The landing counts once: if that entry is hidden, the next round moves past it.
        if (landed) {
            landed = false;
        } else if (!index.Next(*cursor_)) {
            // An empty entry marks the end: later calls to Next give fe_end again and Entry gives
            // fe_invalid.
            entry_.clear();
            throw fe_end;
        }
    } while (hide_ && IsHiddenEntry(cursor_->Entry()));
    Take();
}

i_dir::identifier* NTFSDriver::NTFSIterator::Identifier() {
    try {
        return new windows_dir::identifier(Name(), nullptr, 0);
    } catch (const std::bad_alloc&) {
        throw fe_no_memory;
    }
}

// The pointer stays good until the next call of Name or Identifier, which both refill name_, or
// until the iterator goes.
const char16_t* NTFSDriver::NTFSIterator::Name() {
    name_ = std::u16string(EntryName(Entry()));
    return name_.c_str();
}

// This and the accessors below read the index's copy of the values, which can lag behind the
// record when UpdateEntryKey fails.
std::uint64_t NTFSDriver::NTFSIterator::Size() { return Get64(Key() + kNameDataSize); }
std::uint64_t NTFSDriver::NTFSIterator::AllocatedSize() { return Get64(Key() + kNameAllocatedSize); }
file_type NTFSDriver::NTFSIterator::Type() {
    return (Get32(Key() + kNameFlags) & kFileFlagDirectory) ? ft_directory : ft_regular;
}
std::uint64_t NTFSDriver::NTFSIterator::ModifiedTime() {
    return static_cast<std::uint64_t>(MsFromNtfsTime(Get64(Key() + kNameModified)));
}
std::uint64_t NTFSDriver::NTFSIterator::CreatedTime() {
    return static_cast<std::uint64_t>(MsFromNtfsTime(Get64(Key() + kNameCreated)));
}
std::uint64_t NTFSDriver::NTFSIterator::AccessedTime() {
    return static_cast<std::uint64_t>(MsFromNtfsTime(Get64(Key() + kNameAccessed)));
}
std::int32_t NTFSDriver::NTFSIterator::Attributes() { return static_cast<std::int32_t>(Get32(Key() + kNameFlags)); }
// Tests the attribute bit that SetAttributes can set; it has nothing to do with IsHiddenEntry,
// which goes by record number and name space.
bool NTFSDriver::NTFSIterator::IsHidden() { return (Get32(Key() + kNameFlags) & 0x2) != 0; }

FileSystemDriver::DirectoryObject* NTFSDriver::OpenDirectory(std::uint32_t id) {
    try {
        return new NTFSDirectory(*this, id);
    } catch (const std::bad_alloc&) {
        throw fe_no_memory;
    }
}

}  // namespace ntfs
