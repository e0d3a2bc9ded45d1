#pragma once
// Base of every file, directory and directory iterator: the kept error code,
// the entry kinds and the request records of query that more than one layer
// knows.
#include <cstdint>
#include <string>

// Error kept by every file object; the file-system drivers also throw it.
enum file_error : std::int32_t {
    fe_none = 0,
    fe_read = 1,           // read failed; the medium under an archive failed
    fe_end = 2,            // end of data or iteration; a short read
    fe_write = 3,          // write, flush or truncate failed
    fe_disk_full = 4,      // no room; a short write
    fe_seek = 5,
    fe_no_memory = 6,      // also: a name failed to convert
    fe_invalid = 7,        // invalid argument, or opening failed
    fe_remove = 8,
    fe_rename = 9,
    fe_create = 10,        // also: a reserved device name in a Windows-style path
    fe_not_ready = 11,     // busy, no such device, no medium
    fe_read_only = 12,
    fe_corrupt = 13,       // archive structure, checksum, file-system structure
    fe_not_supported = 14,
    fe_cancelled = 15,     // the user declined a credentials prompt
    fe_in_use = 16,        // a name that cannot be removed while it is used
    fe_not_found = 17,
    fe_exists = 19,
};

// What an entry is. Drive handlers add kinds of their own, so any 32-bit
// value may appear.
enum file_type : std::int32_t {
    ft_regular = 0,
    ft_char_device = 1,
    ft_block_device = 2,
    ft_fifo = 3,
    ft_socket = 4,
    ft_symlink = 5,
    ft_directory = 7,
    ft_floppy = 8,
    ft_removable = 9,
    ft_volume = 10,
    ft_network_drive = 11,
    ft_cdrom = 12,
    ft_drive = 16,        // drive of no particular kind
    ft_drive_list = 17,   // the root that lists the drives
    ft_network = 18,
    ft_workgroup = 19,
    ft_host = 20,
    ft_share = 21,
};

// Request codes are four ASCII letters stored lowest byte first.
constexpr std::uint32_t file_query_code(const char (&letters)[5])
{
    return std::uint32_t(std::uint8_t(letters[0])) | std::uint32_t(std::uint8_t(letters[1])) << 8 |
           std::uint32_t(std::uint8_t(letters[2])) << 16 | std::uint32_t(std::uint8_t(letters[3])) << 24;
}

// A request to file_object::query: the code, then fields that depend on it.
// Requests with further fields derive from this record.
struct file_query {
    std::uint32_t code = 0;
};

// The common request shape: two UTF-16 texts whose use depends on the code.
struct file_text_query : file_query {
    const char16_t* first = nullptr;
    const char16_t* second = nullptr;
};

// "USED": asks a drive whether it refuses writes because the system uses
// its volume by other means (a mount, swap, another program); the answer is
// the text naming that use (UTF-8), empty when it refuses none. Whoever asks
// and whichever drive answers share this one record, so that both read the
// same layout.
struct WriteRefusalRequest : file_query {
    static constexpr std::uint32_t kCode = file_query_code("USED");
    WriteRefusalRequest() { code = kCode; }
    std::string text;
};

// "CCHG": asks a removable drive how often its medium has changed, so that
// a dialog waiting for a medium sees one come. Shared the same way.
struct MediaChangesRequest : file_query {
    static constexpr std::uint32_t kCode = file_query_code("CCHG");
    MediaChangesRequest() { code = kCode; }
    std::uint32_t changes = 0;
};

class file_object {
public:
    virtual ~file_object() = default;

    // Requests that only some objects understand; the base knows none.
    virtual void query(file_query* request);

    file_error error() const { return error_; }
    bool failed() const { return error_ != fe_none; }
    void set_error(file_error error) { error_ = error; }
    void clear_error() { error_ = fe_none; }
    // Files keep their first error: a later failure does not replace it.
    void keep_error(file_error error)
    {
        if (error_ == fe_none)
            error_ = error;
    }

protected:
    file_object() = default;
    file_object(const file_object&) = default;
    file_object& operator=(const file_object&) = default;

private:
    file_error error_ = fe_none;
};
