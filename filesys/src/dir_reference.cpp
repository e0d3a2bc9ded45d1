// Directories of a volume, named by their path on the pseudo drive "C:".
#include <memory>

#include "filesys/driver_adapters.h"
#include "filesys/driver_controls.h"
#include "path_split.h"

namespace {

// "C:\" is three characters long, so a path of that length or shorter means the root; "C:\a" has
// four and does not count.
bool is_root_path(const std::u16string& path) { return path.size() <= 3; }

}  // namespace

// path_inside starts after the drive, so "\a" becomes "C:\a". Each reference takes one hold on the
// driver, which its destructor gives back.
FileSystemDriver::DirReference::DirReference(FileSystemDriver& driver, const std::u16string& path_inside)
    : windows_dir(u"C:" + path_inside), driver_(&driver)
{
    driver.Hold();
}

// The hold goes back before Abandon, so an owning reference has already given up its own hold at
// that point. A reference that does not own the driver stops after Release.
FileSystemDriver::DirReference::~DirReference()
{
    const bool owner = owner_;
    FileSystemDriver* driver = driver_;
    FileSystemDriver::Release(driver);
    if (owner)
        FileSystemDriver::Abandon(driver);
}

// release() turns the unique_ptr into a plain reference for the base, so from here on no smart
// pointer owns the driver. With owner_ set, the base destructor calls Abandon where the unique_ptr
// would have deleted.
FileSystemDriver::RootDirReference::RootDirReference(std::unique_ptr<FileSystemDriver> driver)
    : DirReference(*driver.release(), u"\\")
{
    owner_ = true;
}

// Checks a single entry name, not a path: separators, the colon, wildcards and control characters
// fail. At least one character must be neither a space nor a dot, so an empty name, "." and ".."
// are refused, while "a." and ".b" pass.
bool FileSystemDriver::DirReference::IsValidName(const char16_t* name)
{
    if (name == nullptr)
        return false;
    bool counted = false;
    for (const char16_t* c = name; *c != 0; ++c) {
        const char16_t u = *c;
        if (u < 32 || u == u'"' || u == u'*' || u == u'/' || u == u':' || u == u'<' || u == u'>' || u == u'?' ||
            u == u'\\' || u == u'|')
            return false;
        if (u != u' ' && u != u'.')
            counted = true;
    }
    return counted;
}

// Turns the driver's exceptions into the error state that callers read. f runs under the structure
// lock; success clears the error, and a file_error is stored while failed becomes the result. The
// from/to pair rewrites one code: given fe_not_found and fe_create, a thrown fe_not_found is
// stored as fe_create. Exceptions of other types pass through.
template <typename F, typename R>
R FileSystemDriver::DirReference::Guarded(F f, R failed, file_error from, file_error to)
{
    Processor::MutexLock lock(driver_->structure_lock());
    try {
        R result = f();
        clear_error();
        return result;
    } catch (file_error error) {
        set_error(from != fe_none && error == from ? to : error);
        return failed;
    }
}

// Opening files.

FileSystemDriver::FileReference* FileSystemDriver::DirReference::OpenByName(const char16_t* name, Access access,
                                                                            std::uint8_t flag)
{
    std::u16string full, parent, leaf;
    if (!resolve(name, full, fe_invalid))
        return nullptr;
    if (!split_entry(full, parent, leaf)) {
        set_error(fe_invalid);
        return nullptr;
    }
    // Any access but read can lead to writes, so the device gets its look here, before Guarded
    // takes the structure lock.
    if (access != Access::read)
        driver_->LookBeforeWrites();
    return Guarded(
        [&] {
            // The parent is looked up by path on each call, since TrimDirectories may have freed a
            // directory object that nobody holds. The handle is made under the same lock as the
            // file object, so the two steps are not split by another operation.
            FileObject* object = driver_->OpenPath(parent)->OpenFileByName(leaf.c_str());
            return FileReference::Open(*driver_, object, access != Access::read, flag != 0);
        },
        static_cast<FileReference*>(nullptr));
}

