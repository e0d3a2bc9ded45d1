#pragma once
// The base of the file-system drivers and the three kinds of objects a driver
// hands out: directories, files and iterators over a directory.
//
// Driver objects report failure only by throwing a file_error value. They are
// called with the driver's structure lock held (destructors excepted).
//
// Locks, outside in: the structure lock (every operation on the volume), the
// driver lock (the index of cached blocks, held while dirty blocks are
// written), the block cache's global mutex. All are recursive.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "runtime/dir.h"
#include "runtime/file_object.h"
#include "runtime/mutex.h"

class smart_op_disk;
struct cache_block;

// A device whose writes wait for a look at who else uses it. The look may
// take long (other programs' open files are read twice, half a second
// apart), so the driver asks for it before it takes the locks that reads
// wait on; the writes that follow then find it made. A write that finds a
// look due all the same (a new access began meanwhile, or the last look is
// old) never looks under those locks: it is put off, and the writer looks
// outside them and tries again (Retrying).
class WriteLookingDevice {
public:
    // How often writes are tried before a put-off write stays refused.
    static constexpr int kWriteTries = 4;

    // Looks when the device's next write would.
    virtual void LookBeforeWrites() = 0;
    // The writes put off too often: refused until the next access, with a
    // refusal that says why.
    virtual void GiveUpWrites() = 0;

    // Runs writes, which take the driver's locks. When a write of this
    // thread was put off under them, looks here, outside them, and runs
    // writes again; after kWriteTries runs their answer stands and the
    // device gives up. No device: writes once.
    template <typename Writes>
    static auto Retrying(WriteLookingDevice* device, Writes writes) -> decltype(writes())
    {
        put_off_ = false;
        for (int tries = 1;; ++tries) {
            auto answer = writes();
            if (device == nullptr || !std::exchange(put_off_, false))
                return answer;
            if (tries == kWriteTries) {
                device->GiveUpWrites();
                return answer;
            }
            device->LookBeforeWrites();
        }
    }
    // The device refuses a write of this thread until it has looked.
    static void PutOff() { put_off_ = true; }
    // Whether a write of this thread was put off since the last call.
    static bool TakePutOff() { return std::exchange(put_off_, false); }
    // The device refused a write of this thread as a look found the volume
    // in use: the write's failure is a refusal that names the use, not a
    // medium's error.
    static void Refused() { refused_ = true; }
    // Whether a write of this thread was refused since the last call.
    static bool TakeRefused() { return std::exchange(refused_, false); }
    // What a write that failed since the last TakeRefused meets: the
    // refusal when the device refused it, else a write error.
    static file_error FailedWriteError() { return TakeRefused() ? fe_read_only : fe_write; }

protected:
    ~WriteLookingDevice() = default;

private:
    static inline thread_local bool put_off_ = false;
    static inline thread_local bool refused_ = false;
};

// Counted by hand; reaching zero destroys nothing by itself.
class ReferenceCount {
public:
    ReferenceCount() = default;
    ReferenceCount(const ReferenceCount&) = delete;
    ReferenceCount& operator=(const ReferenceCount&) = delete;
    virtual ~ReferenceCount() = default;

    std::uint32_t refs = 0;
};

// Links of the one list that chains the live directory objects of every
// driver, oldest first. Guarded by the block cache's mutex.
template <typename T>
class LRUList {
public:
    LRUList* lru_next = nullptr;
    LRUList* lru_prev = nullptr;
};

class FileSystemDriver : public ReferenceCount {
public:
    class DirectoryObject;
    class FileObject;
    class IteratorObject;
    // The adapters to the file object model (filesys/driver_adapters.h).
    class DirReference;
    class RootDirReference;
    class FileReference;
    class IteratorReference;
    class RootSelfIterator;

    // volume_size is in sectors; a volume of 2^32 sectors or more is seen as
    // 2^32 - 1 sectors, which no 32-bit on-disk structure can exceed.
    FileSystemDriver(smart_op_disk& device, std::uint64_t partition_start, std::uint64_t volume_size);
    // Destroys the open directory objects and drops every cached block of the
    // driver without writing it.
    ~FileSystemDriver() override;

    // A new directory object for a driver-defined id (0 is the root).
    virtual DirectoryObject* OpenDirectory(std::uint32_t id) = 0;
    // Bytes: the volume's size, what is free, what the caller may use.
    virtual void GetSpace(std::uint64_t& total, std::uint64_t& free, std::uint64_t& available) = 0;
    // Zero-terminated, cut to capacity - 1 units.
    virtual void GetVolumeLabel(char16_t* buffer, std::size_t capacity) = 0;
    // -1, 0 or 1.
    virtual int CompareNames(const i_dir::identifier* a, const i_dir::identifier* b) = 0;
    virtual void NormalizeName(std::u16string& name);
    // Writes every dirty cached block of the driver: the file data first,
    // then the structure blocks in ascending order (tables before
    // directories).
    virtual void Flush();
    // Writes the dirty blocks that are not structure blocks: what the cache
    // may write to make room. Called with the driver lock held.
    void WriteData();
    virtual void PutFilesFirst(const char16_t* first, const char16_t* second);

