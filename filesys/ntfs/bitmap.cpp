// Allocation bitmaps: runs of clear bits from a cursor.
#include "filesys/ntfs/bitmap.h"

#include <algorithm>
#include <vector>

#include "filesys/ntfs/attribute.h"
#include "filesys/ntfs/ntfs_driver.h"
#include "runtime/file_object.h"

namespace ntfs {

namespace {

// Claims and releases bits in a bitmap that is stored as an attribute's data, where a set bit is
// taken and a clear bit is free. A cursor split into chunk_, byte_ and bit_ is shared by the
// search, the release and the count. Allocate lets Scan claim bits from the cursor upwards and
// lengthens the attribute when the bits run out and growth is allowed. known_free_ caches the
// number of free bits, and zero there means that it is not known.
constexpr std::uint32_t kChunk = 2048;

}  // namespace

Bitmap::Bitmap(BaseFileRecord& record, std::uint32_t type, std::u16string_view name)
    : driver_(record.driver()), record_(&record), attribute_(record, record.OpenAttribute(type, 0, name)) {
    if (!attribute_) throw fe_corrupt;
}

// attribute_ is built from *record_, so the record has to be initialised before it.
Bitmap::Bitmap(NTFSDriver& driver, std::uint64_t record_number, std::uint32_t type, std::u16string_view name)
    : driver_(driver),
      record_(driver, driver.record_table().OpenRecord(record_number)),
      attribute_(*record_, record_->OpenAttribute(type, 0, name)) {
    if (!attribute_) throw fe_corrupt;
}

Bitmap::~Bitmap() {
    // The attribute was built on the record, so it goes first.
    attribute_.reset();
    record_.reset();
}

// Scan passes over a clear bit when this returns true. Here no bit is held back.
bool Bitmap::IsReserved(std::uint64_t) { return false; }

void Bitmap::SetCursor(std::uint64_t bit) {
    const std::uint64_t byte = bit / 8;
    // Bit 20003 lies in byte 2500, which gives chunk_ 2048, byte_ 452 and bit_ 3.
    chunk_ = byte / kChunk * kChunk;
    byte_ = static_cast<std::uint32_t>(byte - chunk_);
    bit_ = static_cast<std::uint8_t>(bit % 8);
}

// May return fewer bits than asked for, so the caller has to look at obtained or add up the
// extents. Scan lowers wanted by reference as it claims.
std::vector<Extent> Bitmap::Allocate(std::uint32_t count, std::uint32_t* obtained, bool grow) {
    std::vector<Extent> found;
    std::uint64_t bytes = attribute_->GetDataSize();
    std::uint64_t limit = Limit(bytes * 8);
    if (CursorBit() >= limit) SetCursor(0);
    std::uint32_t wanted = count;
    Scan(wanted, limit, found);
    while (wanted != 0 && grow) {
        // Each round asks for 8 more bytes, which is 64 bits. A write that adds nothing ends the
        // growth and leaves the request partly filled.
        const std::uint32_t written = attribute_->Write(bytes, 8, nullptr);
        if (written == 0) break;
        // The scan stands at the old end, where the new bits begin.
        chunk_ = bytes;
        // After growth chunk_ need not be a multiple of kChunk. Scan copes, as it reads from
        // whatever offset chunk_ holds.
        byte_ = 0;
        bit_ = 0;
        bytes += written;
        limit = Limit(bytes * 8);
        Scan(wanted, limit, found);
    }
    if (obtained != nullptr) *obtained = count - wanted;
    return found;
}

void Bitmap::Scan(std::uint32_t& wanted, std::uint64_t limit, std::vector<Extent>& found) {
    std::uint64_t position = CursorBit();
    if (wanted == 0 || position >= limit) return;
    std::vector<std::uint8_t> buffer(kChunk);
    // Adding one to this start value wraps to 0, so a first claim at bit 0 looks adjacent. The
    // test for an empty found then keeps back() from being called.
    std::uint64_t last_claimed = ~std::uint64_t{0};
    // Rounded up: a limit of 13 bits needs 2 bytes, and the position test stops at bit 13.
    const std::uint64_t limit_bytes = (limit + 7) / 8;
    for (;;) {
        if (chunk_ >= limit_bytes) break;
        std::uint32_t have = static_cast<std::uint32_t>(std::min<std::uint64_t>(kChunk, limit_bytes - chunk_));
        have = attribute_->Read(chunk_, have, buffer.data());
        if (have == 0 || byte_ >= have) break;
        std::uint32_t claimed = 0;
        while (wanted != 0 && position < limit && byte_ < have) {
            if (buffer[byte_] == 0xFF) {
                ++byte_;
                bit_ = 0;
                // Recomputed, not raised by 8, because the cursor may have stood in the middle of
                // the full byte.
                position = (chunk_ + byte_) * 8;
                continue;
            }
            while (bit_ < 8 && wanted != 0 && position < limit) {
                if (!((buffer[byte_] >> bit_) & 1) && !IsReserved(position)) {
                    // A neighbouring bit lengthens the last extent, unless its 32-bit count is
                    // full.
                    if (last_claimed + 1 == position && !found.empty() && found.back().count != 0xFFFFFFFFu)
                        ++found.back().count;
                    else
                        found.push_back(Extent{position, 1});
                    buffer[byte_] |= static_cast<std::uint8_t>(1u << bit_);
                    last_claimed = position;
                    --wanted;
                    ++claimed;
                }
                ++position;
                ++bit_;
            }
            // Stopping inside a byte means the request or the limit ended the loop. The cursor
            // stays on the next unexamined bit.
            if (bit_ < 8) break;
            ++byte_;
            bit_ = 0;
        }
        if (claimed != 0) {
            attribute_->Write(chunk_, have, buffer.data());
            // A count that drops to 0 reads as unknown, so FreeCount scans again.
            if (known_free_ != 0) known_free_ = known_free_ > claimed ? known_free_ - claimed : 0;
        }
        if (wanted != 0 || byte_ >= have) {
            chunk_ += have;
            byte_ = 0;
            bit_ = 0;
        }
        if (wanted == 0 || position >= limit) break;
    }
}

void Bitmap::Free(std::uint64_t first, std::uint32_t count) {
    if (count == 0) return;
    // The cursor moves back so that the next Allocate can find the freed bits.
    if (first < CursorBit()) SetCursor(first);
    const std::uint64_t byte = first / 8;
    // Bytes touched by the range: first 13 and count 10 give (5 + 10 + 7) / 8 = 2, for bits 13 to
    // 22.
    const auto length = static_cast<std::uint32_t>((first % 8 + count + 7) / 8);
    std::vector<std::uint8_t> bytes(length);
    if (attribute_->Read(byte, length, bytes.data()) != length) throw fe_corrupt;
    std::uint64_t cleared = 0;
    for (std::uint64_t bit = first; bit < first + count; ++bit) {
        std::uint8_t& b = bytes[bit / 8 - byte];
        const auto mask = static_cast<std::uint8_t>(1u << (bit % 8));
        if (b & mask) {
            b = static_cast<std::uint8_t>(b & ~mask);
            ++cleared;
        }
    }
    attribute_->Write(byte, length, bytes.data());
    // Only bits this free really cleared add to the count.
    if (known_free_ != 0) known_free_ += cleared;
}

std::uint64_t Bitmap::FreeCount() {
    if (known_free_ != 0) return known_free_;
    const std::uint64_t limit = Limit(attribute_->GetDataSize() * 8);
    if (CursorBit() >= limit) SetCursor(0);
    const bool move_cursor = CursorBit() == 0;
    std::uint64_t count = 0;
    std::uint64_t first_clear = ~std::uint64_t{0};
    std::vector<std::uint8_t> buffer(kChunk);
    std::uint64_t bit = CursorBit();
    while (bit < limit) {
        const std::uint64_t byte = bit / 8;
        const auto have = static_cast<std::uint32_t>(std::min<std::uint64_t>(kChunk, (limit + 7) / 8 - byte));
        if (attribute_->Read(byte, have, buffer.data()) != have) throw fe_corrupt;
        for (std::uint32_t i = 0; i < have && bit < limit; ++i) {
            const std::uint8_t b = buffer[i];
            const std::uint64_t byte_end = (byte + i + 1) * 8;
            // Whole bytes are counted at once only when bit stands at the byte's start and the
            // limit does not cut the byte. With a limit of 20, bits 16 to 19 are tested singly.
            if (bit + 8 == byte_end && byte_end <= limit && (b == 0x00 || b == 0xFF)) {
                if (b == 0x00) {
                    if (first_clear == ~std::uint64_t{0}) first_clear = bit;
                    count += 8;
                }
                bit = byte_end;
                continue;
            }
            for (; bit < byte_end && bit < limit; ++bit) {
                if (!((b >> (bit % 8)) & 1)) {
                    if (first_clear == ~std::uint64_t{0}) first_clear = bit;
                    ++count;
                }
            }
        }
    }
    // Only a scan that began at bit 0 may move the cursor, to the first clear bit it saw.
    if (move_cursor && first_clear != ~std::uint64_t{0}) SetCursor(first_clear);
    known_free_ = count;
    return count;
}

}  // namespace ntfs
