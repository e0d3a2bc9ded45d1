#pragma once
// The editor's host: the application that runs editor windows and the
// capability object through which it grants (or withholds) editing. Every
// write of the editor goes through de_write_sectors, which asks both.
#include <cstdint>
#include <string>

#include "diskaccess/device_use.h"

class FXQuorvelApp;
class stddisk;

class de_specimen {
public:
    virtual ~de_specimen() = default;
    // Editing commands are offered and edits are written.
    virtual bool may_edit() = 0;
    // The editor window is the application's main window.
    virtual bool is_main_window() = 0;
};

// Registers the host and builds the editor globals; once, before the first window.
void de_set_host(FXQuorvelApp* application, de_specimen* specimen);
// Frees the editor globals; once, after the last window.
void de_release_host();

FXQuorvelApp* de_host_app();
de_specimen* de_host_specimen();

// The host lets the editor write and the disk was opened for writing.
bool de_may_write(const stddisk* disk);

// The one way the editor writes a disk: refused (false, nothing written)
// unless de_may_write holds right now; otherwise the write's own result.
bool de_write_sectors(stddisk* disk, std::uint64_t first, const void* buffer, std::uint64_t count);

// Whether a copy may write `count` bytes from byte `offset` of the file at
// `path` (absolute): a device, or an existing file (an image), that another
// program uses is asked about as before any other write (look again or
// stop writing: nothing written); a new file, or one nobody else uses, may
// be written.
bool de_file_write_allowed(const std::string& path, std::uint64_t offset, std::uint64_t count);

// One write action of the editor (a sector's edits, a fill, a paste, a file
// read into a range): the sectors it will write are looked at before its
// first write, and asked about while another program uses them (look again
// or stop writing). Its writes reach the disk only while it lives and only
// where the look found no use.
class de_write_action {
public:
    de_write_action(const stddisk* disk, std::uint64_t first, std::uint64_t count);
    de_write_action(const de_write_action&) = delete;
    de_write_action& operator=(const de_write_action&) = delete;
    // The range may be written.
    bool ok() const { return ok_; }

private:
    da_device_use_scope scope_;
    bool ok_ = false;
};