    // Writes one cached block to the device and clears its dirty flag; a
    // refused write keeps the block dirty and is kept until it is reported
    // (TakeWriteFailure). Called with the driver lock held.
    virtual bool WriteBlock(cache_block& block);

    // The open object for the id, else a new one from OpenDirectory. The
    // object's count is not raised.
    DirectoryObject* GetDirectory(std::uint32_t id);
    // Destroys unreferenced directory objects of every driver, oldest first,
    // while more than 8 are alive; `held` is kept.
    static void TrimDirectories(DirectoryObject* held);
    // The number of live directory objects of all drivers.
    static std::uint32_t DirectoryCount();

    // The directory of a full path of the pseudo drive ("C:\a\b\"),
    // through the path cache; its count is not raised. fe_invalid for a
    // path of another form. Called with the structure lock held.
    DirectoryObject* OpenPath(const std::u16string& full_path);
    // Renames or moves the entry of one full path to another; fe_rename for
    // a directory moved into itself or below itself.
    void Move(const std::u16string& old_path, const std::u16string& new_path);
    // Destroys an unreferenced open directory object and forgets its paths.
    void CloseDirectory(DirectoryObject* dir);

    // Adapters hold the driver: Hold raises its count; Release lowers it and
    // destroys a driver whose owner has let it go (Abandon) once the count
    // reaches 0.
    void Hold();
    static void Release(FileSystemDriver* driver);
    static void Abandon(FileSystemDriver* driver);

    // Flushes when no adapter holds the driver; false when it is held or
    // when the device refuses a write (a refused block stays dirty, so every
    // flush tries it again). Without look, the caller has looked and runs
    // it again for a put-off write.
    bool FlushIfIdle(bool look = true);
    // True once when a write was refused since the last call.
    bool TakeWriteFailure() { return write_failed_.exchange(false); }
    // Whether a cached block waits to be written.
    bool HasDirtyBlocks();
    // Whether a structure block waits to be written.
    bool HasDirtyStructure();
    // The device's look before a change (LookBeforeWrites) or before a
    // flush that has something to write (LookBeforeFlush); called with none
    // of the driver's locks held.
    void LookBeforeWrites();
    void LookBeforeFlush();
    // The device when its writes look, else none.
    WriteLookingDevice* LookingDevice() const;

    // Drops the unheld cached block at that sector without writing it.
    void ForgetBlock(std::uint32_t sector);
    // Moves a held block to another sector and marks it dirty; a block cached
    // at the new sector already is dropped first.
    void RekeyBlock(std::uint8_t* data, std::uint32_t new_sector);

    // Before the first change: writes the sector back with the device's own
    // bytes. fe_read_only when the device refuses it or the volume is kept
    // read-only.
    void WriteProbe(std::uint32_t sector);
    // The next change probes again: whether the device takes writes may have
    // changed since the last probe (the system may have mounted the volume).
    void ProbeAgain();

    // Reads sectors straight from the device into out when no cached block
    // overlaps them (false, nothing read, when one does); fe_read when the
    // device refuses. Long reads skip the cache this way.
    bool ReadUncached(std::uint32_t sector, std::uint32_t count, void* out);

    // One transfer of whole sectors relative to the partition start.
    bool Transfer(int code, std::uint32_t sector, void* buffer, std::uint32_t count);

    smart_op_disk& device() const { return device_; }
    // The driver's device, when it was made for this driver alone: it lives
    // as long as the driver, which may outlive whoever made it.
    void KeepDevice(std::unique_ptr<smart_op_disk> device);
    std::uint64_t partition_start() const { return partition_start_; }
    std::uint32_t volume_size() const { return volume_size_; }
    std::uint32_t sector_size() const { return sector_size_; }
    std::uint32_t volume_word() const { return volume_word_; }
    bool read_only() const { return read_only_; }
    Processor::Mutex* structure_lock() const { return structure_lock_.get(); }
    Processor::Mutex* driver_lock() const { return driver_lock_.get(); }

    // Normalised relative directory paths resolved by the adapters, and
    // their directory ids.
    std::map<std::u16string, std::uint32_t> path_cache;

protected:
    // Destroys the open directory objects. A driver whose directory objects
    // use its own members calls it in its destructor.
    void DropDirectories();
    // Every later change fails with fe_read_only and nothing is written.
    void KeepReadOnly() { read_only_ = true; }
    void NoteWriteFailure() { write_failed_ = true; }

private:
    friend struct block_cache_access;

