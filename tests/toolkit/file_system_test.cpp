/*
 * Tests path handling, file queries, tree operations and shell quoting against real files in a
 * temporary folder. Where a standard command does the same job, such as realpath, stat or diff,
 * its output is the expected value; elsewhere tables or literal strings are. Some checks call the
 * functions directly, others run the tkcore program through the shell. Each test gets a fresh
 * folder with HOME pointing to it, so tests that change the working directory or HOME must leave
 * them fit for the next one.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "temp_dir.h"
#include "toolkit/file_system.h"
#include "toolkit/path_parts.h"
#include "toolkit/wide_path.h"

namespace file_system_test {

namespace {

using namespace FXFileSystem;
using wipertest::run_captured;
using wipertest::run_command;
using wipertest::shell_quote;

// Fs and FsUtf8 convert both ways, so tables can be plain literals and a failed comparison prints
// readable text.
FXWString Fs(const std::string& utf8) { return FXWString::fromUTF8(utf8); }

std::string FsUtf8(const FXWString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Runs a command and answers its output without the final line feed.
std::string Output(const std::string& command) {
    // A failing command is recorded as a test failure, but its output is still returned and the
    // test goes on.
    std::string out;
    EXPECT_EQ(run_captured(command, &out), 0) << command << ": " << out;
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// Appended piece by piece: g++ 12 warns about a concatenation here that is fine.
std::string Tkcore(const std::string& arguments) {
    // The arguments go through a shell as they stand, so callers must quote paths themselves.
    std::string command = TKCORE_PATH;
    command += ' ';
    command += arguments;
    return Output(command);
}

// The temporary stream is closed at the end of the statement, so the bytes can be read by the very
// next command. An existing file is emptied first.
void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Every test works below its own folder, with that folder as HOME.
class FileSystemTest : public testing::Test {
protected:
    void SetUp() override {
        // Copied into a string because the setenv that follows may invalidate the pointer getenv
        // gave.
        saved_home_ = getenv("HOME") ? getenv("HOME") : "";
        setenv("HOME", dir_.path().c_str(), 1);
    }
    void TearDown() override { setenv("HOME", saved_home_.c_str(), 1); }

    std::string P(const std::string& name) const { return dir_.file(name); }

    // The test framework builds a new fixture object for each test, which is what gives each one
    // its own folder.
    wipertest::TempDir dir_;
    std::string saved_home_;
};

TEST_F(FileSystemTest, PathPartsTable) {
    struct Case {
        const char* path;
        const char* dir;
        const char* base;
        const char* extension;
        const char* without;
        const char* parent;
    };
    // The last dot alone starts an extension, so archive.tar.gz keeps archive.tar, and a leading
    // dot as in .profile starts none. With a final slash the base name is empty and dirOf merely
    // drops the slash, whereas parentOf goes one level higher: "usr/bin/" gives "usr/bin" and
    // "usr". The root is its own parent.
    const Case cases[] = {
        {"/usr/bin/ls", "/usr/bin", "ls", "", "/usr/bin/ls", "/usr/bin"},
        {"/ls", "/", "ls", "", "/ls", "/"},
        {"/", "/", "", "", "/", "/"},
        {"ls", "", "ls", "", "ls", ""},
        {"/x/archive.tar.gz", "/x", "archive.tar", "gz", "/x/archive.tar", "/x"},
        {"/x/.profile", "/x", ".profile", "", "/x/.profile", "/x"},
        {"usr/bin/", "usr/bin", "", "", "usr/bin/", "usr"},
        {"/usr", "/", "usr", "", "/usr", "/"},
        {"", "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FsUtf8(dirOf(Fs(c.path))), c.dir);
        EXPECT_EQ(FsUtf8(baseNameOf(Fs(c.path))), c.base);
        EXPECT_EQ(FsUtf8(extensionOf(Fs(c.path))), c.extension);
        EXPECT_EQ(FsUtf8(withoutExtension(Fs(c.path))), c.without);
        EXPECT_EQ(FsUtf8(parentOf(Fs(c.path))), c.parent);
    }
    EXPECT_EQ(FsUtf8(nameOf(Fs("/usr/bin/ls"))), "ls");
    EXPECT_TRUE(isRootPath(Fs("/")));
    EXPECT_FALSE(startsAtRoot(Fs("")));
}

TEST_F(FileSystemTest, ExpansionAndAbsolutePaths) {
    // A fixed HOME makes the expected text independent of the temporary folder; TearDown puts the
    // old value back.
    setenv("HOME", "/home/u", 1);
    setenv("WIPER_TEST_VALUE", "v", 1);
    EXPECT_EQ(FsUtf8(expandVariables(Fs("~/x"))), "/home/u/x");
    EXPECT_EQ(FsUtf8(expandVariables(Fs("$HOME/x"))), "/home/u/x");
    // The second reference opens with a round bracket and closes with a curly one, and is accepted
    // all the same.
    EXPECT_EQ(FsUtf8(expandVariables(Fs("${WIPER_TEST_VALUE}-$(WIPER_TEST_VALUE}"))), "v-v");
    EXPECT_EQ(FsUtf8(expandVariables(Fs("a$"))), "a");
    // An unknown user's home is "/", and the rest "/x" is appended without merging the slashes.
    EXPECT_EQ(FsUtf8(expandVariables(Fs("~no_such_user_here/x"))), "//x");
    EXPECT_EQ(FsUtf8(userHomeDir(Fs("no_such_user_here"))), "/");

    // Kept so the test can return at its end; otherwise later tests would stand in a folder that
    // no longer exists.
    std::string cwd = Output("pwd -P");
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    // Expected paths are built on what workingDir reports, since that may be spelled differently
    // from dir_.path() if a link lies on the way.
    std::string here = FsUtf8(workingDir());
    EXPECT_EQ(FsUtf8(toAbsolute(Fs("x/../y"))), here + "/y");
    EXPECT_EQ(FsUtf8(toAbsolute(Fs("/base"), Fs("a/./b"))), "/base/a/b");
    EXPECT_EQ(FsUtf8(toAbsolute(Fs(""))), "");
    ASSERT_EQ(chdir(cwd.c_str()), 0);
}

// The system's realpath judges, except where this system differs on
// purpose: "a/../../b" gives "b", and a trailing '/' stays.
TEST_F(FileSystemTest, NormalizeAndRelativeAgreeWithRealpath) {
    for (const char* path : {"/usr/./local/../bin", "a//b", "/..", "/a/b/../../c", "a/./b/.", "/x//y/"}) {
        SCOPED_TRACE(path);
        // With -m the path need not exist and with -s links are not resolved, so realpath works on
        // the text alone.
        std::string judged = Output("realpath -m -s " + shell_quote(path));
        std::string ours = Tkcore("normalize " + shell_quote(path));
        // realpath prints no final slash, so ours is removed before comparing; the size test keeps
        // a bare "/" whole.
        if (ours.size() > 1 && ours.back() == '/') ours.pop_back();
        // realpath would make a relative path absolute. Running it in "/" and asking for the
        // result relative to "/" brings it back, so a//b is judged as a/b.
        if (path[0] != '/') judged = Output("cd / && realpath -m -s --relative-to=/ " + shell_quote(path));
        EXPECT_EQ(ours, judged);
    }
    EXPECT_EQ(Tkcore("normalize /usr/./local/../bin/"), "/usr/bin/");
    // Leading ".." parts of a relative path are kept, but one left over after a name is dropped:
    // in a/../../b the first removes a and the second vanishes.
    EXPECT_EQ(Tkcore("normalize ../../x/./y"), "../../x/y");
    EXPECT_EQ(Tkcore("normalize a/../../b"), "b");
    struct Relative {
        const char* base;
        const char* path;
    };
    // The pairs cover a sibling branch (../bin/ls), a child (bin), the same folder spelled with a
    // final slash (.), two levels up (../../x) and the root as base (etc).
    for (const Relative& r : {Relative{"/usr/local", "/usr/bin/ls"}, Relative{"/usr", "/usr/bin"},
                              Relative{"/usr", "/usr/"}, Relative{"/a/b/c", "/a/x"}, Relative{"/", "/etc"}}) {
        SCOPED_TRACE(r.path);
        EXPECT_EQ(Tkcore(std::string("relative ") + r.base + " " + r.path),
                  Output(std::string("realpath -m -s --relative-to=") + r.base + " " + r.path));
    }
}

TEST_F(FileSystemTest, ModeStringAgreesWithStat) {
    struct Case {
        const char* name;
        bool directory;
        mode_t mode;
    };
    for (const Case& c : {Case{"d755", true, 0755}, Case{"f4644", false, 04644}, Case{"d1777", true, 01777},
                          Case{"f2755", false, 02755}}) {
        SCOPED_TRACE(c.name);
        std::string path = P(c.name);
        if (c.directory)
            ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
        else
            WriteFile(path, "x");
        // Set separately because the umask trims the mode given at creation.
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        std::string judged = Output("stat -c %A " + shell_quote(path));
        std::string ours = Tkcore("modestring " + shell_quote(path));
        // Where the execute bit is missing the system tool writes S or T,
        // this system s or t.
        for (char& ch : judged) ch = ch == 'S' ? 's' : ch == 'T' ? 't' : ch;
        EXPECT_EQ(ours, judged);
    }
    // In octal these are 040755, a directory, and 0104644, a regular file with set-user-ID. The
    // second has no owner execute bit yet shows s, where stat would print S.
    EXPECT_EQ(FsUtf8(fxmodestring(0x41ED)), "drwxr-xr-x");
    EXPECT_EQ(FsUtf8(fxmodestring(0x89A4)), "-rwsr--r--");
}

TEST_F(FileSystemTest, TestsOfEmptyPathsAndLinks) {
    EXPECT_FALSE(pathExists(Fs("")));
    EXPECT_FALSE(isDir(Fs("")));
    EXPECT_FALSE(isRegularFile(Fs("")));
    EXPECT_FALSE(canRead(Fs("")));
    EXPECT_EQ(byteSize(Fs("")), 0u);
    ASSERT_EQ(mkdir(P("dir").c_str(), 0755), 0);
    ASSERT_EQ(symlink(P("dir").c_str(), P("link").c_str()), 0);
    EXPECT_TRUE(isSymbolicLink(Fs(P("link"))));
    // isDir follows the link to its target, while isSymbolicLink looks at the link itself.
    EXPECT_TRUE(isDir(Fs(P("link"))));
    EXPECT_FALSE(fxsamefile(Fs(P("link")), Fs(P("dir"))));  // links are not followed
    EXPECT_TRUE(sameObject(Fs(P("dir")), Fs(P("dir/."))));
    EXPECT_EQ(FsUtf8(linkTarget(Fs(P("link")))), P("dir"));

    // Past the old 2 GiB limit, still a file with its size.
    ASSERT_EQ(run_command("truncate -s 3G " + shell_quote(P("big"))), 0);
    EXPECT_TRUE(pathExists(Fs(P("big"))));
    // The unsigned long long literal matters: 3 << 30 is 3221225472, more than a 32-bit int can
    // hold.
    EXPECT_EQ(byteSize(Fs(P("big"))), 3ull << 30);
    WriteFile(P("small"), "ab");
    // The last argument is the overwrite flag. Without it an existing target is refused and keeps
    // its size.
    EXPECT_FALSE(joinFiles(Fs(P("small")), Fs(P("small")), Fs(P("big")), false));
    EXPECT_EQ(byteSize(Fs(P("big"))), 3ull << 30);
    EXPECT_TRUE(joinFiles(Fs(P("small")), Fs(P("small")), Fs(P("joined")), false));
    EXPECT_EQ(Output("cat " + shell_quote(P("joined"))), "abab");

    std::unique_ptr<FXWString[]> names;
    // An empty folder name yields a single entry, the root, whatever the pattern.
    EXPECT_EQ(listDir(names, Fs(""), Fs("*"), 0), 1);
    EXPECT_EQ(FsUtf8(names[0]), "/");
    EXPECT_EQ(listDir(names, Fs(P("missing")), Fs("*"), 0), 0);
    // A failed listing also clears the array left from the call before.
    EXPECT_EQ(names, nullptr);
    // No name here ends in .bin or .img, so the one hit, joined, comes from the second alternative
    // j*.
    EXPECT_EQ(listDir(names, Fs(dir_.path()), Fs("*.(bin,img),j*"), 0), 1);
    EXPECT_EQ(FsUtf8(names[0]), "joined");

    // Checked by length first, as the local time zone may change the digits but not the 19
    // characters.
    EXPECT_EQ(FsUtf8(formatTime(0)).size(), 19u);
    setenv("TZ", "UTC", 1);
    // Makes the C library take up the new TZ value.
    tzset();
    EXPECT_EQ(FsUtf8(formatTime(0)), "01/01/1970 00:00:00");
}

TEST_F(FileSystemTest, CopyTreeIsJudgedByDiff) {
    std::string source = P("source");
    // The tree holds what a naive copy trips over: a fifo, which would block a reader, a link to
    // its own folder, which would recurse without end if followed, and a relative link, which must
    // keep its text.
    ASSERT_EQ(run_command("set -e; cd " + shell_quote(dir_.path()) +
                          "; mkdir -p source/sub/deeper; printf 'one' > source/a.txt;"
                          " head -c 100000 /dev/urandom > source/sub/random.bin; : > source/empty;"
                          " mkfifo source/sub/fifo; ln -s . source/sub/self; ln -s ../a.txt source/sub/deeper/up"),
              0);
    ASSERT_EQ(run_command(std::string(TKCORE_PATH) + " copytree " + shell_quote(source) + " " + shell_quote(P("copy"))), 0);
    // diff names two fifos as different ("File A is a fifo while file B is
    // a fifo") even when both are fifos: only that line may remain.
    std::string out;
    // The exit status is ignored because diff reports failure over the fifo line that is expected
    // here. Links are compared by their targets, not followed.
    run_captured("diff -r --no-dereference " + shell_quote(source) + " " + shell_quote(P("copy")), &out);
    EXPECT_EQ(out, "File " + source + "/sub/fifo is a fifo while file " + P("copy") + "/sub/fifo is a fifo\n");
    struct stat fifo;
    // Confirms with lstat that the copy is a fifo itself and not a regular file.
    ASSERT_EQ(lstat(P("copy/sub/fifo").c_str(), &fifo), 0);
    EXPECT_TRUE(S_ISFIFO(fifo.st_mode));

    // Onto an existing file without the overwrite flag: refused, the file unchanged.
    WriteFile(P("keep"), "precious");
    ASSERT_EQ(run_command("cp " + shell_quote(P("keep")) + " " + shell_quote(P("keep.orig"))), 0);
    EXPECT_NE(run_command(std::string(TKCORE_PATH) + " copytree " + shell_quote(P("source/a.txt")) + " " +
                          shell_quote(P("keep"))),
              0);
    EXPECT_EQ(run_command("cmp -s " + shell_quote(P("keep")) + " " + shell_quote(P("keep.orig"))), 0);
    EXPECT_EQ(run_command(std::string(TKCORE_PATH) + " copytree " + shell_quote(P("source/a.txt")) + " " +
                          shell_quote(P("keep")) + " --overwrite"),
              0);
    EXPECT_EQ(Output("cat " + shell_quote(P("keep"))), "one");
    // Copying a tree onto itself is refused even with overwrite set.
    EXPECT_FALSE(copyTree(Fs(source), Fs(source), true));
}

TEST_F(FileSystemTest, MoveRemoveAndLink) {
    WriteFile(P("a"), "A");
    WriteFile(P("b"), "B");
    // A refused move must leave both files as they were, which the next line reads back as "AB".
    EXPECT_FALSE(moveTree(Fs(P("a")), Fs(P("b")), false));
    EXPECT_EQ(Output("cat " + shell_quote(P("a")) + " " + shell_quote(P("b"))), "AB");
    // With overwrite a file in the way is replaced by the rename itself.
    ino_t moved = 0;
    struct stat status;
    ASSERT_EQ(stat(P("a").c_str(), &status), 0);
    // A rename keeps the inode number, while copying and deleting would give b a new one.
    moved = status.st_ino;
    EXPECT_TRUE(moveTree(Fs(P("a")), Fs(P("b")), true));
    ASSERT_EQ(stat(P("b").c_str(), &status), 0);
    EXPECT_EQ(status.st_ino, moved);
    EXPECT_FALSE(pathExists(Fs(P("a"))));

    ASSERT_EQ(run_command("mkdir -p " + shell_quote(P("tree/x/y")) + " && touch " + shell_quote(P("tree/x/y/f"))), 0);
    EXPECT_TRUE(moveTree(Fs(P("tree")), Fs(P("b")), true));  // a file in the way of a directory
    EXPECT_TRUE(isRegularFile(Fs(P("b/x/y/f"))));
    EXPECT_TRUE(removeTree(Fs(P("b"))));
    EXPECT_FALSE(pathExists(Fs(P("b"))));
    // Removing something that is no longer there counts as failure.
    EXPECT_FALSE(removeTree(Fs(P("b"))));

    WriteFile(P("target"), "T");
    EXPECT_TRUE(softLink(Fs(P("target")), Fs(P("soft")), false));
    EXPECT_FALSE(softLink(Fs(P("target")), Fs(P("soft")), false));
    // Overwriting replaces the symbolic link itself and not the file it points to, so afterwards
    // soft and target are two names for one file.
    EXPECT_TRUE(hardLink(Fs(P("target")), Fs(P("soft")), true));
    EXPECT_FALSE(isSymbolicLink(Fs(P("soft"))));
    EXPECT_TRUE(fxsamefile(Fs(P("soft")), Fs(P("target"))));

    EXPECT_TRUE(makeEmptyFile(Fs(P("new")), 0600));
    EXPECT_EQ(byteSize(Fs(P("new"))), 0u);
    // The number goes before the extension, starting at 0: new becomes new0 and n.txt becomes
    // n0.txt. A name that is still free comes back unchanged.
    EXPECT_EQ(FsUtf8(freeNumberedName(Fs(P("new")))), P("new0"));
    WriteFile(P("n.txt"), "");
    EXPECT_EQ(FsUtf8(freeNumberedName(Fs(P("n.txt")))), P("n0.txt"));
    EXPECT_EQ(FsUtf8(freeNumberedName(Fs(P("free.txt")))), P("free.txt"));
    EXPECT_EQ(FsUtf8(fxbackupname(Fs(P("n.txt")))), P("n.txt.~1~"));
}

TEST_F(FileSystemTest, ShellQuotingIsOneWord) {
    struct Case {
        const char* text;
        const char* quoted;
    };
    // An apostrophe or backslash alone needs just a backslash before it. A space or '$' calls for
    // single quotes around the word; inside them a backslash stays as it is, and an apostrophe is
    // written by closing the quotes, escaping it and opening them again. A tilde matters at the
    // start of a word alone.
    const Case cases[] = {
        {"plain", "plain"},
        {"two words", "'two words'"},
        {"it's", "it\\'s"},
        {"it's here", "'it'\\''s here'"},
        {"~home", "'~home'"},
        {"a~b", "a~b"},
        {"back\\slash", "back\\\\slash"},
        {"$x\\y", "'$x\\y'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FXWString quoted = quoteForShell(Fs(c.text));
        EXPECT_EQ(FsUtf8(quoted), c.quoted);
        // The shell reads it back as the one word it stands for.
        EXPECT_EQ(Output("printf '%s' " + FsUtf8(quoted)), c.text);
        EXPECT_EQ(FsUtf8(unquoteShell(quoted)), c.text);
    }
    // The flag forces quotes around a word that needs none.
    EXPECT_EQ(FsUtf8(quoteForShell(Fs("x"), true)), "'x'");
    // Leading blanks are skipped, and reading stops where the first word ends.
    EXPECT_EQ(FsUtf8(unquoteShell(Fs("  'a b' rest"))), "a b");
}

TEST_F(FileSystemTest, OlderPathFunctions) {
    FXWString text = Fs("a//b");
    // fxsplitfirst changes its argument: it returns the part before the separator and leaves what
    // follows, swallowing the doubled slash. Once no separator is left it returns an empty string
    // and leaves the text alone.
    EXPECT_EQ(FsUtf8(fxsplitfirst(text, u'/')), "a");
    EXPECT_EQ(FsUtf8(text), "b");
    EXPECT_EQ(FsUtf8(fxsplitfirst(text, u'/')), "");
    EXPECT_EQ(FsUtf8(text), "b");
    // Unlike withoutExtension, this one treats a leading dot as the start of an extension, so
    // nothing remains.
    EXPECT_EQ(FsUtf8(fxtitlepart(Fs(".bashrc"))), "");
    EXPECT_EQ(FsUtf8(fxtitlepart(Fs("C:/dir/a.b.c"))), "a.b");
    EXPECT_EQ(FsUtf8(fxnamepart(Fs("C:name"))), "name");
    // The last dot of the whole path counts, even one in a folder name.
    EXPECT_EQ(FsUtf8(fxextpart(Fs("/a.b/c"))), "b/c");
    EXPECT_EQ(FsUtf8(fxsimplifypath(Fs("/usr/./local/../bin"))), "/usr/bin");
    EXPECT_EQ(FsUtf8(fxsimplifypath(Fs("../../x/"))), "../../x/");
    // Nothing lies above the root, so the ".." is dropped; in a relative path, as above, it is
    // kept.
    EXPECT_EQ(FsUtf8(fxsimplifypath(Fs("/../a"))), "/a");
    EXPECT_EQ(FsUtf8(fxparentdir(Fs("/usr/bin/"))), "/usr");
    // A drive prefix with its slash is treated as a root of its own.
    EXPECT_EQ(FsUtf8(fxparentdir(Fs("C:/x"))), "C:/");
    EXPECT_EQ(FsUtf8(fxparentdir(Fs("/x"))), "/");
    EXPECT_TRUE(fxistoppath(Fs("C:/")));
    EXPECT_EQ(FsUtf8(fxexpandtilde(Fs("~/x"))), dir_.path() + "/x");
    // A tilde followed by a user name is left as it is; expandVariables, by contrast, looks the
    // user up.
    EXPECT_EQ(FsUtf8(fxexpandtilde(Fs("~user/x"))), "~user/x");
    EXPECT_EQ(FsUtf8(fxjoinpath(Fs("/a/"), Fs("b"))), "/a/b");
    EXPECT_EQ(FsUtf8(fxmakeabsolute(Fs("/base"), Fs("x/../y"))), "/base/y");
    WriteFile(P("found"), "");
    EXPECT_EQ(FsUtf8(fxsearchpath(Fs("/nowhere:" + dir_.path()), Fs("found"))), P("found"));
    // Empty entries in the list do not stop the search from reaching the later folders.
    EXPECT_EQ(FsUtf8(findInPathList(Fs("::/nowhere:" + dir_.path()), Fs("found"))), P("found"));
    // An empty string means that no folder in the list holds the name.
    EXPECT_EQ(FsUtf8(findInPathList(Fs("/nowhere"), Fs("found"))), "");
}

}  // namespace

}  // namespace file_system_test
