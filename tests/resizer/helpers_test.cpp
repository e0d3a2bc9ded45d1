// Shared helpers: integer roots and logarithms, byte search, the long-name
// check of FAT directory entries, and the upper-case table.
#include "resizer/helpers.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <array>
#include <cstring>

#include "resizer/upcase.h"

namespace helpers_test {

using namespace resizer;

TEST(Helpers, IntegerLog2AndSquareRoot) {
    // Results are rounded down, as 1023 giving 9 shows. Zero has no logarithm; it is defined to
    // give 0.
    const std::pair<std::uint64_t, unsigned> logs[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {1023, 9}, {1024, 10}};
    for (auto [a, expected] : logs) EXPECT_EQ(IntLog2(a), expected) << a;
    // The root may come out rounded up: 15 gives 4 and 24 gives 5, where the floors are 3 and 4.
    // Exact squares such as 16 and 1000000 give their exact root. A caller that needs the floor
    // has to check r * r itself.
    const std::pair<std::uint64_t, std::uint64_t> roots[] = {{0, 0}, {1, 1}, {15, 4}, {16, 4}, {24, 5}, {1000000, 1000}};
    for (auto [a, expected] : roots) EXPECT_EQ(IntSqrt(a), expected) << a;
    for (std::uint64_t a = 1; a < 5000; ++a) {
        std::uint64_t r = IntSqrt(a);
        ASSERT_TRUE(r * r <= a + 2 * r + 1 && (r + 1) * (r + 1) > a) << a;  // floor or one more
    }
}

TEST(Helpers, FindBytes) {
    const std::uint8_t buffer[] = "abcabdNTFS  abx";
    // Leaves out the terminating zero of the literal, so the searched range is 15 bytes and ends
    // at the x.
    const std::size_t length = sizeof buffer - 1;
    // Turns the returned pointer into an offset, with -1 for null, so the expectations can be
    // plain numbers.
    auto find = [&](const char* pattern) {
        const std::uint8_t* p = FindBytes(buffer, length, reinterpret_cast<const std::uint8_t*>(pattern), std::strlen(pattern));
        return p == nullptr ? -1 : static_cast<int>(p - buffer);
    };
    // The search has to recover from a near miss: "ab" matches at offset 0, the third byte does
    // not, and the real match starts at 3.
    EXPECT_EQ(find("abd"), 3);
    EXPECT_EQ(find("NTFS"), 6);
    EXPECT_EQ(find("abx"), 12) << "a match that ends at the last byte";
    EXPECT_EQ(find("abz"), -1);
    EXPECT_EQ(find("abcabdNTFS  abxx"), -1) << "longer than the buffer";
}

namespace {
// Builds n long-name entries and their short entry.
std::vector<std::uint8_t> LongNameRun(unsigned n, const char* shortName) {
    // The entries are stored in reverse: the first has the highest number and the last, just
    // before the short entry, has 1. For n = 3 the first bytes are 0x43, 2 and 1. The short name
    // must have at least 11 characters, since 11 bytes are read from it without a length check.
    std::vector<std::uint8_t> run(32 * (n + 1), 0);
    const std::uint8_t checksum = ShortNameChecksum(reinterpret_cast<const std::uint8_t*>(shortName));
    for (unsigned i = 0; i < n; ++i) {
        std::uint8_t* e = run.data() + 32 * i;
        e[0] = static_cast<std::uint8_t>(n - i);
        e[11] = 0x0F;
        e[13] = checksum;
    }
    // Only the entry stored first carries 0x40, the mark of the last piece of the name; it is
    // added to the sequence number rather than replacing it.
    run[0] |= 0x40;
    std::memcpy(run.data() + 32 * n, shortName, 11);
    run[32 * n + 11] = 0x20;
    return run;
}
}  // namespace

TEST(Helpers, LongNameCheck) {
    auto run = LongNameRun(3, "LONGNA~1TXT");
    // The second argument is the number of entries that may be read, the short one included; the
    // result counts long entries only. Three long entries therefore need 4.
    EXPECT_EQ(CheckLongName(run.data(), 4), 3u);
    EXPECT_EQ(CheckLongName(run.data(), 3), 0u) << "the short entry must be available";

    struct Breakage {
        const char* what;
        std::size_t offset;
        std::uint8_t value;
    };
    // Offsets are 32 times the entry number plus the byte within the entry; entry 3, at 96, is the
    // short one. Each row changes a single byte of a valid run, so a refusal can only come from
    // the rule named in it.
    const Breakage breakages[] = {
        {"no last-entry mark", 0, 3},
        {"wrong sequence in the middle", 32, 1},
        {"attribute of a long entry", 32 + 11, 0x10},
        {"first cluster of a long entry", 32 + 26, 1},
        {"checksum of a long entry", 64 + 13, 0},
        {"deleted short entry", 96, 0xE5},
        {"short entry is a volume label", 96 + 11, 0x08},
        {"short name does not match the checksum", 96 + 1, 'X'},
    };
    for (const Breakage& b : breakages) {
        auto broken = run;
        broken[b.offset] = b.value;
        EXPECT_EQ(CheckLongName(broken.data(), 4), 0u) << b.what;
    }
    // Twenty entries of 13 characters hold 260, enough for the longest allowed name of 255, so a
    // run of 21 is refused even though it is consistent in itself.
    auto tooLong = LongNameRun(21, "LONGNA~1TXT");
    EXPECT_EQ(CheckLongName(tooLong.data(), 22), 0u) << "at most 20 long entries";
    auto longest = LongNameRun(20, "LONGNA~1TXT");
    EXPECT_EQ(CheckLongName(longest.data(), 21), 20u);
}

TEST(UpcaseTable, ChangesExactlyTheListedCodeUnits) {
    const std::vector<std::uint16_t> table = MakeUpcaseTable();
    ASSERT_EQ(table.size(), 65536u);
    EXPECT_EQ(table[0x61], 0x41);
    // The capital of U+00FF lies outside Latin-1, so it cannot follow the fixed distance of 0x20
    // used by its neighbours.
    EXPECT_EQ(table[0xFF], 0x178);
    EXPECT_EQ(table[0x100], 0x100);
    EXPECT_EQ(table[0x101], 0x100);
    // In these ranges capitals and small letters alternate: 0x101 goes down to 0x100, but 0x102 is
    // itself a capital and must stay.
    EXPECT_EQ(table[0x102], 0x102) << "a -1 range changes every second unit";
    EXPECT_EQ(table[0x12F], 0x12E);
    EXPECT_EQ(table[0xF7], 0xF7) << "the division sign between the Latin-1 ranges";
    EXPECT_EQ(table[0xFF5A], 0xFF3A);
    EXPECT_EQ(table[0x3C2], 0x3A3) << "final sigma";

    // Every change is a capital of the letter; nothing else moves.
    unsigned changed = 0;
    for (unsigned c = 0; c < 65536; ++c) {
        if (table[c] == c) continue;
        ++changed;
        // ICU serves as an independent reference for the simple one-to-one capital of each changed
        // unit.
        EXPECT_EQ(table[c], static_cast<std::uint16_t>(u_toupper(static_cast<UChar32>(c))))
            << std::hex << "U+" << c;
        // Either test is enough: u_islower covers only the letters of the lowercase category,
        // while the Lowercase property also includes characters such as small Roman numerals,
        // which have capitals too.
        EXPECT_TRUE(u_islower(static_cast<UChar32>(c)) || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE))
            << std::hex << "U+" << c;
    }
    // The loop only examines entries that changed, so a letter missing from the table would go
    // unnoticed there. The exact count catches it.
    EXPECT_EQ(changed, 636u);
}

}  // namespace helpers_test
