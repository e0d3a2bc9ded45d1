#pragma once
// The NTFS driver's file, directory and iterator objects.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "filesys/ntfs/index.h"
#include "filesys/ntfs/ntfs_driver.h"
#include "filesys/ntfs/record_table.h"

namespace ntfs {

// 100-nanosecond units since 1601 from milliseconds since 1970, and back.
std::uint64_t NtfsTimeFromMs(std::int64_t ms);
std::int64_t MsFromNtfsTime(std::uint64_t time);

// An entry of system files or a DOS-only name: never shown.
bool IsHiddenEntry(const std::uint8_t* entry);
// The record number an index entry names.
inline std::uint64_t EntryRecord(const std::uint8_t* entry) { return Processor::Get32(entry + kEntryReference); }

// What a change sets; a missing field stays.
struct NTFSDriver::FileChange {
    const std::uint64_t* created = nullptr;
    const std::uint64_t* modified = nullptr;
    const std::uint64_t* accessed = nullptr;
    const std::uint32_t* flags = nullptr;
    const std::uint64_t* data_size = nullptr;
    const std::uint64_t* allocated_size = nullptr;
};

// What files and directories share: the base record, held.
class NTFSDriver::NTFSFileObject {
public:
    // Holds a record opened for it.
    NTFSFileObject(NTFSDriver& driver, BaseFileRecord* record) : ntfs_(driver), record_(driver, record) {}
    // Makes a new file or directory named `name` in `parent`: a record with
    // its $STANDARD_INFORMATION and $FILE_NAME, entered in the parent's
    // index.
    NTFSFileObject(NTFSDriver& driver, NTFSDirectory& parent, std::u16string_view name, bool directory);
    NTFSFileObject(const NTFSFileObject&) = delete;
    NTFSFileObject& operator=(const NTFSFileObject&) = delete;
    virtual ~NTFSFileObject() = default;

    // Sets the fields in $STANDARD_INFORMATION, in every $FILE_NAME and in
    // the parents' index copies of them.
    void ApplyChange(const FileChange& change);

    BaseFileRecord& record() const { return *record_; }

protected:
    NTFSDriver& ntfs_;
    FileRecordRef record_;
};

class NTFSDriver::NTFSFile : public FileSystemDriver::FileObject, public NTFSDriver::NTFSFileObject {
public:
    // A new empty file with a resident $DATA.
    static NTFSFile* Create(NTFSDirectory& directory, std::u16string_view name);
    // The file of an index entry, shared through the open-file table;
    // fe_not_found for directories and system entries.
    static NTFSFile* Open(NTFSDirectory& directory, const std::uint8_t* entry, bool* made);
    ~NTFSFile() override;

    std::uint64_t GetSize() override;
    std::uint32_t SectorAt(std::uint64_t position) override;
    void Read(void* buffer, std::uint64_t position, std::uint32_t count, std::uint32_t* done) override;
    void Write(const void* buffer, std::uint64_t position, std::uint32_t count, std::uint32_t* done) override;
    void SetSize(std::uint64_t length) override;
    void SetTimes(std::uint64_t modified, std::uint64_t created, std::uint64_t accessed) override;
    void Commit() override {}

private:
    NTFSFile(NTFSDriver& driver, BaseFileRecord* record) : NTFSFileObject(driver, record) {}
    NTFSFile(NTFSDriver& driver, NTFSDirectory& parent, std::u16string_view name)
        : NTFSFileObject(driver, parent, name, false) {}
    Attribute& Data();
    void Enter();

    AttributeRef data_;
    bool entered_ = false;
};

class NTFSDriver::NTFSDirectory : public FileSystemDriver::DirectoryObject, public NTFSDriver::NTFSFileObject {
public:
    // The directory of record id + 5; fe_not_found for system records.
    NTFSDirectory(NTFSDriver& driver, std::uint32_t id);
    // Over a record just made, creating its index; a failure takes the new
    // name out of the parent again.
    NTFSDirectory(NTFSDriver& driver, NTFSDirectory& parent, std::u16string_view name,
                  std::unique_ptr<NTFSFileObject> made);
    ~NTFSDirectory() override;

    IteratorObject* Iterate() override;
    IteratorObject* FindByName(const char16_t* name) override;
    IteratorObject* FindByIdentifier(const i_dir::identifier* id) override;
    std::uint32_t LookupDirectory(const char16_t* name) override;
    FileObject* OpenFileByName(const char16_t* name) override;
    FileObject* OpenFileAt(IteratorObject* entry) override;
    FileObject* OpenFileByIdentifier(const i_dir::identifier* id) override;
    FileObject* CreateFile(const char16_t* name) override;
    void DeleteFile(const char16_t* name) override;
    void RemoveDirectory(const char16_t* name) override;
    void CreateDirectory(const char16_t* name) override;
    void MoveEntry(const char16_t* name, DirectoryObject& target, const char16_t* new_name) override;
    void SetAttributes(const char16_t* name, std::uint32_t bits) override;

    Index& GetIndex(bool create);
    // fe_not_found when the name is missing.
    std::unique_ptr<Index::Cursor> FindEntry(std::u16string_view name);
    void AddEntry(ntfs::FileReference reference, const std::uint8_t* key, std::size_t length);
    // Takes the entry's name off its record, then the entry (and its DOS or
    // Win32 partner) out of the index.
    void RemoveEntry(std::unique_ptr<Index::Cursor> cursor);
    void RemoveEntryByKey(const std::uint8_t* key, std::size_t length);
    // The index copy of a $FILE_NAME follows the value; errors are dropped.
    void UpdateEntryKey(const std::uint8_t* key, std::size_t length);

    NTFSDriver& volume() const { return ntfs_; }

private:
    std::unique_ptr<Index> index_;
};

class NTFSDriver::NTFSIterator : public FileSystemDriver::IteratorObject {
public:
    // Stands on the entry of the name, or on the first entry for an empty
    // name; with `hide`, hidden entries are passed over.
    NTFSIterator(NTFSDirectory& directory, std::u16string_view name, bool hide);

    void Next() override;
    i_dir::identifier* Identifier() override;
    const char16_t* Name() override;
    const char16_t* ShortName() override { return nullptr; }
    std::uint64_t Size() override;
    std::uint64_t AllocatedSize() override;
    file_type Type() override;
    std::uint64_t ModifiedTime() override;
    std::uint64_t CreatedTime() override;
    std::uint64_t AccessedTime() override;
    std::int32_t Attributes() override;
    bool IsHidden() override;

    // A copy of the entry stood on; fe_invalid when none.
    const std::uint8_t* Entry() const;
    NTFSDirectory& ntfs_directory() const { return static_cast<NTFSDirectory&>(directory); }

private:
    const std::uint8_t* Key() const { return Entry() + kEntryKey; }
    // Keeps a copy of the cursor's entry, so that a change of the index
    // between two calls finds the walk's place again by name.
    void Take();

    std::unique_ptr<Index::Cursor> cursor_;
    std::vector<std::uint8_t> entry_;
    std::uint64_t generation_ = 0;
    std::u16string name_;
    bool hide_;
};

}  // namespace ntfs
