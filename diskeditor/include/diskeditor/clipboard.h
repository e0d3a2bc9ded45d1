#pragma once
// The editor's clipboard, one for the process and shared by every editor
// window: where a copied block lies and, when it lay inside one cached
// sector, a copy of its bytes. Pasting either edits one cached sector (one
// undo record) or copies the block sector by sector straight to the disk.
#include <cstdint>
#include <memory>
#include "diskeditor/records.h"
class stddisk;

struct ClipboardData {
    std::uint64_t length = 0;  // 0: empty
    std::unique_ptr<std::uint8_t[]> bytes;
    stddisk* source = nullptr;
    std::uint64_t first_sector = 0;
    std::uint32_t first_offset = 0;
    std::uint64_t last_sector = 0;
    std::uint32_t last_offset = 0;
    std::int32_t kind = 0;
};

ClipboardData& de_clipboard();
// The range's previous half is the block's first byte, its current half the last.
void de_clipboard_capture(const de_position& range, std::int32_t kind);
bool de_clipboard_crosses(const de_position& target);
std::uint64_t de_clipboard_end_sector(const de_position& target);
bool de_clipboard_fits_view(const de_position& target, std::int32_t kind);
// False when nothing was pasted or a straight-to-disk copy stopped early.
bool de_clipboard_paste(const de_position& target);
void de_clipboard_clear();
