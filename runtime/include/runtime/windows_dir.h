#pragma once
// Directories with Windows-style paths (drive letters, backslashes, UNC
// names of network shares), the one entry identifier, and the entry that
// stands for the computer root.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/dir.h"

// Base of the volume drivers' and the mount manager's directories. It keeps
// the directory's full path and turns every name it is given into one
// normalised full path. Note that inside this class and its subclasses the
// plain name `identifier` means windows_dir::identifier.
class windows_dir : public rio_dir {
public:
    class identifier;
    class root_iterator;

    using i_dir::open_dir;
    // Opens the directory named by the identifier's name; none for no or a
    // foreign identifier (fe_invalid).
    i_dir* open_dir(const i_dir::identifier* id) override;
    // Cut after the last ":", "/" or "\"; open_dir of the part before, or of
    // "." when there is none.
    i_dir* open_path_dir(const char16_t** path) override;
    const char16_t* path() override;

    // Normalised full path of name against this directory: drives end up as
    // "X:\a\b\", shares as "\\server\share\a\", device names as "\\?\a\",
    // and the drive list as the empty text. False for a malformed name (out
    // untouched); throws fe_create for a reserved device name.
    bool full_path(std::u16string& out, const char16_t* name) const;
    static bool full_path(std::u16string_view base, const char16_t* name, std::u16string& out);

protected:
    explicit windows_dir(std::u16string path) : path_(std::move(path)) {}

    // full_path for the named operations: on failure none of out is touched
    // and the error becomes fe_create for a reserved name, else when_false.
    bool resolve(const char16_t* name, std::u16string& out, file_error when_false);

    std::u16string path_;
};

// Names an entry independently of the iterator that found it: a shared block
// with the UTF-16 name and extra bytes whose meaning belongs to the directory
// that made it. The count is atomic: a copy made on one thread may be
// handed to another (a folder tree's worker lists from such copies).
class windows_dir::identifier : public i_dir::identifier {
public:
    explicit identifier(const char16_t* name = nullptr, const void* extra = nullptr,
                        std::size_t extra_length = 0);
    identifier(const identifier& other);
    identifier& operator=(const identifier&) = delete;
    ~identifier() override;

    i_dir::identifier* clone() const override;

    const char16_t* name() const { return block_->name(); }
    // None when the identifier was made without extra bytes.
    const std::uint8_t* extra() const { return block_->extra; }
    std::size_t extra_length() const { return block_->extra_length; }

private:
    struct block {
        std::atomic<std::uint32_t> count;
        std::size_t extra_length;
        const std::uint8_t* extra;
        char16_t* name() { return reinterpret_cast<char16_t*>(this + 1); }
    };
    static block* empty_block();

    block* block_;
};

// The single entry of the computer root: empty name, size 0, type
// ft_drive_list, no identifier; next does nothing.
class windows_dir::root_iterator : public i_dir::iterator {
public:
    void next() override {}
    i_dir::identifier* identifier() override { return nullptr; }
    const char16_t* name() override { return u""; }
    std::uint64_t size() override { return 0; }
    file_type type() override { return ft_drive_list; }
    bool is_root() override { return true; }
};
