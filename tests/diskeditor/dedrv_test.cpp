// The editor's driver on image files and loop devices the test makes:
// dialogs answered through events, progress with Cancel and the close box,
// pictures, and the proof that a host that grants nothing never writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "gallery_run.h"
#include "loop_device.h"
#include "seeded_bytes.h"
#include <cstring>
#include "temp_dir.h"
#include "dedrv_run.h"

namespace dedrv_test {

constexpr std::uint32_t kSector = 512;

using RunResult = dedrvtest::DedrvReport;
using dedrvtest::keys;

// Fixture whose `image` member is the expected content of the disk file. make_image sets it, and a
// test that changes the disk on purpose loads it again, so sectors_changed counts what happened
// since the last reload rather than since the start.
class Dedrv : public ::testing::Test {
protected:
    // An image of seeded sectors; sfdisk gives it one partition from 2048
    // when `partitioned`.
    std::string make_image(std::uint64_t sectors, bool partitioned = false) {
        const std::string path = dir.file("disk.img");
        image = wipertest::seeded_bytes(sectors * kSector, 3);
        // Seeded bytes could end the first sector in a boot signature by chance. Zeroing both
        // signature bytes rules that out, so an image without a partition table is not taken for
        // one that has it.
        image[510] = image[511] = 0;
        wipertest::write_bytes(path, image);
        if (partitioned) {
            // The partition covers sectors 2048 to 6143. In a 16384-sector image that leaves room
            // behind it for addresses that are on the disk but outside the partition.
            EXPECT_EQ(wipertest::run_command("printf 'start=2048, size=4096, type=83\\n' | sfdisk -q " +
                                             wipertest::shell_quote(path) + " >/dev/null 2>&1"),
                      0);
            // sfdisk has rewritten part of the first sector, so the expected bytes are read back.
            // Otherwise the new table would count as a changed sector.
            image = bytes_of(path);
        }
        return path;
    }
    static std::vector<std::uint8_t> bytes_of(const std::string& path) { return dedrvtest::file_bytes(path); }
    // Reusing a name replaces the earlier script, since the stream truncates the file on opening.
    std::string events(const std::string& name, const std::string& text) {
        const std::string path = dir.file(name);
        std::ofstream(path) << text;
        return path;
    }
    // Bare file names in `args`, such as out.bin, are found in the fixture's directory, which is
    // handed to the driver run along with the disks.
    RunResult run(const std::string& disks, const std::string& args) {
        return dedrvtest::run_dedrv(dir.path(), disks, args);
    }
    // Compares whole sectors with `image`, so a sector counts once however many of its bytes
    // differ. The file must be at least as long as `image`, because the loop's bound comes from
    // `image` alone.
    std::uint64_t sectors_changed(const std::string& path) const {
        const std::vector<std::uint8_t> now = bytes_of(path);
        std::uint64_t n = 0;
        for (std::size_t s = 0; (s + 1) * kSector <= image.size(); ++s)
            n += !std::equal(image.begin() + s * kSector, image.begin() + (s + 1) * kSector, now.begin() + s * kSector);
        return n;
    }

    wipertest::TempDir dir;
    std::vector<std::uint8_t> image;
};

TEST_F(Dedrv, RefusesWithoutItsDevices) {
    RunResult r = run("", "list");
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("WIPER_DISKS"), std::string::npos);
}

