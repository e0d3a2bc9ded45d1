/*
 * Tests how the program finds its resources, in the working directory first and then in a zip
 * archive, and what it does with message catalogues and ICU data loaded that way. Small helpers
 * build catalogue files byte by byte, and replaceable openers feed broken or short streams to the
 * loaders. The opener hook, the open archive and the loaded catalogue are shared by the whole
 * process, so tests put them back or change them in a child process. Checks that depend on the
 * working directory also run in a child, which reports its result through the exit code.
 */
#include "runtime/resources.h"

#include <gtest/gtest.h>
#include <unicode/messagepattern.h>
#include <unicode/numfmt.h>
#include <unicode/ures.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "runtime/file_name_codec.h"
#include "runtime/icu_data.h"
#include "runtime/memory_file.h"
#include "runtime/message_catalogue.h"
#include "runtime/posix_dir.h"
#include "temp_dir.h"
#include "zip_fixture.h"

namespace resources_test {

namespace {

using wipertest::TempDir;

// Reads until a call delivers no bytes. A read error that delivers none also ends the loop, so the
// result may then be cut short.
std::string read_all(i_file* file)
{
    std::string out;
    char buffer[4096];
    for (;;) {
        std::size_t n = 0;
        file->read(buffer, sizeof buffer, n);
        if (n == 0)
            break;
        out.append(buffer, n);
    }
    return out;
}

std::string resource_text(const char* name)
{
    std::unique_ptr<i_file> f(resource_open_hook(name));
    return f ? read_all(f.get()) : std::string("<none>");
}

// Like resource_text, but asks the archive directly, so a file in the working directory cannot
// answer.
std::string archive_text(const char16_t* name)
{
    std::unique_ptr<i_file> f(open_resource_archive(name));
    return f ? read_all(f.get()) : std::string("<none>");
}

// Appends the value with its lowest byte first, whatever the byte order of the machine.
void put32(std::string& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<char>(v >> (8 * i)));
}

// A catalogue in the file's layout; texts by number, the rest empty.
std::string catalogue_bytes(const std::map<int, std::u16string>& texts, std::uint32_t count = 1795)
{
    // The block starts with a lone terminator, so the offset 0 of an unset message leads to an
    // empty text. Offsets count bytes: a first text "Third" gets offset 2, and as it takes six
    // units with its terminator, the next one gets 14.
    std::u16string block(1, u'\0');
    std::vector<std::uint32_t> offsets(count, 0);
    for (const auto& [n, text] : texts) {
        // Message numbers must be below count, since the index is not checked.
        offsets[static_cast<std::size_t>(n)] = static_cast<std::uint32_t>(block.size() * 2);
        block += text;
        block += u'\0';
    }
    std::string out;
    // The layout is the count, the size of the text block in bytes, one offset per message, and
    // then the block as UTF-16 with the low byte first.
    put32(out, count);
    put32(out, static_cast<std::uint32_t>(block.size() * 2));
    for (std::uint32_t o : offsets)
        put32(out, o);
    for (char16_t u : block) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    }
    return out;
}

// Position of the text block: 8 header bytes and 1795 offsets of 4 bytes make 7188.
std::size_t text_start() { return 8 + 4 * 1795; }

// ---- the catalogue

// Each case restores the build's catalogue afterwards.
class Catalogue : public ::testing::Test {
protected:
    void TearDown() override { open_message_catalogue(); }
};

TEST_F(Catalogue, LoadsExactly1795MessagesWithOffsetsIntoTheBlock)
{
    std::string bytes = catalogue_bytes({{3, u"Third"}, {1794, u"Last \u00E9"}});
    memory_file file(bytes);
    ASSERT_TRUE(load_message_catalogue(&file));
    // 1794 is the last valid number. Numbers on either side of the range give an empty text
    // instead of reading outside the table.
    int n = 3, last = 1794, empty = 4, past = 1795, before = -1;
    EXPECT_EQ(std::u16string(Processor::message_text(n)), u"Third");
    EXPECT_EQ(std::u16string(Processor::message_text(last)), u"Last \u00E9");
    EXPECT_EQ(std::u16string(Processor::message_text(empty)), u"") << "offset 0 names the first text";
    EXPECT_EQ(std::u16string(Processor::message_text(before)), u"");
    EXPECT_EQ(std::u16string(Processor::message_text(past)), u"");
}

