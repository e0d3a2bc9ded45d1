/*
 * Keeps the bytes an edit replaces together with the cursor place, and puts both back: restore
 * writes the old bytes into the sector's modified copy, and restore_position moves the cursor.
 */
#include "diskeditor/undo.h"

#include <cstring>

#include "diskeditor/sector.h"

de_undo::de_undo(const de_position& position, std::int32_t offset)
    : offset(offset),
      cursor_offset(static_cast<std::int32_t>(position.offset)),
      column(position.column),
      nibble(position.nibble) {}

void de_undo::restore_position(de_position& position) const {
    de_position at;
    at.init(position.disk, position.sector, static_cast<std::uint32_t>(cursor_offset), column, nibble);
    position.moveTo(at);
}

template <class Value>
void UndoValue<Value>::restore(de_sector& sector) {
    std::uint8_t* at = sector.modified_bytes();
    if (!at)
        return;
    // The lowest byte goes first on every host: 0x11223344 is put back as 44 33 22 11.
    for (std::size_t i = 0; i < sizeof(Value); ++i)
        at[offset + static_cast<std::int32_t>(i)] = static_cast<std::uint8_t>(old_value >> (8 * i));
}

// The template's body is in this file, so other files can link only against these four widths.
template class UndoValue<std::uint8_t>;
template class UndoValue<std::uint16_t>;
template class UndoValue<std::uint32_t>;
template class UndoValue<std::uint64_t>;

de_undo_paste::de_undo_paste(const de_position& position, const std::uint8_t* old, std::uint32_t length,
                             std::int32_t offset)
    : de_undo(position, offset), old_bytes(old, old + length) {}

void de_undo_paste::restore(de_sector& sector) {
    std::uint8_t* at = sector.modified_bytes();
    if (at && !old_bytes.empty())
        std::memcpy(at + offset, old_bytes.data(), old_bytes.size());
}
