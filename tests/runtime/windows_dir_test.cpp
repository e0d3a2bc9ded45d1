/*
 * Checks how Windows-style names become full paths, mostly from one table of bases, names and
 * outcomes. The table test calls full_path directly, which returns true with a path, returns
 * false, or throws a file_error. path_dir then sends open_dir and create_dir through resolve, so
 * the same refusals appear as error codes kept by the directory. The remaining tests cover the
 * identifier, whose clones share one block of memory, and the iterator that stands for the root.
 */
#include "runtime/windows_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "stub_dir.h"

namespace windows_dir_test {

namespace {

// Makes UTF-16 text printable in test messages. Each unit outside ASCII becomes '?', so two
// different non-ASCII strings could compare equal; the names compared here are plain ASCII. The
// argument must not be a null pointer, since a string view is built from it.
std::string narrow(std::u16string_view text)
{
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? char(c) : '?';
    return out;
}

// The three ways full_path can end: it returns true, returns false, or throws fe_create for a
// device name.
enum outcome { gives, fails, reserved };

struct path_case {
    const char16_t* base;
    const char16_t* name;
    outcome result;
    // Read only when full_path returns true, so rows that fail or throw leave it out. In a row
    // that gives a path, the empty string is a real expectation: the drive list.
    const char16_t* expected = u"";
};

// Bases end in a backslash, and so does each non-empty result, so a result can serve as the next
// base.
const char16_t* const work = uR"(C:\work\)";
const char16_t* const share = uR"(\\srv\shr\dir\)";

// For work + "a//b/./c/..", the empty and "." components drop out and ".." removes c, which leaves
// C:\work\a\b\. For "..\..", the first step removes work and the second removes the drive, leaving
// the empty drive list; a further ".." stays there, but a plain name such as a has no drive to
// belong to and fails. "c:y" names the base's own drive and so continues from C:\work\, while
// "d:y" names another drive and starts at its root.
const path_case path_cases[] = {
    // relative, rooted and drive names
    {work, u"a.txt", gives, uR"(C:\work\a.txt\)"},
    {work, uR"(..\b)", gives, uR"(C:\b\)"},
    {work, uR"(\x)", gives, uR"(C:\x\)"},
    {work, u"/x/y", gives, uR"(C:\x\y\)"},
    {work, u"d:y", gives, uR"(D:\y\)"},
    {work, u"c:y", gives, uR"(C:\work\y\)"},
    {work, u"C:", gives, uR"(C:\work\)"},
    {work, u"d:", gives, uR"(D:\)"},
    {work, uR"(c:\)", gives, uR"(C:\)"},
    {work, u"a//b/./c/..", gives, uR"(C:\work\a\b\)"},
    {work, u"", fails},
    // ".." past the root reaches the drive list, where names fail
    {work, uR"(..\..)", gives, u""},
    {work, uR"(..\..\..)", gives, u""},
    {work, uR"(..\..\a)", fails},
    {share, u"..\\..\\..", gives, u""},
    // trailing dots and spaces are cut
    {work, u"name.", gives, uR"(C:\work\name\)"},
    {work, u"name   ", gives, uR"(C:\work\name\)"},
    {work, u"...", fails},
    {work, u". .", fails},
    {work, u"a. ./b", gives, uR"(C:\work\a\b\)"},
    // reserved device names, in any component
    {work, u"con", reserved},
    {work, u"CON.txt", reserved},
    {work, u"com1 .log", reserved},
    {work, u"lpt9", reserved},
    {work, u"aux  ", reserved},
    {work, u"Lpt1.", reserved},
    {work, uR"(x\nul\y)", reserved},
    {work, u"prn  .x", reserved},
    {work, u"com0", gives, uR"(C:\work\com0\)"},
    {work, u"com10", gives, uR"(C:\work\com10\)"},
    {work, u"console", gives, uR"(C:\work\console\)"},
    {work, u"nul x", gives, uR"(C:\work\nul x\)"},
    // characters such file systems cannot hold
    {work, u"a*b", fails},
    {work, u"x\\a:b", fails},
    {work, u"a:b", gives, uR"(A:\b\)"},  // a drive name like d:y, not a bad component
    {work, u"a?b", fails},
    {work, u"a|b", fails},
    {work, u"a<b", fails},
    {work, u"a\"b", fails},
    {work, u"a\x01" u"b", fails},
    {work, u"a*b\\con", fails},
    // network names and the long-path prefixes
    {work, uR"(\\srv\shr\f)", gives, uR"(\\srv\shr\f\)"},
    {work, u"//srv/shr", gives, uR"(\\srv\shr\)"},
    {work, uR"(\\?\UNC\srv\shr)", gives, uR"(\\srv\shr\)"},
    {work, uR"(\\?\unc\srv\shr)", gives, uR"(\\srv\shr\)"},
    {work, uR"(\\?\C:\x)", gives, uR"(C:\x\)"},
    {work, uR"(\\?\d:)", gives, uR"(D:\)"},
    {work, uR"(\\?\dev)", gives, uR"(\\?\dev\)"},
    {work, uR"(\\?\)", fails},
    {work, uR"(\\)", fails},
    {work, uR"(\\srv\..)", gives, u""},
    // rooted names on a share keep the share
    {share, uR"(\y)", gives, uR"(\\srv\shr\y\)"},
    {share, u"..", gives, uR"(\\srv\shr\)"},
    {uR"(\\srv\)", uR"(\y)", fails},
    // the drive list itself
    {u"", u"a", fails},
    {u"", uR"(\x)", fails},
    {u"", u"c:x", gives, uR"(C:\x\)"},
    {u"", uR"(\\srv\s)", gives, uR"(\\srv\s\)"},
};

TEST(WindowsDir, FullPathNormalisesNames)
{
    for (const path_case& c : path_cases) {
        std::string what = narrow(c.base) + " + " + narrow(c.name);
        // A marker value: if it is still there after a false return or an exception, full_path
        // left the output alone.
        std::u16string out = u"untouched";
        try {
            bool ok = windows_dir::full_path(c.base, c.name, out);
            // Reached only when nothing was thrown, so a row marked reserved fails here.
            EXPECT_NE(c.result, reserved) << what << ": no exception";
            EXPECT_EQ(ok, c.result == gives) << what;
            EXPECT_EQ(narrow(out), narrow(ok ? c.expected : u"untouched")) << what;
        } catch (file_error e) {
            // The reverse check: an exception is right only for reserved rows, and it must not
            // have changed the output.
            EXPECT_EQ(c.result, reserved) << what;
            EXPECT_EQ(e, fe_create) << what;
            EXPECT_EQ(narrow(out), "untouched") << what;
        }
    }
}

TEST(WindowsDir, ComponentLengthLimit)
{
    std::u16string out;
    std::u16string longest(255, u'x');
    // 255 letters and two spaces make 257 characters, but the spaces are cut first and the
    // remaining 255 are just within the limit. The 256 letters below have nothing to cut and fail.
    EXPECT_TRUE(windows_dir::full_path(work, (longest + u"  ").c_str(), out)) << "cut before counting";
    EXPECT_EQ(out, work + longest + u"\\");
    EXPECT_FALSE(windows_dir::full_path(work, (longest + u"x").c_str(), out));
}

// A directory of no medium: opening a subdirectory only normalises its name.
class path_dir : public filetest::stub_ops<windows_dir> {
public:
    explicit path_dir(std::u16string path) : stub_ops(std::move(path)) {}
    using windows_dir::open_dir;

