// Paths of the pseudo drive "C:" inside a driver: resolution through the
// path cache, moves with their cycle check, and the driver's holders.
#include <vector>

#include "cache_access.h"
#include "filesys/driver.h"
#include "path_split.h"

namespace {

// Checked only after a path is resolved, so one deep path may pass it for a moment before the
// whole map is dropped.
constexpr std::size_t kMaxCachedPaths = 256;

// Counts a directory as in use for one scope, on exceptions too. Copying is deleted because a
// second destructor would lower refs twice for one increment.
struct HoldDirectory {
    FileSystemDriver::DirectoryObject* dir;
    explicit HoldDirectory(FileSystemDriver::DirectoryObject* d) : dir(d) { ++dir->refs; }
    ~HoldDirectory() { --dir->refs; }
    HoldDirectory(const HoldDirectory&) = delete;
    HoldDirectory& operator=(const HoldDirectory&) = delete;
};

}  // namespace

// Starts at the longest cached prefix and looks up only the components after it. For "A\B\" with
// just "A" cached, the search tries "A\B", then "A", and the walk goes on at index 2 with "B". Id
// 0 is the root, so "C:\" needs no lookup.
FileSystemDriver::DirectoryObject* FileSystemDriver::OpenPath(const std::u16string& full_path)
{
    if (full_path.size() < 3 || full_path[0] != u'C' || full_path[1] != u':' || full_path[2] != u'\\')
        throw fe_invalid;
    std::u16string rest = full_path.substr(3);
    std::uint32_t id = 0;
    std::size_t start = 0;
    if (!rest.empty()) {
        NormalizeName(rest);
        std::size_t length = rest.back() == u'\\' ? rest.size() - 1 : rest.size();
        while (length > 0) {
            auto found = path_cache.find(rest.substr(0, length));
            if (found != path_cache.end()) {
                id = found->second;
                // Steps past the separator; on a full hit this reaches or passes the end of rest,
                // and the walk below only fetches the directory.
                start = length + 1;
                break;
            }
            const std::size_t slash = rest.rfind(u'\\', length - 1);
            if (slash == std::u16string::npos)
                break;
            length = slash;
        }
    }
    DirectoryObject* dir = nullptr;
    for (;;) {
        dir = GetDirectory(id);
        if (start >= rest.size())
            break;
        std::size_t slash = rest.find(u'\\', start);
        if (slash == std::u16string::npos)
            slash = rest.size();
        const std::u16string component = rest.substr(start, slash - start);
        id = dir->LookupDirectory(component.c_str());
        // Stored as soon as the component is found, so prefixes resolved before a later lookup
        // throws stay cached.
        path_cache[rest.substr(0, slash)] = id;
        start = slash + 1;
    }
    if (path_cache.size() > kMaxCachedPaths)
        path_cache.clear();
    TrimDirectories(dir);
    return dir;
}

void FileSystemDriver::Move(const std::u16string& old_path, const std::u16string& new_path)
{
    std::u16string old_parent_path, old_name, new_parent_path, new_name;
    if (!split_entry(old_path, old_parent_path, old_name) || !split_entry(new_path, new_parent_path, new_name))
        throw fe_rename;
    // Cached paths at or below the moved entry would keep naming its old place. Clearing in a
    // destructor covers the throwing exits as well.
    struct ClearCache {
        std::map<std::u16string, std::uint32_t>& cache;
        ~ClearCache() { cache.clear(); }
    } clear{path_cache};
    HoldDirectory old_parent(OpenPath(old_parent_path));
    std::u16string old_key = old_parent_path, new_key = new_parent_path;
    NormalizeName(old_key);
    NormalizeName(new_key);
    const bool same = old_key == new_key;
    // The old parent is already held while this second path is opened. With equal parents the same
    // object is simply held twice and released twice.
    HoldDirectory new_parent(same ? old_parent.dir : OpenPath(new_parent_path));
    bool is_directory = true;
    std::uint32_t moved = 0;
    try {
        moved = old_parent.dir->LookupDirectory(old_name.c_str());
    } catch (file_error error) {
        // This error is taken to mean that the name is no directory: the cycle check is skipped
        // and MoveEntry deals with the name. Other errors end the move.
        if (error != fe_invalid)
            throw;
        is_directory = false;
    }
    // Compares the id of each folder on the way to the new parent with the moved one. Moving
    // "C:\A" to "C:\A\B\X" walks "A" first, meets the moved id and throws. An unchanged parent or
    // the root cannot lie below the moved directory.
    if (is_directory && !same && new_key.size() > 3) {
        // A directory cannot move into itself or below itself.
        const std::u16string rest = new_key.substr(3);
        std::uint32_t id = 0;
        std::size_t start = 0;
        while (start < rest.size()) {
            std::size_t slash = rest.find(u'\\', start);
            if (slash == std::u16string::npos)
                slash = rest.size();
            const std::u16string prefix = rest.substr(0, slash);
            auto found = path_cache.find(prefix);
            if (found != path_cache.end()) {
                id = found->second;
            } else {
                DirectoryObject* dir = GetDirectory(id);
                HoldDirectory hold(dir);
                id = dir->LookupDirectory(rest.substr(start, slash - start).c_str());
                path_cache[prefix] = id;
            }
            if (id == moved)
                throw fe_rename;
            start = slash + 1;
        }
    }
    old_parent.dir->MoveEntry(old_name.c_str(), *new_parent.dir, new_name.c_str());
}

void FileSystemDriver::CloseDirectory(DirectoryObject* dir)
{
    // Copied first, because the id is still needed after the delete to drop the cached paths that
    // lead to it.
    const std::uint32_t id = dir->id;
    {
        Processor::MutexLock lock(block_cache_mutex());
        auto found = open_dirs_.find(id);
        // The entry goes only if it still points to this object; another object registered under
        // the same id stays.
        if (found != open_dirs_.end() && found->second == dir)
            open_dirs_.erase(found);
    }
    delete dir;
    for (auto at = path_cache.begin(); at != path_cache.end();)
        at = at->second == id ? path_cache.erase(at) : std::next(at);
}

void FileSystemDriver::Hold()
{
    Processor::MutexLock lock(structure_lock());
    ++refs;
}

// The driver dies when it is both abandoned and without holders, whichever comes last. With two
// holders, Abandon deletes nothing and the second Release does. The delete waits until the
// driver's own lock is let go, and the caller must not use the pointer afterwards.
void FileSystemDriver::Release(FileSystemDriver* driver)
{
    bool destroy = false;
    {
        Processor::MutexLock lock(driver->structure_lock());
        destroy = --driver->refs == 0 && driver->abandoned_;
    }
    if (destroy)
        delete driver;
}

void FileSystemDriver::Abandon(FileSystemDriver* driver)
{
    bool destroy = false;
    {
        Processor::MutexLock lock(driver->structure_lock());
        driver->abandoned_ = true;
        destroy = driver->refs == 0;
    }
    if (destroy)
        delete driver;
}
