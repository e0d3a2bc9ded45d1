/*
 * Runs the zip reader against an archive of four members written by Python. The fixture keeps the
 * archive's bytes and the offsets of its end record and central directory; tests change fields in
 * a copy and reopen it through open_bytes. Problems with the archive as a whole show in the
 * archive's error(), while those of one member show in the error() of the file opened for it.
 * Several of the latter appear only once the member has been read to its end.
 */
#include "runtime/zip_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "runtime/memory_file.h"
#include "runtime/posix_dir.h"
#include "temp_dir.h"
#include "zip_fixture.h"

namespace zip_file_test {

namespace {

using wipertest::TempDir;
using ziptest::Member;

// Reads the member to its end in steps of `step` bytes.
std::string read_member(i_file* file, std::size_t step)
{
    std::string out;
    std::string buffer(step, '\0');
    for (;;) {
        std::size_t n = 0;
        // A count of zero ends the loop both at the end of the data and after a failure, so
        // callers check the file's error() to tell the two apart.
        file->read(buffer.data(), step, n);
        if (n == 0)
            break;
        out.append(buffer.data(), n);
    }
    return out;
}

// Copies the bytes because the field may not be aligned. Zip fields are little-endian, so this
// reads them correctly only on a little-endian machine, as do the two writers below.
std::uint32_t get32(const std::string& b, std::size_t at)
{
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// Overwrites in place without changing the length, so offsets taken from the original archive stay
// valid in the patched copy.
void put16(std::string& b, std::size_t at, std::uint16_t v) { std::memcpy(b.data() + at, &v, 2); }
void put32(std::string& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

class ZipFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ziptest::have_python())
            GTEST_SKIP() << "python3 is missing";
        // With steps of 65536, 70000 bytes take more than one read, so the checksum has to carry
        // over between calls.
        stored_ = ziptest::sample_binary(70000);
        deflated_ = ziptest::sample_text(200000);  // several input buffers' worth
        ASSERT_TRUE(ziptest::make_zip(tmp_, tmp_.file("a.zip"),
                                      {{"Stored.bin", stored_, "stored"},
                                       {"docs/Deflated.TXT", deflated_, "deflated"},
                                       {"caf\xC3\xA9.txt", "utf-8 name", "stored"},
                                       {"packed.bz2", "other method", "bzip2"}}));
        zip_ = ziptest::read_bytes(tmp_.file("a.zip"));
        // The end record is the last structure in the file, so the search runs backwards. The
        // archive has no comment, which leaves the record as the final 22 bytes.
        end_ = zip_.rfind(std::string("PK\x05\x06", 4));
        ASSERT_NE(end_, std::string::npos);
        // Offset 16 of the end record holds the start of the central directory, counted from the
        // start of the archive.
        central_ = get32(zip_, end_ + 16);
    }

    // The zip_file only borrows the container, which the fixture owns. Each call replaces that
    // container, so an archive from an earlier call must not be read afterwards.
    std::unique_ptr<zip_file> open_bytes(const std::string& bytes)
    {
        container_ = std::make_unique<memory_file>(bytes);
        return std::make_unique<zip_file>(container_.get());
    }

    TempDir tmp_;
    std::string stored_, deflated_, zip_;
    std::size_t end_ = 0;
    std::size_t central_ = 0;
    std::unique_ptr<memory_file> container_;
};

TEST_F(ZipFile, ReadsMembersByteExactStandaloneAndAppended)
{
    // Offsets inside the archive still count from its own first byte, so the reader has to find
    // that 4099 bytes come before it and add them; base() reports that number.
    const std::string prefix = ziptest::sample_binary(4099);  // like an executable
    ziptest::write_bytes(tmp_.file("appended"), prefix + zip_);
    posix_dir dir(tmp_.path());
    for (const char16_t* name : {u"a.zip", u"appended"}) {
        SCOPED_TRACE(std::string(name, name + std::char_traits<char16_t>::length(name)));
        std::unique_ptr<si_file> file(dir.open_file(name));
        auto* container = dynamic_cast<ri_file*>(file.get());
        ASSERT_NE(container, nullptr);
        zip_file archive(container);
        ASSERT_EQ(archive.error(), fe_none);
        // The second character tells "a.zip" from "appended", which both start with a.
        EXPECT_EQ(archive.base(), name[0] == u'a' && name[1] == u'.' ? 0u : prefix.size());
        EXPECT_EQ(archive.entry_count(), 4);

        std::unique_ptr<si_file> stored(archive.open_file(u"Stored.bin"));
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->size(), stored_.size());
        EXPECT_EQ(read_member(stored.get(), 65536), stored_);
        // Checked after the member was read to its end, since the checksum can only be compared
        // then.
        EXPECT_EQ(stored->error(), fe_none) << "the checksum matched";

        std::unique_ptr<si_file> whole(archive.open_file(u"docs/Deflated.TXT"));
        ASSERT_NE(whole, nullptr);
        // The step is larger than the 200000 bytes of the member, so the buffer has room for all
        // of it at once.
        EXPECT_EQ(read_member(whole.get(), 1 << 20), deflated_);
        EXPECT_EQ(whole->error(), fe_none);

        // Byte by byte, while another member is read in turns.
        std::unique_ptr<si_file> bytewise(archive.open_file(u"docs/Deflated.TXT"));
        // Both members read from the same container, so each must keep its own position for the
        // turns not to disturb the other.
        std::unique_ptr<si_file> other(archive.open_file(u"Stored.bin"));
        ASSERT_NE(bytewise, nullptr);
        std::string got, other_got;
        char c;
        std::size_t n = 0;
        for (;;) {
            bytewise->read(&c, 1, n);
            if (n == 0)
                break;
            got += c;
            if (got.size() % 1000 == 0) {
                char chunk[10];
                // Reuses n, which is fine because the end test for the first member has already
                // been made. The turn comes 200 times, so at most 2000 of the 70000 bytes are
                // read, and the result is compared with a prefix only.
                other->read(chunk, sizeof chunk, n);
                other_got.append(chunk, n);
            }
        }
        EXPECT_EQ(got, deflated_);
        EXPECT_EQ(bytewise->error(), fe_none);
        EXPECT_EQ(other_got, stored_.substr(0, other_got.size()));
    }
}