    // Declaring this overload would hide the inherited open_dir overloads, so the
    // using-declaration above brings them back; the identifier tests call one of them.
    i_dir* open_dir(const char16_t* name) override
    {
        // Recorded before the name is resolved, so a test can see what was asked for even when
        // opening fails.
        opened = name;
        std::u16string full;
        // The last argument is the error to report for an invalid name. A reserved name ends as
        // fe_create whatever is passed here.
        if (!resolve(name, full, fe_invalid))
            return nullptr;
        // Drops the error of an earlier failed call, so that error() describes this one.
        clear_error();
        return new path_dir(full);
    }
    void create_dir(const char16_t* name) override
    {
        // The resolved path is thrown away; only the error left behind matters to the tests.
        std::u16string full;
        if (resolve(name, full, fe_create))
            clear_error();
    }

    std::u16string opened;
};

TEST(WindowsDir, OpenPathDirCutsAfterTheLastSeparatorOrColon)
{
    struct Case {
        const char16_t* path;
        const char16_t* opened;
        const char16_t* rest;
    };
    // The separator or colon stays with the directory part: "d:file" opens "d:" and leaves "file".
    // With neither present, "." is opened and the whole text is left over; with a trailing
    // separator, the rest is empty.
    const Case cases[] = {
        {uR"(sub\deeper\file.txt)", uR"(sub\deeper\)", u"file.txt"},
        {u"sub/file", u"sub/", u"file"},
        {u"d:file", u"d:", u"file"},
        {u"file", u".", u"file"},
        {uR"(sub\)", uR"(sub\)", u""},
    };
    for (const Case& c : cases) {
        path_dir dir(work);
        const char16_t* path = c.path;
        // On success open_path_dir moves the pointer on to the rest of the path. The caller owns
        // the returned directory.
        std::unique_ptr<i_dir> opened(dir.open_path_dir(&path));
        EXPECT_NE(opened, nullptr) << narrow(c.path);
        EXPECT_EQ(narrow(dir.opened), narrow(c.opened));
        EXPECT_EQ(narrow(path), narrow(c.rest));
    }

    path_dir dir(work);
    const char16_t* path = uR"(bad*\file)";
    EXPECT_EQ(dir.open_path_dir(&path), nullptr);
    EXPECT_EQ(dir.error(), fe_invalid);
    EXPECT_EQ(narrow(path), R"(bad*\file)") << "the pointer stays on failure";
}

TEST(WindowsDir, NamedOperationsKeepInvalidOrReservedAsTheirError)
{
    path_dir dir(work);
    std::unique_ptr<i_dir> sub(dir.open_dir(u"a\\b"));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(narrow(sub->path()), R"(C:\work\a\b\)");

    EXPECT_EQ(dir.open_dir(u"a|b"), nullptr);
    EXPECT_EQ(dir.error(), fe_invalid);
    // A reserved name gives fe_create even from open_dir, so it can be told apart from a malformed
    // one, which gives fe_invalid.
    EXPECT_EQ(dir.open_dir(u"con"), nullptr);
    EXPECT_EQ(dir.error(), fe_create);
    dir.create_dir(u"a?b");
    EXPECT_EQ(dir.error(), fe_create);
    dir.create_dir(u"new");
    EXPECT_EQ(dir.error(), fe_none);
}

TEST(WindowsDir, OpenDirByIdentifierUsesItsName)
{
    path_dir dir(work);
    windows_dir::identifier id(u"child", "x", 2);
    std::unique_ptr<i_dir> child(dir.open_dir(&id));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(narrow(child->path()), R"(C:\work\child\)");

    // The cast selects the identifier overload; a bare nullptr would fit the name overload equally
    // well.
    EXPECT_EQ(dir.open_dir(static_cast<const i_dir::identifier*>(nullptr)), nullptr);
    EXPECT_EQ(dir.error(), fe_invalid);

    // Derives from the interface but is not a windows_dir identifier, so the directory cannot take
    // a name from it and must refuse it.
    struct foreign_identifier : i_dir::identifier {
        i_dir::identifier* clone() const override { return new foreign_identifier; }
    } foreign;
    // Without this, the fe_invalid of the null case would still be set and the next check would
    // prove nothing.
    dir.clear_error();
    EXPECT_EQ(dir.open_dir(&foreign), nullptr);
    EXPECT_EQ(dir.error(), fe_invalid);
}

TEST(WindowsDirIdentifier, SharesOneBlockBetweenClones)
{
    // The array holds 12 bytes with its terminator, but 11 are passed on, so the extra bytes must
    // be compared by length and not as a C string.
    const char extra[] = "SHORT   TXT";
    // Allocated by hand so that it can be deleted while its clone is still in use.
    auto* first = new windows_dir::identifier(u"long name.txt", extra, 11);
    EXPECT_EQ(narrow(first->name()), "long name.txt");
    ASSERT_NE(first->extra(), nullptr);
    EXPECT_EQ(first->extra_length(), 11u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first->extra()), 11), "SHORT   TXT");

