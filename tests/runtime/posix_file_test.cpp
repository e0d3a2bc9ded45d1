/*
 * Checks the directory and file classes against real files in a temporary folder, and the password
 * hook on its own. Directory calls return an object or null, and the reason for a null is then
 * read from the directory's error(). Files and iterators carry their own error, which for an
 * iterator also marks the normal end. Objects handed out as raw pointers belong to the caller, so
 * the tests put them into unique_ptr at once. The hook tests change process-wide state and put the
 * former hook back.
 */
#include "runtime/password_hook.h"
#include "runtime/posix_dir.h"
#include "runtime/posix_dir_iterators.h"
#include "runtime/posix_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "runtime/file_name_codec.h"
#include "runtime/windows_dir.h"
#include "temp_dir.h"

namespace posix_file_test {

namespace {

using wipertest::TempDir;

void write_file(const std::string& path, const std::string& content)
{
    // The temporary stream closes at the end of the statement, so the content is in the file
    // before the caller goes on.
    std::ofstream(path, std::ios::binary) << content;
}

std::string read_all(i_file* file)
{
    std::string out;
    char buffer[7];  // odd size: several reads
    // A count of 0 ends the loop at the end of the file and also after an error, since a failed
    // file reads nothing more.
    for (;;) {
        std::size_t n = 0;
        file->read(buffer, sizeof buffer, n);
        if (n == 0)
            break;
        out.append(buffer, n);
    }
    return out;
}

// Widens character by character, which is right for ASCII only.
std::u16string u16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

TEST(PosixDir, ResolvesNamesLexically)
{
    // The names are worked out as text and need not exist on disk. "a//b/./c/.." under /home drops
    // the empty part, the dot, and c with its "..", leaving /home/a/b. A name that starts with a
    // slash ignores the base, and ".." at the root stays there.
    const struct {
        const char* base;
        const char16_t* name;
        const char* path;
    } cases[] = {
        {"/", u"../x", "/x"},
        {"/home", u"a//b/./c/..", "/home/a/b"},
        {"/a/b", u"/x/../y", "/y"},
        {"/a", u"../../..", "/"},
        {"/a", u"", "/a"},
        {"/a", u".", "/a"},
        {"/a/", u"b/", "/a/b"},
    };
    for (const auto& c : cases) {
        posix_dir dir(c.base);
        std::string out;
        ASSERT_TRUE(dir.resolve(c.name, out));
        EXPECT_EQ(out, c.path) << c.base;
    }
}

TEST(PosixDir, OpenPathDirSplitsAtTheLastSlash)
{
    posix_dir dir("/base");
    const char16_t* path = u"dir/sub/file";
    // The call advances the caller's pointer inside its own string: from "dir/sub/file" to "file".
    // The part before it becomes the directory.
    std::unique_ptr<i_dir> sub(dir.open_path_dir(&path));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(std::u16string(sub->path()), u"/base/dir/sub/");
    EXPECT_EQ(std::u16string(path), u"file");

    const char16_t* bare = u"file";
    // With no slash the pointer stays where it is, and the result is a separate object for the
    // same folder, to be deleted like any other.
    std::unique_ptr<i_dir> same(dir.open_path_dir(&bare));
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(std::u16string(same->path()), u"/base/");
    EXPECT_EQ(std::u16string(bare), u"file");
}

TEST(PosixDir, ListingSkipsOnlyDotAndDotDot)
{
    TempDir tmp;
    write_file(tmp.file("a"), "12345");
    // A name that merely begins with two dots is an ordinary entry, so the listing has to compare
    // whole names when it skips "." and "..".
    write_file(tmp.file("..x"), "");
    write_file(tmp.file(".hidden"), "");
    ASSERT_EQ(::mkdir(tmp.file("d").c_str(), 0755), 0);

    posix_dir dir(tmp.path());
    std::unique_ptr<i_dir::iterator> it(dir.iterate());
    ASSERT_NE(it, nullptr);
    std::set<std::u16string> names;
    // failed() also turns true at the normal end, so the error after the loop must be checked to
    // tell a full listing from a broken one.
    for (; !it->failed(); it->next()) {
        std::u16string name = it->name();
        names.insert(name);
        if (name == u"a") {
            EXPECT_EQ(it->type(), ft_regular);
            EXPECT_EQ(it->size(), 5u);
            EXPECT_FALSE(it->is_hidden());
            EXPECT_GT(it->modified(), 0);
        } else if (name == u"d") {
            EXPECT_EQ(it->type(), ft_directory);
        } else {
            EXPECT_TRUE(it->is_hidden()) << std::string(name.begin(), name.end());
        }
    }
    EXPECT_EQ(it->error(), fe_end);
    // Collected in a set because a directory returns its entries in no fixed order.
    EXPECT_EQ(names, (std::set<std::u16string>{u"a", u"..x", u".hidden", u"d"}));
    // Past the end every query is neutral.
    EXPECT_EQ(it->size(), 0u);
    EXPECT_EQ(it->type(), ft_regular);
    EXPECT_EQ(it->modified(), 0);
    EXPECT_EQ(it->attributes(), -1);
    EXPECT_EQ(it->name(), nullptr);
}

TEST(PosixDir, EmptyAndMissingDirectories)
{
    TempDir tmp;
    posix_dir empty(tmp.path());
    std::unique_ptr<i_dir::iterator> it(empty.iterate());
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(it->error(), fe_end) << "an empty listing carries 'end' from the start";

    posix_dir missing(tmp.file("nothing"));
    // A missing folder gives null and an error in the directory object, while an empty one gives
    // an iterator that is already at its end.
    EXPECT_EQ(missing.iterate(), nullptr);
    EXPECT_EQ(missing.error(), fe_not_found);
    EXPECT_EQ(empty.find(u"nothing"), nullptr);
    EXPECT_EQ(empty.error(), fe_not_found);
}

TEST(PosixDir, CreatesReadsAndChangesFiles)
{
    TempDir tmp;
    // The mode of a new entry depends on the process's umask. With 022, 0666 becomes 0644 for the
    // file and 0777 becomes 0755 for the folder, as checked below.
    mode_t old_mask = ::umask(022);
    posix_dir dir(tmp.path());

    std::unique_ptr<o_file> out(dir.create_file(u"f.bin"));
    ASSERT_NE(out, nullptr);
    std::size_t done = 0;
    out->write("hello world", 11, done);
    EXPECT_EQ(done, 11u);
    out.reset();
    dir.create_dir(u"sub");
    EXPECT_EQ(dir.error(), fe_none);
    ::umask(old_mask);

    struct stat st {};
    ASSERT_EQ(::stat(tmp.file("f.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    ASSERT_EQ(::stat(tmp.file("sub").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);

    std::unique_ptr<rio_file> rw(dir.open_read_write(u"sub/../f.bin"));
    ASSERT_NE(rw, nullptr);
    EXPECT_EQ(rw->size(), 11u);
    // Offset 6 of "hello world" is the w, so the rest reads as "world".
    EXPECT_EQ(rw->seek(6), 6u);
    EXPECT_EQ(read_all(rw.get()), "world");
    rw->truncate(5);
    // The reads above went to offset 11, beyond the new length of 5. Going back to the start is
    // what makes "hello" readable.
    rw->rewind();
    EXPECT_EQ(read_all(rw.get()), "hello");
    EXPECT_EQ(rw->error(), fe_none);
    rw.reset();

    dir.rename(u"f.bin", u"sub/g.bin");
    EXPECT_EQ(dir.error(), fe_none);
    std::unique_ptr<si_file> in(dir.open_file(u"sub/g.bin"));
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(read_all(in.get()), "hello");
    in.reset();

    // The order matters: the folder is refused while g.bin is inside and can go only after the
    // file has been removed.
    dir.remove_dir(u"sub");
    EXPECT_NE(dir.error(), fe_none) << "not empty";
    dir.remove_file(u"sub/g.bin");
    EXPECT_EQ(dir.error(), fe_none);
    std::unique_ptr<i_dir> sub(dir.open_dir(u"sub"));
    // open_dir returns the reading interface, and removal belongs to o_dir, hence the cast. The
    // "." resolves to the folder's own path; POSIX rmdir would refuse a path whose last part is a
    // dot.
    dynamic_cast<o_dir*>(sub.get())->remove_dir(u".");
    EXPECT_EQ(sub->error(), fe_none);
    EXPECT_NE(::access(tmp.file("sub").c_str(), F_OK), 0);
}

TEST(PosixDir, FailuresMapToFileErrors)
{
    TempDir tmp;
    ASSERT_EQ(::mkdir(tmp.file("d").c_str(), 0755), 0);
    posix_dir dir(tmp.path());

    // The name belongs to a folder. An errno without a mapping falls back to the general error of
    // the operation, here fe_create.
    EXPECT_EQ(dir.create_file(u"d"), nullptr);
    EXPECT_EQ(dir.error(), fe_create) << "EISDIR has no mapping of its own";
    EXPECT_EQ(dir.open_file(u"missing"), nullptr);
    EXPECT_EQ(dir.error(), fe_not_found);
    dir.create_dir(u"d");
    EXPECT_EQ(dir.error(), fe_exists);
    dir.remove_file(u"missing");
    EXPECT_EQ(dir.error(), fe_not_found);
    dir.create_dir(u"\xD800");  // a name that does not convert
    EXPECT_EQ(dir.error(), fe_create);
    dir.rename(u"missing", u"other");
    EXPECT_EQ(dir.error(), fe_not_found);

    // The argument is the error to use when errno has no entry. EACCES is such a case and returns
    // the fe_rename that was passed in.
    const struct {
        int err;
        file_error expected;
    } table[] = {{ENOENT, fe_not_found}, {ENOMEM, fe_no_memory}, {EBUSY, fe_not_ready},
                 {EEXIST, fe_exists},    {ENODEV, fe_not_ready},  {ENOSPC, fe_disk_full},
                 {EROFS, fe_read_only},  {ENOMEDIUM, fe_not_ready}, {EACCES, fe_rename}};
    for (const auto& c : table) {
        // Set directly before the call, since the function reads errno and any library call in
        // between could change it.
        errno = c.err;
        EXPECT_EQ(errno_to_file_error(fe_rename), c.expected) << c.err;
    }
}

// The exclusive create never touches what is there: a file keeps its
// content, a dangling link gets no target; only a missing name is made.
TEST(PosixDir, ExclusiveCreateLeavesExistingEntriesAlone)
{
    TempDir tmp;
    write_file(tmp.file("kept"), "content");
    ASSERT_EQ(::symlink("gone", tmp.file("dangling").c_str()), 0);
    ASSERT_EQ(::mkdir(tmp.file("d").c_str(), 0755), 0);
    posix_dir dir(tmp.path());
    // The entry itself counts, not what it leads to: the dangling link is reported as existing
    // although its target is missing.
    for (const char16_t* name : {u"kept", u"dangling", u"d"}) {
        EXPECT_EQ(dir.create_new(name), nullptr);
        EXPECT_EQ(dir.error(), fe_exists);
    }
    std::ifstream kept(tmp.file("kept"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "content");
    EXPECT_NE(::access(tmp.file("gone").c_str(), F_OK), 0);
    std::unique_ptr<o_file> made(dir.create_new(u"new"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(dir.error(), fe_none);
    EXPECT_EQ(::access(tmp.file("new").c_str(), F_OK), 0);

    // The writable form is another object on the same folder.
    std::unique_ptr<rio_dir> writable(dir.clone_writable());
    ASSERT_NE(writable, nullptr);
    EXPECT_EQ(dir.compare_dir(writable.get()), 0);
    EXPECT_NE(writable.get(), &dir);
}

TEST(PosixFile, KeepsItsFirstErrorAndMovesNothingAfterIt)
{
    TempDir tmp;
    write_file(tmp.file("f"), "data");
    posix_dir dir(tmp.path());
    std::unique_ptr<rio_file> f(dir.open_read_write(u"f"));
    ASSERT_NE(f, nullptr);
    // The file has 4 bytes, so this asks for offset -6.
    f->seek_from_end(-10);  // before the start
    EXPECT_EQ(f->error(), fe_seek);
    char buffer[4];
    // Starts at 99 so that the 0 must have been written by the failed read.
    std::size_t done = 99;
    f->read(buffer, sizeof buffer, done);
    EXPECT_EQ(done, 0u);
    f->write("x", 1, done);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(f->error(), fe_seek);
    // The first error blocks reads and writes but not positioning, and a seek that works does not
    // clear it.
    EXPECT_EQ(f->seek(2), 2u) << "seeks still run";
}

TEST(PosixDir, ComparesDirectoriesByPath)
{
    // The result is 0 for the same path, 1 when the argument lies below the object, and 2
    // otherwise. "/ab" begins with the text "/a" but is not below it, so the comparison has to
    // respect the slash. The relation has a direction: /a/b compared with /a gives 2.
    posix_dir a("/a"), same("/a"), ab("/ab"), below("/a/b"), root("/");
    EXPECT_EQ(a.compare_dir(&ab), 2);
    EXPECT_EQ(a.compare_dir(&below), 1);
    EXPECT_EQ(a.compare_dir(&same), 0);
    EXPECT_EQ(a.compare_dir(&a), 0);
    EXPECT_EQ(below.compare_dir(&a), 2);
    EXPECT_EQ(root.compare_dir(&a), 1);
    EXPECT_EQ(a.compare_dir(nullptr), 2);
}

TEST(PosixDir, EntriesByIteratorAndIdentifier)
{
    TempDir tmp;
    write_file(tmp.file("one"), "first");
    posix_dir dir(tmp.path());

    std::unique_ptr<i_dir::iterator> it(dir.find(u"one"));
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(it->size(), 5u);
    EXPECT_EQ(std::u16string(it->name()), u"one");
    std::unique_ptr<si_file> by_iterator(dir.open_file(it.get()));
    ASSERT_NE(by_iterator, nullptr);
    EXPECT_EQ(read_all(by_iterator.get()), "first");

    // An identifier names the entry without the iterator. It opens the file and finds the entry
    // again in the same way as the name does.
    std::unique_ptr<i_dir::identifier> id(it->identifier());
    ASSERT_NE(id, nullptr);
    std::unique_ptr<si_file> by_id(dir.open_file(id.get()));
    ASSERT_NE(by_id, nullptr);
    std::unique_ptr<i_dir::iterator> again(dir.find(id.get()));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->size(), 5u);

    windows_dir::identifier foreign(u"one");  // no 8-bit name inside
    EXPECT_EQ(dir.open_file(&foreign), nullptr);
    EXPECT_EQ(dir.error(), fe_invalid);
    windows_dir::root_iterator other;
    // An iterator of another directory class holds nothing this one can use, so it must be refused
    // as invalid and not be read as its own kind.
    EXPECT_EQ(dir.open_file(&other), nullptr);
    EXPECT_EQ(dir.error(), fe_invalid);

    std::unique_ptr<i_dir::iterator> self(dir.self());
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->type(), ft_directory);
    // self() describes the folder alone and cannot be advanced, so the error is "not supported"
    // and not the usual end.
    self->next();
    EXPECT_EQ(self->error(), fe_not_supported);
}

TEST(PosixDir, UndecodableNamesSurviveListingAndOpening)
{
    // Must be set before the listing, because it decides how the bytes of a name are decoded.
    file_name_code_page = "utf8";
    TempDir tmp;
    write_file(tmp.file("caf\xE9"), "latin-1 name");
    posix_dir dir(tmp.path());
    std::unique_ptr<i_dir::iterator> it(dir.iterate());
    ASSERT_NE(it, nullptr);
    ASSERT_FALSE(it->failed());
    // The byte E9 alone is not valid UTF-8 and is shown as U+F8E9, which is F800 + E9. Opening by
    // that name turns it back into the single byte, so the file is found.
    EXPECT_EQ(std::u16string(it->name()), u"caf\uF8E9");
    std::unique_ptr<si_file> f(dir.open_file(u"caf\uF8E9"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(read_all(f.get()), "latin-1 name");
}

TEST(PosixDir, LinkTargetsCountFromTheLinksDirectory)
{
    TempDir tmp;
    ASSERT_EQ(::mkdir(tmp.file("sub").c_str(), 0755), 0);
    write_file(tmp.file("sub/t"), "target");
    ASSERT_EQ(::symlink("sub/t", tmp.file("hop").c_str()), 0);
    ASSERT_EQ(::symlink("hop", tmp.file("l").c_str()), 0);  // a chain of two
    ASSERT_EQ(::symlink("l2", tmp.file("l1").c_str()), 0);  // a loop
    ASSERT_EQ(::symlink("l1", tmp.file("l2").c_str()), 0);

    posix_dir dir(tmp.path());
    std::unique_ptr<i_dir::iterator> it(dir.find(u"l"));
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(it->type(), ft_symlink);
    // The result holds two raw pointers that the caller must delete: the directory of the final
    // target and its identifier there. Following l leads to hop and then to sub/t, so the
    // directory is sub inside the temporary folder.
    i_dir::iterator::target target = it->link_target();
    std::unique_ptr<i_dir> holder(target.dir);
    std::unique_ptr<i_dir::identifier> id(target.id);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(std::u16string(holder->path()), u16(tmp.path() + "/sub/"));
    std::unique_ptr<si_file> f(holder->open_file(id.get()));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(read_all(f.get()), "target");

    std::unique_ptr<i_dir::iterator> loop(dir.find(u"l1"));
    ASSERT_NE(loop, nullptr);
    // The two links point at each other, so the test requires only that the call returns. The
    // deletes below work for null pointers as well.
    i_dir::iterator::target nowhere = loop->link_target();  // gives up after its rounds
    delete nowhere.dir;
    delete nowhere.id;

    std::unique_ptr<i_dir::iterator> plain(dir.find(u"sub"));
    ASSERT_NE(plain, nullptr);
    // An entry that is not a link has no target directory.
    EXPECT_EQ(plain->link_target().dir, nullptr);
}

TEST(PosixDir, RootIsTheWorkingDirectoryAndExePathIsKnown)
{
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    posix_dir* root = get_current_dir();
    // Repeated calls return the same object, so it is shared and is not deleted here.
    EXPECT_EQ(root, get_current_dir());
    EXPECT_EQ(root->native_path(), std::string(cwd));
    std::string exe = exe_path();
    // The test program's path must contain "runtime_tests"; renaming the binary would break this
    // check.
    EXPECT_NE(exe.find("runtime_tests"), std::string::npos) << exe;
}

// The hooks are compared by address and not called. Their different bodies keep the addresses
// apart even where a linker merges identical functions.
bool prompt_a(i_dir*, const char16_t*) { return true; }
bool prompt_b(i_dir*, const char16_t*) { return false; }

TEST(PasswordHook, ThreadOverridesAndTheirRemoval)
{
    // With true the hook is set for all threads, and the former one comes back to be restored at
    // the end.
    password_hook saved = set_password_hook(prompt_a, true);
    EXPECT_EQ(get_password_hook(), prompt_a);

    // Null cannot stand for "no override", because an empty hook is itself a valid override. The
    // value with all bits set takes that role.
    const auto none = reinterpret_cast<password_hook>(~std::uintptr_t{0});
    password_hook before = set_password_hook(nullptr, false);
    EXPECT_EQ(before, none) << "a thread without override gets all ones back";
    EXPECT_EQ(get_password_hook(), nullptr) << "an empty hook is an override";

    // A new thread has no override of its own and therefore sees the common hook, whatever this
    // thread has set.
    std::thread other([] { EXPECT_EQ(get_password_hook(), prompt_a); });
    other.join();

    EXPECT_EQ(set_password_hook(prompt_b, false), nullptr);
    EXPECT_EQ(get_password_hook(), prompt_b);
    set_password_hook(before, false);
    EXPECT_EQ(get_password_hook(), prompt_a) << "handing all ones back removes the override";

    set_password_hook(saved, true);
}

}  // namespace

}  // namespace posix_file_test
