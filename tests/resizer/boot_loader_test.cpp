// The boot loaders judged by a real BIOS: volumes made by mkfs.fat with a
// template written over their boot code, or converted by rsz, boot under
// qemu's SeaBIOS from one disk image through the sequence boot record; a
// stand-in system file checks what its loader's contract promises.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bios_boot.h"
#include "fat_fixture.h"
#include "resizer/boot_code.h"
#include "resizer/fat/fs_fat.h"
#include "temp_dir.h"

namespace boot_loader_test {

using fattest::ReadBytes;
using fattest::WriteBytes;
using wipertest::run_captured;
using wipertest::shell_quote;

struct Kind {
    int kind;
    const char* file;     // the system file's name
    const char* dosName;  // as mtools names it
    int standIn;          // the stand-in's contract
    const char* missing;  // what the screen shows without the file
};

const Kind kKinds[] = {
    {1, "IO.SYS", "IO.SYS", 1, "Invalid system disk"},
    {2, "CMLDR", "CMLDR", 3, "CMLDR is missing"},
    {3, "NTLDR", "NTLDR", 3, "NTLDR is missing"},
    {4, "ZRXDOS.SYS", "ZRXDOS.SYS", 4, "Non-system disk, press any key..."},
    {5, "STRTMGR.SYS", "STRTMGR.SYS", 4, "Non-system disk, press any key..."},
};

// Screen output with its control characters made visible.
std::string Visible(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n' || (c >= 32 && c < 127)) {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
            out += hex;
        }
    }
    return out;
}

// One volume of a boot sequence and what its boot must show.
struct Volume {
    std::string name;       // for messages
    std::uint32_t start;    // its first sector on the disk
    const Kind* kind;
    bool present;           // the system file is there
    std::uint32_t cluster;  // its first cluster (kind 1's contract)
};

class BootLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = boottest::BiosBootUnavailable();
        if (!why.empty()) GTEST_SKIP() << why;
        if (!fattest::HaveFatTools()) GTEST_SKIP() << "dosfstools, mtools or blkid missing";
        if (!wipertest::have_program("mshowfat")) GTEST_SKIP() << "mshowfat (mtools) missing";
    }

    std::string Run(const std::string& command) {
        std::string out;
        EXPECT_EQ(run_captured(command, &out), 0) << command << "\n" << out;
        return out;
    }

    // The stand-in of a kind, `sectors` long, as a file in the test folder.
    std::string StandIn(const Kind& k, int sectors, bool floppy) {
        const std::string path = dir.file(std::string("standin-") + k.file);
        const std::vector<std::uint8_t> bytes = boottest::Assemble(
            dir.path(), "standin.asm",
            {"KIND=" + std::to_string(k.standIn), floppy ? "DRIVE=0" : "DRIVE=0x80",
             "SIZE=" + std::to_string(sectors * 512), std::string("NAME=\"") + k.file + "\""});
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // Fills the root directory past its first sectors and leaves one-cluster
    // holes, so a file copied next is fragmented and found late: 60 files of
    // one cluster, every other one deleted and its entry taken by an empty
    // file.
    void Crowd(const std::string& image) {
        const std::string fillers = dir.file("fillers");
        std::string full = "mcopy -i " + shell_quote(image), del = "mdel -i " + shell_quote(image),
                    empty = full;
        Run("mkdir -p " + shell_quote(fillers));
        for (int i = 0; i < 60; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "F%02d.TXT", i);
            const std::string path = fillers + "/" + name;
            std::ofstream(path) << "x";
            full += " " + shell_quote(path);
            if (i % 2 == 1) {
                del += std::string(" ::") + name;
                name[0] = 'G';
                std::ofstream(fillers + "/" + name).flush();
                empty += " " + shell_quote(fillers + "/" + name);
            }
        }
        Run(full + " ::");
        Run(del);
        Run(empty + " ::");
        // FAT32 allocates after its last allocation (FSInfo's hint): make
        // it search from the start again, through the holes.
        if (ReadBytes(image, 0x52, 5) == std::vector<std::uint8_t>{'F', 'A', 'T', '3', '2'})
            fattest::PutLe(image, 512 + 0x1EC, 0xFFFFFFFF, 4);
    }

    // The clusters of a file as mshowfat prints them ("<2> <4-9>").
    std::string Chain(const std::string& image, const std::string& file) {
        const std::string out = Run("mshowfat -i " + shell_quote(image) + " " + shell_quote("::" + file));
        const std::size_t at = out.find('<');
        return at == std::string::npos ? "" : out.substr(at);
    }

    // Writes a loader template over the volume's boot code, keeping its
    // parameter block; FAT32 also gets the second code sectors.
    void WriteTemplate(const std::string& image, bool fat32, int kind) {
        std::uint8_t sector[512];
        if (fat32)
            resizer::FAT32Processor().CopyBootTemplate(sector, kind);
        else
            resizer::FAT16Processor().CopyBootTemplate(sector, kind);
        std::vector<std::uint8_t> boot = ReadBytes(image, 0, 512);
        const std::size_t params = fat32 ? 90 : 62;
        std::memcpy(boot.data(), sector, 11);
        std::memcpy(boot.data() + params, sector + params, 512 - params);
        WriteBytes(image, 0, boot);
        if (fat32) {
            // Where the writer puts them: the DOS loader's second sector at 2,
            // the NT loader's at 12.
            const auto second = [](const resizer::BootCodeImage& code) {
                return std::vector<std::uint8_t>(code.bytes + 512, code.bytes + 1024);
            };
            WriteBytes(image, 2 * 512, second(resizer::bootcode::kFat32Dos));
            WriteBytes(image, 12 * 512, second(resizer::bootcode::kFat32Nt));
        }
    }

    // A volume of its own image file for the disk at `start`: a copy of a
    // volume made once per layout, told where it lies.
    Volume MakeFat(const std::string& name, const std::string& mkfs, std::uint32_t sectors, std::uint32_t start,
                   const Kind& k, bool present, bool crowded) {
        const bool fat32 = mkfs.find("-F 32") != std::string::npos;
        const std::string base = dir.file("base " + mkfs + (crowded ? " crowded" : "") + ".img");
        if (!std::filesystem::exists(base)) {
            Run("mkfs.fat -C " + mkfs + " " + shell_quote(base) + " " + std::to_string(sectors / 2));
            if (crowded) Crowd(base);
        }
        const std::string image = dir.file(name + ".img");
        Run("cp --sparse=always " + shell_quote(base) + " " + shell_quote(image));
        fattest::PutLe(image, 28, start, 4);
        Volume v{name, start, &k, present, 0};
        if (present) {
            Run("mcopy -i " + shell_quote(image) + " " + shell_quote(StandIn(k, 40, false)) + " " +
                shell_quote(std::string("::") + k.dosName));
            const std::string chain = Chain(image, k.dosName);
            if (crowded) {
                EXPECT_NE(chain.find("> <"), std::string::npos) << name << " not fragmented: " << chain;
            }
            v.cluster = static_cast<std::uint32_t>(std::stoul(chain.substr(1)));
        }
        WriteTemplate(image, fat32, k.kind);
        return v;
    }

    // A volume converted by rsz from a source volume into a FAT type on the
    // disk at `start`; its loader kind is the source's.
    Volume Convert(const std::string& name, const Volume& source, const std::string& fs, std::uint32_t sectors,
                   std::uint32_t start, const std::string& disk) {
        Run(std::string(RSZ_PATH) + " copy --fs " + fs + " --hidden-base 0 " +
            shell_quote(dir.file(source.name + ".img")) + " " + shell_quote(disk) + "@" + std::to_string(start) +
            ":" + std::to_string(sectors));
        // Loader detection never finds kind 5: its volumes get the
        // non-bootable sector, which shows kind 5's message.
        Volume v{name, start, source.kind, source.present && source.kind->kind != 5, 0};
        if (v.present) {
            const std::string chain = Chain(disk + "@@" + std::to_string(std::uint64_t{start} * 512),
                                            source.kind->dosName);
            v.cluster = static_cast<std::uint32_t>(std::stoul(chain.substr(1)));
        }
        return v;
    }

    // Boots the volumes one after the other from one disk and checks each.
    // The disk of a sequence, empty.
    std::string NewDisk(std::uint64_t sectors) {
        const std::string disk = dir.file("disk.img");
        Run("rm -f " + shell_quote(disk) + " && truncate -s " + std::to_string(sectors * 512) + " " +
            shell_quote(disk));
        return disk;
    }

    // Boots the volumes one after the other from the disk and checks each;
    // volumes with an image file of their own are put on the disk first.
    void BootSequence(const std::vector<Volume>& volumes, const std::string& disk) {
        std::vector<std::uint32_t> starts;
        for (const Volume& v : volumes) {
            if (std::filesystem::exists(dir.file(v.name + ".img")))
                boottest::PlaceImage(dir.file(v.name + ".img"), disk, v.start);
            starts.push_back(v.start);
        }
        boottest::WriteSequenceRecord(dir.path(), disk, starts);
        const boottest::BootRun run = boottest::BootMachine(dir.path(), disk, false);
        EXPECT_EQ(run.problem, "") << run.debug << "\n" << run.screen;
        for (std::size_t i = 0; i < volumes.size(); ++i) {
            const Volume& v = volumes[i];
            SCOPED_TRACE(v.name);
            const std::string debug = boottest::ScreenOfVolume(run.debug, static_cast<int>(i));
            // (The serial console moves a bell before the character it follows.)
            std::string screen = boottest::ScreenOfVolume(run.screen, static_cast<int>(i));
            std::erase(screen, '\a');
            if (v.present) {
                char hidden[16];
                std::snprintf(hidden, sizeof hidden, "H=%08X", v.start);
                EXPECT_NE(debug.find(std::string("OK ") + v.kind->file + " " + hidden), std::string::npos)
                    << debug << Visible(screen);
                if (v.kind->kind == 1) {
                    char cluster[16];
                    std::snprintf(cluster, sizeof cluster, "C=%08X", v.cluster);
                    EXPECT_NE(debug.find(cluster), std::string::npos) << debug;
                }
            } else {
                EXPECT_NE(screen.find(v.kind->missing), std::string::npos) << Visible(screen);
                EXPECT_EQ(debug.find("OK "), std::string::npos) << debug;
            }
        }
        // Every message's key restarted the boot: the sequence reached its end.
        EXPECT_NE(run.debug.find("END"), std::string::npos) << run.debug;
    }

    wipertest::TempDir dir;
};

