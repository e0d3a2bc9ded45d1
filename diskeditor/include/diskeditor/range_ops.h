#pragma once
// Operations over a range of sectors: fill, search, and copies between a
// range and a file in the working directory. A range is a de_position
// whose previous half is its first byte and whose current half its last.
// Writes go through de_write_sectors and stop at the first that fails,
// naming its sector; sectors already written stay written.
#include <cstdint>

#include <unicode/coll.h>
#include <unicode/unistr.h>

#include "diskeditor/records.h"

struct de_search_request;

// Inside one sector the fill is an undoable edit of the cached entry; over
// several sectors it writes at once. False when refused or stopped early.
bool de_fill_range(const de_position& range, std::uint8_t byte);

// Forward from `start` to the end of `last_sector`. True with `out` on the
// match; false with `out` where the search stopped (the last byte of the
// last sector when nothing was found).
bool de_search(de_position& out, const de_position& start, std::uint64_t last_sector, de_search_request& request,
               bool wide, icu::Collator* collator);

// The range's bytes into the file at `file_offset`; an existing file is
// not truncated. Only reads the disk. True when every byte was copied.
bool de_write_to_file(const icu::UnicodeString& name, const de_position& start, std::uint32_t file_offset,
                      std::uint32_t count);
// The file's bytes from `file_offset` into the range. True when every byte
// was copied.
bool de_read_from_file(const icu::UnicodeString& name, const de_position& start, std::uint32_t file_offset,
                       std::uint32_t count);
