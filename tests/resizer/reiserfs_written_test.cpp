// ReiserFS volumes written by the Linux driver itself (in a guest under
// qemu): the check's counts against the manifest, and grow, shrink, moves
// and a copy judged by reiserfsck and by the manifest read back through the
// same driver. Two boots serve the whole test.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "linux_guest.h"
#include "rsz_run.h"
#include "temp_dir.h"
#include "volume_manifest.h"

namespace reiserfs_written_test {

using rsztest::RszResult;
using rsztest::RunRsz;
using wipertest::Manifest;
using wipertest::run_captured;
using wipertest::shell_quote;

namespace {

constexpr std::uint64_t kVolumeSectors = 64 * 2048;  // 64 MiB

// Fills the volume mounted at $1: a spacer that is deleted again (so the
// highest used block lies far above the data), several hundred small files
// kept as tails in one directory, subdirectories, hard and symbolic links,
// devices, a FIFO and a 3 MB file. This kernel's leaf check refuses 3.5-format
// directory items whose names are shorter than 8 bytes (the format pads
// none), its own new directories among them: fill_old keeps to the root and
// to long names.
const char kFill[] =
    "fill() {\n"
    "  cd \"$1\"\n"
    "  head -c 12000000 /dev/zero > spacer\n"
    "  mkdir -p tails docs/sub/deeper\n"
    "  i=0; while [ $i -lt 600 ]; do echo \"small file $i of $1\" > tails/t$i; i=$((i+1)); done\n"
    "  head -c 3000000 /dev/urandom > big\n"
    "  head -c 70000 /dev/urandom > docs/sub/mid\n"
    "  echo deeper > docs/sub/deeper/leaf\n"
    "  ln docs/sub/mid docs/mid.link; ln docs/sub/mid mid3; ln tails/t7 t7.link\n"
    "  ln -s docs/sub/mid sym; ln -s /nowhere dangling\n"
    "  mknod blk b 7 0; mknod chr c 1 3; mkfifo fifo\n"
    "  rm spacer tails/t1 tails/t2\n"
    "  cd /\n"
    "}\n"
    "fill_old() {\n"
    "  cd \"$1\"\n"
    "  head -c 12000000 /dev/zero > spacer_file\n"
    "  i=0; while [ $i -lt 600 ]; do echo \"small file $i of $1\" > tailfile_$i; i=$((i+1)); done\n"
    "  head -c 3000000 /dev/urandom > big_file\n"
    "  head -c 70000 /dev/urandom > middle_file\n"
    "  ln middle_file middle_link; ln middle_file middle_again; ln tailfile_7 tailfile_seven\n"
    "  ln -s middle_file symbolic_link; ln -s /nowhere dangling_link\n"
    "  mknod block_device b 7 0; mknod char_device c 1 3; mkfifo fifo_file\n"
    "  rm spacer_file tailfile_1 tailfile_2\n"
    "  cd /\n"
    "}\n";

// A guest script that mounts every image (/dev/vda, ...) at /mnt/N, runs
// the body's command for it (none when empty), prints its manifest after a
// line "@@ N" and unmounts.
std::string ForEachVolume(const std::vector<std::string>& bodies) {
    std::string script = kFill;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        const std::string n = std::to_string(i);
        const std::string device = std::string("/dev/vd") + static_cast<char>('a' + i);
        // Progress on the console, for a boot that does not finish.
        script += "echo 'guest: volume " + n + "' >&2\nmkdir -p /mnt/" + n + "\nmount -t reiserfs " + device +
                  " /mnt/" + n + "\n";
        if (!bodies[i].empty()) script += bodies[i] + " /mnt/" + n + "\n";
        script += "echo '@@ " + n + "'\nmanifest /mnt/" + n + "\numount /mnt/" + n + "\n";
    }
    return script;
}

std::vector<Manifest> SplitManifests(const std::string& output, std::size_t count) {
    std::vector<Manifest> manifests(count);
    std::vector<std::string> texts(count);
    std::size_t current = count;
    std::size_t at = 0;
    while (at < output.size()) {
        std::size_t end = output.find('\n', at);
        if (end == std::string::npos) end = output.size();
        const std::string line = output.substr(at, end - at);
        if (line.rfind("@@ ", 0) == 0)
            current = std::stoul(line.substr(3));
        else if (current < count)
            texts[current] += line + "\n";
        at = end + 1;
    }
    for (std::size_t i = 0; i < count; ++i) EXPECT_TRUE(manifests[i].parse(texts[i])) << texts[i];
    return manifests;
}

// mkreiserfs writes the new root directory of a 3.5-format volume with its
// names "." and ".." unpadded (an item of 35 bytes), which this kernel's
// leaf check refuses; the 3.6 format pads each name to 8 bytes. Pads them
// the same way, so the kernel mounts the volume. False when the root leaf
// is not the one expected.
bool PadOldRootNames(const std::string& image) {
    std::fstream f(image, std::ios::binary | std::ios::in | std::ios::out);
    std::vector<unsigned char> super(204), leaf(4096);
    f.seekg(65536);
    f.read(reinterpret_cast<char*>(super.data()), 204);
    const auto le = [](const std::vector<unsigned char>& b, std::size_t at, int width) {
        std::uint32_t v = 0;
        for (int i = width - 1; i >= 0; --i) v = v << 8 | b[at + i];
        return v;
    };
    const auto put = [](std::vector<unsigned char>& b, std::size_t at, std::uint32_t v, int width) {
        for (int i = 0; i < width; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    const std::uint64_t root = le(super, 8, 4);
    f.seekg(static_cast<std::streamoff>(root * 4096));
    f.read(reinterpret_cast<char*>(leaf.data()), 4096);
    // Block head: level 1, two items; item 0 stat data at 4064 (32 bytes),
    // item 1 the directory at 4029 (35 bytes, names ".." at 32, "." at 34).
    if (!f || le(leaf, 0, 2) != 1 || le(leaf, 2, 2) != 2 || le(leaf, 48 + 18, 2) != 35 ||
        le(leaf, 48 + 20, 2) != 4029 || le(leaf, 4029 + 12, 2) != 34 || le(leaf, 4029 + 28, 2) != 32)
        return false;
    std::vector<unsigned char> item(48, 0);
    std::copy(leaf.begin() + 4029, leaf.begin() + 4029 + 32, item.begin());
    put(item, 12, 40, 2);  // "." now at 40
    item[32] = item[33] = '.';
    item[40] = '.';
    std::fill(leaf.begin() + 4016, leaf.begin() + 4064, 0);
    std::copy(item.begin(), item.end(), leaf.begin() + 4016);
    put(leaf, 48 + 18, 48, 2);
    put(leaf, 48 + 20, 4016, 2);
    put(leaf, 4, le(leaf, 4, 2) - 13, 2);
    put(leaf, 4064 + 8, 48, 4);  // the directory's size
    f.seekp(static_cast<std::streamoff>(root * 4096));
    f.write(reinterpret_cast<const char*>(leaf.data()), 4096);
    return static_cast<bool>(f);
}

bool Sound(const std::string& image, std::string* out) {
    return run_captured("reiserfsck --check -y " + shell_quote(image), out) == 0 &&
           out->find("No corruptions found") != std::string::npos;
}

void Dd(const std::string& from, std::uint64_t skip, const std::string& to, std::uint64_t seek, std::uint64_t count) {
    ASSERT_EQ(wipertest::run_command("dd status=none conv=notrunc,sparse bs=512 if=" + shell_quote(from) +
                                     " of=" + shell_quote(to) + " skip=" + std::to_string(skip) +
                                     " seek=" + std::to_string(seek) + " count=" + std::to_string(count)),
              0);
}

void Sized(const std::string& image, std::uint64_t sectors) {
    ASSERT_EQ(wipertest::run_command("truncate -s " + std::to_string(sectors * 512) + " " + shell_quote(image)), 0);
}

}  // namespace

TEST(ReiserWritten, VolumesFilledByTheKernelKeepTheirFilesThroughEveryChange) {
    for (const std::string& why : {wipertest::guest_tests_elsewhere(), wipertest::linux_guest_unavailable()})
        if (!why.empty()) GTEST_SKIP() << why;
    for (const char* tool : {"mkreiserfs", "reiserfsck"})
        if (!wipertest::have_program(tool)) GTEST_SKIP() << tool << " missing";

    wipertest::TempDir dir;
    // Two fresh volumes, 3.6 and 3.5, filled in one boot.
    const std::vector<std::string> formats = {"", "--format 3.5"};
    std::vector<std::string> sources;
    for (const std::string& format : formats) {
        const std::string image = dir.file("source" + std::to_string(sources.size()) + ".img");
        Sized(image, kVolumeSectors);
        std::string out;
        ASSERT_EQ(run_captured("mkreiserfs -f -q " + format + " " + shell_quote(image), &out), 0) << out;
        if (!format.empty()) {
            ASSERT_TRUE(PadOldRootNames(image));
            ASSERT_TRUE(Sound(image, &out)) << out;
        }
        sources.push_back(image);
    }
    std::string output;
    std::string failed = wipertest::run_in_guest(sources, ForEachVolume({"fill", "fill_old"}), &output);
    ASSERT_EQ(failed, "");
    const std::vector<Manifest> written = SplitManifests(output, sources.size());

    for (std::size_t v = 0; v < sources.size(); ++v) {
        SCOPED_TRACE(sources[v]);
        std::string out;
        EXPECT_TRUE(Sound(sources[v], &out)) << out;
        const wipertest::ManifestCounts want = written[v].counts();
        ASSERT_GE(want.file_names, 600u);
        const RszResult r = RunRsz("check " + shell_quote(sources[v]));
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.number("fileCount"), want.files);
        // The driver keeps a hidden directory of its own (".reiserfs_priv")
        // that no listing shows.
        EXPECT_EQ(r.number("directoryCount"), want.directories + 1);
        EXPECT_EQ(r.number("dataBytes"), want.data_bytes);
        EXPECT_EQ(r.number("extraHardLinks"), want.extra_links);
        EXPECT_EQ(r.number("symbolicLinks"), want.symlinks);
        EXPECT_EQ(r.number("blockDevices"), want.block_devices);
        EXPECT_EQ(r.number("charDevices"), want.char_devices);
        EXPECT_EQ(r.number("fifos"), want.fifos);
        EXPECT_EQ(r.number("sockets"), 0u);
        EXPECT_EQ(r.number("journalSize"), 8192u);
    }

    // Every change on copies of the 3.6 and the 3.5 volume; each result is
    // extracted into an image of its own for the second boot.
    struct Result {
        std::string image;
        std::size_t source;
        std::string what;
    };
    std::vector<Result> results;
    for (std::size_t v = 0; v < sources.size(); ++v) {
        const std::string tag = std::to_string(v);
        const RszResult info = RunRsz("info " + shell_quote(sources[v]));
        const std::uint64_t safeShrink = info.number("safeShrinkSize");
        const std::uint64_t used = info.number("blockCount") - info.number("freeBlocks");
        ASSERT_GT(safeShrink, (used + 300) * 8) << "the deleted spacer leaves the highest used block high";

        // Grow in place: only the super block and the bitmaps change.
        {
            SCOPED_TRACE("grow " + tag);
            const std::string image = dir.file("grow" + tag + ".img");
            Dd(sources[v], 0, image, 0, kVolumeSectors);
            Sized(image, kVolumeSectors + 32 * 2048);
            const RszResult r = RunRsz("copy --fs reiserfs " + shell_quote(image + "@0:" + std::to_string(kVolumeSectors)) +
                                       " " + shell_quote(image + "@0:" + std::to_string(kVolumeSectors + 32 * 2048)));
            ASSERT_EQ(r.status, 0) << r.output;
            std::string diff;
            run_captured("cmp -l " + shell_quote(sources[v]) + " " + shell_quote(image) + " 2>/dev/null | awk '{print $1}'",
                         &diff);
            std::istringstream offsets(diff);
            std::uint64_t byte = 0;
            while (offsets >> byte) {
                const std::uint64_t block = (byte - 1) / 4096;
                ASSERT_TRUE(block == 16 || block == 17) << "byte " << byte << " changed";
            }
            results.push_back({image, v, "grow"});
        }
        // Shrink below the highest used block.
        {
            SCOPED_TRACE("shrink " + tag);
            const std::string image = dir.file("shrink" + tag + ".img");
            Dd(sources[v], 0, image, 0, kVolumeSectors);
            const std::uint64_t target = (safeShrink / 8 - 1024) * 8;
            const RszResult r = RunRsz("copy --fs reiserfs " + shell_quote(image + "@0:" + std::to_string(kVolumeSectors)) +
                                       " " + shell_quote(image + "@0:" + std::to_string(target)));
            ASSERT_EQ(r.status, 0) << r.output;
            EXPECT_LT(r.number("fsSize"), safeShrink);
            Sized(image, r.number("fsSize"));
            results.push_back({image, v, "shrink"});
        }
        // Overlapping moves both ways on one disk, then the volume alone.
        for (const bool forward : {true, false}) {
            SCOPED_TRACE(std::string(forward ? "forward " : "backward ") + tag);
            const std::string disk = dir.file("disk.img");
            const std::uint64_t from = forward ? 2048 : 20480;
            const std::uint64_t to = forward ? 20480 : 2048;
            ASSERT_EQ(wipertest::run_command("rm -f " + shell_quote(disk)), 0);
            Sized(disk, kVolumeSectors + 24576);
            Dd(sources[v], 0, disk, from, kVolumeSectors);
            const RszResult r =
                RunRsz("copy --fs reiserfs " + shell_quote(disk + "@" + std::to_string(from) + ":" + std::to_string(kVolumeSectors)) +
                       " " + shell_quote(disk + "@" + std::to_string(to) + ":" + std::to_string(kVolumeSectors)));
            ASSERT_EQ(r.status, 0) << r.output;
            const std::string image = dir.file(std::string(forward ? "forward" : "backward") + tag + ".img");
            Dd(disk, r.number("start"), image, 0, r.number("fsSize"));
            Sized(image, r.number("fsSize"));
            results.push_back({image, v, forward ? "forward" : "backward"});
        }
        // A copy onto another, smaller image.
        {
            SCOPED_TRACE("copy " + tag);
            const std::string image = dir.file("copy" + tag + ".img");
            Sized(image, 48 * 2048);
            const RszResult r = RunRsz("copy --fs reiserfs " + shell_quote(sources[v]) + " " + shell_quote(image));
            ASSERT_EQ(r.status, 0) << r.output;
            results.push_back({image, v, "copy"});
        }
    }

    std::vector<std::string> images;
    for (const Result& result : results) {
        SCOPED_TRACE(result.image);
        std::string out;
        EXPECT_TRUE(Sound(result.image, &out)) << out;
        images.push_back(result.image);
    }
    failed = wipertest::run_in_guest(images, ForEachVolume(std::vector<std::string>(images.size())), &output);
    ASSERT_EQ(failed, "");
    const std::vector<Manifest> readBack = SplitManifests(output, images.size());
    for (std::size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(readBack[i].comparable(), written[results[i].source].comparable())
            << results[i].what << " of volume " << results[i].source;
}

TEST(ReiserWritten, JournalOfAnotherSizeIsUnsupported) {
    if (!wipertest::have_program("mkreiserfs")) GTEST_SKIP() << "mkreiserfs missing";
    wipertest::TempDir dir;
    const std::string image = dir.file("r.img");
    Sized(image, kVolumeSectors);
    std::string out;
    ASSERT_EQ(run_captured("mkreiserfs -f -q -s 2000 " + shell_quote(image), &out), 0) << out;
    const RszResult r = RunRsz("info " + shell_quote(image));
    EXPECT_EQ(r.status, 10) << r.output;
    EXPECT_NE(r.output.find("Unsupported FS version"), std::string::npos) << r.output;
}

}  // namespace reiserfs_written_test