// The bytes of every template that the Parts bind, and the kind that
// loader detection finds in each.
TEST(BootTemplates, BindingBytesAndDetectedKinds) {
    struct Row {
        bool fat32;
        int kind;
        std::array<std::uint8_t, 3> jump;
        const char* oem;
        const char* file;  // the file name the code loads, in the first sector
        std::vector<std::string> texts;
        int detected;
    };
    const std::string dos = "IO      SYSMSDOS   SYS";
    const std::vector<std::string> dosTexts = {dos, "Invalid system disk", "Disk I/O error",
                                               "Replace the disk, and then press any key"};
    const std::vector<std::string> ntTexts = {"NTLDR is missing", "Disk error", "Press any key to restart"};
    const std::vector<std::string> cmTexts = {"CMLDR is missing", "Disk error", "Press any key to restart"};
    const std::string nonSystem = "Non-system disk, press any key...";
    const Row rows[] = {
        {false, 1, {0xEB, 0x3C, 0x90}, "MSWIN4.1", "IO      SYS", dosTexts, 1},
        {false, 2, {0xEB, 0x3C, 0x90}, "MSWIN4.1", "CMLDR      ", cmTexts, 2},
        {false, 3, {0xEB, 0x3C, 0x90}, "MSWIN4.1", "NTLDR      ", ntTexts, 3},
        {false, 4, {0xEB, 0x42, 0x90}, "ZRXDOS70", "ZRXDOS  SYS", {nonSystem}, 4},
        {false, 5, {0xEB, 0x42, 0x90}, "STRTMGR0", "STRTMGR SYS", {nonSystem}, 0},
        {true, 1, {0xEB, 0x58, 0x90}, "MSWIN4.1", "IO      SYS", {dos, "WINBOOT SYS", "Invalid system disk",
                                                                "Disk I/O error"}, 1},
        {true, 2, {0xEB, 0x58, 0x90}, "MSWIN4.1", "CMLDR      ", cmTexts, 2},
        {true, 3, {0xEB, 0x58, 0x90}, "MSWIN4.1", "NTLDR      ", ntTexts, 3},
        {true, 4, {0xEB, 0x5E, 0x90}, "ZRXDOS70", "ZRXDOS  SYS", {nonSystem}, 4},
        {true, 5, {0xEB, 0x5E, 0x90}, "STRTMGR0", "STRTMGR SYS", {nonSystem}, 0},
    };
    resizer::FAT16Processor fat16;
    resizer::FAT32Processor fat32;
    std::uint8_t small[2][512];
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.fat32 ? "FAT32 kind " : "FAT12/16 kind ") + std::to_string(r.kind));
        std::uint8_t s[512];
        if (r.fat32)
            fat32.CopyBootTemplate(s, r.kind);
        else
            fat16.CopyBootTemplate(s, r.kind);
        const std::size_t params = r.fat32 ? 90 : 62;
        EXPECT_TRUE(std::equal(r.jump.begin(), r.jump.end(), s));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(s + 3), 8), r.oem);
        EXPECT_EQ(s[510], 0x55);
        EXPECT_EQ(s[511], 0xAA);
        // The parameter block is the writer's; the jump lands after it.
        EXPECT_TRUE(std::all_of(s + 11, s + params, [](std::uint8_t b) { return b == 0; }));
        EXPECT_GE(2u + s[1], params);
        const std::string bytes(reinterpret_cast<const char*>(s), 512);
        for (const std::string& t : r.texts) EXPECT_NE(bytes.find(t), std::string::npos) << t;
        const std::size_t file = bytes.find(r.file);
        EXPECT_GE(file, params);
        EXPECT_LE(file + 11, 510u);
        if (r.kind == 2) {
            EXPECT_EQ(bytes.find("NTLDR"), std::string::npos);
        }
        EXPECT_EQ(resizer::DetectLoader(s + params, 510 - params), r.detected);
        if (r.kind >= 4) std::memcpy(small[r.kind - 4], s, 512);
        if (r.kind == 5) {
            // Kinds 4 and 5 share their code: only the OEM name, the file
            // name and, on FAT12/16, one placeholder byte differ.
            std::vector<std::size_t> differ;
            for (std::size_t i = 0; i < 512; ++i)
                if (small[0][i] != small[1][i]) differ.push_back(i);
            const std::size_t name = bytes.find("STRTMGR SYS");
            for (const std::size_t i : differ) {
                const bool allowed = (i >= 3 && i < 11) || (i >= name && i < name + 11) || (!r.fat32 && i == 62);
                EXPECT_TRUE(allowed) << "byte " << i;
            }
        }
    }
}

