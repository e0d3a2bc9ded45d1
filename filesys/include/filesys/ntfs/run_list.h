#pragma once
// Run lists (mapping pairs) of non-resident attributes: the byte codec and
// the decoded table of runs that maps an attribute's virtual clusters (VCNs)
// to clusters of the volume (LCNs).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ntfs {

class NTFSDriver;

// All ones as a first cluster: a sparse run, which has no clusters.
constexpr std::uint64_t kSparseLcn = ~std::uint64_t{0};

struct Run {
    std::uint64_t lcn = 0;
    std::uint64_t vcn = 0;
    std::uint32_t length = 0;

    bool sparse() const { return lcn == kSparseLcn; }
    std::uint64_t end() const { return vcn + length; }
    bool operator==(const Run&) const = default;
};

// A run of bits handed out by a bitmap.
struct Extent {
    std::uint64_t first = 0;
    std::uint32_t count = 0;
    bool operator==(const Extent&) const = default;
};

// base plus the signed field of `width` bytes; fe_corrupt for a width it
// does not accept or a result outside 0 .. 2^64 - 1.
std::uint64_t ReadRunField(const std::uint8_t* bytes, unsigned width, std::uint64_t base);
// The width of the field for value - previous (32-bit arithmetic); with a
// destination the field is written there.
unsigned RunFieldWidth(std::uint8_t* destination, std::uint32_t value, std::uint32_t previous);
// The encoded size of one run; written when a destination is given.
std::size_t EncodeRun(const Run& run, std::uint64_t previous_lcn, std::uint8_t* destination);

class RunTable {
public:
    // Fills the table from a run list of at most `available` bytes and
    // answers the last VCN. fe_corrupt (and an empty table) when the list is
    // malformed, does not end inside the bytes, or does not reach last_vcn.
    std::uint64_t Decode(const std::uint8_t* bytes, std::size_t available, std::uint64_t first_vcn,
                         std::uint64_t last_vcn);
    // The minimal encoding, terminator included; answers its length.
    std::size_t Encode(std::uint8_t* destination) const;
    std::size_t EncodedLength();

    static RunTable FromExtents(const std::vector<Extent>& extents, std::uint64_t first_vcn);

    // The run holding the VCN, or none.
    const Run* FindRun(std::uint64_t vcn) const;
    std::size_t FindRunIndex(std::uint64_t vcn) const;  // size() when none
    // Moves everything from the VCN on (which lies in the table) into the
    // answered table.
    RunTable Split(std::uint64_t vcn);
    // Adds a run at the end, merged with the last one when it continues it.
    void Append(const Run& run);
    // Gives every non-sparse run's clusters back to the volume, and empties.
    void FreeClusters(NTFSDriver& driver);
    void Clear();

    const std::vector<Run>& runs() const { return runs_; }
    bool empty() const { return runs_.empty(); }
    std::size_t size() const { return runs_.size(); }
    // The VCN after the last run (the first VCN given when empty).
    std::uint64_t EndVcn() const { return runs_.empty() ? start_vcn_ : runs_.back().end(); }
    void SetStartVcn(std::uint64_t vcn) { start_vcn_ = vcn; }

private:
    std::vector<Run> runs_;
    std::uint64_t start_vcn_ = 0;
    std::uint32_t encoded_length_ = 0;
    bool encoded_valid_ = false;
};

}  // namespace ntfs
