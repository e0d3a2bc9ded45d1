/*
 * A file held in a byte vector, with one position shared by reads and writes and a limit that
 * writes and truncate may not pass. Seeking moves only the position, which may then lie beyond the
 * end; the vector grows at the next write. While failed() is true, read, write and truncate change
 * no data.
 */
#include "runtime/memory_file.h"

#include <algorithm>
#include <cstring>
#include <exception>

memory_file::memory_file(std::vector<std::uint8_t> bytes, std::uint64_t limit)
    : bytes_(std::move(bytes)), limit_(limit)
{
}

memory_file::memory_file(std::string_view bytes) : bytes_(bytes.begin(), bytes.end()) {}

void memory_file::read(void* buffer, std::size_t count, std::size_t& done)
{
    done = 0;
    // At or past the end this is a plain read of 0 bytes, not an error; the test also keeps the
    // subtraction below from wrapping.
    if (failed() || position_ >= bytes_.size())
        return;
    done = std::size_t(std::min<std::uint64_t>(count, bytes_.size() - position_));
    std::memcpy(buffer, bytes_.data() + position_, done);
    position_ += done;
}

void memory_file::write(const void* buffer, std::size_t count, std::size_t& done)
{
    done = 0;
    if (failed() || count == 0)
        return;
    // With limit 10, position 8 and count 5, two bytes are stored and fe_disk_full is then
    // reported for the rest.
    std::uint64_t room = position_ < limit_ ? limit_ - position_ : 0;
    std::size_t n = std::size_t(std::min<std::uint64_t>(count, room));
    if (n != 0) {
        std::uint64_t end = position_ + n;
        try {
            if (end > bytes_.size())
                bytes_.resize(std::size_t(end));  // a seek past the end leaves zeros between
        } catch (const std::exception&) {  // bad_alloc or length_error
            set_error(fe_no_memory);
            return;
        }
        std::memcpy(bytes_.data() + position_, buffer, n);
        position_ = end;
        done = n;
    }
    if (n < count)
        keep_error(fe_disk_full);
}

std::uint64_t memory_file::move_to(bool valid, std::uint64_t position)
{
    if (!valid) {
        keep_error(fe_seek);
        return 0;
    }
    position_ = position;
    return position_;
}

std::uint64_t memory_file::seek(std::uint64_t position)
{
    // Positions stay within INT64_MAX because seek_relative holds them as signed values.
    return move_to(position <= std::uint64_t(INT64_MAX), position);
}

std::uint64_t memory_file::seek_relative(std::int64_t offset)
{
    std::int64_t here = std::int64_t(position_);
    // Compared this way round so that the test itself cannot overflow. From position 10, offset
    // -10 is valid and gives 0, while -11 is refused.
    bool valid = offset >= 0 ? offset <= INT64_MAX - here : offset >= -here;
    // Unsigned sum: when not valid it is never used, and must not overflow.
    return move_to(valid, std::uint64_t(here) + std::uint64_t(offset));
}

std::uint64_t memory_file::seek_from_end(std::int64_t offset)
{
    std::int64_t end = std::int64_t(bytes_.size());
    bool valid = offset >= 0 ? offset <= INT64_MAX - end : offset >= -end;
    return move_to(valid, std::uint64_t(end) + std::uint64_t(offset));
}

void memory_file::truncate(std::uint64_t size)
{
    if (failed())
        return;
    if (size > limit_) {
        set_error(fe_disk_full);
        return;
    }
    try {
        // Growing adds zeros. The position is left alone, so after a cut it may lie past the end.
        bytes_.resize(std::size_t(size));
    } catch (const std::exception&) {
        set_error(fe_no_memory);
    }
}
