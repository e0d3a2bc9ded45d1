// viewgallery run in a folder of the test's own: the container scene's
// picture, and pointer input on the browser view read back from the
// browser model, the target's log and the window dump.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "temp_dir.h"
#include "widgets/gallery_run.h"

namespace viewgallery_test {

constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
// Where the scenes' windows stand on the screen.
constexpr int kAt = 10;

class ViewGalleryTest : public ::testing::Test {
protected:
    // The gallery's standard output (the dump included), or "exit N" first
    // when it failed.
    std::string Run(const std::string& arguments, const std::string& events = "", const std::string& environment = "") {
        std::ofstream(dir_.file("events")) << events;
        const std::string command = "cd " + wipertest::shell_quote(dir_.path()) + " && " + environment +
                                    VIEWGALLERY_PATH
                                    " --bpp 32 --size 640x480 --out shot.png --events events --log log "
                                    "--settings settings.ini " +
                                    arguments + " 2>/dev/null";
        std::string output;
        const int status = wipertest::run_captured(command, &output);
        return status == 0 ? output : "exit " + std::to_string(status) + "\n" + output;
    }
    std::string Log() {
        std::ifstream in(dir_.file("log"));
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    widgettest::PngPixels Shot() { return widgettest::ReadPngPixels(dir_.file("shot.png")); }

    wipertest::TempDir dir_;
};

TEST_F(ViewGalleryTest, TheContainerSceneCoversLaterChildrenAndCutsAtTheEdge) {
    ASSERT_EQ(Run("--scene container"), "");
    const widgettest::PngPixels shot = Shot();
    ASSERT_EQ(shot.width, 640);
    EXPECT_EQ(shot.at(kAt + 50, kAt + 50), kRed);            // A's face
    EXPECT_EQ(shot.at(kAt + 20, kAt + 20), kGreen);          // A's frame
    EXPECT_EQ(shot.at(kAt + 60, kAt + 50), kRed);            // B's frame lies under A
    EXPECT_EQ(shot.at(kAt + 159, kAt + 70), kGreen);         // B's frame where A is not
    EXPECT_EQ(shot.at(kAt + 120, kAt + 90), kRed);           // B's face
    const uint32_t back = shot.at(kAt + 200, kAt + 20);       // no child: the window's colour
    EXPECT_NE(back, kRed);
    EXPECT_NE(back, kGreen);
    EXPECT_EQ(shot.at(kAt + 5, kAt + 190), back);
    EXPECT_EQ(shot.at(kAt + 270, kAt + 120), kGreen);        // the nested element's frame
    EXPECT_EQ(shot.at(kAt + 290, kAt + 130), kRed);          // and its face, up to the edge
    EXPECT_NE(shot.at(kAt + 305, kAt + 130), kRed);          // cut by the window's edge
    EXPECT_NE(shot.at(kAt + 305, kAt + 130), kGreen);
}

// The grid's cells: the built-in tree's disk0, disk1 (checked), disk2
// (disabled) and tape0 in one row of 96-pixel cells.
const char kClickTape[] = "button-press left 330 20\nbutton-release left 330 20\n";

TEST_F(ViewGalleryTest, ClicksReachTheBrowser) {
    struct Case {
        const char* what;
        const char* arguments;
        std::string events;
        const char* model;
        const char* log;
    };
    const Case cases[] = {
        {"a click selects", "", kClickTape,
         "current /tape0\nopened /\nlist 0 /tape0\nlist 1 /disk1\nlist 2 /disk2\n", "view 34 0 /tape0\n"},
        {"a click on empty space deselects the focus item", "",
         std::string(kClickTape) + "button-press left 330 200\nbutton-release left 330 200\n",
         "current /tape0\nopened /\nlist 1 /disk1\nlist 2 /disk2\n", "view 34 0 /tape0\n"},
        {"check clicks toggle the check", "--select-mode 16", kClickTape,
         "current /tape0\nopened /\nlist 1 /disk1\nlist 1 /tape0\nlist 2 /disk2\n", "view 34 0 /tape0\n"},
        {"a double click reaches the target", "", std::string(kClickTape) + kClickTape,
         "current /tape0\nopened /\nlist 0 /tape0\nlist 1 /disk1\nlist 2 /disk2\n",
         "view 34 0 /tape0\nview 35 0 /tape0\n"},
        {"a disabled item is not selected", "", "button-press left 240 20\nbutton-release left 240 20\n",
         "current none\nopened /\nlist 1 /disk1\nlist 2 /disk2\n", "view 34 0 /disk2\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(std::string("--scene browserview --model ") + c.arguments, c.events), c.model) << c.what;
        EXPECT_EQ(Log(), c.log) << c.what;
    }
}

TEST_F(ViewGalleryTest, TheClickedItemShowsSelectedAndFocused) {
    ASSERT_EQ(Run("--scene browserview", kClickTape), "");
    const widgettest::PngPixels shot = Shot();
    const int tape = kAt + 3 * 96;
    EXPECT_NE(shot.at(tape + 90, kAt + 15), shot.at(kAt + 90, kAt + 15));  // the selection colours
    // The focus: a dotted outline along the cell's top edge.
    EXPECT_NE(shot.at(tape + 1, kAt), shot.at(tape + 2, kAt));
    EXPECT_NE(shot.at(tape + 2, kAt), shot.at(tape + 3, kAt));
    EXPECT_EQ(shot.at(kAt + 1, kAt), shot.at(kAt + 2, kAt));  // disk0 has no focus now
}

TEST_F(ViewGalleryTest, ARightClickOpensTheActionMenuOnlyOnAnEnabledItem) {
    const std::string enabled =
        Run("--scene browserview --model --dump", "button-press right 330 20\nbutton-release right 330 20\n");
    EXPECT_NE(enabled.find("list 0 /tape0\n"), std::string::npos) << enabled;
    const widgettest::Placed pane = widgettest::FirstShown(enabled, "FXMenuPane");
    EXPECT_EQ(pane.x, 330) << enabled;
    EXPECT_EQ(pane.y, 20) << enabled;
    EXPECT_GT(widgettest::CountWindows(enabled, "FXMenuCommand", true), 0) << enabled;

    const std::string disabled =
        Run("--scene browserview --model --dump", "button-press right 240 20\nbutton-release right 240 20\n");
    EXPECT_EQ(widgettest::CountWindows(disabled, "FXMenuPane", true), 0) << disabled;
    EXPECT_NE(disabled.find("current none\n"), std::string::npos) << disabled;
}

TEST_F(ViewGalleryTest, ATreeFromAFileAndBadInput) {
    std::ofstream(dir_.file("tree")) << "one container\n  inner\ntwo checked\n";
    EXPECT_EQ(Run("--scene browserview --model --tree tree",
                  "button-press left 30 20\nbutton-release left 30 20\n"),
              "current /one\nopened /\nlist 0 /one\nlist 1 /two\n");
    std::ofstream(dir_.file("bad")) << "one\n\tbroken\n";
    EXPECT_EQ(Run("--scene browserview --tree bad").rfind("exit 1", 0), 0u);
    EXPECT_EQ(Run("--scene browserview --select-mode x").rfind("exit 64", 0), 0u);
    EXPECT_EQ(Run("--scene nothing").rfind("exit 64", 0), 0u);
}

TEST_F(ViewGalleryTest, TheFolderTreeSceneOpensDownToTheCurrentFolderAndFollowsAClick) {
    for (const char* folder : {"tree", "tree/alpha", "tree/alpha/one", "tree/beta", "tree/gamma", "tree/gamma/inner",
                               "tree/gamma/inner/deep", "tree/.hidden"})
        ASSERT_EQ(::mkdir(dir_.file(folder).c_str(), 0755), 0) << folder;
    std::ofstream(dir_.file("tree/notes.txt")) << "text";
    const std::string scene = "--scene dirtree --model --root " + wipertest::shell_quote(dir_.file("tree")) +
                              " --current " + wipertest::shell_quote(dir_.file("tree/gamma/inner"));
    EXPECT_EQ(Run(scene),
              "tree tree\texpanded box\n"
              "tree   alpha\tbox\n"
              "tree   beta\t\n"
              "tree   gamma\texpanded box\n"
              "tree     inner\tbox current\n");
    const widgettest::PngPixels shot = Shot();
    EXPECT_EQ(shot.width, 640);
    EXPECT_EQ(shot.height, 480);
    // The third row, beta, clicked: the browser moves and the tree follows.
    const std::string model = Run(scene, "button-press left 80 57\nbutton-release left 80 57\n");
    EXPECT_NE(model.find("tree   beta\tselected current\n"), std::string::npos) << model;
    EXPECT_EQ(Run("--scene dirtree --root relative").rfind("exit 1", 0), 0u);
}

// An empty FAT volume on a disk image that WIPER_DISKS names: a volume root
// shows its expand box at once, though a count would find nothing.
TEST_F(ViewGalleryTest, AVolumeRootShowsItsExpandBoxAtOnce) {
    if (!wipertest::have_program("sfdisk") || !wipertest::have_program("mkfs.fat"))
        GTEST_SKIP() << "sfdisk or mkfs.fat is missing";
    const std::string image = wipertest::shell_quote(dir_.file("disk.img"));
    std::string out;
    ASSERT_EQ(wipertest::run_captured("truncate -s 40M " + image + " && printf 'label: dos\\n2048,,c\\n' | sfdisk -q " +
                                          image + " && mkfs.fat -n 'OFFICE PC' --offset=2048 " + image +
                                          " 39936 >/dev/null",
                                      &out),
              0)
        << out;
    const std::string disks = "WIPER_DISKS=" + image + " ";
    EXPECT_EQ(Run("--scene dirtree --model --computer --disks", "", disks),
              "tree My Computer\texpanded box current\n"
              "tree   OFFICE PC (C:)\tbox\n");
    // A root folder and the computer at once, or disks nobody named.
    EXPECT_EQ(Run("--scene dirtree --root " + wipertest::shell_quote(dir_.path()) + " --computer", "", disks)
                  .rfind("exit 1", 0),
              0u);
    EXPECT_EQ(Run("--scene dirtree --computer --disks").rfind("exit 1", 0), 0u);
}

// The medium prompt asked from a worker for a CD drive whose ISO link is
// swapped while the prompt shows: the prompt sees the change and answers
// 0 (try again) before the gallery's deadline closes it.
TEST_F(ViewGalleryTest, TheMediumPromptAnswersWhenTheDiscIsSwapped) {
    EXPECT_EQ(Run("--scene insertmedia --computer").rfind("exit 1", 0), 0u) << "no drive named";
    if (getuid() != 0 || access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "needs root and /dev/fuse";
    if (!wipertest::have_program("fuseiso") || !wipertest::have_program("genisoimage"))
        GTEST_SKIP() << "fuseiso or genisoimage is missing";
    std::string out;
    for (const char* folder : {"one", "two", "mnt", "cdroms"})
        ASSERT_EQ(::mkdir(dir_.file(folder).c_str(), 0755), 0) << folder;
    std::ofstream(dir_.file("one/A.TXT")) << "a";
    std::ofstream(dir_.file("two/B.TXT")) << "b";
    for (const char* disc : {"one", "two"})
        ASSERT_EQ(wipertest::run_captured("genisoimage -quiet -J -R -o " +
                                              wipertest::shell_quote(dir_.file(std::string(disc) + ".iso")) + " " +
                                              wipertest::shell_quote(dir_.file(disc)),
                                          &out),
                  0)
            << out;
    const std::string link = dir_.file("cdroms/cd0");
    ASSERT_EQ(::symlink(dir_.file("one.iso").c_str(), link.c_str()), 0);
    // In the background, so that the link can be swapped while it asks.
    const std::string command = "cd " + wipertest::shell_quote(dir_.path()) + " && (" VIEWGALLERY_PATH
                                " --bpp 32 --size 640x480 --out shot.png --log log --settings settings.ini "
                                "--scene insertmedia --computer --fuse-mounts --cdrom-dir cdroms --mount-base " +
                                wipertest::shell_quote(dir_.file("mnt")) +
                                " --open 'C:\\' >printed 2>/dev/null; echo $? >status) &";
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto wait_for = [](const std::function<bool()>& ready) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (!ready() && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return ready();
    };
    auto read = [this](const char* name) {
        std::ifstream in(dir_.file(name));
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // The gallery writes "dialog" to its log once the prompt shows.
    const bool shown = wait_for([&] { return Log() == "dialog\n"; });
    if (shown) {
        EXPECT_EQ(::unlink(link.c_str()), 0);
        EXPECT_EQ(::symlink(dir_.file("two.iso").c_str(), link.c_str()), 0);
    }
    // Always waited for: the folder goes only once the gallery has ended.
    ASSERT_TRUE(wait_for([&] { return !read("status").empty(); }));
    EXPECT_TRUE(shown);
    EXPECT_EQ(read("status"), "0\n");
    // A prompt closed at the gallery's deadline answers "not ready": 0 says
    // the dialog saw the new medium itself.
    EXPECT_EQ(read("printed"), "medium 0\n");
}

}  // namespace viewgallery_test