TEST_F(Catalogue, RefusesMalformedFilesAndKeepsTheTable)
{
    const std::string good = catalogue_bytes({{7, u"Seven"}});
    std::map<std::string, std::string> bad;
    bad["count 1794"] = catalogue_bytes({{7, u"Seven"}}, 1794);
    bad["count 1796"] = catalogue_bytes({{7, u"Seven"}}, 1796);
    // The header still promises the full block, but its last two bytes are gone.
    bad["short text block"] = good.substr(0, good.size() - 2);
    bad["short offsets"] = good.substr(0, 100);
    bad["short header"] = good.substr(0, 5);
    std::string b = good;
    // This is byte 7187, the highest byte of the offset of message 1794, which turns from 0 into
    // 0x7F000000.
    b[text_start() - 1] = 0x7F;  // the last offset points far outside the block
    bad["offset outside"] = b;
    b = good;
    // Message 7 has the only text, at offset 2, so its low byte becomes 3.
    b[8 + 4 * 7] += 1;  // an odd offset
    bad["odd offset"] = b;
    b = good;
    b[b.size() - 1] = 'x';  // the last text has no terminator
    b[b.size() - 2] = 'x';
    bad["unterminated"] = b;
    b = good;
    // The real size is 14 bytes, seven units with the leading terminator, and fits in this one
    // byte.
    b[4] = 3;  // text size odd
    bad["odd size"] = b;

    // Copied into a string, so the comparison does not depend on the table that the loads below
    // try to replace.
    const std::u16string before = Processor::message_text(326);
    for (const auto& [what, bytes] : bad) {
        memory_file file(bytes);
        EXPECT_FALSE(load_message_catalogue(&file)) << what;
        EXPECT_EQ(std::u16string(Processor::message_text(326)), before) << what;
    }
    // Nine bytes hold the header and one byte of the first offset, so the read of the offsets ends
    // early.
    memory_file truncated(good.substr(0, 9));
    EXPECT_FALSE(load_message_catalogue(&truncated));
    EXPECT_EQ(truncated.error(), fe_end) << "a short read marks the stream";
}

TEST_F(Catalogue, FormatsMessagesWithTheirArguments)
{
    memory_file file(catalogue_bytes({{10, u"Wiped {0} of {1} disks"}}));
    ASSERT_TRUE(load_message_catalogue(&file));
    int n = 10;
    icu::UnicodeString text = Processor::format_message_text(n, 2, std::uint64_t(3));
    EXPECT_EQ(text, icu::UnicodeString(u"Wiped 2 of 3 disks"));
}

