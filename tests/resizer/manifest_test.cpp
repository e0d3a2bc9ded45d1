// The tests' manifests: read in this process and by the shell text that
// guests run, they must agree line by line, or volumes judged one way could
// not be compared with volumes judged the other.
#include <gtest/gtest.h>

#include "temp_dir.h"
#include "volume_manifest.h"

namespace manifest_test {

using wipertest::Manifest;

// Builds one tree, reads its manifest in this process, through the host's shell and, where busybox
// is installed, through its applets, then checks known values, since readers that agree could
// still share a mistake.
TEST(Manifest, ReadHereAndByTheShellAgree) {
    wipertest::TempDir dir;
    const std::string root = dir.file("tree");
    // `sparse` ends up with data at both ends and a 300 MiB hole between: the append puts "tail"
    // after the hole, and conv=notrunc lets dd write "head" at the front without cutting the file
    // off there.
    const std::string make =
        "mkdir -p " + wipertest::shell_quote(root) + " && cd " + wipertest::shell_quote(root) +
        " && mkdir -p a/b && printf abc > a/b/abc && : > empty && head -c 100000 /dev/urandom > random"
        " && ln random a/random.link && ln -s a/b/abc sym && mkfifo fifo"
        " && truncate -s 300M sparse && printf tail >> sparse && printf head | dd of=sparse conv=notrunc status=none";
    ASSERT_EQ(wipertest::run_command(make), 0);
    Manifest here, shell;
    ASSERT_EQ(wipertest::read_manifest(root, &here), "");
    std::string text;
    ASSERT_EQ(wipertest::run_captured(wipertest::manifest_shell() + "manifest " + wipertest::shell_quote(root), &text), 0)
        << text;
    ASSERT_TRUE(shell.parse(text)) << text;
    EXPECT_EQ(here.comparable(), shell.comparable());
    // Guests run the text with busybox's own applets.
    if (wipertest::have_program("busybox")) {
        // The links and the script lie beside the tree, not in it, so they add nothing to the
        // manifest. With PATH cleared down to this directory, a command missing from the list
        // cannot be found among the host's tools.
        const std::string bin = dir.file("bin");
        std::string links = "mkdir " + wipertest::shell_quote(bin);
        for (const char* applet : {"sh", "find", "stat", "sha256sum", "sort", "awk", "readlink", "dd", "printf"})
            links += " && ln -s \"$(command -v busybox)\" " + wipertest::shell_quote(bin + "/" + applet);
        ASSERT_EQ(wipertest::run_command(links), 0);
        const std::string script = dir.file("manifest.sh");
        // The quoted END stops the outer shell from expanding the $ signs in the text.
        ASSERT_EQ(wipertest::run_command("cat > " + wipertest::shell_quote(script) + " <<'END'\n" +
                                         wipertest::manifest_shell() + "manifest " + wipertest::shell_quote(root) +
                                         "\nEND"),
                  0);
        std::string guest;
        ASSERT_EQ(wipertest::run_captured("env -i PATH=" + wipertest::shell_quote(bin) + " " +
                                              wipertest::shell_quote(bin + "/sh") + " " + wipertest::shell_quote(script),
                                          &guest),
                  0)
            << guest;
        Manifest busybox;
        ASSERT_TRUE(busybox.parse(guest)) << guest;
        EXPECT_EQ(here.comparable(), busybox.comparable());
    }
    ASSERT_NE(here.find("./a/b/abc"), nullptr);
    // SHA-256 of "abc".
    EXPECT_EQ(here.find("./a/b/abc")->content, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // A symlink's content is the stored target text, not the data it leads to.
    EXPECT_EQ(here.find("./sym")->content, "a/b/abc");
    const wipertest::ManifestCounts c = here.counts();
    // abc, empty, random and sparse are four files; random.link is a fifth name for one of them,
    // hence one extra link. The three directories include the root itself.
    EXPECT_EQ(c.files, 4u);
    EXPECT_EQ(c.file_names, 5u);
    EXPECT_EQ(c.extra_links, 1u);
    EXPECT_EQ(c.directories, 3u);
    EXPECT_EQ(c.fifos, 1u);
    EXPECT_EQ(c.symlinks, 1u);
}

}  // namespace manifest_test
