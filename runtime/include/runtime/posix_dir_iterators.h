#pragma once
// The iterators of a POSIX directory: its listing and the one entry that is
// a path itself.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/posix_dir.h"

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
