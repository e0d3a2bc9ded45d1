#pragma once
// The file object model on the Linux file system: files on a descriptor,
// directories on an absolute 8-bit path, their iterators, the file layer's
// root object (the working directory), the executable's path, errno mapped
// to file errors, and the credentials prompt hook.
//
// Names cross the interface as UTF-16 and reach the system through the
// file-name codec. New files get permissions 0644, new directories 0755.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/dir.h"
#include "runtime/file.h"

// A file on an open descriptor, closed with the object. Read, write, flush
// and truncate move nothing once the file carries an error; seeks run
// regardless.
class posix_file : public rio_file {
public:
    explicit posix_file(int descriptor) : fd_(descriptor) {}
    ~posix_file() override;
    posix_file(const posix_file&) = delete;
    posix_file& operator=(const posix_file&) = delete;

    void read(void* buffer, std::size_t count, std::size_t& done) override;
    void write(const void* buffer, std::size_t count, std::size_t& done) override;
    void flush() override;
    std::uint64_t seek(std::uint64_t position) override;
    std::uint64_t seek_relative(std::int64_t offset) override;
    std::uint64_t seek_from_end(std::int64_t offset) override;
    void truncate(std::uint64_t size) override;

    int descriptor() const { return fd_; }

private:
    std::uint64_t seek_to(std::int64_t offset, int whence);

    int fd_;
};

// A directory: only an absolute path, so opening subdirectories costs no
// system call and a missing directory shows at its first use.
class posix_dir : public rio_dir {
public:
    class stat_iterator;
    class iterator;
    class self_iterator;

    // path: absolute 8-bit path; a trailing "/" is dropped (except for "/").
    explicit posix_dir(std::string path);

    si_file* open_file(const char16_t* name, std::uint8_t flag = 0) override;
    si_file* open_file(i_dir::iterator* entry, std::uint8_t flag = 0) override;
    si_file* open_file(const i_dir::identifier* id, std::uint8_t flag = 0) override;
    i_dir* open_dir(const char16_t* name) override;
    i_dir* open_dir(i_dir::iterator* entry) override;
    i_dir* open_dir(const i_dir::identifier* id) override;
    i_dir* open_path_dir(const char16_t** path) override;
    i_dir::iterator* iterate() override;
    i_dir::iterator* find(const char16_t* name) override;
    i_dir::iterator* find(const i_dir::identifier* id) override;
    i_dir::iterator* self() override;
    const char16_t* path() override;
    int compare_dir(i_dir* other) override;
    int compare_identifiers(const i_dir::identifier* a, const i_dir::identifier* b) override;
    void get_space(std::uint64_t& total, std::uint64_t& free, std::uint64_t& available) override;
    bool is_separator(char16_t c) override { return c == u'/'; }
    char16_t separator() override { return u'/'; }

    o_file* open_write(const char16_t* name) override;
    o_file* open_write(i_dir::iterator* entry) override;
    o_file* open_write(const i_dir::identifier* id) override;
    rio_file* open_read_write(const char16_t* name) override;
    rio_file* open_read_write(i_dir::iterator* entry) override;
    rio_file* open_read_write(const i_dir::identifier* id) override;
    o_file* create_file(const char16_t* name) override;
    void remove_file(const char16_t* name) override;
    void rename(const char16_t* old_name, const char16_t* new_name) override;
    void create_dir(const char16_t* name) override;
    void remove_dir(const char16_t* name) override;

    const std::string& native_path() const { return path_; }

    // The absolute 8-bit path of name against this directory: "/" restarts,
    // empty components and "." are skipped, ".." drops one component (never
    // above "/"). False when the name does not convert.
    bool resolve(const char16_t* name, std::string& out) const;
    static std::string resolve_native(const std::string& base, const char* name);

private:
    // The 8-bit name an iterator or identifier of this binding stands for;
    // null for a foreign or failed one.
    static const char* entry_name(i_dir::iterator* entry);
    static const char* entry_name(const i_dir::identifier* id);

    // Opens the resolved path; kind 0 read, 1 write, 2 read-write, 3 create.
    posix_file* open_path(const std::string& path, int kind);
    posix_file* open_named(const char16_t* name, int kind);
    posix_file* open_entry(const char* native, int kind);
    i_dir* open_dir_native(const char* native);
    i_dir::iterator* adopt(stat_iterator* it);

    std::string path_;
    std::u16string path_w_;
    bool path_w_made_ = false;
};

// What both iterators share: the entry's attributes from lstat and, for a
// symbolic link, its path.
class posix_dir::stat_iterator : public i_dir::iterator {
public:
    i_dir::identifier* identifier() override;
    const char16_t* name() override;
    std::uint64_t size() override;
    std::uint64_t allocated_size() override;
    file_type type() override;
    std::int64_t modified() override;
    std::int64_t created() override;
    std::int64_t accessed() override;
    std::int32_t mode() override;
    bool is_hidden() override;
    std::int32_t uid() override;
    std::int32_t gid() override;
    std::uint32_t link_count() override;
    target link_target() override;

    // The current entry's 8-bit name; null when there is none.
    virtual const char* native_name() = 0;
    // Runs lstat on the current entry; false (and the error set) on failure.
    virtual bool load_attributes() = 0;

protected:
    // lstat of path into the attributes; keeps the link path of a link.
    bool stat_path(const std::string& path);
    void forget_entry();
    // Loads the attributes unless an error is set; false when none are had.
    bool have_attributes();

    std::u16string name_w_;
    bool name_w_made_ = false;
    bool loaded_ = false;
    struct stat64 st_ {};
    std::string link_path_;
    bool link_resolved_ = false;
};

// Lists a directory, never yielding "." or "..".
class posix_dir::iterator : public posix_dir::stat_iterator {
public:
    // Takes the open stream and stands on the first entry.
    iterator(const std::string& dir_path, DIR* stream);

    void next() override;
    file_type type() override;
    const char* native_name() override;
    bool load_attributes() override;

private:
    struct dir_closer {
        void operator()(DIR* d) const { closedir(d); }
    };
    std::string prefix_;
    std::unique_ptr<DIR, dir_closer> stream_;
    bool have_entry_ = false;
    std::string entry_;
    unsigned char entry_type_ = DT_UNKNOWN;
};

// The single entry that is a path itself; attributes loaded once on creation.
class posix_dir::self_iterator : public posix_dir::stat_iterator {
public:
    explicit self_iterator(std::string path);

    void next() override;
    const char* native_name() override;
    bool load_attributes() override;

private:
    std::string path_;
    std::string entry_;
};

// The file layer's root: a directory on the working directory as it was at
// the first call. Never deleted.
posix_dir* get_current_dir();

// The running program's path (readlink of /proc/self/exe), or empty.
std::string exe_path();

// The calling thread's errno as a file error; values without a meaning of
// their own give fallback.
file_error errno_to_file_error(file_error fallback);

// Credentials prompt: asked with a directory that stands for a network
// location and its path, returns whether the user gave credentials.
using password_hook = bool (*)(i_dir* location, const char16_t* path);
// global: replaces the process-wide hook and returns the previous one.
// Otherwise overrides for the calling thread (an empty hook is an override)
// and returns its previous override, or all ones when it had none; handing
// that back removes the override.
password_hook set_password_hook(password_hook hook, bool global);
password_hook get_password_hook();
