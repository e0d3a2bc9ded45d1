// Searching forward through a range in windows of 128 sectors.
#include <algorithm>
#include <cstring>
#include <vector>

#include "diskaccess/disk.h"
#include "diskeditor/dialog_kit.h"
#include "diskeditor/globals.h"
#include "diskeditor/range_ops.h"
#include "diskeditor/search_request.h"
#include "runtime/message_catalogue.h"
#include "diskaccess/pattern_search.h"

namespace {

constexpr std::uint64_t kSearchWindow = 128;
constexpr std::uint64_t kSearchCountEvery = 1000;

// Units match when their table entries are equal; the table is also the
// skip table of the scan. Exact byte patterns take the C library's search.
// A 16-bit pattern of odd length ends in half a unit: the whole units are
// compared through the table and that last byte exactly (the table holds
// the units from the pattern's start, the unit search aligns them to the
// window's end, so the odd byte must stay out of it).
class WindowScanner {
public:
    // Keeps bare pointers into the request, which must outlive the scanner with its table already
    // built. With 16-bit units a length of 5 gives units_ = 4 and leaves the fifth byte to
    // OddByteMatches().
    WindowScanner(const de_search_request& request, bool units16)
        : pattern_(request.pattern.data()), m_(request.length), table_(request.table.data()),
          units16_(units16), exact_(!request.ignore_case && !units16),
          units_(units16 ? request.length & ~std::size_t{1} : request.length) {}

    // First match starting in [begin, end - m]; none: -1.
    std::int64_t Scan(const std::uint8_t* buffer, std::size_t begin, std::size_t end) const {
        // The byte loop below relies on this test, as it starts by reading buffer[begin + m_ - 1].
        if (end < begin + m_)
            return -1;
        if (exact_) {
            const void* at = memmem(buffer + begin, end - begin, pattern_, m_);
            return at ? static_cast<const std::uint8_t*>(at) - buffer : -1;
        }
        if (units16_) {
            // The searched span is cut short by the odd byte, so that at[units_] still lies before
            // end. A one-byte pattern has no whole unit; then each position is a candidate.
            for (std::size_t from = begin; from + m_ <= end;) {
                const std::uint8_t* at = units_ ? da_search_pattern(buffer + from, end - from - (m_ - units_),
                                                                     pattern_, units_, table_, true)
                                                : buffer + from;
                if (!at)
                    return -1;
                if (OddByteMatches(at))
                    return at - buffer;
                from = static_cast<std::size_t>(at - buffer) + 1;
            }
            return -1;
        }
        // pos is where the pattern's last byte would lie. An entry equal to last only makes a
        // candidate, which MatchesAt() compares in full; otherwise the entry is the jump, so an
        // entry of 4 takes pos from 3 to 7. A zero entry still moves one byte, or the loop would
        // stand still.
        const std::uint8_t last = table_[pattern_[m_ - 1]];
        for (std::size_t pos = begin + m_ - 1; pos < end;) {
            const std::uint8_t shift = table_[buffer[pos]];
            if (shift == last && MatchesAt(buffer, pos + 1 - m_))
                return static_cast<std::int64_t>(pos + 1 - m_);
            pos += shift ? shift : 1;
        }
        return -1;
    }

    bool MatchesAt(const std::uint8_t* buffer, std::size_t at) const {
        if (exact_)
            return std::memcmp(buffer + at, pattern_, m_) == 0;
        // A span of exactly units_ bytes leaves its start as the only possible hit, which makes
        // the search a comparison.
        if (units16_)
            return (!units_ || da_search_pattern(buffer + at, units_, pattern_, units_, table_, true) == buffer + at) &&
                   OddByteMatches(buffer + at);
        for (std::size_t k = 0; k < m_; ++k)
            if (table_[buffer[at + k]] != table_[pattern_[k]])
                return false;
        return true;
    }

private:
    bool OddByteMatches(const std::uint8_t* at) const { return m_ == units_ || at[units_] == pattern_[units_]; }

    const std::uint8_t* pattern_;
    std::size_t m_;
    const std::uint8_t* table_;
    bool units16_;
    bool exact_;
    std::size_t units_;  // bytes compared as units
};

}  // namespace

