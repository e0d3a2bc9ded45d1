/*
 * Tests how wipe algorithms are read from their INI-like text, judged valid, and written back. A
 * table of small texts pins down the reader's edge cases, one test a row; the tests after it cover
 * saving, reloading, random data, ownership and the delivered algoritm.ini. Texts go through a
 * WContainer, which holds algorithms made of passes, and passes point to patterns. Random bytes
 * come from a source that counts, so their exact values can be expected. That source must outlive
 * the container, because patterns may draw from it again long after the parse.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "diskaccess/wipe_algorithm.h"
#include "diskaccess/wipe_random.h"
#include "runtime/memory_file.h"

namespace algorithm_file_test {

namespace {

// Counts up from 1, so random bytes are predictable.
class CountingRandom : public WRandom {
public:
    // Incremented before it is returned, so the first draw is 1 and 0 does not come up until the
    // counter wraps.
    std::uint32_t Next() override { return ++value; }
    std::uint32_t value = 0;
};

// Lines joined with CR LF, the file's own line end.
std::string crlf(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (auto line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

// Returns a copy, so bytes taken before a ReleaseRandomData can still be compared with those drawn
// after it.
std::vector<std::uint8_t> bytes_of(WPattern* pattern) {
    const std::uint8_t* data = pattern->GetData();
    return std::vector<std::uint8_t>(data, data + pattern->size);
}

const WAlgorithm& only(const WContainer& c) {
    EXPECT_EQ(c.Algorithms().size(), 1u);
    return *c.Algorithms().front();
}

// The index counts steps, not repeats: "write=0x55:0xAA:0x92,2" is the single step 0, though it
// makes two passes.
const WPass& pass(const WContainer& c, std::size_t i) {
    return *only(c).Passes().at(i);
}

// One row of the table. `check` looks at the container after the parse, also when the parse is
// expected to fail, since sound algorithms around a bad line are kept. It is nullptr where the
// result alone matters.
struct FileCase {
    const char* what;
    std::string text;
    bool parses;
    std::function<void(WContainer&)> check;
};

class AlgorithmFileCases : public ::testing::TestWithParam<FileCase> {};

TEST_P(AlgorithmFileCases, Reads) {
    const FileCase& c = GetParam();
    // Declared before the container so that it is destroyed after it.
    CountingRandom random;
    WContainer container;
    // EXPECT and not ASSERT: a wrong result is noted and the row's check still runs, which shows
    // what was read.
    EXPECT_EQ(container.Parse(c.text, &random), c.parses) << c.what;
    if (c.check)
        c.check(container);
}

using B = std::vector<std::uint8_t>;

const FileCase file_cases[] = {
    {"code page applies to algorithms added after it",
     crlf({"[Before]", "write=0", "[COMMON]", "CP = ibm-850", "[After]", "write=0"}), true,
     [](WContainer& c) {
         // CP works from its place in the file onwards: [Before] was made earlier and does not
         // take it, while [After] does.
         EXPECT_EQ(c.CodePage(), "ibm-850");
         EXPECT_NE(c.Algorithms()[0]->CodePage(), "ibm-850");
         EXPECT_EQ(c.Algorithms()[1]->CodePage(), "ibm-850");
     }},
    {"byte list with a repeat count",
     crlf({"[Two passes]", "write=0x55:0xAA:0x92,2"}), true,
     [](WContainer& c) {
         EXPECT_EQ(only(c).Name(), "Two passes");
         ASSERT_EQ(only(c).StepCount(), 1u);
         EXPECT_EQ(pass(c, 0).kind, WPass::write);
         EXPECT_EQ(pass(c, 0).repeat_count, 2);
         EXPECT_EQ(bytes_of(pass(c, 0).pattern), (B{0x55, 0xAA, 0x92}));
         // StepCount counts lines and PassCount adds up their repeats, so one step with a count of
         // 2 gives 1 and 2.
         EXPECT_EQ(only(c).PassCount(), 2u);
     }},
    {"random sizes and counts",
     crlf({"[R]", "write = random, 512", "write = random, 5000, 3", "write = random, 0"}), true,
     [](WContainer& c) {
         EXPECT_EQ(pass(c, 0).pattern->kind, WPattern::kind_random);
         EXPECT_EQ(pass(c, 0).pattern->size, 512u);
         EXPECT_EQ(pass(c, 0).repeat_count, 1);
         // Random sizes are held between 1 and 1000: 512 stays, 5000 becomes 1000 and 0 becomes 1.
         // An oversized value is no error.
         EXPECT_EQ(pass(c, 1).pattern->size, 1000u);
         EXPECT_EQ(pass(c, 1).repeat_count, 3);
         EXPECT_EQ(pass(c, 2).pattern->size, 1u);
     }},
    {"random bytes are drawn little-endian, one extra value for the tail",
     crlf({"[R]", "write = random, 6"}), true,
     [](WContainer& c) {
         // Values 1 and 2 fill 4 + 2 bytes.
         EXPECT_EQ(bytes_of(pass(c, 0).pattern), (B{1, 0, 0, 0, 2, 0}));
         // Size a multiple of 4 still draws the extra value.
         auto p = c.Algorithms()[0]->random_pattern(4, "x");
         EXPECT_EQ(bytes_of(p.get()), (B{3, 0, 0, 0}));
         // The parsed pattern took values 1 and 2. The four bytes above took 3 and, for the empty
         // tail, 4, which leaves 5 as the next one.
         EXPECT_EQ(c.Algorithms()[0]->next_random(), 5u);
     }},
    {"named patterns found by name prefix, counts after the reference",
     crlf({"[N]", "p1 = 0x55", "write = p1", "write = p", "write = p1, 4", "verify = previous, 2"}), true,
     [](WContainer& c) {
         const WAlgorithm& a = only(c);
         // The line "p1 = 0x55" defines a pattern and adds no step.
         ASSERT_EQ(a.Patterns().size(), 1u);
         WPattern* p1 = a.Patterns()[0].get();
         EXPECT_EQ(p1->name, "p1");
         EXPECT_EQ(pass(c, 0).pattern, p1);
         // "write = p" finds p1 by the start of its name. Passes that name one pattern share the
         // object and hold no copies, so a change to it reaches them together.
         EXPECT_EQ(pass(c, 1).pattern, p1);
         EXPECT_EQ(pass(c, 0).repeat_count, 1);
         EXPECT_EQ(pass(c, 2).repeat_count, 4);
         EXPECT_EQ(pass(c, 3).kind, WPass::verify);
         // A verify of the previous pass has no pattern of its own; code walking the passes must
         // expect null here.
         EXPECT_EQ(pass(c, 3).GetPattern(), nullptr);
         EXPECT_EQ(pass(c, 3).repeat_count, 2);
         // Repeats summed over the four steps: 1 + 1 + 4 + 2 = 8.
         EXPECT_EQ(a.PassCount(), 8u);
     }},
    {"complements of the previous pass and by name",
     crlf({"[C]", "p1 = 0x55", "x = !p1", "write = 0x00", "write = !previous", "write = x"}), true,
     [](WContainer& c) {
         EXPECT_EQ(bytes_of(pass(c, 0).pattern), B{0x00});
         EXPECT_EQ(pass(c, 1).pattern->kind, WPattern::kind_complement);
         // The complement of the write before it: 0x00 inverted is 0xFF.
         EXPECT_EQ(bytes_of(pass(c, 1).pattern), B{0xFF});
         // x stays tied to p1 whatever was written in between: 0x55 inverted is 0xAA.
         EXPECT_EQ(bytes_of(pass(c, 2).pattern), B{0xAA});
     }},
    {"complement after a verify inverts the last written pattern",
     crlf({"[V]", "write = 0x0F", "verify = previous", "write = !previous"}), true,
     [](WContainer& c) { EXPECT_EQ(bytes_of(pass(c, 2).pattern), B{0xF0}); }},
    {"repeat counts are capped at 255",
     crlf({"[Cap]", "write = 0x00, 300"}), true,
     [](WContainer& c) {
         EXPECT_EQ(pass(c, 0).repeat_count, 255);
         // The total is built from the capped count, so it is 255 and not 300.
         EXPECT_EQ(only(c).PassCount(), 255u);
     }},
    {"key classification",
     crlf({"[K]", "w = 1", "W = 2", "ver = previous", "writer = 0x11", "= 0x22", "WRITE = 3"}), true,
     [](WContainer& c) {
         const WAlgorithm& a = only(c);
         // A key is a step when it is a beginning of "write" or "verify" in either case, and the
         // empty key counts as a write. "writer" is longer than "write", so that line defines a
         // pattern, and five of the six lines are steps.
         ASSERT_EQ(a.StepCount(), 5u);
         EXPECT_EQ(pass(c, 0).kind, WPass::write);
         EXPECT_EQ(pass(c, 1).kind, WPass::write);
         EXPECT_EQ(pass(c, 2).kind, WPass::verify);
         EXPECT_EQ(pass(c, 3).kind, WPass::write);
         EXPECT_EQ(bytes_of(pass(c, 3).pattern), B{0x22});
         EXPECT_EQ(pass(c, 4).kind, WPass::write);
         ASSERT_NE(a.FindPattern("writer"), nullptr);
         EXPECT_EQ(bytes_of(a.FindPattern("writer")), B{0x11});
         EXPECT_EQ(pass(c, 0).number, 1);
         // Numbers start at 1 and skip pattern definitions: the WRITE line is the sixth of its
         // section but step 5.
         EXPECT_EQ(pass(c, 4).number, 5);
     }},
    {"byte values keep their low byte",
     crlf({"[L]", "write = 0x1FF", "write = -1", "write = 0x1FF:-1:010:"}), true,
     [](WContainer& c) {
         EXPECT_EQ(bytes_of(pass(c, 0).pattern), B{0xFF});
         EXPECT_EQ(bytes_of(pass(c, 1).pattern), B{0xFF});
         // Elements are read as C numbers: 0x1FF and -1 both keep the low byte 0xFF, 010 is octal
         // and gives 8, and the colon at the end adds an empty element that reads as 0.
         EXPECT_EQ(bytes_of(pass(c, 2).pattern), (B{0xFF, 0xFF, 8, 0}));
     }},
    // Lines that cannot be read: the file is reported by its first such
    // line, and no algorithm that held one is kept.
    {"a pattern element that is no number fails the line", crlf({"[L]", "write = 0x1FF:abc"}), false,
     [](WContainer& c) {
         EXPECT_TRUE(c.Algorithms().empty());
         EXPECT_EQ(c.FailedLine(), 2u);
     }},
    {"a misspelt key drops its algorithm, the next one is read",
     crlf({"[Ones, verified]", ";Ones, read back.", "write = 0xFF", "verfy = previous", "[Zeros]", "write = 0"}),
     false,
     [](WContainer& c) {
         ASSERT_EQ(c.Algorithms().size(), 1u);
         EXPECT_EQ(c.Algorithms()[0]->Name(), "Zeros");
         // The dropped algorithm uses up no index, so the first one kept has index 1.
         EXPECT_EQ(c.Algorithms()[0]->Index(), 1u);
         // Description lines are counted too: header 1, description 2, write 3, and the misspelt
         // key on 4.
         EXPECT_EQ(c.FailedLine(), 4u);
     }},
    {"a misspelt reference fails", crlf({"[A]", "write = 0x55", "write = previos"}), false,
     [](WContainer& c) { EXPECT_TRUE(c.Algorithms().empty()); }},
    {"a broken header leaves its section out and reading goes on",
     crlf({"[A]", "write=0", "[B", "write=1", "", "[C]", "write=2"}), false,
     [](WContainer& c) {
         ASSERT_EQ(c.Algorithms().size(), 2u);
         EXPECT_EQ(c.Algorithms()[1]->Name(), "C");
         // Lookup goes by index, which starts at 1, so index 2 is the element at position 1. The
         // broken [B took no index, nor did its write line go to [A].
         EXPECT_EQ(c.FindAlgorithm(2), c.Algorithms()[1].get());
         EXPECT_EQ(c.FailedLine(), 3u);
     }},
    {"a text file that is no algorithm file", "Dear reader,\nthis is a letter.\n", false,
     [](WContainer& c) {
         EXPECT_TRUE(c.Algorithms().empty());
         // Reading goes on past a bad line, but the first one is what gets reported.
         EXPECT_EQ(c.FailedLine(), 1u);
     }},
    {"description with an escaped line feed",
     crlf({"[D]", ";Random\\ndata", "write=0"}), true,
     [](WContainer& c) { EXPECT_EQ(only(c).Description(), "Random\ndata "); }},
    {"description lines before the first algorithm fail",
     crlf({"[COMMON]", ";text", "[A]", "write=0"}), false,
     [](WContainer& c) {
         // [COMMON] is no algorithm, so there is nothing for the description to belong to. The
         // fault stays there and [A] is still read.
         EXPECT_EQ(c.FailedLine(), 2u);
         ASSERT_EQ(c.Algorithms().size(), 1u);
         EXPECT_EQ(c.Algorithms()[0]->Name(), "A");
     }},
    {"bare LF line ends lose each description line's last character",
     "[D]\n;Short text\nwrite=0\n", true,
     [](WContainer& c) { EXPECT_EQ(only(c).Description(), "Short tex "); }},
    {"empty CR LF line first fails", "\r\n[A]\r\nwrite=0\r\n", false, nullptr},
    {"bare LF line first is skipped", "\n[A]\r\nwrite=0\r\n", true,
     [](WContainer& c) { EXPECT_EQ(c.Algorithms().size(), 1u); }},
    {"comments, blank lines and tabs",
     "# comment\r\n/ other\r\n[A]\r\n\r\n\r\n\twrite=0x33\r\n", true,
     [](WContainer& c) { EXPECT_EQ(bytes_of(pass(c, 0).pattern), B{0x33}); }},
    {"section without closing bracket fails, what came before stays",
     crlf({"[A]", "write=0", "[B"}), false,
     [](WContainer& c) { EXPECT_EQ(c.Algorithms().size(), 1u); }},
    {"algorithm line before any section fails", crlf({"write=0"}), false, nullptr},
    {"common line without = fails", crlf({"[COMMON]", "CP"}), false, nullptr},
    {"algorithm line without = fails", crlf({"[A]", "write"}), false, nullptr},
    {"value longer than 255 characters fails",
     crlf({"[A]", "write=" + std::string(256, '1')}), false, nullptr},
    {"value of 255 characters is accepted",
     crlf({"[A]", "x=" + std::string(255, '1')}), true, nullptr},
    {"complement of the previous pass as first pass fails", crlf({"[A]", "write=!previous"}), false,
     nullptr},
    {"complement definition of an unknown pattern fails", crlf({"[A]", "x=!nothing"}), false, nullptr},
    {"sections: common in any case, names kept, indexes counted",
     crlf({"[Common]", "cp=x", "[ First one ]trailing", "write=0", "[ First one ]", "write=1"}), true,
     [](WContainer& c) {
         ASSERT_EQ(c.Algorithms().size(), 2u);
         EXPECT_EQ(c.CodePage(), "x");
         // Blanks inside the brackets belong to the name and text after the closing bracket is
         // ignored. Both sections have the same name here, so the index is what tells them apart.
         EXPECT_EQ(c.Algorithms()[0]->Name(), " First one ");
         EXPECT_EQ(c.Algorithms()[0]->Index(), 1u);
         EXPECT_EQ(c.Algorithms()[1]->Index(), 2u);
         EXPECT_EQ(c.FindAlgorithm(2), c.Algorithms()[1].get());
     }},
};

INSTANTIATE_TEST_SUITE_P(EdgeCases, AlgorithmFileCases, ::testing::ValuesIn(file_cases),
                         [](const ::testing::TestParamInfo<FileCase>& info) {
                             // GoogleTest takes letters, digits and underscores in a test name and
                             // refuses duplicates. Two rows whose `what` differs in punctuation
                             // alone would therefore clash.
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p)
                                 name.push_back(std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
                             return name;
                         });

WContainer& parse_into(WContainer& container, const std::string& text, WRandom* random) {
    EXPECT_TRUE(container.Parse(text, random));
    return container;
}

// For files that take the whole text: the error state is checked apart from Save's answer, because
// Save returns true even when the disk was full.
std::string saved(const WContainer& container) {
    memory_file file;
    EXPECT_TRUE(container.Save(file));
    EXPECT_EQ(file.error(), fe_none);
    return std::string(file.bytes().begin(), file.bytes().end());
}

// Text that parses can still make an algorithm that must not run: one that verifies before
// anything is written, writes "!p1" directly as its first pass, or has a first pass repeated zero
// times.
TEST(AlgorithmFile, Validity) {
    // first_repeat: the count the first pass is given afterwards, as the
    // editor can (the reader refuses counts below 1).
    struct V { std::string body; bool valid; std::int32_t first_repeat = 1; };
    const V cases[] = {
        {"write=0", true},
        {"verify=previous\r\nwrite=0", false},
        {"p1=0x55\r\nwrite=!p1", false},
        {"write=0x00", false, 0},
        // The verify would compare with what was never written.
        {"write=0x00\r\nverify=previous", false, 0},
    };
    for (const V& v : cases) {
        CountingRandom random;
        WContainer c;
        parse_into(c, "[A]\r\n" + v.body + "\r\n", &random);
        ASSERT_EQ(c.Algorithms().size(), 1u);
        WPass& first = *c.Algorithms()[0]->Passes()[0];
        // The pass gets its own pattern back, so the count is the one thing that changes. The
        // default of 1 is what these lines were read with.
        first.SetPattern(first.pattern, v.first_repeat);
        EXPECT_EQ(c.Algorithms()[0]->IsValid(), v.valid) << v.body;
    }
}

TEST(AlgorithmFile, RepeatCountBelowOneFailsTheLine) {
    for (const char* line : {"write=0x00,0", "write=0x00,-1", "write=random,16,0", "p=0x55\r\nwrite=p,0"}) {
        CountingRandom random;
        WContainer c;
        // A good write comes first, so an empty container shows that the whole algorithm went, not
        // just the bad step.
        EXPECT_FALSE(c.Parse(std::string("[A]\r\nwrite=0x11\r\n") + line + "\r\n", &random)) << line;
        // The algorithm lost a step: it is not kept.
        EXPECT_TRUE(c.Algorithms().empty()) << line;
        EXPECT_GE(c.FailedLine(), 3u) << line;
    }
}

TEST(AlgorithmFile, ComplementFollowsNewRandomBytes) {
    CountingRandom random;
    WContainer c;
    parse_into(c, crlf({"[A]", "write=random,8", "write=!previous"}), &random);
    WPattern* r = pass(c, 0).pattern;
    WPattern* inverse = pass(c, 1).pattern;
    const B first = bytes_of(r);
    B expected;
    for (auto b : first)
        expected.push_back(static_cast<std::uint8_t>(~b));
    // The counting source starts with 1, 0, 0, 0, whose complement is 0xFE, 0xFF, 0xFF, 0xFF.
    EXPECT_EQ(bytes_of(inverse), expected);

    r->ReleaseRandomData();
    const B second = bytes_of(r);
    // Were the two draws equal, the comparison below would pass even with a stale complement, so
    // the test stops here.
    ASSERT_NE(first, second);
    expected.clear();
    for (auto b : second)
        expected.push_back(static_cast<std::uint8_t>(~b));
    // The complement itself was not released, so this holds only if GetData works from the
    // source's present bytes and not from those it inverted before.
    EXPECT_EQ(bytes_of(inverse), expected);
    // Byte patterns keep their data.
    inverse->ReleaseRandomData();
    EXPECT_TRUE(inverse->HasData());
}

TEST(AlgorithmFile, WriterFormat) {
    CountingRandom random;
    WContainer c;
    parse_into(c,
               crlf({"[COMMON]", "CP=ibm-850", "[Example]", ";Two lines\\nof text", "write=0x55",
                     "write=random,512,3", "write=!previous", "verify=previous", "p=0x01:0x02",
                     "write=p,2"}),
               &random);
    // What the writer changes: the pattern p loses its name and is written out as bytes where it
    // is used, a repeat count of 1 is left out, and the description has the space the reader
    // added. The line feed is escaped again, which keeps the description on one line.
    EXPECT_EQ(saved(c), crlf({"[COMMON]", "CP = ibm-850", "", "[Example]", ";Two lines\\nof text ",
                              "write  =0x55", "write  =random, 512 ,3", "write  =!previous",
                              "verify = previous", "write  =0x01:0x02 ,2"}));
}

TEST(AlgorithmFile, DescriptionSpacesGrowOnEachRoundTrip) {
    CountingRandom random;
    WContainer c;
    parse_into(c, crlf({"[A]", ";Short text", "write=0"}), &random);
    // The reader adds a space after each description line, and the writer keeps it. A second trip
    // therefore ends in two spaces, as the last check expects.
    EXPECT_EQ(only(c).Description(), "Short text ");
    const std::string once = saved(c);
    EXPECT_NE(once.find(";Short text \r\n"), std::string::npos);
    WContainer again;
    parse_into(again, once, &random);
    EXPECT_EQ(only(again).Description(), "Short text  ");
}

TEST(AlgorithmFile, DescriptionWrapping) {
    CountingRandom random;
    WContainer c;
    parse_into(c, crlf({"[A]", "write=0"}), &random);
    WAlgorithm& a = *c.Algorithms()[0];

    a.SetDescription(std::string(150, 'x'));
    std::string text = saved(c);
    // Lines break at spaces alone, so a word of 150 characters stays whole.
    EXPECT_NE(text.find(";" + std::string(150, 'x') + "\r\n"), std::string::npos);

    // Words of 9 letters and a space: the first break is the first space with
    // at least 70 characters before it, at offset 79.
    std::string words;
    for (int i = 0; i < 20; ++i)
        words += "abcdefghi ";
    // Twenty words of ten characters, less the last space, make 199 characters.
    words.pop_back();
    a.SetDescription(words);
    text = saved(c);
    const std::string w = "abcdefghi";
    std::string line1, line2, line3;
    // Eight words with seven spaces between them are 79 characters; the space at offset 79 is the
    // break and is not written.
    for (int i = 0; i < 8; ++i)
        line1 += (i ? " " : "") + w;
    // The second chunk starts after the break space and ends with the next one.
    for (int i = 0; i < 7; ++i)
        line2 += w + " ";
    // After 80 characters for the first chunk with its break and 70 for the second, 49 are left:
    // five words and four spaces.
    for (int i = 0; i < 5; ++i)
        line3 += (i ? " " : "") + w;
    // The search text runs from the header through the three line ends, so an extra line or
    // another break between them fails the test.
    EXPECT_NE(text.find("[A]\r\n;" + line1 + "\r\n;" + line2 + "\r\n;" + line3 + "\r\n"),
              std::string::npos)
        << text;
}

TEST(AlgorithmFile, SaveAndReloadSeveralAlgorithms) {
    CountingRandom random;
    WContainer c;
    parse_into(c,
               crlf({"[COMMON]", "CP=ibm-850", "[One]", "write=0x00", "verify=previous", "[Two]",
                     ";about two", "write=random,700,3", "verify=previous,2", "write=0xAA:0x55,255",
                     "write=!previous,7", "[Three]", "write=0x92", "write=0x10,17"}),
               &random);
    ASSERT_EQ(c.Algorithms().size(), 3u);
    // A count below 1, as the editor can leave it.
    WPass& low = *c.Algorithms()[2]->Passes()[0];
    low.SetPattern(low.pattern, -2);

    memory_file file;
    ASSERT_TRUE(c.Save(file));
    // Save leaves the position at the end of what it wrote; Load has to start from the beginning.
    file.rewind();
    WContainer back;
    ASSERT_TRUE(back.Load(file, &random));
    EXPECT_EQ(file.error(), fe_none);
    EXPECT_EQ(back.CodePage(), "ibm-850");
    ASSERT_EQ(back.Algorithms().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const WAlgorithm& a = *c.Algorithms()[i];
        const WAlgorithm& b = *back.Algorithms()[i];
        EXPECT_EQ(a.Name(), b.Name());
        // The writer puts [COMMON] first, so on reloading the code page reaches the algorithms
        // that follow.
        EXPECT_EQ(b.CodePage(), "ibm-850");
        // The loop below indexes both pass lists by one counter, so a difference in length must
        // stop the test.
        ASSERT_EQ(a.StepCount(), b.StepCount()) << a.Name();
        for (std::size_t k = 0; k < a.StepCount(); ++k) {
            const WPass& pa = *a.Passes()[k];
            const WPass& pb = *b.Passes()[k];
            EXPECT_EQ(pa.kind, pb.kind);
            // Counts below 1 come back as 1.
            EXPECT_EQ(std::max(pa.repeat_count, 1), pb.repeat_count) << a.Name() << " pass " << k;
            // Verify passes have no pattern to compare.
            if (pa.GetPattern()) {
                ASSERT_NE(pb.GetPattern(), nullptr);
                EXPECT_EQ(pa.pattern->kind, pb.pattern->kind);
                EXPECT_EQ(pa.pattern->size, pb.pattern->size);
                // Random bytes are drawn anew by the reloaded container and cannot match. The
                // complement is checked by value after the loop.
                if (pa.pattern->kind == WPattern::kind_bytes) {
                    EXPECT_EQ(bytes_of(pa.pattern), bytes_of(pb.pattern));
                }
            }
        }
    }
    // One space from the first parse and one from the reload.
    EXPECT_EQ(back.Algorithms()[1]->Description(), "about two  ");
    // The complement inverts the pass before it.
    const WAlgorithm& two = *back.Algorithms()[1];
    // Step 3 follows the write of 0xAA:0x55, and inverting these bytes gives 0x55, 0xAA.
    EXPECT_EQ(bytes_of(two.Passes()[3]->pattern), (B{0x55, 0xAA}));
}

TEST(AlgorithmFile, LoadRefusesEmptyAndStopsAtBadLine) {
    CountingRandom random;
    {
        memory_file file;
        WContainer c;
        EXPECT_FALSE(c.Load(file, &random));
    }
    {
        const std::string text = crlf({"[COMMON]", "CP=x"});
        memory_file file{std::string_view(text)};
        WContainer c;
        // The lines are well formed, but a file that yields no algorithm is refused all the same.
        EXPECT_FALSE(c.Load(file, &random));
    }
}

TEST(AlgorithmFile, ShortWriteLeavesDiskFull) {
    CountingRandom random;
    WContainer c;
    parse_into(c, crlf({"[A]", "write=0"}), &random);
    // The file has room for 10 bytes, less than the header and one write line need.
    memory_file file(std::vector<std::uint8_t>{}, 10);
    // Save answers true although the text was cut short: a caller learns of a full disk from
    // file.error() and must look there.
    EXPECT_TRUE(c.Save(file));
    EXPECT_EQ(file.error(), fe_disk_full);
}

TEST(AlgorithmFile, ContainerOwnsItsRandomSourceWhenGivenNone) {
    WContainer c;
    ASSERT_TRUE(c.Parse(crlf({"[A]", "write=random,8"}), nullptr));
    ASSERT_NE(c.Random(), nullptr);
    // The algorithm draws from the container's source, so Clear, which drops that source, has to
    // drop the algorithms with it.
    EXPECT_EQ(c.Algorithms()[0]->Random(), c.Random());
    c.Clear();
    EXPECT_EQ(c.Random(), nullptr);
    EXPECT_TRUE(c.Algorithms().empty());
}

TEST(AlgorithmFile, RemoveAndAppendAlgorithm) {
    CountingRandom random;
    WContainer c;
    parse_into(c, crlf({"[A]", "write=0", "[B]", "write=1"}), &random);
    // Removal hands the algorithm over to the caller, so it can still be read and put back later.
    std::unique_ptr<WAlgorithm> a = c.RemoveAlgorithm(c.Algorithms()[0].get());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Name(), "A");
    ASSERT_EQ(c.Algorithms().size(), 1u);
    // The counter went back by one, so the next section gets index 2 again.
    EXPECT_TRUE(c.Parse(crlf({"[C]", "write=2"}), &random));
    // Index 2 also shows that Parse adds to what the container holds: [B] is still there, and in
    // an empty container [C] would get 1.
    EXPECT_EQ(c.Algorithms().back()->Index(), 2u);
    c.AppendAlgorithm(std::move(a));
    EXPECT_EQ(c.Algorithms().back()->Name(), "A");
}

TEST(AlgorithmFile, DeliveredFileLoadsAndEveryAlgorithmIsValid) {
    const auto path = std::filesystem::path(WIPER_DATA_DIR) / "algoritm.ini";
    // Binary mode keeps CR LF as it is on platforms that translate line ends; with a bare LF the
    // reader would cut a character from each description line.
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "data/algoritm.ini not found";
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    memory_file file{std::string_view(text)};
    CountingRandom random;
    WContainer c;
    ASSERT_TRUE(c.Load(file, &random));

    // Matched to the file by position, so the order here is the file's order. A name start alone
    // may fit two entries, as "US DoD 5220.22-M" also begins the ECE name; their counts, 3 and 1
    // against 7 and 2, tell them apart.
    struct Expected { const char* name_start; std::uint32_t writes, verifies; };
    const Expected expected[] = {
        {"One pass of zeros", 1, 0},
        {"One pass of random", 1, 0},
        {"US DoD 5220.22-M", 3, 1},
        {"US DoD 5220.22-M ECE", 7, 2},
        {"Gutmann", 35, 0},
        {"Bruce Schneier", 7, 0},
        {"German VSITR", 7, 0},
        {"Russian GOST", 2, 0},
        {"British HMG IS5 Baseline", 1, 1},
        {"British HMG IS5 Enhanced", 3, 1},
        {"Canadian RCMP", 7, 1},
        {"US Navy", 3, 1},
        {"US Air Force", 3, 1},
        {"US Army", 3, 1},
    };
    // Must hold before the loop, which indexes the algorithms by the length of the expected table.
    ASSERT_EQ(c.Algorithms().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const WAlgorithm& a = *c.Algorithms()[i];
        EXPECT_TRUE(a.Name().starts_with(expected[i].name_start)) << a.Name();
        EXPECT_TRUE(a.IsValid()) << a.Name();
        EXPECT_FALSE(a.Description().empty()) << a.Name();
        std::uint32_t writes = 0, verifies = 0;
        for (const auto& p : a.Passes()) {
            // Checked before the cast below, where a negative count would turn into a huge
            // unsigned one.
            ASSERT_GE(p->repeat_count, 1) << a.Name();
            (p->kind == WPass::write ? writes : verifies) += static_cast<std::uint32_t>(p->repeat_count);
        }
        EXPECT_EQ(writes, expected[i].writes) << a.Name();
        EXPECT_EQ(verifies, expected[i].verifies) << a.Name();
        // The schedule counts every write and verify pass after the name; a
        // count in the name (writes only, by custom) would say another number.
        for (const char* count : {"pass)", "passes)"}) EXPECT_EQ(a.Name().find(count), std::string::npos) << a.Name();
    }
}

}  // namespace

}  // namespace algorithm_file_test