FileSystemDriver::FileReference* FileSystemDriver::DirReference::OpenAt(iterator* entry, Access access,
                                                                        std::uint8_t flag)
{
    // The cast gives null for a null entry as well as for an iterator of another kind. An iterator
    // of another driver is refused too, and so is one without an object, such as iterate() returns
    // for an empty directory.
    auto* reference = dynamic_cast<IteratorReference*>(entry);
    if (reference == nullptr || &reference->driver() != driver_ || reference->object() == nullptr) {
        set_error(fe_invalid);
        return nullptr;
    }
    if (access != Access::read)
        driver_->LookBeforeWrites();
    return Guarded(
        [&] {
            FileObject* object = driver_->OpenPath(path_)->OpenFileAt(reference->object());
            return FileReference::Open(*driver_, object, access != Access::read, flag != 0);
        },
        static_cast<FileReference*>(nullptr));
}

// Unlike OpenByName this stays inside the directory itself: the identifier goes to the driver as
// it is, so there is no path to resolve or split.
FileSystemDriver::FileReference* FileSystemDriver::DirReference::OpenById(const i_dir::identifier* id, Access access,
                                                                          std::uint8_t flag)
{
    if (id == nullptr) {
        set_error(fe_invalid);
        return nullptr;
    }
    if (access != Access::read)
        driver_->LookBeforeWrites();
    return Guarded(
        [&] {
            FileObject* object = driver_->OpenPath(path_)->OpenFileByIdentifier(id);
            return FileReference::Open(*driver_, object, access != Access::read, flag != 0);
        },
        static_cast<FileReference*>(nullptr));
}

// The open calls from here on differ only in the Access they ask for and in how the entry is
// given. Read access skips LookBeforeWrites and hands false for writing to FileReference::Open.
si_file* FileSystemDriver::DirReference::open_file(const char16_t* name, std::uint8_t flag)
{
    return OpenByName(name, Access::read, flag);
}

si_file* FileSystemDriver::DirReference::open_file(iterator* entry, std::uint8_t flag)
{
    return OpenAt(entry, Access::read, flag);
}

si_file* FileSystemDriver::DirReference::open_file(const i_dir::identifier* id, std::uint8_t flag)
{
    return OpenById(id, Access::read, flag);
}

o_file* FileSystemDriver::DirReference::open_write(const char16_t* name, std::uint8_t flag)
{
    return OpenByName(name, Access::write, flag);
}

o_file* FileSystemDriver::DirReference::open_write(iterator* entry, std::uint8_t flag)
{
    return OpenAt(entry, Access::write, flag);
}

o_file* FileSystemDriver::DirReference::open_write(const i_dir::identifier* id, std::uint8_t flag)
{
    return OpenById(id, Access::write, flag);
}

// The shared open functions compare the access with Access::read alone, so write and read_write
// take the same path through them; what differs is the interface handed back.
rio_file* FileSystemDriver::DirReference::open_read_write(const char16_t* name, std::uint8_t flag)
{
    return OpenByName(name, Access::read_write, flag);
}

rio_file* FileSystemDriver::DirReference::open_read_write(iterator* entry, std::uint8_t flag)
{
    return OpenAt(entry, Access::read_write, flag);
}

rio_file* FileSystemDriver::DirReference::open_read_write(const i_dir::identifier* id, std::uint8_t flag)
{
    return OpenById(id, Access::read_write, flag);
}

