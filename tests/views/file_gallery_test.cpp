// viewgallery's file scenes over folders of the test's own, at 32 bits per
// pixel: the file list's rows and both lists drawn, the file-name field's
// completion list after typed keys, and the file preview of a file and of
// a folder with its space.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "temp_dir.h"
#include "widgets/gallery_run.h"

namespace file_gallery_test {

TEST(FileGalleryTest, FileListInDetailsAndIcons) {
    wipertest::TempDir dir;
    const std::string root = dir.file("root");
    ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((root + "/sub").c_str(), 0755), 0);
    for (const char* name : {"notes.txt", "README", "b.TXT"}) std::ofstream(root + "/" + name) << "x";
    std::string output;
    ASSERT_EQ(widgettest::RunInFolder(dir.path(), VIEWGALLERY_PATH,
                                      "--size 640x480 --bpp 32 --out shot.png --model --scene filelist --root " +
                                          wipertest::shell_quote(root),
                                      &output),
              0)
        << output;
    EXPECT_NE(output.find("row b.TXT\tTXT file\nrow notes.txt\tTXT file\nrow README\tFile\nrow sub\tFolder\n"),
              std::string::npos)
        << output;
    const widgettest::PngPixels shot = widgettest::ReadPngPixels(dir.file("shot.png"));
    ASSERT_EQ(shot.width, 640);
    // Dark text in the DETAILS list's rows and under the ICONS list's icons.
    auto dark = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += (shot.at(x, y) & 0xF0F0F0) == 0;
        return n;
    };
    EXPECT_GT(dark(30, 30, 180, 110), 100);
    EXPECT_GT(dark(330, 30, 610, 50), 50);
}

// Dark pixels in a rectangle of the shot.
int DarkPixels(const widgettest::PngPixels& shot, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += (shot.at(x, y) & 0xF0F0F0) == 0;
    return n;
}

TEST(FileGalleryTest, FileNameCompletionOpensItsList) {
    wipertest::TempDir dir;
    const std::string root = dir.file("root");
    ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((root + "/abd").c_str(), 0755), 0);
    for (const char* name : {"abc2", "Abc3", "other.txt"}) std::ofstream(root + "/" + name) << "x";
    std::ofstream(dir.file("typed.events")) << "key-press a\nkey-release a\nkey-press b\nkey-release b\n"
                                               "advance 100\nwait idle\n";
    std::string output;
    ASSERT_EQ(widgettest::RunInFolder(dir.path(), VIEWGALLERY_PATH,
                                      "--size 640x480 --bpp 32 --out shot.png --model --scene filename "
                                      "--events typed.events --root " +
                                          wipertest::shell_quote(root),
                                      &output),
              0)
        << output;
    EXPECT_NE(output.find("typed " + root + "/ab\nchoice Abc3\nchoice abc2\nchoice abd/\n"), std::string::npos)
        << output;
    const widgettest::PngPixels shot = widgettest::ReadPngPixels(dir.file("shot.png"));
    ASSERT_EQ(shot.width, 640);
    // The typed text in the field and the three choices below it.
    EXPECT_GT(DarkPixels(shot, 10, 10, 60, 28), 10);
    EXPECT_GT(DarkPixels(shot, 10, 30, 100, 90), 60);

    // A folder's name and a separator, typed: the folder is opened, and the
    // list beside the field lists it.
    std::ofstream(root + "/abd/inner.txt") << "x";
    std::ofstream(dir.file("folder.events")) << "key-press a\nkey-release a\nkey-press b\nkey-release b\n"
                                                "key-press d\nkey-release d\nkey-press /\nkey-release /\n"
                                                "advance 100\nwait idle\n";
    ASSERT_EQ(widgettest::RunInFolder(dir.path(), VIEWGALLERY_PATH,
                                      "--size 640x480 --bpp 32 --out folder.png --model --scene filename "
                                      "--events folder.events --root " +
                                          wipertest::shell_quote(root),
                                      &output),
              0)
        << output;
    EXPECT_EQ(output.find("typed " + root + "/abd"), 0u) << output;
    EXPECT_EQ(output.find("choice "), std::string::npos) << output;
    const widgettest::PngPixels opened = widgettest::ReadPngPixels(dir.file("folder.png"));
    ASSERT_EQ(opened.width, 640);
    // One row (inner.txt) in the list below the field.
    EXPECT_GT(DarkPixels(opened, 10, 70, 150, 88), 20);
    EXPECT_EQ(DarkPixels(opened, 10, 92, 150, 110), 0);
}