    std::unique_ptr<i_dir::identifier> copy(first->clone());
    auto* same = dynamic_cast<windows_dir::identifier*>(copy.get());
    ASSERT_NE(same, nullptr);
    // Compares the pointers, not the text: equal addresses show that cloning copied nothing.
    EXPECT_EQ(same->name(), first->name()) << "one block";
    delete first;
    EXPECT_EQ(narrow(same->name()), "long name.txt") << "the clone keeps the block alive";
    EXPECT_EQ(same->extra()[0], 'S');
}

TEST(WindowsDirIdentifier, EmptyNamesShareTheStaticBlockUnlessTheyCarryBytes)
{
    windows_dir::identifier none;
    windows_dir::identifier empty(u"");
    EXPECT_EQ(none.name(), empty.name());
    EXPECT_EQ(none.name()[0], 0);
    EXPECT_EQ(none.extra(), nullptr);
    std::unique_ptr<i_dir::identifier> clone(none.clone());
    EXPECT_EQ(static_cast<windows_dir::identifier*>(clone.get())->name(), none.name());

    // A null name counts as empty, but the three bytes need a block of their own, so the name
    // pointer differs from the shared one. The third byte is the terminator, which lets the bytes
    // be compared as a string below.
    windows_dir::identifier with_bytes(nullptr, "ab", 3);
    EXPECT_NE(with_bytes.name(), none.name());
    EXPECT_EQ(with_bytes.name()[0], 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(with_bytes.extra()), "ab");
}

TEST(WindowsDirRootIterator, OneEntryForTheComputer)
{
    windows_dir::root_iterator root;
    // Moving on does not end the iteration: the single entry stays current and no fe_end is set.
    root.next();
    EXPECT_EQ(root.error(), fe_none) << "next does nothing";
    EXPECT_EQ(narrow(root.name()), "");
    EXPECT_EQ(root.size(), 0u);
    EXPECT_EQ(root.type(), ft_drive_list);
    EXPECT_EQ(root.identifier(), nullptr);
    EXPECT_TRUE(root.is_root());
}

}  // namespace

}  // namespace windows_dir_test