TEST_F(BootLoaderTest, Fat12And16LoadersStartTheirFilesOrSayWhyNot) {
    // Each kind on FAT12 and FAT16 (one-sector clusters: the FAT16 one has
    // a FAT of 128 sectors): once with its file fragmented and found late
    // in the root directory, once without it.
    std::vector<Volume> volumes;
    std::uint32_t start = 2048;
    for (const Kind& k : kKinds) {
        for (const bool fat16 : {false, true}) {
            const std::uint32_t sectors = fat16 ? 32768 : 4096;
            const std::string type = fat16 ? "fat16" : "fat12";
            const std::string mkfs = fat16 ? "-F 16 -s 1" : "-F 12 -s 1";
            volumes.push_back(MakeFat(type + "-kind" + std::to_string(k.kind), mkfs, sectors, start, k, true, true));
            start += sectors;
            volumes.push_back(
                MakeFat(type + "-kind" + std::to_string(k.kind) + "-missing", mkfs, sectors, start, k, false, false));
            start += sectors;
        }
    }
    BootSequence(volumes, NewDisk(start));
}

TEST_F(BootLoaderTest, Fat32LoadersAndConvertedVolumesStartTheirFilesOrSayWhyNot) {
    // Each kind on FAT32 (one-sector clusters: the root directory spans
    // several), with its file fragmented and without it; then each kind's
    // FAT16 volume converted to FAT32 and FAT32 volume to FAT16 by rsz,
    // which writes the other type's template of the same kind.
    const std::uint32_t fat32Sectors = 131072, fat16Sectors = 32768;
    std::vector<Volume> sources, volumes;
    std::uint32_t start = 2048;
    for (const Kind& k : kKinds) {
        const std::string kind = "kind" + std::to_string(k.kind);
        volumes.push_back(MakeFat("fat32-" + kind, "-F 32 -s 1", fat32Sectors, start, k, true, true));
        start += fat32Sectors;
        volumes.push_back(MakeFat("fat32-" + kind + "-missing", "-F 32 -s 1", fat32Sectors, start, k, false, false));
        start += fat32Sectors;
        sources.push_back(MakeFat("fat16-" + kind, "-F 16 -s 1", fat16Sectors, 0, k, true, true));
        sources.push_back(volumes[volumes.size() - 2]);
    }
    const std::string disk = NewDisk(start + 5 * (fat32Sectors + fat16Sectors));
    for (std::size_t i = 0; i < sources.size(); i += 2) {
        volumes.push_back(Convert(sources[i].name + "-to-fat32", sources[i], "fat32", fat32Sectors, start, disk));
        start += fat32Sectors;
        volumes.push_back(
            Convert(sources[i + 1].name + "-to-fat16", sources[i + 1], "fat16", fat16Sectors, start, disk));
        start += fat16Sectors;
    }
    BootSequence(volumes, disk);
}

