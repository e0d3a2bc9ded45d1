/*
 * Checks wildcard file name matching and the set of 8-bit characters. A table fixes the matching
 * rules, including alternatives in parentheses, which the C library's fnmatch lacks; random
 * patterns without them are then compared with fnmatch itself. The set is tested through its text
 * form and through a stream written in the opposite byte order.
 */
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "toolkit/char_bit_set.h"
#include "toolkit/file_match.h"
#include "toolkit/stream.h"

namespace file_match_test {

namespace {

// Decodes UTF-8, so the two bytes c5 a1 in the table become the single unit U+0161.
FXWString Text(const char* utf8) { return FXWString(icu::UnicodeString::fromUTF8(utf8)); }

TEST(FileMatch, PatternTable) {
    struct Case {
        const char* pattern;
        const char* string;
        int flags;
        bool matches;
    };
    // In "a(b,c(d,e))f" the text "acef" takes the second choice c, then e from the inner group;
    // "acf" fails because c must be followed by d or e. With MATCH_PATHNAME neither '*' nor '?'
    // crosses a '/'. With MATCH_PERIOD a leading dot must be written out, after a '/' too when
    // both flags are set. U+0161 falls in [a-z] because its low byte is 0x61, the letter a.
    const Case cases[] = {
        {"*.txt,*.log", "a.log", 0, true},
        {"*.txt|*.log", "a.txt", 0, true},
        {"*.txt,*.log", "a.doc", 0, false},
        {"*.(txt,log)", "b.txt", 0, true},
        {"*.(txt,log)", "b.log", 0, true},
        {"*.(txt,log)", "b.doc", 0, false},
        {"a(b,c(d,e))f", "acef", 0, true},
        {"a(b,c(d,e))f", "acf", 0, false},
        {"*", "dir/file", MATCH_PATHNAME, false},
        {"dir/*", "dir/file", MATCH_PATHNAME, true},
        {"*", "dir/file", 0, true},
        {"d?r/f*", "dir/file", MATCH_PATHNAME, true},
        {"dir?file", "dir/file", MATCH_PATHNAME, false},
        {"*", ".hidden", MATCH_PERIOD, false},
        {".*", ".hidden", MATCH_PERIOD, true},
        {"?hidden", ".hidden", MATCH_PERIOD, false},
        {"dir/*", "dir/.h", MATCH_PATHNAME | MATCH_PERIOD, false},
        {"dir/.*", "dir/.h", MATCH_PATHNAME | MATCH_PERIOD, true},
        {"dir", "dir/file", MATCH_LEADDIR, true},
        {"dir", "dir/file", 0, false},
        {"README", "readme", MATCH_CASEFOLD, true},
        {"README", "readme", 0, false},
        {"[!a-c]x", "dx", 0, true},
        {"[!a-c]x", "bx", 0, false},
        {"[^a-c]x", "bx", 0, false},
        {"[a-]", "-", 0, true},
        {"[a-]", "b", 0, false},
        {"[a-z]", "\xc5\xa1", 0, true},  // U+0161: only its low 8 bits count
        {"[A-Z]", "q", MATCH_CASEFOLD, true},
        {"[ab", "a", 0, false},  // the set never closes
        {"\\*", "*", 0, true},
        {"\\*", "x", 0, false},
        {"\\*", "\\x", MATCH_NOESCAPE, true},
        {"a\\", "a\\", 0, true},  // a final backslash is itself
        {"", "", 0, true},
        {"", "a", 0, false},
        {"**b", "ab", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pattern << " ~ " << c.string << " flags " << c.flags);
        EXPECT_EQ(fxfilematch(Text(c.pattern), Text(c.string), c.flags), c.matches);
    }
}

// Random patterns without alternatives, judged by the C library: the five
// flags have the same bits and meanings there.
TEST(FileMatch, AgreesWithTheCLibrary) {
    // The fixed seed gives the same patterns on each run, so a failure can be repeated.
    std::mt19937 random(12345);
    auto pick = [&random](const std::string& from) { return from[random() % from.size()]; };
    // A small alphabet makes matches frequent, and it includes the units that flags treat
    // specially: a dot, a slash and both letter cases.
    const std::string units = "ab.A/";
    const int flag_sets[] = {0, MATCH_PATHNAME, MATCH_PERIOD, MATCH_PATHNAME | MATCH_PERIOD, MATCH_LEADDIR,
                             MATCH_CASEFOLD, MATCH_NOESCAPE, MATCH_PATHNAME | MATCH_LEADDIR | MATCH_CASEFOLD};
    int disagreements = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string pattern;
        int pieces = 1 + static_cast<int>(random() % 5);
        for (int i = 0; i < pieces; ++i) {
            // Values 5 and 6 both reach the default, so plain characters come up twice as often as
            // any one special piece.
            switch (random() % 7) {
                case 0: pattern += '*'; break;
                case 1: pattern += '?'; break;
                case 2: pattern += std::string("[") + (random() % 2 ? "!" : "") + pick("abA") + "]"; break;
                case 3: pattern += std::string("[") + pick("aA") + "-" + pick("bB") + "]"; break;
                case 4: pattern += std::string("\\") + pick("ab*"); break;
                default: pattern += pick(units); break;
            }
        }
        std::string string;
        int length = static_cast<int>(random() % 6);
        for (int i = 0; i < length; ++i) string += pick(units);
        for (int flags : flag_sets) {
            bool ours = fxfilematch(Text(pattern.c_str()), Text(string.c_str()), flags);
            bool theirs = fnmatch(pattern.c_str(), string.c_str(), flags) == 0;
            // The counter goes up just when the two differ. The first ten differences are printed
            // in full; later ones are counted for the check at the end.
            if (ours != theirs && ++disagreements <= 10)
                ADD_FAILURE() << "'" << pattern << "' ~ '" << string << "' flags " << flags << ": " << ours;
        }
    }
    EXPECT_EQ(disagreements, 0);
}

TEST(CharBitSet, MembersTextAndStream) {
    FXCharBitSet set(FXWString(u"~.,"));
    // Members are listed in code order, not in the order given: 0x2C, 0x2E, 0x7E.
    EXPECT_EQ(set.toString(), FXWString(u",.~"));
    EXPECT_FALSE(set.has(u'A'));
    set.add(FXWString(u"\u0141"));  // only the low 8 bits count: 0x41
    EXPECT_TRUE(set.has(u'A'));
    set.remove(FXWString(u"."));
    EXPECT_EQ(set.toString(), FXWString(u",A~"));
    // The explicit length keeps the x, as the text would otherwise end at the zero unit.
    set.assign(FXWString(u"\0x", 2));
    EXPECT_EQ(set.toString(), FXWString(u"x"));  // unit 0 is never listed

    // Written on a machine of the other byte order: each word reversed.
    FXCharBitSet original(FXWString(u"az09 "));
    FXMemoryStream out;
    out.open(STREAM_SAVE);
    original.save(out);
    uint8_t* bytes = nullptr;
    size_t size = 0;
    // The buffer now belongs to the test, which frees it at the end, after the stream reading it
    // is closed.
    out.takeBuffer(bytes, size);
    out.close();
    // 256 possible members at one bit each make 32 bytes, which is eight 4-byte words.
    ASSERT_EQ(size, 32u);
    for (size_t at = 0; at < size; at += 4) std::reverse(bytes + at, bytes + at + 4);
    FXMemoryStream in;
    in.open(STREAM_LOAD, bytes, size);
    // Must be set before load, so that the words are turned back while being read.
    in.setSwapBytes(true);
    FXCharBitSet loaded;
    loaded.load(in);
    EXPECT_EQ(in.status(), STREAM_OK);
    EXPECT_EQ(loaded.toString(), original.toString());
    in.close();
    std::free(bytes);
}

}  // namespace

}  // namespace file_match_test