// A load frees the catalogue it replaces, unless a text of it was handed
// out as a pointer: that text stays valid. Formatting copies, and holds
// nothing.
TEST_F(Catalogue, LoadingAgainKeepsOnlyCataloguesWhoseTextsWereHandedOut)
{
    const auto load = [](const char16_t* text) {
        memory_file file(catalogue_bytes({{5, text}, {6, u"{0} left"}}));
        return load_message_catalogue(&file);
    };
    ASSERT_TRUE(load(u"first"));
    // Earlier tests may have left catalogues in memory whose texts were handed out, so the checks
    // compare with this number and not with a fixed one.
    const std::size_t held = Processor::catalogues_in_memory();
    ASSERT_TRUE(load(u"second"));
    ASSERT_TRUE(load(u"third"));
    EXPECT_EQ(Processor::catalogues_in_memory(), held) << "a catalogue loaded again keeps one";

    int five = 5, six = 6;
    (void)Processor::format_message_text(six, 3);
    ASSERT_TRUE(load(u"fourth"));
    EXPECT_EQ(Processor::catalogues_in_memory(), held) << "formatting holds nothing";

    // This pointer pins the fourth catalogue. The fifth load must keep it, and the sixth frees the
    // fifth, from which no text was taken, so exactly one more remains.
    const char16_t* text = Processor::message_text(five);
    ASSERT_TRUE(load(u"fifth"));
    ASSERT_TRUE(load(u"sixth"));
    EXPECT_EQ(Processor::catalogues_in_memory(), held + 1);
    EXPECT_EQ(std::u16string(text), u"fourth") << "a text handed out stays valid";
    EXPECT_EQ(std::u16string(Processor::message_text(five)), u"sixth");

    // A failed load makes nothing to hold.
    memory_file broken(catalogue_bytes({{5, u"broken"}}, 1794));
    EXPECT_FALSE(load_message_catalogue(&broken));
    EXPECT_EQ(Processor::catalogues_in_memory(), held + 1);
}

// The hook takes a plain function pointer, which cannot carry a capture, so the bytes to serve are
// passed through this variable.
std::string bad_catalogue;
i_file* open_bad_catalogue(const char*) { return new memory_file(bad_catalogue); }
i_file* open_nothing(const char*) { return nullptr; }

