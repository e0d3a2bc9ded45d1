/*
 * Lays the pattern into one buffer and sends that same buffer out again and again, so memory use
 * follows the chunk size and not the range. Refusals come before the first transfer; once the loop
 * has begun, each way out leads through the flush, and the result names the first thing that went
 * wrong.
 */
#include "wipe/pass_writer.h"

#include "diskaccess/disk.h"

#include <algorithm>
#include <cstring>

void lay_pattern(std::uint8_t* buffer, std::size_t length, const std::uint8_t* pattern,
                 std::size_t pattern_length) {
    if (pattern_length == 1) {
        std::memset(buffer, pattern[0], length);
        return;
    }
    // A 3-byte pattern over 512 bytes ends with a copy at offset 510, cut to 2 bytes.
    for (std::size_t offset = 0; offset < length; offset += pattern_length)
        std::memcpy(buffer + offset, pattern, std::min(pattern_length, length - offset));
}

pass_status write_pattern_pass(stddisk& disk, da_sector first, da_sector count, const std::uint8_t* pattern,
                               std::size_t pattern_length, std::uint32_t chunk_bytes, pass_observer& observer,
                               io_error_answerer* answerer, da_sector* written) {
    const std::uint32_t sector_size = disk.sector_size;
    // Whole sectors only: 131072 bytes hold 32 sectors of 4096. A sector size of 0 gives 0 here
    // instead of a division by zero.
    const da_sector per = sector_size ? chunk_bytes / sector_size : 0;
    const da_sector chunk = std::min(count, per);
    if (count == 0)
        return pass_status::done;
    if (chunk == 0 || !pattern || pattern_length == 0)
        return pass_status::unusable;
    sector_buffer buffer(sector_size, chunk);
    if (!buffer)
        return pass_status::unusable;
    lay_pattern(buffer.data(), buffer.size(), pattern, pattern_length);

    pass_status status = pass_status::done;
    for (da_sector done = 0;;) {
        if (observer.cancelled()) {
            status = pass_status::cancelled;
            break;
        }
        if (done >= count)
            break;
        const da_sector n = std::min(count - done, chunk);
        da_sector taken = 0;
        const bool ok = disk.op_answered(DISK_OP_WRITE, first + done, buffer.data(), n, &taken, answerer);
        if (written)
            *written += taken;
        if (!ok) {
            status = pass_status::write_failed;
            break;
        }
        done += n;
        observer.chunk_written(done, count);
    }
    // The flush stands first in the condition so that it also runs after a cancel or a failed
    // write; its own failure never hides theirs.
    if (!disk.flush() && status == pass_status::done)
        status = pass_status::flush_failed;
    return status;
}