TEST_F(Dedrv, GoToKeepsNumberAndAddressInStep) {
    const std::string disk = make_image(16384, true);
    // Five BackSpaces from the end empty a number of up to five characters, enough for the 2048
    // that some cases start with.
    const std::string clear = keys({"End", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace"});
    struct GotoCase {
        const char* name;
        std::string args;
        std::string typed;
        std::string expected;
    };
    // The expected addresses follow 16 heads of 63 sectors, 1008 to a cylinder, with track sectors
    // counted from 1. Sector 2048 is 2 * 1008 + 32, hence 2/0/33; sector 9000 is 8 * 1008 + 14 *
    // 63 + 54, hence 8/14/55. Track sector 0 therefore names no sector: the number turns to "?"
    // and OK is disabled. Sector 9000 still gets its address, as it is on the disk, but OK stays
    // disabled for a dialog opened on the partition.
    const GotoCase cases[] = {
        {"sector 2048", "1 --sector 2048", "", "sector 2048 cylinder 2 head 0 track-sector 33 ok enabled"},
        {"sector in track 0", "1 --sector 2048", keys({"Tab", "Tab", "Tab", "End", "BackSpace", "BackSpace", "0"}),
         "sector ? cylinder 2 head 0 track-sector 0 ok disabled"},
        {"0x10", "1", clear + keys({"0", "x", "1", "0"}), "sector 0x10 cylinder 0 head 0 track-sector 17 ok enabled"},
        {"10h", "1", clear + keys({"1", "0", "h"}), "sector 10h cylinder 0 head 0 track-sector 17 ok enabled"},
        {"inside the disk, outside the partition", "1:1 --sector 2048", clear + keys({"9", "0", "0", "0"}),
         "sector 9000 cylinder 8 head 14 track-sector 55 ok disabled"},
        {"outside the disk", "1", clear + keys({"9", "9", "9", "9", "9"}), "sector 99999 cylinder ? head ? track-sector ? ok disabled"},
    };
    int n = 0;
    for (const GotoCase& c : cases) {
        const std::string file = events("goto" + std::to_string(n++) + ".ev", c.typed);
        RunResult r = run(disk, "--events " + file + " dialog goto " + c.args);
        EXPECT_EQ(r.status, 0) << c.name << "\n" << r.out;
        EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.name << "\n" << r.out;
    }
}

TEST_F(Dedrv, SaveAnswersAndHelpCodes) {
    const std::string disk = make_image(64);
    RunResult enter = run(disk, "--edit --events " + events("enter.ev", keys({"Return"})) +
                                     " dialog save 1 --changed 5,9");
    EXPECT_NE(enter.out.find("answer 1"), std::string::npos) << enter.out;
    // The close box of the two-sector box, where the dump places it.
    RunResult shown = run(disk, "--edit --dump dialog save 1 --changed 5,9");
    // Stays negative if the dump lists no close button, and the assertion after the loop then ends
    // the test before a click goes to a meaningless place.
    int32_t close_x = -1, close_y = -1;
    for (const widgettest::Placed& w : widgettest::PlacedWindows(shown.out))
        if (w.name == "FXMDIDeleteButton") {
            close_x = w.x + w.w / 2;
            close_y = w.y + w.h / 2;
        }
    ASSERT_GE(close_x, 0) << shown.out;
    const std::string click = std::to_string(close_x) + " " + std::to_string(close_y) + "\n";
    // The click position was measured in a separate run, so this run must open the same box with
    // the same changed sectors for it to hold.
    RunResult closed = run(disk, "--edit --events " +
                                      events("close.ev", "button-press left " + click + "button-release left " + click) +
                                      " dialog save 1 --changed 5,9");
    EXPECT_NE(closed.out.find("answer 2"), std::string::npos) << closed.out;
    RunResult escape =
        run(disk, "--edit --events " + events("esc.ev", keys({"Escape"})) + " dialog save 1 --changed 5");
    EXPECT_NE(escape.out.find("answer 2"), std::string::npos) << escape.out;
    EXPECT_EQ(sectors_changed(disk), 0u);  // the driver answers, it writes nothing
    // Codes 0 to 6 have a help box, which Return closes; 7 is the first code past them and must
    // report "none".
    for (int code = 0; code <= 7; ++code) {
        RunResult help = run(disk, "--events " + events("ok.ev", keys({"Return"})) + " dialog help " +
                                        std::to_string(code));
        EXPECT_NE(help.out.find(code < 7 ? "shown" : "none"), std::string::npos) << code << help.out;
    }
}

TEST_F(Dedrv, ProgressOnlyFromAHundredSectorsAndCancelStopsTheFill) {
    const std::string disk = make_image(10240);
    // Both ends are inclusive: 0:0 to 98:511 is 99 sectors, one short of the hundred from which
    // progress shows.
    RunResult small = run(disk, "--edit --report fill 1 0:0 98:511 0");
    EXPECT_EQ(small.out.find("progress"), std::string::npos) << small.out;
    // The hex view's font is the monospace face: "W" and "i" are as wide.
    int w = 0, i = 0;
    ASSERT_EQ(std::sscanf(small.out.c_str() + small.out.find("hex-font"), "hex-font W %d i %d", &w, &i), 2) << small.out;
    EXPECT_EQ(w, i);
    EXPECT_GT(w, 0);
    EXPECT_EQ(sectors_changed(disk), 99u);
    // Takes the filled sectors as the new baseline, so the next count covers the cancelled fill
    // alone.
    image = bytes_of(disk);

    // The range holds 10000 sectors. Cancelling after 3 steps leaves 300 changed, so a step is 100
    // sectors, and what was written before the cancel stays on the disk.
    RunResult cancelled = run(disk, "--edit --cancel-after 3 fill 1 100:0 10099:511 255");
    EXPECT_NE(cancelled.out.find("fill not-done"), std::string::npos) << cancelled.out;
    EXPECT_EQ(sectors_changed(disk), 300u);
    image = bytes_of(disk);

    // This fill starts over the sectors the cancelled one left at 255. Its byte must differ from
    // 255, or those sectors would compare equal and the count would not reach 2 * 100.
    RunResult closed = run(disk, "--edit --close-after 2 fill 1 100:0 10099:511 17");
    EXPECT_NE(closed.out.find("fill not-done"), std::string::npos) << closed.out;
    EXPECT_EQ(sectors_changed(disk), 200u);
}

TEST_F(Dedrv, PicturesOfTheDialogs) {
    const std::string disk = make_image(16384);
    struct PictureCase {
        const char* name;
        std::string args;
    };
    // The goto case types the same keys as the track-sector 0 case of the Go To test, so its
    // picture shows the box with OK disabled. The progress case really writes to the image, which
    // is harmless here because no case counts changed sectors.
    const PictureCase cases[] = {
        {"progress", "--edit --cancel-after 3 fill 1 0:0 9999:511 255"},
        {"goto", "--events " + events("q.ev", keys({"Tab", "Tab", "Tab", "End", "BackSpace", "BackSpace", "0"})) +
                     " dialog goto 1 --sector 2048"},
        {"save", "--edit dialog save 1 --changed 5,9"},
        {"help", "dialog help 0"},
    };
    // The baseline picture, which the picture of each dialog below has to differ from.
    std::vector<std::uint8_t> desktop;
    {
        RunResult r = run(disk, "--out " + dir.file("desktop.png") + " dialog help 9");
        ASSERT_EQ(r.status, 0) << r.out;
        desktop = bytes_of(dir.file("desktop.png"));
    }
    for (const PictureCase& c : cases) {
        const std::string png = dir.file(std::string(c.name) + ".png");
        RunResult r = run(disk, "--bpp 32 --size 1024x768 --out " + png + " " + c.args);
        const std::vector<std::uint8_t> picture = bytes_of(png);
        EXPECT_GT(picture.size(), 1000u) << c.name << r.out;
        EXPECT_NE(picture, desktop) << c.name;
    }
}

TEST_F(Dedrv, SearchAndFilesThroughTheDriver) {
    const std::string disk = make_image(1024);
    // The needle starts two bytes before the end of sector 700, so 12 of its 14 bytes lie in
    // sector 701 and a search that looks at sectors singly would miss it. The copy leaves out the
    // terminating zero.
    std::memcpy(&image[700 * kSector + 510], "CrossingNeedle", 14);
    wipertest::write_bytes(disk, image);
    RunResult found = run(disk, "search 1 --text crossingneedle");
    EXPECT_NE(found.out.find("found 700 510"), std::string::npos) << found.out;
    // With --case the lower-case text matches nothing, and the report names the last byte of the
    // disk, 1023:511, as the place where the search ended.
    RunResult exact = run(disk, "search 1 --text crossingneedle --case");
    EXPECT_NE(exact.out.find("not-found 1023 511"), std::string::npos) << exact.out;
    // The pattern is "Cross" in ASCII. Starting at 511, one byte past the needle's first letter,
    // must not find it again.
    RunResult later = run(disk, "search 1 --hex 43726F7373 --from 700:511");
    EXPECT_NE(later.out.find("not-found"), std::string::npos) << later.out;

    // to-file with a host that grants nothing, into an existing longer file.
    wipertest::write_bytes(dir.file("out.bin"), std::vector<std::uint8_t>(5000, 0x11));
    // Without --edit the disk is closed to writing, yet copying out to a file has to work. The
    // 1000 bytes replace offsets 10 to 1009; the unchanged size and the 0x11 at 9 and 1010 show
    // that the file was neither truncated nor overrun.
    RunResult to_file = run(disk, "to-file 1 700:500 1000 out.bin --file-offset 10");
    EXPECT_NE(to_file.out.find("to-file done"), std::string::npos) << to_file.out;
    const std::vector<std::uint8_t> copied = bytes_of(dir.file("out.bin"));
    ASSERT_EQ(copied.size(), 5000u);
    EXPECT_TRUE(std::equal(copied.begin() + 10, copied.begin() + 1010, image.begin() + 700 * kSector + 500));
    EXPECT_EQ(copied[9], 0x11);
    EXPECT_EQ(copied[1010], 0x11);
}

// ---- a loop device opened writable, as the wiper opens disks

struct BlockStat {
    std::uint64_t writes = 0;          // field 5: writes completed
    std::uint64_t sectors_written = 0; // field 7
    std::uint64_t flushes = 0;         // field 16
};

// Reads the kernel's counters for a block device by the last part of its path. Field n of the stat
// line is at index n - 1. Counters missing from a shorter line stay 0, as flushes do on kernels
// that don't report them. The counters are cumulative, so only the difference between two readings
// has meaning.
BlockStat read_stat(const std::string& device) {
    const std::string name = device.substr(device.rfind('/') + 1);
    std::ifstream in("/sys/block/" + name + "/stat");
    std::vector<std::uint64_t> fields;
    std::uint64_t v = 0;
    while (in >> v)
        fields.push_back(v);
    BlockStat s;
    if (fields.size() >= 7) {
        s.writes = fields[4];
        s.sectors_written = fields[6];
    }
    if (fields.size() >= 16)
        s.flushes = fields[15];
    return s;
}

// The digest is the first 64 characters of the output; the rest, with the device name, is cut off.
std::string device_hash(const std::string& device) {
    std::string out;
    wipertest::run_captured("sha256sum " + wipertest::shell_quote(device), &out);
    return out.substr(0, 64);
}

TEST_F(Dedrv, AViewOnlyHostNeverWritesALoopDevice) {
    const std::string why = wipertest::LoopDevice::unavailable_reason();
    if (!why.empty())
        GTEST_SKIP() << why;
    wipertest::LoopDevice loop(dir.file("loop.img"), 8 << 20);
    ASSERT_TRUE(loop.ok());
    wipertest::write_bytes(dir.file("src.bin"), wipertest::seeded_bytes(64 * kSector, 5));
    // Puts seeded bytes in sectors 100 to 163, inside the range of the long fill, because zeros
    // written over zeros would leave the hash as it was. The fsync gets this write to the device
    // before the hash and counters are first read.
    ASSERT_EQ(wipertest::run_command("dd if=" + dir.file("src.bin") + " of=" + loop.device() +
                                     " bs=512 seek=100 conv=notrunc,fsync status=none"),
              0);
    const std::string before = device_hash(loop.device());
    const BlockStat stat_before = read_stat(loop.device());
    RunResult list = run(loop.device(), "list");
    // The device itself accepts writes, so the refusals below come from the missing --edit and not
    // from a read-only device.
    EXPECT_NE(list.out.find("writable 1"), std::string::npos) << list.out;

    // A fill across many sectors, one within a single sector, and a copy from a file each have to
    // be refused.
    for (const std::string& args : {std::string("fill 1 10:7 300:3 0"), std::string("fill 1 10:7 10:300 0"),
                                    std::string("from-file 1 20:0 8192 src.bin")}) {
        RunResult r = run(loop.device(), args);
        EXPECT_NE(r.out.find("not-done"), std::string::npos) << args << r.out;
    }
    EXPECT_EQ(device_hash(loop.device()), before);
    const BlockStat stat_after = read_stat(loop.device());
    // Catches even a write that puts back the same bytes, which the hash can't show.
    EXPECT_EQ(stat_after.sectors_written, stat_before.sectors_written);
    // A flush may count as a completed write without carrying sectors, so writes may grow by as
    // many as the flushes did.
    EXPECT_LE(stat_after.writes - stat_before.writes, stat_after.flushes - stat_before.flushes);

    // The counterproof: the same long fill goes through once --edit is given, and the hash does
    // notice it.
    RunResult edit = run(loop.device(), "--edit fill 1 10:7 300:3 0");
    EXPECT_NE(edit.out.find("fill done"), std::string::npos) << edit.out;
    EXPECT_NE(device_hash(loop.device()), before);
}

}  // namespace dedrv_test