// Bad names report fe_create here, not the fe_invalid used for opening. The rest runs as one
// change: look for handles that conflict, create the file, then open a handle for writing on it.
o_file* FileSystemDriver::DirReference::create_file(const char16_t* name, std::uint8_t flag)
{
    std::u16string full, parent, leaf;
    if (!resolve(name, full, fe_create))
        return nullptr;
    if (!split_entry(full, parent, leaf)) {
        set_error(fe_create);
        return nullptr;
    }
    return Changing(
        [&]() -> o_file* {
            DirectoryObject* dir = driver_->OpenPath(parent);
            // Handles that refuse this one leave the existing file as it is:
            // the check runs before creation truncates it.
            FileObject* existing = nullptr;
            try {
                existing = dir->OpenFileByName(leaf.c_str());
            } catch (file_error) {
                // Not an open-able file: creation says what is wrong.
            }
            if (existing != nullptr) {
                const bool refused = FileReference::Conflicts(*existing, true, flag != 0);
                // Without open handles the object serves only this check and is deleted here; one
                // with handles is still in use by them. Conflicts runs first because it needs the
                // object, and the throw comes last so that a refusal does not leak it.
                if (existing->open_handles == 0)
                    delete existing;
                if (refused)
                    throw fe_invalid;
            }
            FileObject* object = dir->CreateFile(leaf.c_str());
            return FileReference::Open(*driver_, object, true, flag != 0);
        },
        static_cast<o_file*>(nullptr), fe_not_found, fe_create);
}

// Directories and iterators.

i_dir* FileSystemDriver::DirReference::open_dir(const char16_t* name)
{
    std::u16string full;
    if (!resolve(name, full, fe_invalid))
        return nullptr;
    // An empty result stands for the root. It has to be filled in before the drive letter is
    // tested, since full[0] and substr(2) below need a real path.
    if (full.empty())
        full = u"C:\\";
    if (full[0] != u'C') {
        set_error(fe_invalid);
        return nullptr;
    }
    clear_error();
    // The "C:" cut off here is put back by the constructor: "C:\a" is passed on as "\a". OpenPath
    // is not called yet; the operations on the new reference do that themselves.
    return new DirReference(*driver_, full.substr(2));
}

i_dir* FileSystemDriver::DirReference::open_dir(iterator* entry)
{
    // A null entry, a failed iterator and a missing name all end as fe_invalid; otherwise the
    // overload that takes a name does the rest.
    const char16_t* name = entry != nullptr && !entry->failed() ? entry->name() : nullptr;
    if (name == nullptr) {
        set_error(fe_invalid);
        return nullptr;
    }
    return open_dir(name);
}

i_dir::iterator* FileSystemDriver::DirReference::iterate()
{
    return Guarded(
        [&]() -> iterator* {
            DirectoryObject* dir = driver_->OpenPath(path_);
            IteratorObject* object = nullptr;
            try {
                object = dir->Iterate();
            } catch (file_error error) {
                // fe_end from Iterate means that the directory has no entries. That is not a
                // failure: the caller gets an iterator with a null object. Other errors go on to
                // Guarded.
                if (error != fe_end)
                    throw;
            }
            return new IteratorReference(*driver_, object);
        },
        static_cast<iterator*>(nullptr));
}

i_dir::iterator* FileSystemDriver::DirReference::find(const char16_t* name)
{
    std::u16string full, parent, leaf;
    // IsValidName has ruled out separators and dot names, so the leaf is looked up in path_ and
    // parent stays unused. Whichever of the three checks fails, the caller sees fe_invalid.
    if (!IsValidName(name) || !resolve(name, full, fe_invalid) || !split_entry(full, parent, leaf)) {
        set_error(fe_invalid);
        return nullptr;
    }
    return Guarded(
        [&]() -> iterator* {
            return new IteratorReference(*driver_, driver_->OpenPath(path_)->FindByName(leaf.c_str()));
        },
        static_cast<iterator*>(nullptr));
}

i_dir::iterator* FileSystemDriver::DirReference::find(const i_dir::identifier* id)
{
    if (id == nullptr) {
        set_error(fe_invalid);
        return nullptr;
    }
    return Guarded(
        [&]() -> iterator* {
            return new IteratorReference(*driver_, driver_->OpenPath(path_)->FindByIdentifier(id));
        },
        static_cast<iterator*>(nullptr));
}

i_dir::iterator* FileSystemDriver::DirReference::self()
{
    if (path_.size() < 5) {
        clear_error();
        return new RootSelfIterator;
    }
    // A directory is described by an entry in its parent, so the path is split and the parent is
    // asked for the leaf: for "C:\a\b", directory a is searched for b.
    std::u16string parent, leaf;
    split_entry(path_, parent, leaf);
    return Guarded(
        [&]() -> iterator* {
            return new IteratorReference(*driver_, driver_->OpenPath(parent)->FindByName(leaf.c_str()));
        },
        static_cast<iterator*>(nullptr));
}

