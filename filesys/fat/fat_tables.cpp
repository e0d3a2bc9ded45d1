// The allocation-table handlers. FAT12 holds the whole active table as one
// block; FAT16 and FAT32 hold one table sector at a time, and their runs and
// free-run searches stop at the end of a table sector.
#include <algorithm>

#include "fat_fields.h"
#include "filesys/block_cache.h"

namespace {

class FatTableHandler : public FATDriver::FATHandler {
public:
    // entries_per_span 0: no sector bound.
    FatTableHandler(FATDriver& driver, std::uint32_t entries_per_span)
        : FATHandler(driver), per_span_(entries_per_span)
    {
    }

    bool NextRun(FATDriver::ChainCursor& cursor) override
    {
        std::uint32_t c = cursor.next;
        if (!driver_.IsCluster(c))
            return false;
        const std::uint32_t start = c;
        std::uint32_t value = GetEntry(c);
        while (value == c + 1 && driver_.IsCluster(value) && SameSpan(start, value)) {
            c = value;
            value = GetEntry(c);
        }
        cursor.run_start = start;
        cursor.run_end = c + 1;
        cursor.next = value;
        return true;
    }

    bool FindFreeRun(FATDriver::FreeRunCursor& cursor) override
    {
        const std::uint32_t clusters = driver_.clusters();
        const std::uint32_t limit = clusters + 2;
        std::uint32_t pos = driver_.ValidCluster(cursor.search);
        std::uint64_t looked = 0;
        while (looked < clusters) {
            std::uint32_t span_end = per_span_ == 0 ? limit : std::min(limit, (pos / per_span_ + 1) * per_span_);
            span_end = static_cast<std::uint32_t>(std::min<std::uint64_t>(span_end, pos + (clusters - looked)));
            std::uint32_t x = pos;
            while (x < span_end && GetEntry(x) != 0)
                ++x;
            if (x < span_end) {
                cursor.start = x;
                while (x < span_end && GetEntry(x) == 0)
                    ++x;
                cursor.end = x;
                if (per_span_ != 0) {
                    while (x < span_end && GetEntry(x) != 0)
                        ++x;
                    cursor.search = x;
                } else {
                    cursor.search = std::min(x + 1, limit);
                }
                return true;
            }
            looked += span_end - pos;
            pos = span_end >= limit ? 2 : span_end;
        }
        return false;
    }

    std::uint32_t CountFree() override
    {
        std::uint32_t count = 0;
        for (std::uint32_t n = 2; n <= driver_.clusters() + 1; ++n)
            if (GetEntry(n) == 0)
                ++count;
        return count;
    }

protected:
    bool SameSpan(std::uint32_t a, std::uint32_t b) const { return per_span_ == 0 || a / per_span_ == b / per_span_; }

    std::uint32_t per_span_;
};

class FAT12Handler : public FatTableHandler {
public:
    explicit FAT12Handler(FATDriver& driver) : FatTableHandler(driver, 0) {}

    std::uint32_t GetEntry(std::uint32_t cluster) override
    {
        const std::uint32_t word = Processor::Get16(Table() + cluster * 3 / 2);
        return cluster & 1 ? word >> 4 : word & 0xFFF;
    }

    void SetEntry(std::uint32_t cluster, std::uint32_t value) override
    {
        std::uint8_t* at = Table() + cluster * 3 / 2;
        driver_.WriteProbe(table_.start());
        const std::uint32_t word = Processor::Get16(at);
        value &= 0xFFF;
        Processor::Put16(at, cluster & 1 ? (word & 0x000F) | value << 4 : (word & 0xF000) | value);
        table_.mark_structure_dirty();
    }

private:
    // The whole active table, held from the first use to the end.
    std::uint8_t* Table()
    {
        if (!table_) {
            const std::uint32_t sectors = (driver_.clusters() * 3 + 5) / 2 / driver_.sector_size() + 1;
            // Never past the table into the next copy or the root directory.
            table_ = block_handle(driver_, driver_.active_fat_sector(), std::min(sectors, driver_.sectors_per_fat()));
        }
        return table_.data();
    }

    block_handle table_;
};

template <typename Entry, std::uint32_t kMask>
class FATXXHandler : public FatTableHandler {
public:
    explicit FATXXHandler(FATDriver& driver)
        : FatTableHandler(driver, driver.sector_size() / sizeof(Entry))
    {
    }

    std::uint32_t GetEntry(std::uint32_t cluster) override
    {
        const std::uint8_t* at = At(cluster);
        return (sizeof(Entry) == 2 ? Processor::Get16(at) : Processor::Get32(at)) & kMask;
    }

    void SetEntry(std::uint32_t cluster, std::uint32_t value) override
    {
        std::uint8_t* at = At(cluster);
        driver_.WriteProbe(held_.start());
        if (sizeof(Entry) == 2)
            Processor::Put16(at, value & kMask);
        else
            Processor::Put32(at, value & kMask);  // the top four bits become 0
        held_.mark_structure_dirty();
    }

private:
    std::uint8_t* At(std::uint32_t cluster)
    {
        const std::uint32_t index = cluster / per_span_;
        if (!held_ || index != held_index_) {
            held_ = block_handle(driver_, driver_.active_fat_sector() + index, 1);
            held_index_ = index;
        }
        return held_.data() + (cluster % per_span_) * sizeof(Entry);
    }

    block_handle held_;
    std::uint32_t held_index_ = 0;
};

}  // namespace

std::unique_ptr<FATDriver::FATHandler> make_fat_handler(FATDriver& driver, unsigned bits)
{
    switch (bits) {
    case 12:
        return std::make_unique<FAT12Handler>(driver);
    case 16:
        return std::make_unique<FATXXHandler<std::uint16_t, 0xFFFF>>(driver);
    default:
        return std::make_unique<FATXXHandler<std::uint32_t, 0x0FFFFFFF>>(driver);
    }
}
