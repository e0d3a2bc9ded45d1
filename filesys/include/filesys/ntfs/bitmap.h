#pragma once
// The allocator behind the volume's cluster bitmap, the MFT's record bitmap
// and the index-buffer bitmaps: runs of clear bits handed out from a
// cursor, bits freed, clear bits counted. Bit i is bit i % 8 of byte i / 8;
// a set bit is in use.
#include <cstdint>
#include <string_view>
#include <vector>

#include "filesys/ntfs/record_table.h"
#include "filesys/ntfs/run_list.h"

namespace ntfs {

class Bitmap {
public:
    // Over an attribute of a record the caller holds.
    Bitmap(BaseFileRecord& record, std::uint32_t type, std::u16string_view name);
    // Over an attribute of a record it opens itself.
    Bitmap(NTFSDriver& driver, std::uint64_t record_number, std::uint32_t type, std::u16string_view name);
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
    virtual ~Bitmap();

    virtual void Free(std::uint64_t first, std::uint32_t count);
    // A clear bit that is never handed out.
    virtual bool IsReserved(std::uint64_t bit);
    // How many of the bitmap's bits stand for something.
    virtual std::uint64_t Limit(std::uint64_t bits) { return bits; }

    // Up to `count` bits as runs in the order found; with `grow` the bitmap
    // grows by 8 bytes at a time while bits are missing.
    std::vector<Extent> Allocate(std::uint32_t count, std::uint32_t* obtained, bool grow);
    // Clear bits from the cursor on.
    std::uint64_t FreeCount();

    std::uint64_t CursorBit() const { return (chunk_ + byte_) * 8 + bit_; }

protected:
    NTFSDriver& driver_;

private:
    void Scan(std::uint32_t& wanted, std::uint64_t limit, std::vector<Extent>& found);
    void SetCursor(std::uint64_t bit);

    FileRecordRef record_;
    AttributeRef attribute_;
    std::uint64_t chunk_ = 0;  // byte offset of the current chunk
    std::uint32_t byte_ = 0;   // within the chunk
    std::uint8_t bit_ = 0;
    std::uint64_t known_free_ = 0;  // 0: not known
};

}  // namespace ntfs
