#pragma once
// The directories of the mount manager's tree: nothing but a full path in
// Windows syntax ("" the computer root, "C:\" a drive's root). Every
// operation looks the drive up anew, opens the drive's own directory for
// the path, forwards the operation and deletes that directory again.
#include <string>

#include "filesys/mount/mount_manager.h"

class MountManager::Directory : public windows_dir {
public:
    explicit Directory(std::u16string path) : windows_dir(std::move(path)) {}

    using windows_dir::open_dir;
    si_file* open_file(const char16_t* name, std::uint8_t flag = 0) override;
    si_file* open_file(i_dir::iterator* entry, std::uint8_t flag = 0) override;
    si_file* open_file(const i_dir::identifier* id, std::uint8_t flag = 0) override;
    i_dir* open_dir(const char16_t* name) override;
    i_dir* open_dir(i_dir::iterator* entry) override;
    i_dir* duplicate() override;
    // None for the computer root, which holds only drives.
    rio_dir* clone_writable() override;
    i_dir* open_special(file_type kind) override;
    i_dir::iterator* iterate() override;
    i_dir::iterator* find(const char16_t* name) override;
    i_dir::iterator* find(const i_dir::identifier* id) override;
    i_dir::iterator* self() override;
    int compare_dir(i_dir* other) override;
    int compare_identifiers(const i_dir::identifier* a, const i_dir::identifier* b) override;
    file_type type() override;
    void get_space(std::uint64_t& total, std::uint64_t& free, std::uint64_t& available) override;
    void get_label(char16_t* buffer, std::size_t capacity) override;
    void query(file_query* request) override;

    o_file* open_write(const char16_t* name, std::uint8_t flag = 0) override;
    o_file* open_write(i_dir::iterator* entry, std::uint8_t flag = 0) override;
    o_file* open_write(const i_dir::identifier* id, std::uint8_t flag = 0) override;
    rio_file* open_read_write(const char16_t* name, std::uint8_t flag = 0) override;
    rio_file* open_read_write(i_dir::iterator* entry, std::uint8_t flag = 0) override;
    rio_file* open_read_write(const i_dir::identifier* id, std::uint8_t flag = 0) override;
    o_file* create_file(const char16_t* name, std::uint8_t flag = 0) override;
    o_file* create_new(const char16_t* name) override;
    void remove_file(const char16_t* name) override;
    void rename(const char16_t* old_name, const char16_t* new_name) override;
    void create_dir(const char16_t* name) override;
    void remove_dir(const char16_t* name) override;
    void set_attributes(const char16_t* name, std::uint32_t attributes) override;

    // The handler of the path's letter, or none; on success the path loses
    // its letter and colon and begins with "\".
    static HandlerUse ResolveDrive(std::u16string& path);

protected:
    // A new directory of the tree for a full path (subclasses add kinds).
    virtual i_dir* MakeDirectory(const std::u16string& path);
    // ResolveDrive for this directory's operations; subclasses resolve
    // paths of their own.
    virtual HandlerUse Resolve(std::u16string& path) { return ResolveDrive(path); }

private:
    // The drive's directory of a path, the handler held while it is used.
    struct DriveDir {
        HandlerUse use;
        std::unique_ptr<rio_dir> dir;
        std::u16string leaf;
    };
    bool OwnDriveDir(DriveDir& out);
    bool ParentDriveDir(const char16_t* name, DriveDir& out);
    // Moves the drive directory's error into this one.
    void Adopt(DriveDir& drive);
    template <typename R, typename F>
    R ByName(const char16_t* name, F f, file_error unresolved = fe_invalid);
    template <typename R, typename F>
    R ByOwn(F f, R failed, file_error unresolved = fe_invalid);
    bool IsRoot() const { return path_.empty(); }
};

// The entries of the computer root: the letters in use.
class MountManager::LetterIterator : public i_dir::iterator {
public:
    // Stands on the letter before `letter`; call next() to reach one in use.
    explicit LetterIterator(char16_t letter);

    void next() override;
    i_dir::identifier* identifier() override;
    const char16_t* name() override;
    std::uint64_t size() override { return 0; }
    file_type type() override;
    bool is_root() override { return true; }

private:
    char16_t entry_[3];
};
