/*
 * Supplies a concrete FileSystemDriver whose directories have no contents, so that tests can watch
 * how long directory objects live. OpenDirectory makes a Directory for whatever id it is given,
 * and that object keeps its id in the driver's alive set from construction to destruction.
 * Operations on a directory's entries throw fe_not_supported.
 */
#pragma once
// A driver with no file system of its own, for the tests of the driver base
// and the block cache: its directory objects only note when they die.
#include <cstdint>
#include <set>
#include <utility>

#include "filesys/driver.h"

namespace filesystest {

class PlainDriver : public FileSystemDriver {
public:
    using FileSystemDriver::FileSystemDriver;
    // The directories must go here, not in the base destructor: ~Directory erases from alive, and
    // that member is destroyed before the base destructor runs.
    ~PlainDriver() override { DropDirectories(); }

    class Directory : public DirectoryObject {
    public:
        Directory(PlainDriver& driver, std::uint32_t id) : DirectoryObject(driver, id), owner_(driver)
        {
            // A set holds an id once, so two objects with the same id would show as one, and the
            // first to die would remove it.
            owner_.alive.insert(id);
        }
        ~Directory() override { owner_.alive.erase(id); }

        IteratorObject* Iterate() override { throw fe_not_supported; }
        IteratorObject* FindByName(const char16_t*) override { throw fe_not_supported; }
        IteratorObject* FindByIdentifier(const i_dir::identifier*) override { throw fe_not_supported; }
        std::uint32_t LookupDirectory(const char16_t*) override { throw fe_not_supported; }
        FileObject* OpenFileByName(const char16_t*) override { throw fe_not_supported; }
        FileObject* OpenFileAt(IteratorObject*) override { throw fe_not_supported; }
        FileObject* OpenFileByIdentifier(const i_dir::identifier*) override { throw fe_not_supported; }
        FileObject* CreateFile(const char16_t*) override { throw fe_not_supported; }
        void DeleteFile(const char16_t*) override { throw fe_not_supported; }
        void RemoveDirectory(const char16_t*) override { throw fe_not_supported; }
        void CreateDirectory(const char16_t*) override { throw fe_not_supported; }
        void MoveEntry(const char16_t*, DirectoryObject&, const char16_t*) override { throw fe_not_supported; }
        void SetAttributes(const char16_t*, std::uint32_t) override { throw fe_not_supported; }

    private:
        PlainDriver& owner_;
    };

    DirectoryObject* OpenDirectory(std::uint32_t id) override { return new Directory(*this, id); }
    void GetSpace(std::uint64_t& total, std::uint64_t& free, std::uint64_t& available) override
    {
        total = free = available = 0;
    }
    void GetVolumeLabel(char16_t* buffer, std::size_t capacity) override
    {
        // With no capacity there is no room even for the terminator, so the buffer is left
        // untouched.
        if (capacity > 0)
            buffer[0] = 0;
    }
    int CompareNames(const i_dir::identifier*, const i_dir::identifier*) override { return 0; }

    // Ids of the directory objects alive.
    std::set<std::uint32_t> alive;
};

}  // namespace filesystest