TEST(CatalogueDeath, AMalformedOrMissingCatalogueStopsTheProgram)
{
    // In this style the child starts the test program again and repeats the test up to the checked
    // statement, so bad_catalogue is filled in there too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string good = catalogue_bytes({{1, u"One"}});
    const std::string cases[] = {catalogue_bytes({{1, u"One"}}, 1794), catalogue_bytes({{1, u"One"}}, 1796),
                                 good.substr(0, good.size() - 4)};
    // The hook is replaced inside the checked statement, so the change stays in the child and
    // needs no restoring.
    for (const std::string& c : cases) {
        bad_catalogue = c;
        EXPECT_DEATH(
            {
                resource_open_hook = open_bad_catalogue;
                open_message_catalogue();
            },
            "message catalogue");
    }
    EXPECT_DEATH(
        {
            resource_open_hook = open_nothing;
            open_message_catalogue();
        },
        "message catalogue");
    // The counterpart with a well-formed catalogue: the child must get the text and leave with 0.
    // It makes no explicit load, so message_text has to bring the catalogue in by itself.
    bad_catalogue = good;
    EXPECT_EXIT(
        {
            resource_open_hook = open_bad_catalogue;
            int n = 1;
            std::_Exit(std::u16string(Processor::message_text(n)) == u"One" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(CatalogueTexts, EveryTextIsAnIcuPattern)
{
    // testdata/vorlex.msg, as the build made it.
    for (int n = 0; n < Processor::message_count; ++n) {
        // Set anew for each text, because ICU functions do nothing when they are handed a status
        // that already holds a failure.
        UErrorCode status = U_ZERO_ERROR;
        UParseError where{};
        icu::MessagePattern pattern(icu::UnicodeString(Processor::message_text(n)), &where, status);
        EXPECT_TRUE(U_SUCCESS(status)) << "message " << n << " at offset " << where.offset;
    }
    int oem = 326;
    EXPECT_EQ(std::u16string(Processor::message_text(oem)), u"ibm-437");
}

// ---- the opener and the archive

// Runs `check` in a child process whose working directory is `dir` (the
// file layer's root is made there), and expects it to return true.
#define EXPECT_IN_DIRECTORY(dir, check)                                     \
    EXPECT_EXIT(                                                            \
        {                                                                   \
            bool ok = ::chdir((dir).c_str()) == 0 && (check);               \
            std::error_code ec;                                             \
            std::filesystem::remove_all(dir, ec);                           \
            std::_Exit(ok ? 0 : 1);                                         \
        },                                                                  \
        ::testing::ExitedWithCode(0), "")

// Compares size and content, and treats a missing icon as a mismatch.
bool icon_is(const std::string& bytes)
{
    std::size_t size = 0;
    const void* icon = main_icon_image(&size);
    return icon && std::string(static_cast<const char*>(icon), size) == bytes;
}

class Opener : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ziptest::have_python())
            GTEST_SKIP() << "python3 is missing";
        // The child repeats the test from its start and sets up a tmp_ of its own. It leaves
        // through _Exit, which runs no destructors, so EXPECT_IN_DIRECTORY deletes that directory
        // itself.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
    // Drops the archive of this test, which would otherwise stay open for the next one.
    void TearDown() override { reset_resource_archive(nullptr); }

    TempDir tmp_;
};

TEST_F(Opener, WorkingDirectoryFirstThenTheArchive)
{
    ziptest::write_bytes(tmp_.file("algoritm.ini"), "from the working directory");
    ziptest::write_bytes(tmp_.file("caf\xC3\xA9.png"), "widened, then encoded");
    ziptest::write_bytes(tmp_.file("main16.png"), "icon");
    // The archive is found by adding .dat to the program name. The program file itself is never
    // created here. The lookup of only.TXT further down also shows that member names match without
    // regard to case.
    ASSERT_TRUE(ziptest::make_zip(tmp_, tmp_.file("prog.dat"),
                                  {{"algoritm.ini", "from the archive", "deflated"},
                                   {"ONLY.txt", "archive only", "stored"}}));
    std::string prog = tmp_.file("prog");
    EXPECT_IN_DIRECTORY(tmp_.path(), ([&] {
        // With this code page the name with U+00E9 is encoded as the bytes C3 A9, which is how the
        // file above was written.
        file_name_code_page = "utf8";
        reset_resource_archive(prog.c_str());
        return resource_text("algoritm.ini") == "from the working directory" &&
               resource_text("only.TXT") == "archive only" && resource_text("missing") == "<none>" &&
               resource_text("caf\xE9.png") == "widened, then encoded" &&  // byte 0xE9 looked up as U+00E9
               icon_is("icon") && logo_image() == nullptr;
    }()));
}

TEST_F(Opener, CatalogueInTheWorkingDirectoryWinsOverTheArchive)
{
    ziptest::write_bytes(tmp_.file("cwd.msg"), catalogue_bytes({{5, u"working directory"}}));
    ziptest::write_bytes(tmp_.file("archive.msg"), catalogue_bytes({{5, u"archive"}}));
    // Both catalogues need the name vorlex.msg, one as a zip member and one as a file. The
    // archive's version is therefore renamed and packed first, and then the other is moved over
    // it.
    ASSERT_EQ(wipertest::run_command("cd '" + tmp_.path() + "' && mv archive.msg vorlex.msg && " + ziptest::python() +
                                     " -c \"import zipfile; z = zipfile.ZipFile('prog.dat', 'w'); "
                                     "z.write('vorlex.msg'); z.close()\" && mv cwd.msg vorlex.msg"),
              0);
    std::string prog = tmp_.file("prog");
    int n = 5;
    EXPECT_IN_DIRECTORY(tmp_.path(), ([&] {
        reset_resource_archive(prog.c_str());
        return std::u16string(Processor::message_text(n)) == u"working directory";
    }()));
    // With the file gone, the same lookup has to fall through to the archive.
    std::filesystem::remove(tmp_.file("vorlex.msg"));
    EXPECT_IN_DIRECTORY(tmp_.path(), ([&] {
        reset_resource_archive(prog.c_str());
        return std::u16string(Processor::message_text(n)) == u"archive";
    }()));
}

TEST_F(Opener, ArchiveBesideTheExecutableBeforeTheAppendedOne)
{
    ASSERT_TRUE(ziptest::make_zip(tmp_, tmp_.file("beside.zip"), {{"a.txt", "beside", "stored"}}));
    ASSERT_TRUE(ziptest::make_zip(tmp_, tmp_.file("tail.zip"), {{"a.txt", "appended", "deflated"}}));
    std::string prog = tmp_.file("prog");
    // Imitates a program with a zip appended: 3000 bytes of other content come first, so the
    // archive does not start at the beginning of the file.
    ziptest::write_bytes(prog, ziptest::sample_binary(3000) + ziptest::read_bytes(tmp_.file("tail.zip")));
    std::filesystem::rename(tmp_.file("beside.zip"), prog + ".dat");

    reset_resource_archive(prog.c_str());
    EXPECT_EQ(archive_text(u"a.txt"), "beside");
    std::filesystem::remove(prog + ".dat");
    EXPECT_EQ(archive_text(u"A.TXT"), "beside") << "the archive stays open once found";
    // Resetting closes the open archive and makes the next lookup search again. With the .dat file
    // gone, the search gets as far as the appended one.
    reset_resource_archive(prog.c_str());
    EXPECT_EQ(archive_text(u"a.txt"), "appended");

    reset_resource_archive(tmp_.file("none").c_str());
    EXPECT_EQ(archive_text(u"a.txt"), "<none>");
    // Now the program file exists but holds no zip data, and the lookup must still come back
    // empty.
    ziptest::write_bytes(tmp_.file("none"), "not an archive");
    EXPECT_EQ(archive_text(u"a.txt"), "<none>");
}

TEST(BuildArchive, HoldsTheGeneratedDataFiles)
{
    // Sets aside any program name given by an earlier test before the lookup.
    reset_resource_archive(nullptr);
    std::string member = archive_text(u"vorlex.msg");
    std::unique_ptr<si_file> built(get_current_dir()->open_file(u"vorlex.msg"));
    ASSERT_NE(built, nullptr) << "tests run in testdata/";
    EXPECT_EQ(member, read_all(built.get()));
}

// A stream that claims more bytes than it gives.
class ShortStream : public si_file {
public:
    void read(void* buffer, std::size_t count, std::size_t& done) override
    {
        // Delivers at most 60 bytes over all calls, against the 100 that size() claims. given_
        // never passes 60, so the subtraction cannot wrap around; once it is reached, reads give
        // 0.
        done = std::min<std::size_t>(count, 60 - given_);
        std::memset(buffer, 'r', done);
        given_ += done;
    }
    void rewind() override {}
    std::uint64_t size() override { return 100; }

private:
    std::size_t given_ = 0;
};

i_file* open_short(const char*) { return new ShortStream; }

TEST(LoadResource, ShortReadsHandOutNoStaleBytes)
{
    resource_opener saved = resource_open_hook;
    resource_open_hook = open_short;
    std::size_t size = 0;
    std::unique_ptr<char, free_deleter> buffer(static_cast<char*>(load_resource("x", &size)));
    // Restored before the first assertion, because a failing ASSERT returns at once and would
    // leave the hook replaced.
    resource_open_hook = saved;
    ASSERT_NE(buffer, nullptr);
    // The reported size is what was read, not the 100 the stream claimed. The other 40 bytes of
    // the buffer must be zero.
    EXPECT_EQ(size, 60u);
    EXPECT_EQ(std::string(buffer.get(), 60), std::string(60, 'r'));
    EXPECT_EQ(std::string(buffer.get() + 60, 40), std::string(40, '\0'));
}

// ---- ICU's data through the opener

i_file* open_sixty(const char* name)
{
    // Knows the name only without its leading "./", so the stream opens only if that prefix was
    // removed before the opener was called.
    return std::strcmp(name, "data/x.dat") == 0 ? new memory_file(std::string(60, 'd')) : nullptr;
}

TEST(IcuFileStream, OpensOnlyDotSlashNamesAndReadsLikeIcuExpects)
{
    resource_opener saved = resource_open_hook;
    resource_open_hook = open_sixty;
    // Refused although the opener would serve this very name: the missing "./" alone decides.
    EXPECT_EQ(IcuFileStream::open("data/x.dat", "rb"), nullptr);
    std::unique_ptr<IcuFileStream> s = IcuFileStream::open("./data/x.dat", "rb");
    resource_open_hook = saved;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->size(), 60);
    char buffer[100];
    // Asking for more than is left gives the 60 bytes there are and sets the end mark, which does
    // not count as an error.
    EXPECT_EQ(s->read(buffer, 100), 60);
    EXPECT_TRUE(s->eof());
    EXPECT_FALSE(IcuFileStream::error(s.get()));
    EXPECT_EQ(s->getc(), -1);
    // The stream can only be read. A write returns -1 and sets the error state, and a null stream
    // counts as an error as well.
    EXPECT_EQ(s->write("x", 1), -1);
    EXPECT_TRUE(IcuFileStream::error(s.get()));
    EXPECT_TRUE(IcuFileStream::error(nullptr));
}

TEST_F(Opener, IcuKeepsItsBuiltInDataWhenThePackageIsBad)
{
    // A file with the package's name but no valid content. It must be turned down, and formatting
    // 1234.5 for Germany must still work, which needs the built-in locale data.
    ziptest::write_bytes(tmp_.file(icu_data_package), std::string(4096, 'x'));
    std::string prog = tmp_.file("prog");
    EXPECT_IN_DIRECTORY(tmp_.path(), ([&] {
        reset_resource_archive(prog.c_str());
        bool taken = init_icu_data();
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::NumberFormat> f(icu::NumberFormat::createInstance(icu::Locale("de_DE"), status));
        icu::UnicodeString text;
        if (f)
            f->format(1234.5, text);
        return !taken && U_SUCCESS(status) && text == icu::UnicodeString(u"1.234,5");
    }()));
}

TEST_F(Opener, IcuTakesAPackageFoundInTheArchive)
{
    if (!wipertest::have_program("genrb") || !wipertest::have_program("icupkg"))
        GTEST_SKIP() << "genrb or icupkg is missing (icu-devtools)";
    // A package with one resource bundle of our own, which ICU's built-in
    // data does not have: finding it shows that ICU took the package.
    ziptest::write_bytes(tmp_.file("rtbasetest.txt"), "rtbasetest:table(nofallback) { greeting { \"from the package\" } }\n");
    ziptest::write_bytes(tmp_.file("items.txt"), "rtbasetest.res\n");
    // genrb compiles the text into rtbasetest.res, and icupkg packs the files listed in items.txt
    // into a little-endian package.
    ASSERT_EQ(wipertest::run_command("cd '" + tmp_.path() + "' && genrb -q -d . rtbasetest.txt && " +
                                     "icupkg -tl -a items.txt -s . new " + icu_data_package + " >/dev/null"),
              0);
    ASSERT_TRUE(ziptest::make_zip(tmp_, tmp_.file("prog.dat"),
                                  {{icu_data_package, ziptest::read_bytes(tmp_.file(icu_data_package)), "deflated"}}));
    // Without the loose file, the archive is the only place left to find the package.
    std::filesystem::remove(tmp_.file(icu_data_package));
    std::string prog = tmp_.file("prog");
    EXPECT_IN_DIRECTORY(tmp_.path(), ([&] {
        reset_resource_archive(prog.c_str());
        if (!init_icu_data())
            return false;
        UErrorCode status = U_ZERO_ERROR;
        // A null package name makes ICU look in its own data, which is where the new package has
        // to appear.
        UResourceBundle* bundle = ures_open(nullptr, "rtbasetest", &status);
        int32_t length = 0;
        const UChar* text = ures_getStringByKey(bundle, "greeting", &length, &status);
        // The status is tested first, so the text pointer is not used when the bundle or the key
        // was not found.
        bool found = U_SUCCESS(status) && icu::UnicodeString(text, length) == icu::UnicodeString(u"from the package");
        ures_close(bundle);
        return found;
    }()));
}

}  // namespace

}  // namespace resources_test