// Answers 0 for the same path, 1 when the other path begins with this one and goes on, and 2 for
// everything else, a directory of another driver included. A directory higher up gives 2 as well,
// because compare treats the shorter string as different.
int FileSystemDriver::DirReference::compare_dir(i_dir* other)
{
    if (other == nullptr)
        return 2;
    if (other == this)
        return 0;
    auto* reference = dynamic_cast<DirReference*>(other);
    if (reference == nullptr || reference->driver_ != driver_)
        return 2;
    // Copies are normalized, so path_ keeps its spelling. The base NormalizeName does nothing:
    // unless a driver overrides it, the comparison is exact, letter case included.
    std::u16string mine = path_, theirs = reference->path_;
    driver_->NormalizeName(mine);
    driver_->NormalizeName(theirs);
    if (theirs.compare(0, mine.size(), mine) != 0)
        return 2;
    return theirs.size() == mine.size() ? 0 : 1;
}

int FileSystemDriver::DirReference::compare_identifiers(const i_dir::identifier* a, const i_dir::identifier* b)
{
    return driver_->CompareNames(a, b);
}

void FileSystemDriver::DirReference::get_space(std::uint64_t& total, std::uint64_t& free, std::uint64_t& available)
{
    // Zeroed first, so a driver that throws before filling them in leaves no stale numbers with
    // the caller.
    total = free = available = 0;
    Guarded(
        [&] {
            driver_->GetSpace(total, free, available);
            // Guarded needs a result to store and return; a call that has none hands back a dummy
            // 0.
            return 0;
        },
        0);
}

void FileSystemDriver::DirReference::get_label(char16_t* buffer, std::size_t capacity)
{
    // The label belongs to the volume, so only the root answers. With a capacity of zero not even
    // the terminator fits: the buffer is left alone, and for the root that counts as success.
    if (!is_root_path(path_)) {
        set_error(fe_not_supported);
        if (capacity != 0)
            buffer[0] = 0;
        return;
    }
    if (capacity == 0) {
        clear_error();
        return;
    }
    // Terminated before the driver is asked, so that a throw before anything is written leaves an
    // empty string.
    buffer[0] = 0;
    Guarded(
        [&] {
            driver_->GetVolumeLabel(buffer, capacity);
            return 0;
        },
        0);
}

// Changes.

void FileSystemDriver::DirReference::remove_file(const char16_t* name)
{
    std::u16string full, parent, leaf;
    if (!resolve(name, full, fe_remove))
        return;
    if (!split_entry(full, parent, leaf)) {
        set_error(fe_remove);
        return;
    }
    Changing(
        [&] {
            driver_->OpenPath(parent)->DeleteFile(leaf.c_str());
            return 0;
        },
        0);
}

void FileSystemDriver::DirReference::rename(const char16_t* old_name, const char16_t* new_name)
{
    std::u16string old_full, new_full;
    if (!resolve(old_name, old_full, fe_rename) || !resolve(new_name, new_full, fe_rename))
        return;
    // An empty path means the root to open_dir, and it can be neither source nor target here. Both
    // paths go to Move whole, so the driver does the splitting itself.
    if (old_full.empty() || new_full.empty()) {
        set_error(fe_rename);
        return;
    }
    Changing(
        [&] {
            driver_->Move(old_full, new_full);
            return 0;
        },
        0);
}

void FileSystemDriver::DirReference::create_dir(const char16_t* name)
{
    std::u16string full, parent, leaf;
    if (!resolve(name, full, fe_create))
        return;
    if (!split_entry(full, parent, leaf)) {
        set_error(fe_create);
        return;
    }
    Changing(
        [&] {
            driver_->OpenPath(parent)->CreateDirectory(leaf.c_str());
            return 0;
        },
        0, fe_not_found, fe_create);
}

