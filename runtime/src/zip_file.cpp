/*
 * Reads members of a zip archive held in another file, the container. Construction finds the end
 * record and loads the whole central directory into memory; iterators then step through that block
 * by offset. Opening a member checks its local header against the directory entry and prepares a
 * stream that copies or inflates the data while keeping a running CRC. Iterators and opened files
 * point back to the archive and use its directory block or container, so the archive must outlive
 * them. Open files share the container's position, so each seeks before it reads.
 */
#include "runtime/zip_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "runtime/le_bytes.h"

namespace {

using Processor::Get16;
using Processor::Get32;

constexpr std::uint32_t end_record_signature = 0x06054b50;
constexpr std::uint32_t local_header_signature = 0x04034b50;
// These are the fixed parts only. Names and other variable fields follow them, with lengths stored
// in the header.
constexpr std::size_t end_record_size = 22;
constexpr std::size_t central_header_size = 46;
constexpr std::size_t local_header_size = 30;
constexpr std::size_t input_buffer_size = 0x8000;

// Reads count bytes at position; 0 when all came, else the error for the
// caller: fe_read when the container failed, fe_corrupt when it ended early.
file_error read_at(ri_file* container, std::uint64_t position, void* buffer, std::size_t count)
{
    container->seek(position);
    if (container->failed())
        return fe_read;
    std::size_t got = 0;
    // The container may deliver less than asked, so reading goes on until the count is reached or
    // nothing more comes.
    while (got < count) {
        std::size_t n = 0;
        container->read(static_cast<std::uint8_t*>(buffer) + got, count - got, n);
        if (container->failed())
            return fe_read;
        if (n == 0)
            return fe_corrupt;
        got += n;
    }
    return fe_none;
}

// Size of the central header at offset, or 0 when it does not lie whole
// inside the block.
std::size_t header_extent(const std::vector<std::uint8_t>& block, std::size_t offset)
{
    // Testing the offset first keeps the subtraction from wrapping below zero.
    if (offset > block.size() || block.size() - offset < central_header_size)
        return 0;
    const std::uint8_t* h = block.data() + offset;
    // The three lengths are the name, the extra field and the comment. A name of 5 bytes with
    // nothing else gives 46 + 5 = 51, which is also the distance to the next header.
    std::size_t extent = central_header_size + Get16(h + 28) + Get16(h + 30) + Get16(h + 32);
    return block.size() - offset < extent ? 0 : extent;
}

}  // namespace

// ---- zip_file

zip_file::zip_file(ri_file* container) : container_(container) { read_directory(); }

