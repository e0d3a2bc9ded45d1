#pragma once
// A directory of the file object model on the Linux file system, the file
// layer's root object (the working directory) and the executable's path.
//
// Names cross the interface as UTF-16 and reach the system through the
// file-name codec. New files get permissions 0644, new directories 0755.
#include <cstdint>
#include <string>

#include "runtime/dir.h"
#include "runtime/file.h"
#include "runtime/posix_file.h"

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

    o_file* open_write(const char16_t* name, std::uint8_t flag = 0) override;
    o_file* open_write(i_dir::iterator* entry, std::uint8_t flag = 0) override;
    o_file* open_write(const i_dir::identifier* id, std::uint8_t flag = 0) override;
    rio_file* open_read_write(const char16_t* name, std::uint8_t flag = 0) override;
    rio_file* open_read_write(i_dir::iterator* entry, std::uint8_t flag = 0) override;
    rio_file* open_read_write(const i_dir::identifier* id, std::uint8_t flag = 0) override;
    o_file* create_file(const char16_t* name, std::uint8_t flag = 0) override;
    // O_EXCL: the system refuses a name that exists, links included.
    o_file* create_new(const char16_t* name) override;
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

    // Opens the resolved path; kind 0 read, 1 write, 2 read-write, 3 create,
    // 4 create exclusively.
    posix_file* open_path(const std::string& path, int kind);
    posix_file* open_named(const char16_t* name, int kind);
    posix_file* open_entry(const char* native, int kind);
    i_dir* open_dir_native(const char* native);
    i_dir::iterator* adopt(stat_iterator* it);

    std::string path_;
    std::u16string path_w_;
    bool path_w_made_ = false;
};

// The file layer's root: a directory on the working directory as it was at
// the first call. Never deleted.
posix_dir* get_current_dir();

// The running program's path (readlink of /proc/self/exe), or empty.
std::string exe_path();
