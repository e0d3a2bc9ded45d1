#pragma once
// The directories of the program's computer tree: the drive letters of the
// mount manager, and the network of its share browser beside them. The
// computer root (kind 17) lists the letters and then "net" (18), which lists
// the workgroups (19); a workgroup lists its hosts (20), a host its shares
// (21). Below a share's root (kind 11) the directories are those of the
// mounted share. For network paths (\\host\share\dir\) the directory is its
// own drive handler: it mounts the share and opens the Linux directory
// under the mount point.
#include <string>

#include "filesys/mount/linux_mount_manager.h"
#include "filesys/mount/mount_directory.h"

class LinuxMountManager::Directory : public MountManager::Directory, public MountManager::DriveHandler {
public:
    using WorkgroupInfo = filesys::SambaBrowser::WorkgroupInfo;
    using HostInfo = filesys::SambaBrowser::HostInfo;

    // The workgroup is the browser's record, not owned; none when unknown.
    Directory(std::u16string path, file_type kind, WorkgroupInfo* workgroup);

    file_type Kind() const { return kind_; }

    using MountManager::Directory::open_dir;
    i_dir* open_dir(const char16_t* name) override;
    // None for the network's browsing levels, which hold no files.
    rio_dir* clone_writable() override;
    i_dir::iterator* iterate() override;
    i_dir::iterator* find(const char16_t* name) override;
    i_dir::iterator* find(const i_dir::identifier* id) override;
    i_dir::iterator* self() override;
    int compare_dir(i_dir* other) override;
    int compare_identifiers(const i_dir::identifier* a, const i_dir::identifier* b) override;
    file_type type() override;
    void get_label(char16_t* buffer, std::size_t capacity) override;
    // "SPWD" {user, password} stores credentials on the host.
    void query(file_query* request) override;

    // As the drive handler of network paths.
    rio_dir* OpenPath(const std::u16string& path) override;
    file_error Rename(const std::u16string& from, const std::u16string& to) override;
    file_type GetKind() override { return ft_share; }

protected:
    HandlerUse Resolve(std::u16string& path) override;

private:
    // The host named by the own path: from the maps only (kinds 11, 20 and
    // 21), or asking the network. Both take the host's workgroup.
    HostInfo* HostRecord();
    HostInfo* HostLookup();
    std::u16string HostName() const;
    std::u16string ShareName() const;
    bool IsNetworkPath() const { return path_.size() > 1 && path_[0] == u'\\' && path_[1] == u'\\'; }

    file_type kind_;
    WorkgroupInfo* workgroup_;
};

// The computer root's entries: the letters in use, then "net".
class LinuxMountManager::LetterIteratorWithNetwork : public MountManager::LetterIterator {
public:
    LetterIteratorWithNetwork();

    void next() override;
    i_dir::identifier* identifier() override;
    const char16_t* name() override;
    file_type type() override;

private:
    bool at_network_ = false;
};

// One entry: a network directory as its parent lists it.
class LinuxMountManager::SelfIterator : public i_dir::iterator {
public:
    SelfIterator(file_type kind, std::u16string name) : entry_kind_(kind), entry_name_(std::move(name)) {}

    void next() override
    {
        if (!failed())
            set_error(fe_not_supported);
    }
    i_dir::identifier* identifier() override { return new windows_dir::identifier(entry_name_.c_str()); }
    const char16_t* name() override { return entry_name_.c_str(); }
    std::uint64_t size() override { return 0; }
    file_type type() override { return entry_kind_; }

private:
    file_type entry_kind_;
    std::u16string entry_name_;
};

// The records of one of the browser's maps, in key order. No lock is held
// between calls: records are never removed while the browser lives.
template <typename Record>
class LinuxMountManager::MapIterator : public i_dir::iterator {
public:
    using Map = std::map<std::u16string, Record>;

    MapIterator(LinuxMountManager& manager, Map& map, file_type kind) : manager_(manager), kind_(kind)
    {
        Processor::MutexLock browse(manager_.browse_lock.get());
        current_ = map.begin();
        end_ = map.end();
        if (current_ == end_)
            set_error(fe_end);
        else
            name_ = current_->second.name;
    }

    void next() override
    {
        if (failed())
            return;
        Processor::MutexLock browse(manager_.browse_lock.get());
        if (current_ == end_ || ++current_ == end_) {
            set_error(fe_end);
            return;
        }
        name_ = current_->second.name;
    }
    i_dir::identifier* identifier() override
    {
        const char16_t* entry = name();
        return entry != nullptr ? new windows_dir::identifier(entry) : nullptr;
    }
    const char16_t* name() override { return failed() ? nullptr : name_.c_str(); }
    std::uint64_t size() override { return 0; }
    file_type type() override { return kind_; }

private:
    LinuxMountManager& manager_;
    file_type kind_;
    typename Map::iterator current_;
    typename Map::iterator end_;
    std::u16string name_;  // the display name, copied under the lock
};
