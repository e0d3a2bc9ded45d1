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
    std::string name;     // for messages
    std::uint32_t start;  // its first sector on the disk
    const Kind* kind;
    bool present;            // the system file is there
    std::uint32_t cluster;   // its first cluster (kind 1's contract)
    std::string shows = {};  // without the file: the message, when not the kind's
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
        const std::vector<std::uint8_t> bytes =
            boottest::Assemble(dir.path(), "standin.asm",
                               {"KIND=" + std::to_string(k.standIn), floppy ? "DRIVE=0" : "DRIVE=0x80",
                                "SIZE=" + std::to_string(sectors * 512), std::string("NAME=\"") + k.file + "\""});
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // Fills the root directory past its first sectors and leaves one-cluster
    // holes, so a file copied next is fragmented and found late: 60 files of
    // one cluster, every other one deleted and its entry taken by an empty
    // file.
    void Crowd(const std::string& image) {
        const std::string fillers = dir.file("fillers");
        std::string full = "mcopy -i " + shell_quote(image), del = "mdel -i " + shell_quote(image), empty = full;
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
            shell_quote(dir.file(source.name + ".img")) + " " + shell_quote(disk) + "@" + std::to_string(start) + ":" +
            std::to_string(sectors));
        // Loader detection never finds kind 5: its volumes get the
        // non-bootable sector, which shows kind 5's message.
        Volume v{name, start, source.kind, source.present && source.kind->kind != 5, 0};
        if (v.present) {
            const std::string chain =
                Chain(disk + "@@" + std::to_string(std::uint64_t{start} * 512), source.kind->dosName);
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
                EXPECT_NE(screen.find(v.shows.empty() ? v.kind->missing : v.shows), std::string::npos)
                    << Visible(screen);
                EXPECT_EQ(debug.find("OK "), std::string::npos) << debug;
            }
        }
        // Every message's key restarted the boot: the sequence reached its end.
        EXPECT_NE(run.debug.find("END"), std::string::npos) << run.debug;
    }

    wipertest::TempDir dir;
};

