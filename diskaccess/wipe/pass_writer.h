#pragma once
// One write pass of a byte pattern over a range of a disk, the one writer of
// the built-in overwrite and of the wipe engine: the range goes out in
// chunks through one sector-aligned buffer that holds the pattern laid end to
// end from offset 0 (so every chunk starts with the pattern's first byte),
// the observer hears of every chunk written and is asked whether to stop
// before each chunk and after the last, and the device is flushed at the end
// of the pass however it ended: a pass counts only once the device holds it.
#include "diskaccess/da_types.h"

#include <cstddef>
#include <cstdint>

class stddisk;
class io_error_answerer;

enum class pass_status {
    done,
    write_failed,  // the disk layer gave up on a chunk
    cancelled,
    flush_failed,  // everything was written, the device did not take it
    unusable,      // no pattern, a sector larger than a chunk, or no memory
};

class pass_observer {
public:
    virtual ~pass_observer() = default;
    // `done` sectors of the pass's `total` are written.
    virtual void chunk_written(da_sector done, da_sector total) = 0;
    virtual bool cancelled() = 0;
};

// `chunk_bytes`: the most a chunk holds. `answerer`: who answers the
// read/write error question for the pass's own transfers (none: the
// process-wide hook). `written`, when given, grows by the sectors the disk
// layer counts as written, a failed chunk's among them.
[[nodiscard]] pass_status write_pattern_pass(stddisk& disk, da_sector first, da_sector count,
                                             const std::uint8_t* pattern, std::size_t pattern_length,
                                             std::uint32_t chunk_bytes, pass_observer& observer,
                                             io_error_answerer* answerer = nullptr,
                                             da_sector* written = nullptr);

// Copies of the pattern end to end from offset 0, the last one cut.
void lay_pattern(std::uint8_t* buffer, std::size_t length, const std::uint8_t* pattern,
                 std::size_t pattern_length);