void zip_file::read_directory()
{
    if (!container_) {
        set_error(fe_invalid);
        return;
    }
    std::uint64_t total = container_->size();
    if (container_->failed()) {
        set_error(fe_read);
        return;
    }
    // The end record is the last thing in the archive but for a comment of
    // at most 0xffff bytes: search backwards from 18 bytes before the end.
    std::uint64_t top = total > 18 ? total - 18 : 0;
    // The window is how far back from top the search may go. Stopping at top - 1 keeps every read
    // position at 1 or above: 200 bytes give top 182 and window 181.
    std::uint64_t window = top == 0 ? 0 : std::min<std::uint64_t>(top - 1, 0xffed);
    // Holds for containers of 23 bytes or fewer.
    if (window <= 4) {
        set_error(fe_corrupt);
        return;
    }
    std::vector<std::uint8_t> buffer;
    try {
        buffer.resize(1024);
    } catch (const std::bad_alloc&) {
        set_error(fe_no_memory);
        return;
    }
    std::uint64_t found = 0;
    bool hit = false;
    // The first round tests only the last place a record without a comment can be, 22 bytes before
    // the end. Later rounds step back by 1020 but read 1024, so neighbouring blocks overlap by 4
    // bytes and a signature across their border is still found.
    for (std::uint64_t distance = 4;; distance = std::min<std::uint64_t>(distance + 1020, window)) {
        std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(distance, 1024));
        std::uint64_t start = top - distance;
        if (file_error e = read_at(container_, start, buffer.data(), length)) {
            set_error(e);
            return;
        }
        // Goes from the highest offset down, so the signature nearest the end of the container
        // wins.
        for (std::size_t i = length - 4 + 1; i-- > 0;) {
            if (Get32(buffer.data() + i) == end_record_signature) {
                found = start + i;
                hit = true;
                break;
            }
        }
        if (hit || distance >= window)
            break;
    }
    if (!hit) {
        set_error(fe_corrupt);
        return;
    }

    std::uint8_t record[end_record_size];
    if (file_error e = read_at(container_, found, record, sizeof record)) {
        set_error(e == fe_read ? fe_read : fe_corrupt);
        return;
    }
    std::uint16_t this_disk = Get16(record + 4);
    std::uint16_t directory_disk = Get16(record + 6);
    std::uint16_t entries_here = Get16(record + 8);
    std::uint16_t entries = Get16(record + 10);
    std::uint32_t size = Get32(record + 12);
    std::uint32_t offset = Get32(record + 16);
    // Archives split over several disks and archives without entries are refused. The sum is made
    // in 64 bits so it cannot wrap, and the test keeps base_ from going below zero.
    if (entries_here != entries || this_disk != 0 || directory_disk != 0 || entries == 0 ||
        found < static_cast<std::uint64_t>(size) + offset) {
        set_error(fe_corrupt);
        return;
    }
    entry_count_ = entries;
    // Offsets in the archive count from its own start, which need not be the start of the
    // container. With the record at 5000, size 300 and offset 4200, base_ is 500 and the directory
    // is read at 4700.
    base_ = found - size - offset;
    try {
        directory_.resize(size);
    } catch (const std::bad_alloc&) {
        set_error(fe_no_memory);
        return;
    }
    if (file_error e = read_at(container_, found - size, directory_.data(), size)) {
        directory_.clear();
        set_error(e == fe_read ? fe_read : fe_corrupt);
        return;
    }
    // Set only after the full directory is in memory; iterate and open_file refuse to work without
    // it.
    has_directory_ = true;
    clear_error();
}

i_dir::iterator* zip_file::iterate()
{
    if (!has_directory_) {
        set_error(fe_corrupt);
        return nullptr;
    }
    // The caller owns the iterator, which already stands on the first entry. It may itself have
    // failed if that entry is damaged, and this is recorded on the iterator.
    auto* it = new (std::nothrow) zip_iterator(this);
    set_error(it ? fe_none : fe_no_memory);
    return it;
}

// Linear search in directory order, so the first of several equal names is returned. The caller
// owns the iterator.
i_dir::iterator* zip_file::find(const char16_t* name)
{
    i_dir::iterator* it = iterate();
    if (!it)
        return nullptr;
    while (!it->failed()) {
        const char16_t* member = it->name();
        if (member && name && name_equal_ignore_case(member, name)) {
            clear_error();
            return it;
        }
        it->next();
    }
    // Passes on why the walk stopped: fe_end when no name matched, fe_corrupt when a header was
    // damaged. A null name matches nothing.
    set_error(it->error());
    delete it;
    return nullptr;
}

si_file* zip_file::open_file(i_dir::iterator* entry, std::uint8_t)
{
    auto* it = dynamic_cast<zip_iterator*>(entry);
    // Only this archive's own iterators point into this directory block.
    if (!it || it->failed() || it->archive() != this || !has_directory_) {
        set_error(fe_invalid);
        return nullptr;
    }
    auto* file = new (std::nothrow) file_in_zip(this, it->header_offset());
    // Reports only whether the object could be allocated. Trouble met while opening the member is
    // recorded in the file, so callers must check that too.
    set_error(file ? fe_none : fe_no_memory);
    return file;
}

si_file* zip_file::open_file(const char16_t* name, std::uint8_t flag)
{
    // The iterator may go away on return because the new file takes only the header offset from
    // it.
    std::unique_ptr<i_dir::iterator> it(find(name));
    if (!it)
        return nullptr;
    return open_file(it.get(), flag);
}

si_file* zip_file::open_file(const i_dir::identifier*, std::uint8_t)
{
    set_error(fe_not_supported);
    return nullptr;
}

// The archive is flat.
i_dir* zip_file::open_dir(const char16_t*)
{
    set_error(fe_not_supported);
    return nullptr;
}