// The bytes of every template that the Parts bind, and the kind that
// loader detection finds in each FAT template.
TEST(BootTemplates, BindingBytesAndDetectedKinds) {
    struct Row {
        bool fat32;
        int kind;
        std::array<std::uint8_t, 3> jump;
        const char* oem;
        const char* file;  // the file name the code loads, in the first sector
        std::vector<std::string> texts;
        int detected;
        const resizer::BootCodeImage* twoSectors;  // FAT32 kinds 1 to 3: the image with the second code sector
    };
    const std::string dos = "IO      SYSMSDOS   SYS";
    const std::vector<std::string> dosTexts = {dos, "Invalid system disk", "Disk I/O error",
                                               "Replace the disk, and then press any key"};
    const std::vector<std::string> ntTexts = {"NTLDR is missing", "Disk error", "Press any key to restart"};
    const std::vector<std::string> cmTexts = {"CMLDR is missing", "Disk error", "Press any key to restart"};
    const std::vector<std::string> dos32Texts = {dos, "WINBOOT SYS", "Invalid system disk", "Disk I/O error"};
    const std::string nonSystem = "Non-system disk, press any key...";
    const resizer::BootCodeImage* const dos32 = &resizer::bootcode::kFat32Dos;
    const resizer::BootCodeImage* const nt32 = &resizer::bootcode::kFat32Nt;
    const Row rows[] = {
        {false, 1, {0xEB, 0x3C, 0x90}, "MSWIN4.1", "IO      SYS", dosTexts, 1, nullptr},
        {false, 2, {0xEB, 0x3C, 0x90}, "MSWIN4.1", "CMLDR      ", cmTexts, 2, nullptr},
        {false, 3, {0xEB, 0x3C, 0x90}, "MSWIN4.1", "NTLDR      ", ntTexts, 3, nullptr},
        {false, 4, {0xEB, 0x42, 0x90}, "ZRXDOS70", "ZRXDOS  SYS", {nonSystem}, 4, nullptr},
        {false, 5, {0xEB, 0x42, 0x90}, "STRTMGR0", "STRTMGR SYS", {nonSystem}, 0, nullptr},
        {true, 1, {0xEB, 0x58, 0x90}, "MSWIN4.1", "IO      SYS", dos32Texts, 1, dos32},
        {true, 2, {0xEB, 0x58, 0x90}, "MSWIN4.1", "CMLDR      ", cmTexts, 2, nt32},
        {true, 3, {0xEB, 0x58, 0x90}, "MSWIN4.1", "NTLDR      ", ntTexts, 3, nt32},
        {true, 4, {0xEB, 0x5E, 0x90}, "ZRXDOS70", "ZRXDOS  SYS", {nonSystem}, 4, nullptr},
        {true, 5, {0xEB, 0x5E, 0x90}, "STRTMGR0", "STRTMGR SYS", {nonSystem}, 0, nullptr},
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
        if (r.twoSectors != nullptr) {
            // The second code sector: the template's own (kind 2 shares
            // kind 3's), signed, and naming no file: the name comes from the
            // first sector, so kind 2's rename there is all it takes.
            ASSERT_EQ(r.twoSectors->size, 1024u);
            if (r.kind != 2) {
                EXPECT_TRUE(std::equal(s, s + 512, r.twoSectors->bytes));
            }
            const std::string second(reinterpret_cast<const char*>(r.twoSectors->bytes) + 512, 512);
            EXPECT_EQ(second.substr(510), "\x55\xAA");
            for (const char* name : {"NTLDR", "CMLDR", "IO      SYS"})
                EXPECT_EQ(second.find(name), std::string::npos) << name;
            EXPECT_EQ(resizer::DetectLoader(r.twoSectors->bytes + 512, 512), 0);
        }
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
    // The NTFS boot area's template: the parameter fields it sets, the
    // rest of the parameter block left to the writer.
    const resizer::BootCodeImage& ntfs = resizer::bootcode::kNtfs;
    ASSERT_EQ(ntfs.size, 3284u);
    const std::string area(reinterpret_cast<const char*>(ntfs.bytes), ntfs.size);
    EXPECT_EQ(area.substr(0, 11), std::string("\xEB\x52\x90NTFS    "));
    std::string block(84 - 11, '\0');
    block[0] = 0x00, block[1] = 0x02;  // 512 bytes per sector
    block[21 - 11] = '\xF8';
    block[36 - 11] = block[38 - 11] = '\x80';
    EXPECT_EQ(area.substr(11, 84 - 11), block);
    EXPECT_EQ(area.substr(510, 2), "\x55\xAA");
    for (const char* text : {"NTLDR is missing", "Disk error", "Press any key to restart"})
        EXPECT_NE(area.find(text), std::string::npos) << text;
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
        for (const char* tool : {"mkntfs", "ntfscp", "ntfsinfo"})
            if (!wipertest::have_program(tool)) GTEST_SKIP() << tool << " (ntfs-3g) missing";
    }

    // How a volume's files are laid out before NTLDR comes.
    enum class Layout {
        plain,
        crowded,     // 60 other files first: the root index grows into index blocks
        fragmented,  // free space left in holes, and a lower stretch, for NTLDR's runs
    };

    void NtfsVolume(const std::string& name, const std::string& make, const std::string& size, std::uint32_t start,
                    int ntldrSectors, Layout layout) {
        const std::string image = dir.file(name + ".img");
        Run("rm -f " + shell_quote(image) + " && truncate -s " + size + " " + shell_quote(image) + " && " + make + " " +
            shell_quote(image));
        if (make.find("mkntfs") != std::string::npos) {
            // Our boot area over theirs, their parameter fields kept.
            std::vector<std::uint8_t> area = ReadBytes(image, 0, resizer::bootcode::kNtfs.size);
            std::memcpy(area.data(), resizer::bootcode::kNtfs.bytes, 11);
            std::memcpy(area.data() + 84, resizer::bootcode::kNtfs.bytes + 84, area.size() - 84);
            WriteBytes(image, 0, area);
        }
        fattest::PutLe(image, 0x1C, start, 4);
        const auto copy = [&](const std::string& from, const std::string& to) {
            Run("ntfscp -f " + shell_quote(image) + " " + shell_quote(from) + " " + shell_quote(to));
        };
        if (layout == Layout::crowded)
            for (int i = 0; i < 60; ++i)
                copy(dir.file("filler"), "a-rather-long-file-name-to-fill-the-index-" + std::to_string(i));
        if (layout == Layout::fragmented) {
            // (4 KiB clusters) Eight files of 8 clusters, the rest filled but for 20 clusters,
            // then every other file cut to one cluster: its 7 free clusters
            // lie between the others.
            const std::string eight = dir.file("eight-clusters"), one = dir.file("one-byte");
            Run("head -c 32768 /dev/zero > " + shell_quote(eight));
            std::ofstream(one) << "x";
            for (int i = 0; i < 8; ++i) copy(eight, "h" + std::to_string(i));
            const std::string info = Run("ntfsinfo -m " + shell_quote(image));
            const std::size_t at = info.find("Free Clusters:");
            ASSERT_NE(at, std::string::npos) << info;
            const long long free = std::stoll(info.substr(at + 14));
            ASSERT_GT(free, 20);
            const std::string rest = dir.file("rest");
            Run("head -c " + std::to_string((free - 20) * 4096) + " /dev/zero > " + shell_quote(rest));
            copy(rest, "rest");
            for (int i = 0; i < 8; i += 2) copy(one, "h" + std::to_string(i));
        }
        if (ntldrSectors > 0) {
            const std::string standIn = dir.file("ntldr");
            const std::vector<std::uint8_t> bytes = boottest::Assemble(
                dir.path(), "standin.asm",
                {"KIND=3", "DRIVE=0x80", "SIZE=" + std::to_string(ntldrSectors * 512), "NAME=\"NTLDR\""});
            std::ofstream(standIn, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            copy(standIn, "NTLDR");
        }
    }

    // The record that holds the root directory's index root.
    int RootIndexRootRecord(const std::string& name) {
        const std::string info = Run("ntfsinfo -F / " + shell_quote(dir.file(name + ".img")) + " 2>&1");
        const std::string mark = "$INDEX_ROOT (0x90) from mft record ";
        const std::size_t at = info.find(mark);
        return at == std::string::npos ? -1 : std::stoi(info.substr(at + mark.size()));
    }

    static std::uint64_t Le(const std::uint8_t* p, int n) {
        std::uint64_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
        return v;
    }
    static void Put(std::uint8_t* p, std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }

    // The root directory's record of a volume's copy, its update sequence
    // undone, to be changed and stored again.
    struct RootRecord {
        std::string image;
        std::uint64_t cluster = 0;  // bytes
        std::uint64_t offset = 0;   // of the record in the image
        std::vector<std::uint8_t> bytes;
    };

    // Copies a volume for the disk at `start` and reads its root's record.
    void CopyWithRoot(const std::string& from, const std::string& name, std::uint32_t start, RootRecord* root) {
        root->image = dir.file(name + ".img");
        Run("cp --sparse=always " + shell_quote(dir.file(from + ".img")) + " " + shell_quote(root->image));
        fattest::PutLe(root->image, 0x1C, start, 4);
        const std::vector<std::uint8_t> boot = ReadBytes(root->image, 0, 512);
        root->cluster = Le(&boot[11], 2) * boot[13];
        root->offset = Le(&boot[0x30], 8) * root->cluster + 5 * 1024;  // records of 1 KiB
        std::vector<std::uint8_t>& r = root->bytes;
        r = ReadBytes(root->image, root->offset, 1024);
        ASSERT_EQ(std::string(r.begin(), r.begin() + 4), "FILE");
        const std::size_t sequence = Le(&r[4], 2);
        for (std::size_t s = 1; s < Le(&r[6], 2); ++s) std::memcpy(&r[s * 512 - 2], &r[sequence + 2 * s], 2);
    }

    // Writes the record back, its update sequence applied again.
    void StoreRoot(RootRecord root) {
        std::vector<std::uint8_t>& r = root.bytes;
        const std::size_t sequence = Le(&r[4], 2);
        for (std::size_t s = 1; s < Le(&r[6], 2); ++s) {
            std::memcpy(&r[sequence + 2 * s], &r[s * 512 - 2], 2);
            std::memcpy(&r[s * 512 - 2], &r[sequence], 2);
        }
        WriteBytes(root.image, root.offset, r);
    }

    // What becomes of the root directory's attribute list in a copy.
    enum class ListChange {
        resident,  // its value moved into the root's record
        broken,    // its first entry given the length 0 (a walk that trusts it never ends)
    };

    // A copy of a volume whose root directory has a non-resident attribute
    // list, for the disk at `start`, with the list changed.
    void ChangeRootAttributeList(const std::string& from, const std::string& name, std::uint32_t start,
                                 ListChange change) {
        RootRecord root;
        CopyWithRoot(from, name, start, &root);
        if (HasFatalFailure()) return;
        std::vector<std::uint8_t>& record = root.bytes;
        std::size_t at = Le(&record[0x14], 2);
        while (at + 0x48 < record.size() && Le(&record[at], 4) != 0x20 && Le(&record[at], 4) != 0xFFFFFFFF)
            at += Le(&record[at + 4], 4);
        ASSERT_EQ(Le(&record[at], 4), 0x20u) << "no attribute list";
        ASSERT_NE(record[at + 8], 0) << "a resident attribute list";
        // Where its first run starts.
        const std::uint8_t* run = &record[at + Le(&record[at + 0x20], 2)];
        const int lengthBytes = run[0] & 15, startBytes = run[0] >> 4;
        ASSERT_GT(startBytes, 0);
        const std::uint64_t list = Le(run + 1 + lengthBytes, startBytes) * root.cluster;
        if (change == ListChange::broken) {
            WriteBytes(root.image, list + 4, {0, 0});
            return;
        }
        const std::size_t size = Le(&record[at + 0x30], 4);
        ASSERT_LE(size, root.cluster);
        const std::vector<std::uint8_t> value = ReadBytes(root.image, list, size);
        std::vector<std::uint8_t> attribute((0x18 + size + 7) / 8 * 8);
        Put(&attribute[0], 0x20, 4);
        Put(&attribute[4], attribute.size(), 4);
        Put(&attribute[0x0A], 0x18, 2);                        // (no name)
        std::memcpy(&attribute[0x0E], &record[at + 0x0E], 2);  // its instance
        Put(&attribute[0x10], size, 4);
        Put(&attribute[0x14], 0x18, 2);
        std::memcpy(&attribute[0x18], value.data(), size);
        const std::size_t used = Le(&record[0x18], 4), old = Le(&record[at + 4], 4);
        ASSERT_LE(used - old + attribute.size(), record.size()) << "no room in the root's record";
        std::vector<std::uint8_t> changed(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(at));
        changed.insert(changed.end(), attribute.begin(), attribute.end());
        changed.insert(changed.end(), record.begin() + static_cast<std::ptrdiff_t>(at + old),
                       record.begin() + static_cast<std::ptrdiff_t>(used));
        Put(&changed[0x18], changed.size(), 4);
        changed.resize(record.size());
        record = changed;
        StoreRoot(root);
    }

    // A copy of a volume for the disk at `start`, NTLDR's entry in the
    // root directory's index blocks naming another record.
    void PointNtldrEntryAt(const std::string& from, const std::string& name, std::uint32_t start,
                           std::uint64_t number) {
        const std::string image = dir.file(name + ".img");
        Run("cp --sparse=always " + shell_quote(dir.file(from + ".img")) + " " + shell_quote(image));
        fattest::PutLe(image, 0x1C, start, 4);
        const std::vector<std::uint8_t> volume = ReadBytes(image, 0, std::filesystem::file_size(image));
        const std::string utf16("N\0T\0L\0D\0R\0", 10);
        for (std::size_t offset = 0; offset + 4096 <= volume.size(); offset += 512) {
            if (std::memcmp(&volume[offset], "INDX", 4) != 0) continue;
            std::vector<std::uint8_t> block(volume.begin() + static_cast<std::ptrdiff_t>(offset),
                                            volume.begin() + static_cast<std::ptrdiff_t>(offset + 4096));
            const std::size_t sequence = Le(&block[4], 2), sectors = Le(&block[6], 2) - 1;
            ASSERT_LE(sectors, 8u);
            for (std::size_t s = 1; s <= sectors; ++s) std::memcpy(&block[s * 512 - 2], &block[sequence + 2 * s], 2);
            const std::size_t at = std::string(block.begin(), block.end()).find(utf16);
            if (at == std::string::npos || at < 0x52 || block[at - 2] != 5) continue;
            Put(&block[at - 0x52], number, 6);  // the entry's file reference
            for (std::size_t s = 1; s <= sectors; ++s) {
                std::memcpy(&block[sequence + 2 * s], &block[s * 512 - 2], 2);
                std::memcpy(&block[s * 512 - 2], &block[sequence], 2);
            }
            WriteBytes(image, offset, block);
            return;
        }
        FAIL() << "no index block names NTLDR";
    }

    // The runs of NTLDR's data, as ntfsinfo counts them.
    int NtldrRuns(const std::string& name) {
        const std::string info = Run("ntfsinfo -v -F /NTLDR " + shell_quote(dir.file(name + ".img")) + " 2>&1");
        const std::string mark = "Total runs: ";
        const std::size_t at = info.find(mark);
        return at == std::string::npos ? -1 : std::stoi(info.substr(at + mark.size()));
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
        Layout layout;
    };
    const Case cases[] = {
        {"mkntfs-512", "mkntfs -Q -F -q -c 512", 1, Layout::plain},
        {"mkntfs-512-large", "mkntfs -Q -F -q -c 512", 400, Layout::plain},
        {"mkntfs-4k", "mkntfs -Q -F -q -c 4096", 1, Layout::plain},
        {"mkntfs-4k-large", "mkntfs -Q -F -q -c 4096", 400, Layout::plain},
        {"mkntfs-64k-large", "mkntfs -Q -F -q -c 65536", 400, Layout::plain},
        {"ours", rsz, 1, Layout::plain},
        {"ours-large", rsz, 400, Layout::crowded},
        // The root directory's attributes spill over: its index root lies
        // in an extension record behind the attribute list.
        {"mkntfs-512-attribute-list", "mkntfs -Q -F -q -c 512", 400, Layout::crowded},
        {"mkntfs-4k-fragmented", "mkntfs -Q -F -q -c 4096", 240, Layout::fragmented},
        {"mkntfs-missing", "mkntfs -Q -F -q -c 4096", 0, Layout::plain},
    };
    std::vector<Volume> volumes;
    std::uint32_t start = 2048;
    for (const Case& c : cases) {
        NtfsVolume(c.name, c.make, c.layout == Layout::fragmented ? "16M" : "64M", start, c.ntldrSectors, c.layout);
        volumes.push_back(Volume{c.name, start, &nt, c.ntldrSectors > 0, 0});
        start += 131072;
    }
    EXPECT_NE(RootIndexRootRecord("mkntfs-512-attribute-list"), 5);
    // The same list kept in the root's record.
    ChangeRootAttributeList("mkntfs-512-attribute-list", "resident-attribute-list", start, ListChange::resident);
    EXPECT_NE(RootIndexRootRecord("resident-attribute-list"), 5);
    volumes.push_back(Volume{"resident-attribute-list", start, &nt, true, 0});
    start += 131072;
    // A damaged attribute list is a read error, never a loop.
    ChangeRootAttributeList("mkntfs-512-attribute-list", "broken-attribute-list", start, ListChange::broken);
    volumes.push_back(Volume{"broken-attribute-list", start, &nt, false, 0, "Disk error"});
    start += 131072;
    // A record past the 4 GiB that sector offsets reach is a read error,
    // not the record its offset wraps to ($MFT's own, started as NTLDR).
    PointNtldrEntryAt("mkntfs-512", "ntldr-record-out-of-reach", start, 0x400000);
    volumes.push_back(Volume{"ntldr-record-out-of-reach", start, &nt, false, 0, "Disk error"});
    start += 131072;
    EXPECT_GE(NtldrRuns("mkntfs-4k-fragmented"), 3);
    BootSequence(volumes, NewDisk(start));
}

TEST_F(NtfsBootTest, ABootAreaSmallerThanTheBootCodeIsFormatImpossible) {
    const std::string image = dir.file("small.img");
    Run("truncate -s 64M " + shell_quote(image));
    std::string out;
    EXPECT_NE(
        run_captured(std::string(RSZ_PATH) + " format --fs ntfs --cluster 512 --boot-sectors 2 " + shell_quote(image),
                     &out),
        0);
    EXPECT_NE(out.find("Format impossible"), std::string::npos) << out;
    // Nothing was written.
    const std::vector<std::uint8_t> start = ReadBytes(image, 0, 8192);
    EXPECT_TRUE(std::all_of(start.begin(), start.end(), [](std::uint8_t b) { return b == 0; }));
    // Seven boot sectors hold it.
    EXPECT_EQ(
        run_captured(std::string(RSZ_PATH) + " format --fs ntfs --cluster 512 --boot-sectors 7 " + shell_quote(image),
                     &out),
        0)
        << out;
}

}  // namespace boot_loader_test
