/*
 * Checks the behaviour that file, directory and iterator objects share, using an in-memory file
 * and stub directories. An object keeps its first error until it is cleared, and later calls do
 * not replace it. The tests therefore take a new object or call clear_error before they expect
 * another error. Operations without an implementation give neutral values and report that they are
 * not supported.
 */
#include "runtime/dir.h"
#include "runtime/memory_file.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "stub_dir.h"

namespace file_object_test {

namespace {

// step may be at most 64, the size of the buffer. A count of 0 ends the loop for an error as well
// as for the end, so callers check error() afterwards.
std::string read_all(i_file& file, std::size_t step)
{
    std::string out;
    char buffer[64];
    for (;;) {
        // The odd start value shows that read sets the count itself, also when it moves nothing.
        std::size_t done = 99;
        file.read(buffer, step, done);
        if (done == 0)
            return out;
        out.append(buffer, done);
    }
}

TEST(MemoryFile, ReadsInAnyStepAndEndsWithZeroWithoutError)
{
    // Twelve bytes in steps of 3 come out even, so the end is found only by one more read; a step
    // of 64 gives a short read first.
    for (std::size_t step : {1u, 3u, 64u}) {
        memory_file file("hello, world");
        EXPECT_EQ(read_all(file, step), "hello, world") << step;
        EXPECT_EQ(file.error(), fe_none) << "end of data is no error";
    }
}

TEST(MemoryFile, SizeAndRewindComeFromTheSeeksAndKeepThePosition)
{
    memory_file file("0123456789");
    EXPECT_EQ(file.seek(4), 4u);
    // Asking for the size must not move the position, which the next line checks.
    EXPECT_EQ(file.size(), 10u);
    EXPECT_EQ(file.position(), 4u);
    EXPECT_EQ(file.seek_relative(-1), 3u);
    EXPECT_EQ(file.seek_from_end(-2), 8u);
    file.rewind();
    EXPECT_EQ(read_all(file, 4), "0123456789");
    EXPECT_EQ(file.error(), fe_none);
}

TEST(MemoryFile, WritePastTheEndFillsTheGapWithZeros)
{
    memory_file file;
    std::size_t done = 0;
    // Seeking past the end is allowed and does not grow the file; the write fills bytes 0 to 2
    // with zeros.
    file.seek(3);
    file.write("ab", 2, done);
    EXPECT_EQ(done, 2u);
    EXPECT_EQ(file.bytes(), (std::vector<std::uint8_t>{0, 0, 0, 'a', 'b'}));
    file.truncate(1);
    EXPECT_EQ(file.size(), 1u);
    // Growing again gives zeros: the a and b cut off before must not reappear.
    file.truncate(4);
    EXPECT_EQ(file.bytes(), (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST(MemoryFile, ShortWriteIsDiskFullAndTheFirstErrorStays)
{
    // The second argument limits the file to 5 bytes, so 5 of the 8 are stored and the rest
    // reports a full disk.
    memory_file file(std::vector<std::uint8_t>{}, 5);
    std::size_t done = 0;
    file.write("abcdefgh", 8, done);
    EXPECT_EQ(done, 5u);
    EXPECT_EQ(file.error(), fe_disk_full);

    // An object that carries an error moves no bytes and keeps its error,
    // whatever later succeeds or fails.
    EXPECT_EQ(file.seek(0), 0u);
    char buffer[8];
    done = 99;
    file.read(buffer, 8, done);
    EXPECT_EQ(done, 0u);
    done = 99;
    file.write("x", 1, done);
    EXPECT_EQ(done, 0u);
    // From position 0 this would be a seek error on a fresh object; here the full disk stays.
    file.seek_relative(-1);
    EXPECT_EQ(file.error(), fe_disk_full);
    EXPECT_EQ(file.bytes().size(), 5u);
}

TEST(MemoryFile, SeeksOutsideTheFileFailWithSeekError)
{
    struct Case {
        const char* what;
        std::uint64_t (*seek)(memory_file&);
    };
    // All start at position 2 of 4 bytes: 2 - 3 and 4 - 5 are both -1, and 4 + INT64_MAX exceeds
    // the signed range.
    const Case cases[] = {
        {"before the start", [](memory_file& f) { return f.seek_relative(-3); }},
        {"before the start from the end", [](memory_file& f) { return f.seek_from_end(-5); }},
        {"most negative offset", [](memory_file& f) { return f.seek_relative(INT64_MIN); }},
        {"past the largest position", [](memory_file& f) { return f.seek_from_end(INT64_MAX); }},
        {"unsigned position beyond the signed range", [](memory_file& f) { return f.seek(~0ull); }},
    };
    for (const Case& c : cases) {
        // Each case needs a new file, since the error of the one before would stay.
        memory_file file("abcd");
        file.seek(2);
        // 0 is also a valid position, so only error() tells a failed seek from a seek to the
        // start.
        EXPECT_EQ(c.seek(file), 0u) << c.what;
        EXPECT_EQ(file.error(), fe_seek) << c.what;
        EXPECT_EQ(file.position(), 2u) << c.what << ": the position stays";
    }
}

TEST(FileObject, QueryIsUnsupportedButKeepsAnEarlierError)
{
    file_query request{file_query_code("DMNT")};
    // The first letter goes into the lowest byte: D is 0x44 and T, the last, is 0x54 at the top.
    EXPECT_EQ(request.code, 0x544E4D44u);

    memory_file file;
    file.query(&request);
    EXPECT_EQ(file.error(), fe_not_supported);

    memory_file full(std::vector<std::uint8_t>{}, 0);
    std::size_t done;
    full.write("a", 1, done);
    full.query(&request);
    EXPECT_EQ(full.error(), fe_disk_full);
}

TEST(DirDefaults, UnsupportedOperationsAnswerNeutralValuesAndError14)
{
    filetest::stub_dir dir;

    char16_t label[4] = {u'x', u'y', 0, 0};
    dir.get_label(label, 0);
    EXPECT_EQ(label[0], u'x') << "capacity 0 leaves the buffer alone";
    EXPECT_EQ(dir.error(), fe_not_supported);
    // Without this the error of the call before would satisfy the next check.
    dir.clear_error();
    dir.get_label(label, 4);
    EXPECT_EQ(label[0], 0);
    EXPECT_EQ(dir.error(), fe_not_supported);

    // Starting from 1 shows that the call overwrites all three values.
    std::uint64_t total = 1, free = 1, available = 1;
    dir.clear_error();
    dir.get_space(total, free, available);
    EXPECT_EQ(total + free + available, 0u);
    EXPECT_EQ(dir.error(), fe_not_supported);

    dir.clear_error();
    EXPECT_EQ(dir.open_special(ft_drive_list), nullptr);
    EXPECT_EQ(dir.error(), fe_not_supported);

    file_text_query request;
    request.code = 0x44495047;
    dir.clear_error();
    dir.query(&request);
    EXPECT_EQ(dir.error(), fe_not_supported);
    dir.clear_error();
    // Through the o_dir reference the write side's own query is called, which answers in the same
    // way.
    static_cast<o_dir&>(dir).query(&request);
    EXPECT_EQ(dir.error(), fe_not_supported);
    dir.clear_error();
    static_cast<o_dir&>(dir).set_attributes(u"a", 1);
    EXPECT_EQ(dir.error(), fe_not_supported);

    EXPECT_EQ(dir.type(), ft_drive);
    EXPECT_EQ(dir.path(), nullptr);
    EXPECT_TRUE(dir.is_separator(u'/'));
    EXPECT_TRUE(dir.is_separator(u'\\'));
    EXPECT_FALSE(dir.is_separator(u':'));
    EXPECT_EQ(dir.separator(), u'\\');
}

// A directory whose subdirectories are plain readable ones or full ones.
class opening_dir : public filetest::stub_dir {
public:
    using filetest::stub_dir::open_dir;
    i_dir* open_dir(const char16_t* name) override
    {
        // The name is recorded so that a test can see which one a default method asked for. The
        // new object belongs to the caller.
        opened = name;
        clear_error();
        if (opened == u"readonly")
            return new readonly_dir;
        return new opening_dir;
    }
    std::u16string opened;

    // Built on ri_dir alone and not on stub_dir, so it can be read but offers no write side.
    class readonly_dir : public filetest::stub_read_ops<ri_dir> {
    public:
        using filetest::stub_read_ops<ri_dir>::open_dir;
        i_dir* open_dir(const identifier*) override { return nullptr; }
        i_dir* open_path_dir(const char16_t**) override { return nullptr; }
    };
};

TEST(DirDefaults, WriteSideOpensThroughTheReadSide)
{
    opening_dir dir;
    // duplicate is expected to open the name "." through the override above.
    std::unique_ptr<i_dir> same(dir.duplicate());
    EXPECT_EQ(dir.opened, u".");
    EXPECT_NE(dynamic_cast<opening_dir*>(same.get()), nullptr);

    std::unique_ptr<o_dir> sub(dir.open_dir_write(u"sub"));
    EXPECT_EQ(dir.opened, u"sub");
    EXPECT_NE(sub, nullptr);
    EXPECT_EQ(dir.error(), fe_none);

    // The directory does open, but without a write side it is not handed out, so there is nothing
    // for the test to free.
    EXPECT_EQ(dir.open_dir_write(u"readonly"), nullptr) << "no write side: dropped";
    EXPECT_EQ(dir.error(), fe_not_supported);
}

TEST(IteratorDefaults, PastTheLastEntryEveryQueryIsNeutral)
{
    filetest::stub_iterator entry;
    EXPECT_EQ(entry.allocated_size(), 42u) << "defaults to the size";
    EXPECT_EQ(std::u16string(entry.display_name()), u"entry");

    // The stub has a single entry, so the first step already reaches the end, and a further step
    // changes nothing.
    entry.next();
    EXPECT_EQ(entry.error(), fe_end);
    entry.next();
    EXPECT_EQ(entry.error(), fe_end);
    EXPECT_EQ(entry.size(), 0u);
    EXPECT_EQ(entry.allocated_size(), 0u);
    EXPECT_EQ(entry.type(), ft_regular);
    EXPECT_EQ(entry.display_name(), nullptr);
    EXPECT_EQ(entry.short_name(), nullptr);
    EXPECT_EQ(entry.modified(), 0);
    EXPECT_EQ(entry.created(), 0);
    EXPECT_EQ(entry.accessed(), 0);
    EXPECT_EQ(entry.attributes(), -1);
    EXPECT_EQ(entry.mode(), -1);
    EXPECT_EQ(entry.uid(), -1);
    EXPECT_EQ(entry.gid(), -1);
    // The neutral link count is 1, while the other unknown numbers are -1 or 0.
    EXPECT_EQ(entry.link_count(), 1u);
    EXPECT_FALSE(entry.is_hidden());
    EXPECT_FALSE(entry.is_root());
    i_dir::iterator::target target = entry.link_target();
    EXPECT_EQ(target.dir, nullptr);
    EXPECT_EQ(target.id, nullptr);
}

TEST(NameEqualIgnoreCase, AsciiCaseAndBothSlashes)
{
    struct Case {
        const char16_t* a;
        const char16_t* b;
        bool equal;
    };
    // The brackets in the table differ by 0x20, just as upper and lower case letters do, so
    // folding by that bit alone would wrongly match them.
    const Case cases[] = {
        {u"DIR\\A.TXT", u"dir/a.txt", true},
        {u"dir/a.txt", u"DIR\\A.TXT", true},
        {u"a\\b", u"a\\b", true},
        {u"a", u"a/", false},
        {u"a/", u"a", false},
        {u"", u"", true},
        {u"", u"a", false},
        {u"[", u"{", false},          // not letters: no case folding
        {u"\u00C4", u"\u00E4", false},  // only ASCII letters fold
        {u"main16.png", u"MAIN16.PNG", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(name_equal_ignore_case(c.a, c.b), c.equal) << "case " << (&c - cases);
}

}  // namespace

}  // namespace file_object_test