TEST_F(ZipFile, ListsMembersAndMatchesNamesWithoutCase)
{
    auto archive = open_bytes(zip_);
    std::unique_ptr<i_dir::iterator> it(archive->iterate());
    ASSERT_NE(it, nullptr);
    std::u16string names;
    // Reaching the end counts as a failure with fe_end, so the loop needs the check after it to
    // tell the end from a damaged directory.
    for (; !it->failed(); it->next()) {
        names += it->name();
        names += u"|";
        EXPECT_EQ(it->type(), ft_regular);
        EXPECT_EQ(it->identifier(), nullptr);
    }
    EXPECT_EQ(it->error(), fe_end);
    // Names are bytes widened one by one: no code page applies.
    EXPECT_EQ(names, u"Stored.bin|docs/Deflated.TXT|caf\u00C3\u00A9.txt|packed.bz2|");

    // The lookup ignores case and treats a backslash like a slash, while the listing keeps the
    // name as stored.
    std::unique_ptr<i_dir::iterator> found(archive->find(u"DOCS\\deflated.txt"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->size(), deflated_.size());
    EXPECT_LT(found->allocated_size(), deflated_.size());

    EXPECT_NE(std::unique_ptr<i_dir::iterator>(archive->find(u"caf\u00C3\u00A9.TXT")), nullptr);
    // The stored name has the two bytes C3 A9 where this one has the single unit E9, so they do
    // not match.
    EXPECT_EQ(archive->find(u"caf\u00E9.txt"), nullptr);
    EXPECT_EQ(archive->error(), fe_end);
    EXPECT_EQ(archive->open_file(u"missing"), nullptr);
    // Opened over the same container, yet still a different archive: an iterator belongs to the
    // zip_file object that made it, not to the bytes.
    zip_file other(container_.get());
    EXPECT_EQ(other.open_file(found.get()), nullptr) << "another archive's iterator";
    EXPECT_EQ(other.error(), fe_invalid);
    // "docs" is only part of a member's name; the archive has no directories to open.
    EXPECT_EQ(archive->open_dir(u"docs"), nullptr);
    EXPECT_EQ(archive->error(), fe_not_supported);
}

TEST_F(ZipFile, DamagedOrUnsupportedMembersReportTheirOwnErrors)
{
    // A flipped byte in the stored data is caught by the checksum after the last byte.
    std::string flipped = zip_;
    // The member is stored uncompressed, so its content can be found in the archive as it is.
    std::size_t at = flipped.find(stored_.substr(0, 64));
    ASSERT_NE(at, std::string::npos);
    flipped[at + 30000] ^= 0x01;
    {
        auto archive = open_bytes(flipped);
        std::unique_ptr<si_file> member(archive->open_file(u"stored.bin"));
        ASSERT_NE(member, nullptr);
        // All bytes are still delivered; the reader cannot know that one is wrong until it has
        // seen the last.
        EXPECT_EQ(read_member(member.get(), 4096).size(), stored_.size());
        EXPECT_EQ(member->error(), fe_corrupt);
    }
    // A damaged deflate stream.
    std::string broken = zip_;
    // A central header has 46 fixed bytes, followed here by the 10 of the name, so the second
    // header starts 56 bytes after the first.
    std::size_t second = central_ + 46 + 10;  // the first central header's name is "Stored.bin"
    std::uint32_t second_local = get32(zip_, second + 42);
    // The data follows 30 fixed bytes, the name and the extra field. Their lengths are 16-bit
    // fields at 26 and 28, so the mask drops the upper half of each 32-bit read.
    std::size_t data = second_local + 30 + (get32(zip_, second_local + 26) & 0xFFFF) +
                       (get32(zip_, second_local + 28) & 0xFFFF);
    // Starts 100 bytes into the stream, so decoding begins normally and fails on the way.
    for (std::size_t i = 100; i < 400; ++i)
        broken[data + i] = static_cast<char>(0xFF);
    {
        auto archive = open_bytes(broken);
        std::unique_ptr<si_file> member(archive->open_file(u"docs/deflated.txt"));
        ASSERT_NE(member, nullptr);
        EXPECT_NE(read_member(member.get(), 4096), deflated_);
        EXPECT_EQ(member->error(), fe_corrupt);
    }
    // A local header that disagrees with the central one.
    std::string mismatch = zip_;
    // The first local header is at offset 0, so its CRC-32 field at 14 is also at 14 in the file.
    mismatch[14] ^= 0x55;  // the first local header's CRC-32
    {
        auto archive = open_bytes(mismatch);
        std::unique_ptr<si_file> member(archive->open_file(u"Stored.bin"));
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(member->error(), fe_corrupt);
        EXPECT_EQ(archive->error(), fe_none) << "member problems stay with the member";
    }
    auto archive = open_bytes(zip_);
    std::unique_ptr<si_file> bz(archive->open_file(u"packed.bz2"));
    // An unsupported method still yields a file object, and the reason is found in its error().
    ASSERT_NE(bz, nullptr);
    EXPECT_EQ(bz->error(), fe_not_supported);
    std::unique_ptr<si_file> stored(archive->open_file(u"Stored.bin"));
    stored->rewind();
    EXPECT_EQ(stored->error(), fe_not_supported);
}

TEST_F(ZipFile, RefusesBadArchives)
{
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::vector<Case> cases;
    // These 22 bytes are a complete end record, but no directory or member comes before it.
    cases.push_back({"too short", zip_.substr(zip_.size() - 22)});
    cases.push_back({"no end record", zip_.substr(0, end_)});
    std::string b = zip_;
    // The total and the count for this disk are both cleared, so that they agree and only the
    // missing entries can be the cause.
    put16(b, end_ + 10, 0);
    put16(b, end_ + 8, 0);
    cases.push_back({"no entries", b});
    b = zip_;
    put16(b, end_ + 4, 1);
    cases.push_back({"second disk", b});
    b = zip_;
    put16(b, end_ + 8, 3);
    cases.push_back({"entries here differ from the total", b});
    b = zip_;
    // The directory now claims to start at the end record itself, and its unchanged size carries
    // it beyond.
    put32(b, end_ + 16, static_cast<std::uint32_t>(end_));
    cases.push_back({"central directory runs past the record", b});
    for (const Case& c : cases) {
        auto archive = open_bytes(c.bytes);
        EXPECT_EQ(archive->error(), fe_corrupt) << c.what;
        // A refused archive gives no iterator, and asking for one must not replace the first
        // error.
        EXPECT_EQ(archive->iterate(), nullptr) << c.what;
        EXPECT_EQ(archive->error(), fe_corrupt) << c.what;
    }

    // The comment of 65518 bytes puts the end record 65540 bytes before the end of the file, where
    // it is not found. The one below has 65513 bytes, which puts the record at 65535, still within
    // reach.
    ASSERT_TRUE(ziptest::make_zip(tmp_, tmp_.file("comment.zip"), {{"a", "x", "stored"}}, std::string(0xffee, 'c')));
    auto far = open_bytes(ziptest::read_bytes(tmp_.file("comment.zip")));
    EXPECT_EQ(far->error(), fe_corrupt) << "end record beyond the search window";
    ASSERT_TRUE(ziptest::make_zip(tmp_, tmp_.file("near.zip"), {{"a", "x", "stored"}}, std::string(0xffed - 4, 'c')));
    auto near = open_bytes(ziptest::read_bytes(tmp_.file("near.zip")));
    EXPECT_EQ(near->error(), fe_none) << "a long comment inside the window";
}

TEST_F(ZipFile, StopsAtACentralHeaderThatLeavesTheDirectory)
{
    std::string b = zip_;
    std::size_t second = central_ + 46 + 10;
    // The field at 28 is the name length; 61440 is far more than the whole directory holds. The
    // archive still opens and lists its first member, because the headers are checked as they are
    // reached.
    put16(b, second + 28, 0xF000);  // name length far past the block
    auto archive = open_bytes(b);
    ASSERT_EQ(archive->error(), fe_none);
    std::unique_ptr<i_dir::iterator> it(archive->iterate());
    ASSERT_NE(it, nullptr);
    EXPECT_FALSE(it->failed());
    it->next();
    EXPECT_EQ(it->error(), fe_corrupt);
    EXPECT_EQ(it->name(), nullptr);
    // This member lies behind the damaged header, so the search stops there and reports
    // fe_corrupt, not the fe_end of a name that is missing.
    EXPECT_EQ(archive->open_file(u"packed.bz2"), nullptr);
    EXPECT_EQ(archive->error(), fe_corrupt);
}

}  // namespace

}  // namespace zip_file_test