void FileSystemDriver::DirReference::remove_dir(const char16_t* name)
{
    std::u16string full, parent, leaf;
    if (!resolve(name, full, fe_remove))
        return;
    if (!split_entry(full, parent, leaf)) {
        set_error(fe_remove);
        return;
    }
    Changing(
        [&] {
            DirectoryObject* dir = driver_->OpenPath(full);
            // A directory object that is still referenced must not be closed below, so the removal
            // is refused.
            if (dir->refs != 0)
                throw fe_remove;
            // Emptiness is tested by asking for a first entry. If there is one, the fe_remove
            // thrown here lands in the handler just below, which passes on everything but fe_end,
            // and the unique_ptr frees the entry on the way. Only fe_end lets the removal go on.
            try {
                std::unique_ptr<IteratorObject> entry(dir->Iterate());
                throw fe_remove;
            } catch (file_error error) {
                if (error != fe_end)
                    throw;
            }
            // The object is closed before the parent removes the entry, so none is left standing
            // for a directory that is gone. dir must not be used after this call.
            driver_->CloseDirectory(dir);
            driver_->OpenPath(parent)->RemoveDirectory(leaf.c_str());
            return 0;
        },
        0);
}

void FileSystemDriver::DirReference::set_attributes(const char16_t* name, std::uint32_t attributes)
{
    std::u16string full, parent, leaf;
    if (!resolve(name, full, fe_invalid))
        return;
    if (!split_entry(full, parent, leaf)) {
        set_error(fe_invalid);
        return;
    }
    Changing(
        [&] {
            driver_->OpenPath(parent)->SetAttributes(leaf.c_str(), attributes);
            return 0;
        },
        0);
}

void FileSystemDriver::DirReference::query(file_query* request)
{
    if (request == nullptr) {
        set_error(fe_invalid);
        return;
    }
    // The code tells which struct derived from file_query the caller passed. The static_casts do
    // not check this, so code and struct have to match.
    switch (request->code) {
    case driver_control::kVolumeWord:
        static_cast<VolumeWordRequest*>(request)->volume_word = driver_->volume_word();
        clear_error();
        return;
    case driver_control::kFilesFirst: {
        if (!is_root_path(path_)) {
            set_error(fe_not_supported);
            return;
        }
        auto* files = static_cast<FilesFirstRequest*>(request);
        Changing(
            [&] {
                driver_->PutFilesFirst(files->first, files->second);
                return 0;
            },
            0);
        return;
    }
    case driver_control::kShortName: {
        auto* names = static_cast<ShortNameRequest*>(request);
        std::u16string full, parent, leaf;
        // Both names must be plain entry names; a path in either is refused. The entry is then
        // looked up in this directory, not in the split-off parent.
        if (!IsValidName(names->name) || !IsValidName(names->short_name) || !resolve(names->name, full, fe_rename) ||
            !split_entry(full, parent, leaf)) {
            set_error(fe_rename);
            return;
        }
        Changing(
            [&] {
                driver_->OpenPath(path_)->SetShortName(leaf.c_str(), names->short_name);
                // Cached paths may have been found through the old short name. A throw from
                // SetShortName skips this line, so the cache is cleared only after a change that
                // went through.
                driver_->path_cache.clear();
                return 0;
            },
            0);
        return;
    }
    case driver_control::kFlushVolume: {
        // The look comes before the driver lock is taken, and is skipped when no block is dirty.
        driver_->LookBeforeFlush();
        set_error(WriteLookingDevice::Retrying(driver_->LookingDevice(), [this] {
            Processor::MutexLock lock(driver_->driver_lock());
            // Marks left by earlier writes are taken away at the start of each run; otherwise an
            // old refusal would be reported as the result of this flush.
            driver_->TakeWriteFailure();
            WriteLookingDevice::TakeRefused();
            try {
                driver_->Flush();
            } catch (file_error error) {
                return error;
            }
            // A block the device refused stays dirty: the flush has not done its work.
            return driver_->TakeWriteFailure() ? WriteLookingDevice::FailedWriteError() : fe_none;
        }));
        return;
    }
    default:
        set_error(fe_not_supported);
    }
}