TEST_F(BootLoaderTest, Fat12LoadersReadAFloppyByCylinderHeadAndSector) {
    // The BIOS offers no disk-address extensions for a floppy.
    for (const int kind : {1, 3}) {
        const Kind& k = kKinds[kind - 1];
        SCOPED_TRACE(k.file);
        const std::string image = dir.file("floppy.img");
        Run("rm -f " + shell_quote(image) + " && mkfs.fat -C " + shell_quote(image) + " 1440");
        Crowd(image);
        Run("mcopy -i " + shell_quote(image) + " " + shell_quote(StandIn(k, 100, true)) + " " +
            shell_quote(std::string("::") + k.dosName));
        WriteTemplate(image, false, kind);
        const boottest::BootRun run = boottest::BootMachine(dir.path(), image, true);
        EXPECT_EQ(run.problem, "") << run.debug << "\n" << run.screen;
        EXPECT_NE(run.debug.find(std::string("OK ") + k.file + " H=00000000"), std::string::npos) << run.debug;
    }
    // Without the file: the message, and a key boots the floppy again.
    const std::string image = dir.file("floppy.img");
    Run("rm -f " + shell_quote(image) + " && mkfs.fat -C " + shell_quote(image) + " 1440");
    WriteTemplate(image, false, 3);
    const boottest::BootRun run = boottest::BootMachine(dir.path(), image, true, 1);
    EXPECT_EQ(run.problem, "") << run.screen;
    const std::size_t first = run.screen.find("NTLDR is missing");
    ASSERT_NE(first, std::string::npos) << run.screen;
    EXPECT_NE(run.screen.find("Press any key to restart"), std::string::npos) << run.screen;
    EXPECT_NE(run.screen.find("NTLDR is missing", first + 1), std::string::npos) << run.screen;
}

}  // namespace boot_loader_test

namespace boot_loader_test {

// NTFS volumes on one disk: made by mkntfs with the boot area's first 3284
// bytes written over theirs (parameter fields kept), and by our own format,
// NTLDR put in with ntfscp.
class NtfsBootTest : public BootLoaderTest {
protected:
    void SetUp() override {
        BootLoaderTest::SetUp();
        if (IsSkipped()) return;
        for (const char* tool : {"mkntfs", "ntfscp"})
            if (!wipertest::have_program(tool)) GTEST_SKIP() << tool << " (ntfs-3g) missing";
    }