i_dir* zip_file::open_dir(i_dir::iterator*)
{
    set_error(fe_not_supported);
    return nullptr;
}

i_dir* zip_file::open_dir(const i_dir::identifier*)
{
    set_error(fe_not_supported);
    return nullptr;
}

i_dir* zip_file::open_path_dir(const char16_t**)
{
    set_error(fe_not_supported);
    return nullptr;
}

i_dir::iterator* zip_file::find(const i_dir::identifier*)
{
    set_error(fe_not_supported);
    return nullptr;
}

i_dir::iterator* zip_file::self()
{
    set_error(fe_not_supported);
    return nullptr;
}

// Only the very same object compares equal; another zip_file on the same container gives 2.
int zip_file::compare_dir(i_dir* other) { return other == this ? 0 : 2; }

int zip_file::compare_identifiers(const i_dir::identifier*, const i_dir::identifier*) { return 0; }

// ---- zip_iterator

zip_iterator::zip_iterator(const zip_file* archive) : archive_(archive), left_(archive->entry_count())
{
    load();
}

bool zip_iterator::load()
{
    const std::vector<std::uint8_t>& block = archive_->central_directory();
    // This check comes before any field is read, so a header accepted here lies whole inside the
    // block, its name included.
    if (header_extent(block, at_) == 0) {
        set_error(fe_corrupt);
        name_.clear();
        return false;
    }
    const std::uint8_t* h = block.data() + at_;
    std::uint16_t length = Get16(h + 28);
    // Names match as stored: each byte is one unit, no code page applied.
    name_.assign(length, u'\0');
    for (std::uint16_t i = 0; i < length; ++i)
        name_[i] = h[central_header_size + i];
    return true;
}

void zip_iterator::next()
{
    if (failed())
        return;
    // left_ counts the current entry too. With 3 entries, two calls move on and the third sets
    // fe_end.
    if (left_ <= 1) {
        set_error(fe_end);
        return;
    }
    // The extent cannot be 0 here, since load accepted this header and the iterator has not
    // failed.
    at_ += header_extent(archive_->central_directory(), at_);
    --left_;
    load();
}

// The pointer is good until next() replaces the name.
const char16_t* zip_iterator::name() { return failed() ? nullptr : name_.c_str(); }

std::uint64_t zip_iterator::size()
{
    return failed() ? 0 : Get32(archive_->central_directory().data() + at_ + 24);
}

std::uint64_t zip_iterator::allocated_size()
{
    // The compressed size, that is, the room the data takes in the archive.
    return failed() ? 0 : Get32(archive_->central_directory().data() + at_ + 20);
}

// ---- file_in_zip

file_in_zip::file_in_zip(zip_file* archive, std::size_t header) : archive_(archive), header_(header)
{
    // The header offset must come from an iterator that has not failed, as the fields are read
    // without another bounds check.
    const std::uint8_t* h = archive->central_directory().data() + header;
    method_ = Get16(h + 10);
    expected_crc_ = Get32(h + 16);
    std::uint32_t compressed = Get32(h + 20);
    std::uint32_t uncompressed = Get32(h + 24);
    size_ = uncompressed;
    // Only stored (0) and deflated (8) members can be read.
    if (method_ != 0 && method_ != 8) {
        set_error(fe_not_supported);
        return;
    }
    local_header_ = archive->base() + Get32(h + 42);
    std::uint8_t local[local_header_size];
    if (file_error e = read_at(archive->container(), local_header_, local, sizeof local)) {
        set_error(e);
        return;
    }
    // With this flag the CRC and sizes follow the data, so the local copies cannot be compared and
    // the directory's values are relied on.
    bool sizes_later = (Get16(local + 6) & 0x8) != 0;
    if (Get32(local) != local_header_signature || Get16(local + 8) != method_ ||
        (!sizes_later &&
         (Get32(local + 14) != expected_crc_ || Get32(local + 18) != compressed || Get32(local + 22) != uncompressed))) {
        set_error(fe_corrupt);
        return;
    }
    // The name and extra lengths are taken from the local header, because its extra field may
    // differ in length from the one in the directory.
    position_ = local_header_ + local_header_size + Get16(local + 26) + Get16(local + 28);
    if (method_ == 8) {
        try {
            input_.resize(input_buffer_size);
            inflater_ = std::make_unique<z_stream>();
        } catch (const std::bad_alloc&) {
            set_error(fe_no_memory);
            return;
        }
        // Zeroed allocator fields make zlib use its own, and a zero avail_in means no input is
        // waiting.
        std::memset(inflater_.get(), 0, sizeof(z_stream));
        // The negative window size selects raw deflate data, as zip members carry no zlib header.
        if (inflateInit2(inflater_.get(), -MAX_WBITS) != Z_OK) {
            // Without this the destructor would call inflateEnd on a stream that was never set up.
            inflater_.reset();
            set_error(fe_no_memory);
            return;
        }
    }
    crc_ = 0;
    compressed_left_ = compressed;
    uncompressed_left_ = uncompressed;
}