    // FlushIfIdle's writes, under its locks.
    bool FlushIdle();

    std::uint32_t volume_size_;
    std::uint32_t sector_size_;
    std::map<std::uint32_t, cache_block*> blocks_;  // guarded by the driver lock
    smart_op_disk& device_;
    std::unique_ptr<smart_op_disk> kept_device_;
    std::uint64_t partition_start_;
    std::uint32_t volume_word_ = 0;
    bool probed_ = false;
    bool read_only_ = false;
    bool abandoned_ = false;
    std::atomic<bool> write_failed_{false};
    // Guarded by the block cache's mutex, which the trimming of any thread
    // and this driver's own lookups both hold.
    std::map<std::uint32_t, DirectoryObject*> open_dirs_;
    Processor::OwnedMutex structure_lock_;
    Processor::OwnedMutex driver_lock_;
};

class FileSystemDriver::DirectoryObject : public ReferenceCount, public LRUList<DirectoryObject> {
public:
    // Links the object at the newest end of the global list.
    DirectoryObject(FileSystemDriver& driver, std::uint32_t id);
    ~DirectoryObject() override;

    virtual IteratorObject* Iterate() = 0;
    virtual IteratorObject* FindByName(const char16_t* name) = 0;
    virtual IteratorObject* FindByIdentifier(const i_dir::identifier* id) = 0;
    virtual std::uint32_t LookupDirectory(const char16_t* name) = 0;
    virtual FileObject* OpenFileByName(const char16_t* name) = 0;
    virtual FileObject* OpenFileAt(IteratorObject* entry) = 0;
    virtual FileObject* OpenFileByIdentifier(const i_dir::identifier* id) = 0;
    virtual FileObject* CreateFile(const char16_t* name) = 0;
    virtual void DeleteFile(const char16_t* name) = 0;
    virtual void RemoveDirectory(const char16_t* name) = 0;
    virtual void CreateDirectory(const char16_t* name) = 0;
    virtual void MoveEntry(const char16_t* name, DirectoryObject& target, const char16_t* new_name) = 0;
    virtual void SetAttributes(const char16_t* name, std::uint32_t bits) = 0;
    virtual void SetShortName(const char16_t* name, const char16_t* short_name);

    FileSystemDriver& driver;
    const std::uint32_t id;
};

class FileSystemDriver::FileObject {
public:
    FileObject() = default;
    FileObject(const FileObject&) = delete;
    FileObject& operator=(const FileObject&) = delete;
    virtual ~FileObject() = default;

    virtual void MakeContiguous(std::int64_t length);
    virtual std::uint64_t GetSize() = 0;
    virtual std::uint32_t SectorAt(std::uint64_t position) = 0;
    virtual void Read(void* buffer, std::uint64_t position, std::uint32_t count, std::uint32_t* done) = 0;
    virtual void Write(const void* buffer, std::uint64_t position, std::uint32_t count, std::uint32_t* done) = 0;
    virtual void SetSize(std::uint64_t length) = 0;
    virtual void SetTimes(std::uint64_t modified, std::uint64_t created, std::uint64_t accessed) = 0;
    virtual void Commit() = 0;

    // Kept for the adapters: open handles, handles open for writing,
    // handles opened without the shared flag.
    std::uint32_t open_handles = 0;
    std::uint32_t writing_handles = 0;
    std::uint32_t exclusive_handles = 0;
};

class FileSystemDriver::IteratorObject {
public:
    // Holds the directory (its count raised) while the iterator lives.
    explicit IteratorObject(DirectoryObject& directory) : directory(directory) { ++directory.refs; }
    IteratorObject(const IteratorObject&) = delete;
    IteratorObject& operator=(const IteratorObject&) = delete;
    virtual ~IteratorObject() { --directory.refs; }

    virtual void Next() = 0;
    virtual i_dir::identifier* Identifier() = 0;
    virtual const char16_t* Name() = 0;
    virtual const char16_t* ShortName() = 0;
    virtual std::uint64_t Size() = 0;
    virtual std::uint64_t AllocatedSize() = 0;
    virtual file_type Type() = 0;
    virtual std::uint64_t ModifiedTime() = 0;
    virtual std::uint64_t CreatedTime() = 0;
    virtual std::uint64_t AccessedTime() = 0;
    virtual std::int32_t Attributes() = 0;
    virtual bool IsHidden() = 0;

    DirectoryObject& directory;
};

// Milliseconds since 1970-01-01 00:00 UTC.
std::uint64_t CurrentTimeMs();
