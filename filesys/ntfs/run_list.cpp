// The mapping-pair codec and the run table.
#include "filesys/ntfs/run_list.h"

#include <algorithm>

#include "filesys/ntfs/bitmap.h"
#include "filesys/ntfs/ntfs_driver.h"
#include "runtime/file_object.h"

namespace ntfs {

// Translates between the packed run list of a non-resident attribute and a table of runs, and
// searches, splits and extends that table. A packed run is a byte with two field widths, a length,
// and the signed step from the start of the last run that was not sparse; a zero byte ends the
// list. The runs lie in VCN order without gaps, which the binary search depends on. The packed
// length is cached, and Split, Append and Clear drop it.
std::uint64_t ReadRunField(const std::uint8_t* bytes, unsigned width, std::uint64_t base) {
    std::int64_t field = 0;
    if (width >= 1 && width <= 4) {
        std::uint64_t value = 0;
        for (unsigned i = 0; i < width; ++i) value |= std::uint64_t{bytes[i]} << (8 * i);
        const unsigned bits = 8 * width;
        // Extends the sign: the single byte 0xFE becomes -2, so a base of 100 gives 98.
        if ((value >> (bits - 1)) & 1) value |= ~std::uint64_t{0} << bits;
        field = static_cast<std::int64_t>(value);
    } else if (width == 5) {
        std::uint64_t value = 0;
        for (unsigned i = 0; i < 4; ++i) value |= std::uint64_t{bytes[i]} << (8 * i);
        // The fifth byte may carry nothing but the sign, just as RunFieldWidth writes it.
        if (bytes[4] == 0xFF)
            value |= ~std::uint64_t{0} << 32;
        else if (bytes[4] != 0x00)
            throw fe_corrupt;
        field = static_cast<std::int64_t>(value);
    } else {
        throw fe_corrupt;
    }
    if (field < 0) {
        // Adding 1 before negating avoids overflow at the lowest 64-bit value. With base 0 every
        // negative field is refused here.
        const std::uint64_t magnitude = static_cast<std::uint64_t>(-(field + 1)) + 1;
        if (magnitude > base) throw fe_corrupt;
        return base - magnitude;
    }
    const auto positive = static_cast<std::uint64_t>(field);
    if (positive > ~std::uint64_t{0} - base) throw fe_corrupt;
    return base + positive;
}

// Finds the fewest bytes that hold value - previous with its sign; a null destination only
// measures. Inverting a negative step allows for the uneven signed range: -128 fits one byte, +128
// needs two.
unsigned RunFieldWidth(std::uint8_t* destination, std::uint32_t value, std::uint32_t previous) {
    const std::uint32_t d = value - previous;
    const bool negative = value < previous;
    const std::uint32_t magnitude = negative ? ~d : d;
    unsigned width = magnitude < 0x80 ? 1 : magnitude < 0x8000 ? 2 : magnitude < 0x800000 ? 3 : 4;
    // From 2^31 on the top bit of four bytes is taken, so the sign needs a fifth.
    if (magnitude & 0x80000000u) width = 5;
    if (destination != nullptr) {
        for (unsigned i = 0; i < width && i < 4; ++i) destination[i] = static_cast<std::uint8_t>(d >> (8 * i));
        if (width == 5) destination[4] = negative ? 0xFF : 0x00;
    }
    return width;
}

// Length 16 at cluster 1000, with 0 before it, becomes 21 10 E8 03. The first byte is written
// last, when both widths are known.
std::size_t EncodeRun(const Run& run, std::uint64_t previous_lcn, std::uint8_t* destination) {
    const unsigned length_width = RunFieldWidth(destination ? destination + 1 : nullptr, run.length, 0);
    unsigned lcn_width = 0;
    if (!run.sparse())
        lcn_width = RunFieldWidth(destination ? destination + 1 + length_width : nullptr,
                                  static_cast<std::uint32_t>(run.lcn), static_cast<std::uint32_t>(previous_lcn));
    if (destination != nullptr) destination[0] = static_cast<std::uint8_t>(length_width | lcn_width << 4);
    return 1 + length_width + lcn_width;
}

std::uint64_t RunTable::Decode(const std::uint8_t* bytes, std::size_t available, std::uint64_t first_vcn,
                               std::uint64_t last_vcn) {
    Clear();
    start_vcn_ = first_vcn;
    runs_.reserve(available / 5);
    std::uint64_t previous_lcn = 0;
    std::uint64_t vcn = first_vcn;
    std::size_t at = 0;
    std::uint32_t encoded = 0;
    try {
        while (at < available && bytes[at] != 0) {
            const unsigned length_width = bytes[at] & 0x0F;
            const unsigned lcn_width = bytes[at] >> 4;
            // The >= leaves room for the closing zero byte behind the fields.
            if (length_width == 0 || at + 1 + length_width + lcn_width >= available) throw fe_corrupt;
            const std::uint64_t length = ReadRunField(bytes + at + 1, length_width, 0);
            // A length field's sign bit set makes it negative; ReadRunField
            // already refused it, so only a zero length is left to refuse.
            if (length == 0 || length > 0xFFFFFFFFu) throw fe_corrupt;
            // EncodeRun below needs the base from before this run, and previous_lcn moves on
            // first.
            const std::uint64_t lcn_base = previous_lcn;
            Run run;
            run.vcn = vcn;
            run.length = static_cast<std::uint32_t>(length);
            // A sparse run has no start field and leaves the base for the next run as it is.
            if (lcn_width == 0) {
                run.lcn = kSparseLcn;
            } else {
                run.lcn = ReadRunField(bytes + at + 1 + length_width, lcn_width, previous_lcn);
                if (run.lcn == kSparseLcn || run.lcn > kSparseLcn - length) throw fe_corrupt;
                previous_lcn = run.lcn;
            }
            if (vcn > ~std::uint64_t{0} - length) throw fe_corrupt;
            vcn += length;
            runs_.push_back(run);
            // Counts the shortest encoding, which can be smaller than the bytes read if these used
            // wider fields.
            encoded += static_cast<std::uint32_t>(EncodeRun(run, lcn_base, nullptr));
            at += 1 + length_width + lcn_width;
        }
        // The runs must cover the range exactly: lengths 8 and 4 from VCN 0 end at 12, so last_vcn
        // has to be 11.
        if (at >= available || vcn - 1 != last_vcn) throw fe_corrupt;
    } catch (...) {
        Clear();
        throw;
    }
    encoded_length_ = encoded + 1;
    encoded_valid_ = true;
    return last_vcn;
}

// With null it only measures; otherwise the destination needs EncodedLength() bytes, the closing
// zero included.
std::size_t RunTable::Encode(std::uint8_t* destination) const {
    std::uint64_t previous = 0;
    std::size_t at = 0;
    for (const Run& run : runs_) {
        at += EncodeRun(run, previous, destination ? destination + at : nullptr);
        if (!run.sparse()) previous = run.lcn;
    }
    if (destination != nullptr) destination[at] = 0;
    return at + 1;
}

std::size_t RunTable::EncodedLength() {
    if (!encoded_valid_) {
        encoded_length_ = static_cast<std::uint32_t>(Encode(nullptr));
        encoded_valid_ = true;
    }
    return encoded_length_;
}

// Lays the extents end to end from first_vcn, in the order given and without merging neighbours.
RunTable RunTable::FromExtents(const std::vector<Extent>& extents, std::uint64_t first_vcn) {
    RunTable table;
    table.start_vcn_ = first_vcn;
    std::uint64_t vcn = first_vcn;
    for (const Extent& extent : extents) {
        table.runs_.push_back(Run{extent.first, vcn, extent.count});
        vcn += extent.count;
    }
    return table;
}

// Returns runs_.size() for a VCN outside the table. Otherwise it is the first run that ends after
// vcn: with runs 0 to 7 and 8 to 11, VCN 8 gives index 1.
std::size_t RunTable::FindRunIndex(std::uint64_t vcn) const {
    if (runs_.empty() || vcn < runs_.front().vcn || vcn >= runs_.back().end()) return runs_.size();
    auto found = std::upper_bound(runs_.begin(), runs_.end(), vcn,
                                  [](std::uint64_t v, const Run& run) { return v < run.end(); });
    return static_cast<std::size_t>(found - runs_.begin());
}

const Run* RunTable::FindRun(std::uint64_t vcn) const {
    const std::size_t index = FindRunIndex(vcn);
    return index == runs_.size() ? nullptr : &runs_[index];
}

// Moves everything from vcn on into the returned table. Splitting a run at VCN 8, cluster 100,
// length 4 at VCN 10 keeps 2 clusters and starts the tail at cluster 102. A VCN outside the table
// gives an empty tail and changes nothing.
RunTable RunTable::Split(std::uint64_t vcn) {
    RunTable tail;
    tail.start_vcn_ = vcn;
    const std::size_t index = FindRunIndex(vcn);
    if (index == runs_.size()) return tail;
    std::size_t move_from = index;
    Run& run = runs_[index];
    if (vcn != run.vcn) {
        const auto kept = static_cast<std::uint32_t>(vcn - run.vcn);
        tail.runs_.push_back(Run{run.sparse() ? kSparseLcn : run.lcn + kept, vcn, run.length - kept});
        run.length = kept;
        move_from = index + 1;
    }
    tail.runs_.insert(tail.runs_.end(), runs_.begin() + static_cast<std::ptrdiff_t>(move_from), runs_.end());
    runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(move_from), runs_.end());
    encoded_valid_ = false;
    return tail;
}

// Ignores the VCN in the given run and places it right after the last one, or at start_vcn_ in an
// empty table.
void RunTable::Append(const Run& run) {
    encoded_valid_ = false;
    if (runs_.empty()) {
        runs_.push_back(Run{run.lcn, start_vcn_, run.length});
        return;
    }
    Run& last = runs_.back();
    const bool continues =
        (!last.sparse() && !run.sparse() && last.lcn + last.length == run.lcn) || (last.sparse() && run.sparse());
    // Neighbours merge only while the sum fits the 32-bit length; beyond that a new run begins.
    if (continues && std::uint64_t{last.length} + run.length <= 0xFFFFFFFFu) {
        last.length += run.length;
        return;
    }
    runs_.push_back(Run{run.lcn, last.end(), run.length});
}

void RunTable::FreeClusters(NTFSDriver& driver) {
    for (const Run& run : runs_)
        if (!run.sparse()) driver.cluster_allocator().Free(run.lcn, run.length);
    // Emptied so that a second call cannot free the same clusters again.
    Clear();
}

// Leaves start_vcn_ alone, so a later Append begins at the same VCN.
void RunTable::Clear() {
    runs_.clear();
    encoded_length_ = 0;
    encoded_valid_ = false;
}

}  // namespace ntfs