file_in_zip::~file_in_zip()
{
    if (inflater_)
        inflateEnd(inflater_.get());
}

bool file_in_zip::seek_container(std::uint64_t position)
{
    ri_file* container = archive_->container();
    container->seek(position);
    if (container->failed()) {
        keep_error(fe_read);
        return false;
    }
    return true;
}

// Delivers up to count bytes and may deliver fewer. A done of 0 without an error is the end of the
// data.
void file_in_zip::read(void* buffer, std::size_t count, std::size_t& done)
{
    done = 0;
    if (count == 0 || failed())
        return;
    // The checksum is compared only by a read made after the last byte. Callers must therefore
    // read until done is 0 to learn of damage, by which time they already hold the data.
    if (uncompressed_left_ == 0) {
        if (crc_ != expected_crc_)
            set_error(fe_corrupt);
        return;
    }
    // Limiting to what is left makes the cast lossless: a count of 4096 with 100 bytes left gives
    // 100.
    auto want = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, uncompressed_left_));
    ri_file* container = archive_->container();
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t delivered = 0;

    if (method_ == 0) {
        std::uint32_t take = std::min(want, compressed_left_);
        // Another open member may have moved the container since the last call, so the position is
        // set again.
        if (take > 0 && seek_container(position_)) {
            while (delivered < take) {
                std::size_t n = 0;
                container->read(out + delivered, take - delivered, n);
                if (container->failed()) {
                    keep_error(fe_read);
                    break;
                }
                if (n == 0)
                    break;
                delivered += n;
            }
        }
        // Advances only by what arrived, so a later read goes on at the right byte after a short
        // one.
        position_ += delivered;
        compressed_left_ -= static_cast<std::uint32_t>(delivered);
    } else {
        z_stream& z = *inflater_;
        z.next_out = out;
        z.avail_out = want;
        while (z.avail_out > 0) {
            // Refills only when the last chunk is used up. Input left over from one call stays in
            // input_ for the next, which is why the buffer belongs to the object.
            if (z.avail_in == 0 && compressed_left_ > 0) {
                std::uint32_t chunk = std::min<std::uint32_t>(compressed_left_, input_buffer_size);
                if (!seek_container(position_))
                    break;
                std::size_t got = 0;
                container->read(input_.data(), chunk, got);
                if (container->failed()) {
                    keep_error(fe_read);
                    break;
                }
                if (got == 0)
                    break;
                position_ += got;
                compressed_left_ -= static_cast<std::uint32_t>(got);
                z.next_in = input_.data();
                z.avail_in = static_cast<uInt>(got);
            }
            // The end of the stream, damaged data and a lack of further input all leave the loop
            // here. Output produced before that still counts through avail_out.
            if (inflate(&z, Z_SYNC_FLUSH) != Z_OK)
                break;
        }
        delivered = want - z.avail_out;
    }

    // Covers the delivered bytes only, also after an error partway, so the CRC stays in step with
    // what the caller received.
    crc_ = static_cast<std::uint32_t>(crc32(crc_, out, static_cast<uInt>(delivered)));
    uncompressed_left_ -= static_cast<std::uint32_t>(delivered);
    // Bytes are still owed at this point, so getting none means the data ended early or could not
    // be decoded.
    if (delivered == 0)
        keep_error(fe_corrupt);
    done = delivered;
}

// The stream runs forward only; to start again, open the member anew from the archive.
void file_in_zip::rewind() { keep_error(fe_not_supported); }
