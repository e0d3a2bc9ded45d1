#pragma once
// The sector cache: one entry per shown sector with the bytes as read, a
// modified copy that takes every edit, the sector's undo records and two
// derived tables. Nothing reaches the disk until an entry is written back.
#include <array>
#include <cstdint>
#include <memory>

#include <unicode/ucnv.h>

#include "diskeditor/records.h"

class stddisk;

class de_sector : public list_element {
public:
    de_sector(stddisk* disk, std::uint64_t sector);
    ~de_sector() override;

    // What to show: the modified copy, else the read copy (read on first use).
    const std::uint8_t* data();
    // Two upper-case hex digits, "??" when unreadable; `out` holds 3 chars.
    void hex_text(char* out, std::uint32_t offset);
    char16_t char_at(std::uint32_t offset, UConverter* converter, std::uint32_t* start, std::uint32_t* count,
                     bool* first_byte);
    void begin_modify();
    void set_byte(de_position& position, std::uint32_t offset, std::uint8_t value, bool force);
    void set_word(de_position& position, std::uint32_t offset, std::uint16_t value, bool force);
    void set_dword(de_position& position, std::uint32_t offset, std::uint32_t value, bool force);
    void set_qword(de_position& position, std::uint32_t offset, std::uint64_t value, bool force);
    void paste(const std::uint8_t* source, std::uint32_t length, de_position& position, std::uint32_t offset,
               bool force);
    void undo(de_position& position);
    void discard();
    void revert_byte(std::uint32_t offset);
    bool is_modified(std::uint32_t offset);
    // Writes the modified copy when allowed. A refused or failed write keeps
    // the edits (false; a failure is named to the user); otherwise the
    // buffers are dropped so the next use reads the disk again.
    bool write_back();
    void release_buffers();
    void build_char_map(UConverter* converter);
    void classify_entries();
    // The sector counts as changed while edits can be undone.
    bool has_changes() const { return !undo_list.empty(); }
    // Whether edits may be made here now (readable, host and disk allow).
    bool may_edit();
    std::uint8_t* modified_bytes() { return modified_.get(); }
    std::uint32_t size() const { return size_; }

    stddisk* disk;
    std::uint64_t sector;
    std::uint8_t readable = 1;
    std::int32_t references = 0;
    std::array<std::int32_t, 16> entry_kinds{};
    de_list undo_list{true};

private:
    template <class Value>
    void set_value(de_position& position, std::uint32_t offset, Value value, bool force);

    std::uint32_t size_;
    std::unique_ptr<std::uint8_t[]> read_;
    std::unique_ptr<std::uint8_t[]> modified_;
    std::unique_ptr<std::uint8_t[]> char_map_;
    std::string map_codepage_;
    bool map_valid_ = false;
};

de_sector* de_cache_find(const de_position& position);
de_sector* de_cache_find(const stddisk* disk, std::uint64_t sector);
de_sector* de_cache_create(const de_position& position, bool counted);
void de_cache_release(const de_position& position, bool counted);
// The entry of the position's sector, made (counted) when missing.
de_sector* de_sector_of(const de_position& position);
// Kinds of the sixteen 32-byte directory entries of a sector.
void de_classify_dir_entries(const std::uint8_t* data, std::array<std::int32_t, 16>& kinds);
