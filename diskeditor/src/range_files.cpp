// Copies between a range of sectors and a file of the working directory.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "diskaccess/disk.h"
#include "diskeditor/dialog_kit.h"
#include "diskeditor/globals.h"
#include "diskeditor/host.h"
#include "diskeditor/range_ops.h"
#include "diskeditor/sector.h"
#include "runtime/file.h"
#include "runtime/message_catalogue.h"
#include "runtime/posix_dir.h"

namespace {

// Progress over the sectors of a copy: a notch every hundredth.
class CopyProgress {
public:
    // 1000 sectors give a step of 10. Below 100 the step is 0 and no progress window appears,
    // which the destructor and SectorDone test as well.
    CopyProgress(std::uint64_t sectors, int caption) : left_(sectors), step_(sectors / 100) {
        if (step_ != 0)
            de_progress_begin(Processor::message_text(caption), &cancelled_);
    }
    // Ends the display on every way out of a copy, early returns included.
    ~CopyProgress() {
        if (step_ != 0)
            de_progress_end();
    }
    void SectorDone() {
        // The total is rounded down, while a copy starting inside a sector can touch one more:
        // 51200 bytes from offset 10 count as 100 sectors of 512 but touch 101. The test keeps
        // left_ from wrapping.
        if (left_)
            --left_;
        if (step_ != 0 && ++since_ == step_) {
            since_ = 0;
            de_progress_count(left_);
            de_progress_step();
        }
    }
    bool Cancelled() const { return cancelled_ != 0; }

private:
    // The progress display gets the address of this byte, so the object must stay in place while a
    // copy runs.
    std::uint8_t cancelled_ = 0;
    std::uint64_t left_;
    std::uint64_t step_;
    std::uint64_t since_ = 0;
};

std::u16string FileNameOf(const icu::UnicodeString& name) {
    return std::u16string(name.getBuffer(), static_cast<std::size_t>(name.length()));
}

// A file without random access can only be used from its beginning, so for it just position 0
// succeeds.
bool SeekFile(file_object* file, std::uint64_t position) {
    auto* random = dynamic_cast<raccess_file*>(file);
    if (!random)
        return position == 0;
    random->seek(position);
    return !file->failed();
}

}  // namespace

// True only if all count bytes were written and flushed. After an error or a cancel, what was
// already written stays in the file.
bool de_write_to_file(const icu::UnicodeString& name, const de_position& start, std::uint32_t file_offset,
                      std::uint32_t count) {
    stddisk* disk = start.disk;
    if (!disk)
        return false;
    posix_dir* dir = get_current_dir();
    const std::u16string file_name = FileNameOf(name);
    // Onto a device or image file another program uses, nothing is written
    // unless the user frees it.
    std::string path;
    if (dir->resolve(file_name.c_str(), path) && !de_file_write_allowed(path, file_offset, count))
        return false;
    std::unique_ptr<o_file> file(dir->open_write(file_name.c_str()));
    if (!file)
        file.reset(dir->create_file(file_name.c_str()));
    if (!file) {
        de_error_box(Processor::message_text(1658));
        return false;
    }
    if (!SeekFile(file.get(), file_offset)) {
        de_error_box(Processor::message_text(1770));
        return false;
    }
    const std::uint32_t size = disk->sector_size;
    std::vector<std::uint8_t> buffer(size);
    std::uint64_t sector = start.sector;
    std::uint32_t offset = start.offset;
    std::uint64_t remaining = count;
    CopyProgress progress(count / size, 1773);
    while (remaining != 0 && !progress.Cancelled()) {
        if (!de_read_sectors(disk, sector, buffer.data(), 1))
            return false;
        // The first part runs to the end of its sector, later ones are whole, and the last is the
        // rest: with 512-byte sectors, offset 500 and count 600 give 12, 512 and 76 bytes.
        const std::size_t part = std::min<std::uint64_t>(size - offset, remaining);
        std::size_t done = 0;
        file->write(buffer.data() + offset, part, done);
        // A short write with no error of its own is marked as a full disk, so the test below
        // catches it.
        if (done != part && !file->failed())
            file->set_error(fe_disk_full);
        if (file->failed()) {
            de_error_box(Processor::message_text(1770));
            return false;
        }
        remaining -= part;
        ++sector;
        offset = 0;
        progress.SectorDone();
    }
    // Flushed before the last look at failed(), so that an error that only shows then still
    // counts.
    file->flush();
    return remaining == 0 && !file->failed();
}

bool de_read_from_file(const icu::UnicodeString& name, const de_position& start, std::uint32_t file_offset,
                       std::uint32_t count) {
    stddisk* disk = start.disk;
    if (!de_may_write(disk) || count == 0)
        return false;
    const std::u16string file_name = FileNameOf(name);
    std::unique_ptr<si_file> file(get_current_dir()->open_file(file_name.c_str()));
    if (!file || !SeekFile(file.get(), file_offset)) {
        de_error_box(Processor::message_text(1428));
        return false;
    }
    const std::uint32_t size = disk->sector_size;
    std::vector<std::uint8_t> buffer(size);
    // Reads exactly part bytes or fails: a file that ends too early is marked fe_end and reported
    // like any other read error.
    const auto read_part = [&](std::uint8_t* into, std::size_t part) {
        std::size_t done = 0;
        file->read(into, part, done);
        if (done != part && !file->failed())
            file->set_error(fe_end);
        if (file->failed()) {
            de_error_box(Processor::message_text(1428));
            return false;
        }
        return true;
    };
    // A range inside one sector becomes a paste into the cached entry, with no disk write here,
    // and fails if that sector is not cached. Longer ranges go straight to the disk below.
    if (start.endSector(count) == start.sector) {
        if (!read_part(buffer.data(), count))
            return false;
        de_sector* entry = de_cache_find(start);
        if (!entry)
            return false;
        de_position at = start;
        entry->paste(buffer.data(), count, at, start.offset, true);
        return true;
    }
    std::uint64_t sector = start.sector;
    std::uint32_t offset = start.offset;
    std::uint64_t remaining = count;
    CopyProgress progress(count / size, 1426);
    // The number of sectors touched, rounded up: offset 500 and count 600 give 1611 / 512 = 3. The
    // cast keeps the sum from wrapping in 32 bits. The action lasts until the function returns, so
    // every write below happens within it.
    const de_write_action action(disk, sector, (std::uint64_t(offset) + count + size - 1) / size);
    if (!action.ok())
        return false;
    while (remaining != 0 && !progress.Cancelled()) {
        const std::size_t part = std::min<std::uint64_t>(size - offset, remaining);
        // A sector filled only in part is read first, so that its other bytes are written back as
        // they were; a whole one needs no reading.
        if (part != size && !de_read_sectors(disk, sector, buffer.data(), 1))
            return false;
        if (!read_part(buffer.data() + offset, part))
            return false;
        if (!de_write_sectors(disk, sector, buffer.data(), 1)) {
            de_range_write_error_box(sector);
            return false;
        }
        // The disk now holds newer bytes than the cached entry, so its buffers are dropped.
        if (de_sector* entry = de_cache_find(disk, sector))
            entry->release_buffers();
        remaining -= part;
        ++sector;
        offset = 0;
        progress.SectorDone();
    }
    // A cancel leaves a remainder and gives false; sectors written by then keep their new
    // contents.
    return remaining == 0;
}
