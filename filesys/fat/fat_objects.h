#pragma once
// The FAT driver's directory, iterator and file objects.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "filesys/block_cache.h"
#include "filesys/fat/fat_driver.h"

// A directory: an array of 32-byte entries held in cached blocks, one per
// cluster (the FAT12/16 root: one block over its whole area).
class FATDriver::FATDirectory : public FileSystemDriver::DirectoryObject {
public:
    // Loads the directory; fe_corrupt when a subdirectory does not start with
    // its "." and ".." entries, or its chain loops or is too long.
    FATDirectory(FATDriver& driver, std::uint32_t id);
    ~FATDirectory() override;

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
    void SetShortName(const char16_t* name, const char16_t* short_name) override;

    FATDriver& fat() const { return static_cast<FATDriver&>(driver); }
    std::uint32_t count() const { return count_; }
    std::uint8_t* Entry(std::uint32_t index) const;
    // Probes the device before the first change of the entry's block.
    void Probe(std::uint32_t index) const;
    void MarkDirty(std::uint32_t index) const;
    // True for a short entry that holds a name (not deleted, no volume or
    // long-name attribute).
    bool IsNamed(std::uint32_t index) const;
    bool IsEnd(std::uint32_t index) const { return Entry(index)[0] == 0; }

    // The long name of the entry, and the index of its first long-name
    // entry; false when it has no valid one.
    bool LongName(std::uint32_t index, std::u16string& name, std::uint32_t* first = nullptr) const;
    // The entry's name: its long name, else the display form of its short name.
    std::u16string Name(std::uint32_t index) const;
    // Index of the named entry; fe_not_found.
    std::uint32_t Lookup(const std::u16string& name) const;
    // -1 when missing.
    std::int64_t FindShort(const std::uint8_t* short_name, std::int64_t leave_out = -1) const;

    // Adds a short entry (with its long-name entries) for the name; answers
    // its index. The other fields are zero but for the time stamps.
    std::uint32_t AddEntry(const std::u16string& name, std::int64_t leave_out);
    // Marks the entry and its long-name entries deleted.
    void RemoveEntry(std::uint32_t index);
    // A short name for the name that no other entry has.
    void MakeShortName(const std::u16string& name, std::int64_t leave_out, std::uint8_t out[11], bool* needs_long);
    // Writes the long-name entries of name for the short name at
    // [first, first + n).
    void StoreLongName(const std::u16string& name, const std::uint8_t* short_name, std::uint32_t first);

    // The directory's open files by entry index.
    std::map<std::uint32_t, FATFile*> open_files;

private:
    FATFile* OpenFileAtIndex(std::uint32_t index);
    void Grow();
    std::uint32_t EntryOfIterator(IteratorObject* entry) const;

    std::vector<block_handle> blocks_;
    std::uint32_t count_ = 0;
    std::uint32_t per_block_ = 0;
    std::uint32_t last_cluster_ = 0;
};

class FATDriver::FATIterator : public FileSystemDriver::IteratorObject {
public:
    // Stands before the first entry (index -1); Next moves it.
    explicit FATIterator(FATDirectory& directory, std::int64_t index = -1);

    void Next() override;
    i_dir::identifier* Identifier() override;
    const char16_t* Name() override;
    const char16_t* ShortName() override;
    std::uint64_t Size() override;
    std::uint64_t AllocatedSize() override;
    file_type Type() override;
    std::uint64_t ModifiedTime() override;
    std::uint64_t CreatedTime() override;
    std::uint64_t AccessedTime() override;
    std::int32_t Attributes() override;
    bool IsHidden() override;

    FATDirectory& dir() const { return static_cast<FATDirectory&>(directory); }
    // -1 before the first entry, -2 after the end.
    std::int64_t index() const { return index_; }

private:
    const std::uint8_t* Current() const;

    std::int64_t index_;
    std::u16string short_;
    std::u16string long_;
    bool have_short_ = false;
    bool have_long_ = false;
};

class FATDriver::FATFile : public FileSystemDriver::FileObject {
public:
    // fe_invalid for a directory, a volume label or a deleted entry.
    FATFile(FATDirectory& directory, std::uint32_t index);
    ~FATFile() override;

    void MakeContiguous(std::int64_t length) override;
    std::uint64_t GetSize() override { return length_; }
    std::uint32_t SectorAt(std::uint64_t position) override;
    void Read(void* buffer, std::uint64_t position, std::uint32_t count, std::uint32_t* done) override;
    void Write(const void* buffer, std::uint64_t position, std::uint32_t count, std::uint32_t* done) override;
    void SetSize(std::uint64_t length) override;
    void SetTimes(std::uint64_t modified, std::uint64_t created, std::uint64_t accessed) override;
    void Commit() override;

    std::uint32_t index = 0;
    FATDirectory& directory;

private:
    FATDriver& fat() const { return directory.fat(); }
    std::uint8_t* Entry() const { return directory.Entry(index); }
    std::uint32_t FirstCluster() const;
    std::uint64_t Limit() const;
    // The cluster of file cluster k; 0 when the chain ends at k exactly
    // (k is the first cluster past the chain); fe_corrupt when it ends
    // before.
    std::uint32_t Position(std::uint32_t k);
    void ResetRuns();

    std::uint32_t length_ = 0;
    std::uint32_t run_index_ = 0;  // file cluster of the cached run's start
    std::uint32_t run_first_ = 0;
    std::uint32_t run_length_ = 0;
    std::uint32_t next_ = 0;       // the cluster after the run
    bool stale_ = false;           // the entry is out of date
};
