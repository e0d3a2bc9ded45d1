#pragma once
// The directory interfaces of the file object model, the directory iterator,
// the entry identifier, and the shared operations on directories.
//
// Every object an operation returns is new and belongs to the caller. A text
// an operation returns belongs to the object that returned it and stays valid
// until that object's next call or its deletion. Operations that return an
// object return none on failure, the reason in the called object's error.
// Directory operations clear the error when they succeed.
//
// Implementations override overloaded operations one by one; a class that
// overrides some forms of an overload set brings the others back with
// `using` when it is used through its own type.
#include <cstddef>
#include <cstdint>

#include "runtime/file.h"

class o_dir;
class rio_dir;

class i_dir : public virtual file_object {
public:
    class iterator;
    class identifier;

    // Files open for reading. The flag is passed on and read by no one.
    virtual si_file* open_file(const char16_t* name, std::uint8_t flag = 0) = 0;
    virtual si_file* open_file(iterator* entry, std::uint8_t flag = 0) = 0;
    virtual si_file* open_file(const identifier* id, std::uint8_t flag = 0) = 0;

    virtual i_dir* open_dir(const char16_t* name) = 0;
    virtual i_dir* open_dir(iterator* entry) = 0;
    virtual i_dir* open_dir(const identifier* id) = 0;

    // Opens the directory part of *path ("." when it has none) and, on
    // success, moves *path to the last component.
    virtual i_dir* open_path_dir(const char16_t** path) = 0;

    // Another object for the same directory; none here.
    virtual i_dir* duplicate();
    // A new object for the same directory that can also write, or none when
    // the directory has no write side (none here). A writable form does not
    // promise that writes succeed: a read-only medium refuses them itself.
    virtual rio_dir* clone_writable();
    // A special directory of that kind (the drive list for ft_drive_list).
    virtual i_dir* open_special(file_type kind);

    // An iterator on the first entry; over an empty directory it carries
    // fe_end from the start.
    virtual iterator* iterate() = 0;
    virtual iterator* find(const char16_t* name) = 0;
    virtual iterator* find(const identifier* id) = 0;
    // An iterator whose one entry is this directory.
    virtual iterator* self() = 0;

    virtual const char16_t* path();
    // 0 the same directory, 1 the other lies inside this one, 2 unrelated.
    virtual int compare_dir(i_dir* other) = 0;
    virtual int compare_identifiers(const identifier* a, const identifier* b) = 0;
    virtual file_type type();
    virtual void get_space(std::uint64_t& total, std::uint64_t& free, std::uint64_t& available);
    // Capacity in code units, terminator included; 0 leaves the buffer alone.
    virtual void get_label(char16_t* buffer, std::size_t capacity);
    virtual bool is_separator(char16_t c);
    virtual char16_t separator();
    void query(file_query* request) override;

    // Spare operations, answering neutral values everywhere.
    struct word_pair {
        std::uint32_t first = 0;
        std::uint32_t second = 0;
    };
    virtual std::uint32_t reserved_a();
    virtual word_pair reserved_b();
    virtual std::uint32_t reserved_c();
};

// Entry identifier: names an entry independently of the iterator that found
// it. The one implementation is windows_dir::identifier.
class i_dir::identifier {
public:
    virtual ~identifier() = default;
    virtual identifier* clone() const = 0;

protected:
    identifier() = default;
    identifier(const identifier&) = default;
    identifier& operator=(const identifier&) = default;
};

// Stands on one entry at a time. While it carries an error every query
// answers its neutral value; past the last entry it keeps fe_end.
// Inside an iterator class `identifier` names the member function, so the
// type is spelt i_dir::identifier there.
class i_dir::iterator : public virtual file_object {
public:
    // The directory that holds a symbolic link's final target, and the
    // target's identifier there; both none for anything else.
    struct target {
        i_dir* dir = nullptr;
        i_dir::identifier* id = nullptr;
    };