    std::string NtfsVolume(const std::string& name, const std::string& make, std::uint32_t start, int ntldrSectors,
                           int others) {
        const std::string image = dir.file(name + ".img");
        Run("rm -f " + shell_quote(image) + " && truncate -s 64M " + shell_quote(image) + " && " + make + " " +
            shell_quote(image));
        if (make.find("mkntfs") != std::string::npos) {
            // Our boot area over theirs, their parameter fields kept.
            std::vector<std::uint8_t> area = ReadBytes(image, 0, resizer::bootcode::kNtfs.size);
            std::memcpy(area.data(), resizer::bootcode::kNtfs.bytes, 11);
            std::memcpy(area.data() + 84, resizer::bootcode::kNtfs.bytes + 84, area.size() - 84);
            WriteBytes(image, 0, area);
        }
        fattest::PutLe(image, 0x1C, start, 4);
        // Other files first: the root index grows into index blocks.
        for (int i = 0; i < others; ++i)
            Run("ntfscp -f " + shell_quote(image) + " " + shell_quote(dir.file("filler")) + " " +
                shell_quote("a-rather-long-file-name-to-fill-the-index-" + std::to_string(i)));
        if (ntldrSectors > 0) {
            const std::string standIn = dir.file("ntldr");
            const std::vector<std::uint8_t> bytes = boottest::Assemble(
                dir.path(), "standin.asm",
                {"KIND=3", "DRIVE=0x80", "SIZE=" + std::to_string(ntldrSectors * 512), "NAME=\"NTLDR\""});
            std::ofstream(standIn, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            Run("ntfscp -f " + shell_quote(image) + " " + shell_quote(standIn) + " NTLDR");
        }
        return name;
    }
};

TEST_F(NtfsBootTest, TheBootAreaStartsNtldrOrSaysWhyNot) {
    std::ofstream(dir.file("filler")) << "x";
    const Kind nt = kKinds[2];
    const std::string rsz = std::string(RSZ_PATH) + " format --fs ntfs";
    struct Case {
        const char* name;
        std::string make;
        int ntldrSectors;  // 1: resident; 0: none
        int others;
    };
    const Case cases[] = {
        {"mkntfs-512", "mkntfs -Q -F -q -c 512", 1, 0},
        {"mkntfs-512-large", "mkntfs -Q -F -q -c 512", 400, 0},
        {"mkntfs-4k", "mkntfs -Q -F -q -c 4096", 1, 0},
        {"mkntfs-4k-large", "mkntfs -Q -F -q -c 4096", 400, 0},
        {"mkntfs-64k-large", "mkntfs -Q -F -q -c 65536", 400, 0},
        {"ours", rsz, 1, 0},
        {"ours-large", rsz, 400, 60},
        {"mkntfs-missing", "mkntfs -Q -F -q -c 4096", 0, 0},
    };
    std::vector<Volume> volumes;
    std::uint32_t start = 2048;
    for (const Case& c : cases) {
        NtfsVolume(c.name, c.make, start, c.ntldrSectors, c.others);
        volumes.push_back(Volume{c.name, start, &nt, c.ntldrSectors > 0, 0});
        start += 131072;
    }
    BootSequence(volumes, NewDisk(start));
}

TEST_F(NtfsBootTest, ABootAreaSmallerThanTheBootCodeIsFormatImpossible) {
    const std::string image = dir.file("small.img");
    Run("truncate -s 64M " + shell_quote(image));
    std::string out;
    EXPECT_NE(run_captured(std::string(RSZ_PATH) + " format --fs ntfs --cluster 512 --boot-sectors 2 " +
                               shell_quote(image), &out), 0);
    EXPECT_NE(out.find("Format impossible"), std::string::npos) << out;
    // Nothing was written.
    const std::vector<std::uint8_t> start = ReadBytes(image, 0, 8192);
    EXPECT_TRUE(std::all_of(start.begin(), start.end(), [](std::uint8_t b) { return b == 0; }));
    // Seven boot sectors hold it.
    EXPECT_EQ(run_captured(std::string(RSZ_PATH) + " format --fs ntfs --cluster 512 --boot-sectors 7 " +
                               shell_quote(image), &out), 0) << out;
}

}  // namespace boot_loader_test
