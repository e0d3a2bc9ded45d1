#pragma once
// Undo records: one per accepted edit of a cached sector, holding the bytes
// the edit replaced and where the cursor stood.
#include <cstdint>
#include <vector>

#include "diskeditor/records.h"

class de_sector;

class de_undo : public list_element {
public:
    de_undo(const de_position& position, std::int32_t offset);
    // Writes the old bytes back into the sector's modified copy.
    virtual void restore(de_sector& sector) = 0;
    // The position moves back to where the edit was made.
    void restore_position(de_position& position) const;

    std::int32_t offset;
    std::int32_t cursor_offset;
    std::uint8_t column;
    std::uint8_t nibble;
};

// 1, 2, 4 or 8 old bytes, little-endian.
template <class Value>
class UndoValue : public de_undo {
public:
    UndoValue(const de_position& position, std::int32_t offset, Value old)
        : de_undo(position, offset), old_value(old) {}
    void restore(de_sector& sector) override;
    Value old_value;
};

using de_undo_byte = UndoValue<std::uint8_t>;
using de_undo_word = UndoValue<std::uint16_t>;
using de_undo_dword = UndoValue<std::uint32_t>;
using de_undo_qword = UndoValue<std::uint64_t>;

class de_undo_paste : public de_undo {
public:
    de_undo_paste(const de_position& position, const std::uint8_t* old_bytes, std::uint32_t length,
                  std::int32_t offset);
    void restore(de_sector& sector) override;
    std::vector<std::uint8_t> old_bytes;
};