    virtual void next() = 0;
    virtual i_dir::identifier* identifier() = 0;
    virtual const char16_t* name() = 0;
    virtual const char16_t* short_name();
    virtual const char16_t* display_name();
    virtual std::uint64_t size() = 0;
    virtual std::uint64_t allocated_size();
    virtual file_type type() = 0;
    // Milliseconds since 1970-01-01, 0 for none.
    virtual std::int64_t modified();
    virtual std::int64_t created();
    virtual std::int64_t accessed();
    // DOS-style attribute bits, -1 for none.
    virtual std::int32_t attributes();
    // POSIX mode bits, -1 for none.
    virtual std::int32_t mode();
    virtual bool is_hidden();
    virtual std::int32_t uid();
    virtual std::int32_t gid();
    virtual std::uint32_t reserved_a();
    virtual std::uint32_t reserved_b();
    virtual std::uint32_t link_count();
    virtual std::uint32_t reserved_c();
    virtual std::uint32_t reserved_d();
    virtual bool is_root();
    virtual target link_target();
};

class si_dir : public i_dir {};
class ri_dir : public si_dir {};

// The write side of a directory. Operations on names report only through
// the error code.
class o_dir : public virtual file_object {
public:
    // An existing file opened for writing. The flag of the opening and
    // creating operations asks for shared access where a medium keeps share
    // modes (the volume drivers); others ignore it.
    virtual o_file* open_write(const char16_t* name, std::uint8_t flag = 0) = 0;
    // A new or emptied file.
    virtual o_file* create_file(const char16_t* name, std::uint8_t flag = 0) = 0;
    // A new file only: an entry of that name already there is left alone
    // and fails with fe_exists. Not supported here.
    virtual o_file* create_new(const char16_t* name);
    virtual void remove_file(const char16_t* name) = 0;
    virtual void rename(const char16_t* old_name, const char16_t* new_name) = 0;
    virtual void create_dir(const char16_t* name) = 0;
    // "." names the directory itself.
    virtual void remove_dir(const char16_t* name) = 0;
    virtual void set_attributes(const char16_t* name, std::uint32_t attributes);
    void query(file_query* request) override;
    // Subdirectories seen through their write side. (They carry their own
    // names because a directory that is both readable and writable answers
    // i_dir::open_dir with the same arguments.)
    virtual o_dir* open_dir_write(const char16_t* name) = 0;
    virtual o_dir* open_path_dir_write(const char16_t** path) = 0;
};

class ro_dir : public o_dir {};

class rio_dir : public ri_dir, public ro_dir {
public:
    // The form by name also answers o_dir::open_write.
    o_file* open_write(const char16_t* name, std::uint8_t flag = 0) override = 0;
    virtual o_file* open_write(iterator* entry, std::uint8_t flag = 0) = 0;
    virtual o_file* open_write(const identifier* id, std::uint8_t flag = 0) = 0;
    virtual rio_file* open_read_write(const char16_t* name, std::uint8_t flag = 0) = 0;
    virtual rio_file* open_read_write(iterator* entry, std::uint8_t flag = 0) = 0;
    virtual rio_file* open_read_write(const identifier* id, std::uint8_t flag = 0) = 0;

    // i_dir::open_dir and i_dir::open_path_dir seen through the result's
    // write side; a result without one is dropped with fe_not_supported.
    o_dir* open_dir_write(const char16_t* name) override;
    o_dir* open_path_dir_write(const char16_t** path) override;

    // open_dir of ".".
    i_dir* duplicate() override;
    // duplicate, seen through its write side.
    rio_dir* clone_writable() override;
    // Looks the name up first, then creates: exclusive only as far as no
    // one else creates the name in between. Bindings that can ask the
    // system for an exclusive create do so instead.
    o_file* create_new(const char16_t* name) override;
    // Both sides answer the same requests.
    void query(file_query* request) override;
};

// Deletes the whole subtree of dir and then dir itself, the caller keeping
// dir. Failures of single removals are not looked at. Never descends through
// a symbolic link, and never into a directory that does not lie inside dir.
void remove_tree(rio_dir* dir);

// True when equal with ASCII letters compared without case and "\" equal
// to "/" in either name.
bool name_equal_ignore_case(const char16_t* a, const char16_t* b);
