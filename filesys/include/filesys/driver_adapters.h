#pragma once
// The adapters that make a volume look like the file object model: a
// directory named by its path on the pseudo drive "C:" ("C:\" the root,
// every directory path ending in "\"), the root that owns the driver, open
// file handles with share modes, iterators, and the root's own entry.
//
// Each adapter operation takes the driver's structure lock, calls the
// driver's objects and keeps any file_error they throw in its own error;
// none leaves an adapter.
#include <cstdint>
#include <memory>
#include <string>

#include "filesys/driver.h"
#include "runtime/windows_dir.h"

class FileSystemDriver::DirReference : public windows_dir {
public:
    // path_inside: the path after "C:" ("\" the root, "\a\b\").
    DirReference(FileSystemDriver& driver, const std::u16string& path_inside);
    ~DirReference() override;

    // Names usable for find and for short names: no control characters or
    // " * / : < > ? \ |, and something besides blanks and dots.
    static bool IsValidName(const char16_t* name);

    using windows_dir::open_dir;
    si_file* open_file(const char16_t* name, std::uint8_t flag = 0) override;
    si_file* open_file(iterator* entry, std::uint8_t flag = 0) override;
    si_file* open_file(const i_dir::identifier* id, std::uint8_t flag = 0) override;
    i_dir* open_dir(const char16_t* name) override;
    i_dir* open_dir(iterator* entry) override;
    iterator* iterate() override;
    iterator* find(const char16_t* name) override;
    iterator* find(const i_dir::identifier* id) override;
    iterator* self() override;
    int compare_dir(i_dir* other) override;
    int compare_identifiers(const i_dir::identifier* a, const i_dir::identifier* b) override;
    void get_space(std::uint64_t& total, std::uint64_t& free, std::uint64_t& available) override;
    void get_label(char16_t* buffer, std::size_t capacity) override;
    void query(file_query* request) override;

    o_file* open_write(const char16_t* name, std::uint8_t flag = 0) override;
    o_file* open_write(iterator* entry, std::uint8_t flag = 0) override;
    o_file* open_write(const i_dir::identifier* id, std::uint8_t flag = 0) override;
    rio_file* open_read_write(const char16_t* name, std::uint8_t flag = 0) override;
    rio_file* open_read_write(iterator* entry, std::uint8_t flag = 0) override;
    rio_file* open_read_write(const i_dir::identifier* id, std::uint8_t flag = 0) override;
    o_file* create_file(const char16_t* name, std::uint8_t flag = 0) override;
    void remove_file(const char16_t* name) override;
    void rename(const char16_t* old_name, const char16_t* new_name) override;
    void create_dir(const char16_t* name) override;
    void remove_dir(const char16_t* name) override;
    void set_attributes(const char16_t* name, std::uint32_t attributes) override;

    FileSystemDriver& driver() const { return *driver_; }

protected:
    bool owner_ = false;

private:
    enum class Access { read, write, read_write };
    FileReference* OpenByName(const char16_t* name, Access access, std::uint8_t flag);
    FileReference* OpenAt(iterator* entry, Access access, std::uint8_t flag);
    FileReference* OpenById(const i_dir::identifier* id, Access access, std::uint8_t flag);
    // Runs f under the structure lock; a thrown file_error becomes the error
    // (mapped by remap when given) and the answer `failed`.
    template <typename F, typename R>
    R Guarded(F f, R failed, file_error from = fe_none, file_error to = fe_none);
    // Guarded for a change: the device's look at who else uses the volume
    // comes first, outside the lock, so that reads go on while it runs.
    template <typename F, typename R>
    R Changing(F f, R failed, file_error from = fe_none, file_error to = fe_none)
    {
        driver_->LookBeforeWrites();
        return Guarded(f, failed, from, to);
    }

    FileSystemDriver* driver_;
};

// The root directory; it owns the driver, which lives on while other
// adapters still hold it.
class FileSystemDriver::RootDirReference : public DirReference {
public:
    explicit RootDirReference(std::unique_ptr<FileSystemDriver> driver);
};

class FileSystemDriver::FileReference : public rio_file {
public:
    // Checks the share modes (fe_invalid on a conflict, the object deleted
    // when nobody else holds it) and counts the handle.
    static FileReference* Open(FileSystemDriver& driver, FileObject* object, bool writable, bool shared);
    // Whether the handles open on the object refuse one more.
    static bool Conflicts(const FileObject& object, bool writable, bool shared);
    ~FileReference() override;

    void read(void* buffer, std::size_t count, std::size_t& done) override;
    void write(const void* buffer, std::size_t count, std::size_t& done) override;
    void flush() override;
    std::uint64_t size() override;
    std::uint64_t seek(std::uint64_t position) override;
    std::uint64_t seek_relative(std::int64_t offset) override;
    std::uint64_t seek_from_end(std::int64_t offset) override;
    void truncate(std::uint64_t size) override;
    void query(file_query* request) override;

private:
    FileReference(FileSystemDriver& driver, FileObject* object, bool writable, bool shared);

    FileSystemDriver* driver_;
    FileObject* object_;
    bool writable_;
    bool shared_;
    std::uint64_t position_ = 0;
};

class FileSystemDriver::IteratorReference : public i_dir::iterator {
public:
    // Takes the iterator object; without one the handle carries fe_end.
    IteratorReference(FileSystemDriver& driver, IteratorObject* object);
    ~IteratorReference() override;

    void next() override;
    i_dir::identifier* identifier() override;
    const char16_t* name() override;
    const char16_t* short_name() override;
    std::uint64_t size() override;
    std::uint64_t allocated_size() override;
    file_type type() override;
    std::int64_t modified() override;
    std::int64_t created() override;
    std::int64_t accessed() override;
    std::int32_t attributes() override;
    bool is_hidden() override;

    IteratorObject* object() const { return object_; }
    FileSystemDriver& driver() const { return *driver_; }

private:
    template <typename F, typename R>
    R Ask(F f, R neutral);

    FileSystemDriver* driver_;
    IteratorObject* object_;
};

// The root's entry of itself: "C:", a volume.
class FileSystemDriver::RootSelfIterator : public i_dir::iterator {
public:
    void next() override { keep_error(fe_not_supported); }
    i_dir::identifier* identifier() override { return new windows_dir::identifier(); }
    const char16_t* name() override { return u"C:"; }
    std::uint64_t size() override { return 0; }
    file_type type() override { return ft_volume; }
};