// The space of a tmpfs of the test's own, which nothing else fills, must
// equal what df says of it.
TEST(FileGalleryTest, FilePreviewOfAFileAndOfAFolder) {
    if (getuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    wipertest::TempDir dir;
    const std::string root = dir.file("root");
    ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
    if (::mount("wipertest", root.c_str(), "tmpfs", 0, "size=2m") != 0) GTEST_SKIP() << "no tmpfs here";
    ASSERT_EQ(::mkdir((root + "/sub").c_str(), 0755), 0);
    std::ofstream(root + "/notes.txt") << std::string(200000, 'x');
    std::string df;
    ASSERT_EQ(wipertest::run_captured("df -B1 --output=avail,size " + wipertest::shell_quote(root) + " | tail -1", &df),
              0);
    uint64_t available = 0, total = 0;
    std::istringstream(df) >> available >> total;

    std::string output;
    const std::string base = "--size 640x480 --bpp 32 --model --scene filepreview --root " + wipertest::shell_quote(root);
    EXPECT_EQ(widgettest::RunInFolder(dir.path(), VIEWGALLERY_PATH, base + " --out file.png --current notes.txt",
                                      &output),
              0)
        << output;
    EXPECT_EQ(output.find("space "), std::string::npos) << output;
    // The same file first, then a click on the folder in the list beside.
    std::ofstream(dir.file("click.events")) << "button-press left 350 58\nbutton-release left 350 58\n"
                                               "advance 500\nwait idle\n";
    EXPECT_EQ(widgettest::RunInFolder(dir.path(), VIEWGALLERY_PATH,
                                      base + " --out folder.png --current notes.txt --events click.events", &output),
              0)
        << output;
    EXPECT_NE(output.find("space " + std::to_string(available) + " " + std::to_string(total) + "\n"),
              std::string::npos)
        << output << " against df: " << df;
    ::umount(root.c_str());

    const widgettest::PngPixels file = widgettest::ReadPngPixels(dir.file("file.png"));
    const widgettest::PngPixels folder = widgettest::ReadPngPixels(dir.file("folder.png"));
    ASSERT_EQ(file.width, 640);
    ASSERT_EQ(folder.width, 640);
    // Name and type in both; the space line only under the folder.
    EXPECT_GT(DarkPixels(file, 10, 10, 200, 55), 50);
    EXPECT_GT(DarkPixels(folder, 10, 10, 200, 55), 50);
    EXPECT_GT(DarkPixels(folder, 10, 70, 200, 90), 30);
}

// A FAT volume on a disk image through the mount manager: the drive's space
// is what the file-system driver itself reports.
TEST(FileGalleryTest, FilePreviewOfAFatDrive) {
    if (!wipertest::have_program("sfdisk") || !wipertest::have_program("mkfs.fat"))
        GTEST_SKIP() << "sfdisk or mkfs.fat is missing";
    wipertest::TempDir dir;
    const std::string image = wipertest::shell_quote(dir.file("disk.img"));
    std::string out;
    ASSERT_EQ(wipertest::run_captured("truncate -s 40M " + image + " && printf 'label: dos\\n2048,,c\\n' | sfdisk -q " +
                                          image + " && mkfs.fat -n 'OFFICE PC' --offset=2048 " + image +
                                          " 39936 >/dev/null",
                                      &out),
              0)
        << out;
    std::string df;
    ASSERT_EQ(wipertest::run_captured(std::string(FSDRV_PATH) + " " + image + "@2048:79872 df", &df), 0) << df;
    uint64_t total = 0, free = 0, available = 0;
    std::istringstream(df) >> total >> free >> available;
    ASSERT_GT(total, 0u) << df;

    std::string output;
    ASSERT_EQ(widgettest::RunInFolder(dir.path(), "WIPER_DISKS=" + image + " " VIEWGALLERY_PATH,
                                      "--size 640x480 --bpp 32 --out drive.png --model --scene filepreview "
                                      "--computer --disks --current C:",
                                      &output),
              0)
        << output;
    EXPECT_EQ(output, "space " + std::to_string(available) + " " + std::to_string(total) + "\n") << df;
    const widgettest::PngPixels shot = widgettest::ReadPngPixels(dir.file("drive.png"));
    ASSERT_EQ(shot.width, 640);
    EXPECT_GT(DarkPixels(shot, 10, 70, 200, 90), 30);

    // The computer root itself has no space to tell: its name, no line.
    ASSERT_EQ(widgettest::RunInFolder(dir.path(), "WIPER_DISKS=" + image + " " VIEWGALLERY_PATH,
                                      "--size 640x480 --bpp 32 --out computer.png --model --scene filepreview "
                                      "--computer --disks --current .",
                                      &output),
              0)
        << output;
    EXPECT_EQ(output, "");
    const widgettest::PngPixels computer = widgettest::ReadPngPixels(dir.file("computer.png"));
    ASSERT_EQ(computer.width, 640);
    EXPECT_GT(DarkPixels(computer, 10, 10, 200, 35), 30);
    EXPECT_EQ(DarkPixels(computer, 10, 70, 200, 90), 0);
}

}  // namespace file_gallery_test