// Returns true with the match in out. After a full search without a match, out is the last byte of
// last_sector; after a failed read or a cancel, it stays at the first sector read for that window.
bool de_search(de_position& out, const de_position& start, std::uint64_t last_sector, de_search_request& request,
               bool wide, icu::Collator* collator) {
    out = start;
    stddisk* disk = start.disk;
    if (!disk || request.length == 0 || request.pattern.size() < request.length || last_sector < start.sector)
        return false;
    // Has to come before the scanner, which takes the table's address.
    request.buildTable(wide, collator);
    const bool units16 = request.comparesUnits16(wide);
    const WindowScanner scanner(request, units16);
    const std::size_t size = disk->sector_size;
    const std::size_t m = request.length;
    std::vector<std::uint8_t> window(kSearchWindow * size);

    std::uint64_t count = last_sector - start.sector + 1;
    // Sectors per progress step: 1000 sectors give 10. Below 100 sectors it is 0, and then there
    // is no progress display and no cancelling.
    const std::uint64_t step = count / 100;
    std::uint8_t cancelled = 0;
    if (step != 0) {
        de_progress_begin(Processor::message_text(1517), &cancelled);
        de_progress_count(count);
    }
    out.sector = start.sector;
    out.offset = start.offset;
    const std::uint64_t total = count;
    std::uint64_t tally = 0;
    std::uint64_t visited = 0;
    std::uint64_t shown = 0;
    bool first = true;
    bool found = false;
    bool stopped = false;
    std::uint64_t window_sectors = 0;
    for (;;) {
        bool last = false;
        std::uint64_t fresh = 0;
        std::size_t fresh_at = 0;
        if (first) {
            last = count <= kSearchWindow;
            fresh = last ? count : kSearchWindow;
        } else {
            // The previous window's last sector comes along, so that a match
            // beginning there is found with the bytes that follow it.
            std::memmove(window.data(), window.data() + (window_sectors - 1) * size, size);
            last = count <= kSearchWindow;
            fresh = last ? count - 1 : kSearchWindow - 1;
            fresh_at = size;
        }
        if (fresh != 0 && !de_read_sectors(disk, out.sector, window.data() + fresh_at, fresh)) {
            stopped = true;
            break;
        }
        window_sectors = fresh + (first ? 0 : 1);
        tally += fresh;
        if (step != 0) {
            while (tally >= step) {
                tally -= step;
                de_progress_step();
            }
            visited += fresh;
            if (visited / kSearchCountEvery != shown / kSearchCountEvery) {
                shown = visited;
                de_progress_count(total - std::min(visited, total));
            }
            if (cancelled) {
                stopped = true;
                break;
            }
        }
        const std::size_t begin = first ? start.offset : 0;
        // Except in the last window, a match may begin only in the first 127 sectors; the 128th is
        // carried over and searched next time. With 512-byte sectors and a 4-byte pattern, end is
        // 65024 + 3, so the last start is 65023.
        const std::size_t end = last ? window_sectors * size
                                     : std::min<std::size_t>((kSearchWindow - 1) * size + m - 1, window_sectors * size);
        std::int64_t match = -1;
        if (request.fixed_offset) {
            if (request.offset < size) {
                // If the search starts behind the fixed offset, its first candidate is in the next
                // sector: start 100 and offset 16 give 528 with 512-byte sectors.
                std::size_t at = (request.offset >= begin ? 0 : size) + request.offset;
                for (; at + m <= end; at += size)
                    if (scanner.MatchesAt(window.data(), at)) {
                        match = static_cast<std::int64_t>(at);
                        break;
                    }
            }
        } else {
            match = scanner.Scan(window.data(), begin, end);
        }
        if (match >= 0) {
            // out.sector is the first sector read for this window; later windows begin one sector
            // earlier, with the carried one.
            const std::uint64_t base = first ? out.sector : out.sector - 1;
            out.sector = base + static_cast<std::uint64_t>(match) / size;
            out.offset = static_cast<std::uint32_t>(static_cast<std::uint64_t>(match) % size);
            found = true;
            break;
        }
        if (last)
            break;
        // count keeps the carried sector, while out.sector moves past all sectors read. For 300
        // sectors, count goes 300, 173, 46 and the reads are 128, 127 and 45 sectors.
        count -= kSearchWindow - 1;
        out.sector += first ? kSearchWindow : kSearchWindow - 1;
        out.offset = 0;
        first = false;
    }
    if (!found && !stopped) {
        out.sector = last_sector;
        out.offset = static_cast<std::uint32_t>(size - 1);
    }
    if (step != 0)
        de_progress_end();
    return found;
}
