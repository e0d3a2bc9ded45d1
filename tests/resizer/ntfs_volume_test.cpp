// NTFS volumes made by mkntfs and filled by ntfscp: recognition, the check
// with its counts and codes, label, boot-sector upkeep and stream-out,
// judged by the ntfs-3g tools.
#include <regex>

#include "fat_fixture.h"
#include "resizer/ntfs/fs_ntfs.h"

namespace ntfs_volume_test {

using namespace fattest;
using resizer::MessageRecord;
namespace msg = resizer::msg;

// The tests depend on the tools for making, filling and judging volumes, so one missing tool skips
// them all.
bool HaveNtfsTools() {
    for (const char* tool : {"mkntfs", "ntfsinfo", "ntfslabel", "ntfsfix", "ntfscp", "ntfscluster"})
        if (!wipertest::have_program(tool)) return false;
    return true;
}

// The pieces of one attribute on disk in the order of the listing, counted in clusters. An empty
// list means that nothing was found, which callers assert against before they use list[0].
struct Runs {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> list;  // (LCN, length)
};

class NtfsVolumeTest : public ::testing::Test {
protected:
    // The FAT processors are registered as well, so a volume the NTFS processor refuses is offered
    // to them too. Tests of refusal therefore ask that the result is not NTFS rather than expect
    // one certain value.
    void SetUp() override {
        if (!HaveNtfsTools()) GTEST_SKIP() << "ntfs-3g tools missing";
        resizer::ClearProcessorRegistry();
        resizer::RegisterNoFSProcessor();
        resizer::RegisterFATProcessors();
        resizer::RegisterNTFSProcessor();
        image = dir.file("ntfs.img");
    }
    void TearDown() override { resizer::ClearProcessorRegistry(); }

    // A mebibyte is 2048 sectors of 512 bytes. The ASSERT here returns from this helper and not
    // from the calling test, which then goes on with a failure recorded.
    void Make(std::uint64_t mebibytes, const std::string& options) {
        MakeEmpty(image, mebibytes * 2048);
        std::string out;
        ASSERT_EQ(run_captured("mkntfs -F -Q -q " + options + " " + shell_quote(image), &out), 0) << out;
    }
    // The bytes depend on their position and on the length of the name, so clusters that got mixed
    // up are likely to show in a comparison. The same local file is overwritten for each copy.
    void Copy(const std::string& name, std::size_t bytes) {
        const std::string local = dir.file("payload");
        {
            // The stream has to be closed before ntfscp opens the file, hence the inner block.
            std::ofstream out(local, std::ios::binary | std::ios::trunc);
            for (std::size_t i = 0; i < bytes; ++i) out.put(static_cast<char>((i * 13 + name.size()) & 0xFF));
        }
        std::string out;
        ASSERT_EQ(run_captured("ntfscp -q " + shell_quote(image) + " " + shell_quote(local) + " " + shell_quote(name), &out), 0) << out;
    }
    // The switch -n keeps ntfsfix from repairing the image. It is a judge here and must leave the
    // bytes as they are.
    bool FixAccepts(std::string* out) { return run_captured("ntfsfix -n " + shell_quote(image), out) == 0; }
    // Runs of a record's attribute (type name as ntfsinfo prints it) as
    // ntfsinfo lists them.
    Runs RunsOf(const std::string& selector, const std::string& attribute = "$DATA") {
        std::string out;
        EXPECT_EQ(run_captured("ntfsinfo -v " + selector + " " + shell_quote(image), &out), 0) << out;
        Runs runs;
        // The columns are VCN, LCN and length in hexadecimal. Only the last two are kept, and a
        // line with anything else in a column does not match.
        std::regex line(R"(^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s*$)", std::regex::multiline);
        // The space after the name keeps it from matching a longer name that begins the same way.
        const std::size_t dump = out.find("Dumping attribute " + attribute + " ");
        const std::size_t at = dump == std::string::npos ? dump : out.find("Runlist:", dump);
        if (at == std::string::npos) return runs;
        std::string rest = out.substr(at);
        // Cuts the text before the next attribute, so that its runs are not added to this one.
        // find gives npos, the largest value, when a marker is absent, so the minimum picks
        // whichever marker exists and otherwise keeps everything.
        rest = rest.substr(0, std::min(rest.find("Dumping attribute"), rest.find("End of inode reached")));
        for (std::sregex_iterator it(rest.begin(), rest.end(), line), end; it != end; ++it)
            runs.list.push_back({std::stoull((*it)[2], nullptr, 16), std::stoull((*it)[3], nullptr, 16)});
        return runs;
    }
    // Returns the first group of the pattern, or an empty string when nothing matches. The exit
    // status is not looked at, so a failed command shows up as an empty or wrong field.
    std::string Field(const std::string& command, const std::string& pattern) {
        std::string out;
        run_captured(command, &out);
        std::smatch m;
        return std::regex_search(out, m, std::regex(pattern)) ? std::string(m[1]) : std::string();
    }
    std::vector<std::uint8_t> Boot() { return ReadBytes(image, 0, 512); }
    // Byte 13 of the boot sector is the number of sectors per cluster. The sector size is fixed at
    // 512, as elsewhere in these tests.
    std::uint64_t ClusterBytes() { return std::uint64_t{Boot()[13]} * 512; }
    // The first cluster of the MFT stands at byte 48. Its low four bytes are enough for images
    // this small.
    std::uint64_t MftOffset() {
        const auto b = Boot();
        return std::uint64_t{Le(b, 48, 4)} * b[13] * 512;
    }

    wipertest::TempDir dir;
    std::string image;
};

// Low byte first, the order in which labels stand on disk and in the parameters.
std::vector<std::uint8_t> Utf16(const std::u16string& s) {
    std::vector<std::uint8_t> out;
    for (char16_t c : s) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return out;
}

TEST_F(NtfsVolumeTest, RecognisesVolumesOfEveryClusterSize) {
    // From 1 to 128 sectors per cluster, both ends of the range.
    for (unsigned cluster : {512u, 1024u, 4096u, 65536u}) {
        SCOPED_TRACE(cluster);
        Make(cluster == 65536 ? 96 : 24, "-c " + std::to_string(cluster) + " -L Daten");
        // The files have 5000, 75000 and 145000 bytes, together the 225000 expected below.
        for (int i = 0; i < 3; ++i) Copy("file" + std::to_string(i) + ".bin", 5000 + 70000 * i);
        const Analysis a = Analyse(image, Depth::Strict);
        ASSERT_EQ(a.record, nullptr) << Text(a.record);
        const resizer::PartitionParameters& p = a.params;
        EXPECT_EQ(p.fsIndex, resizer::kFsNtfs);
        EXPECT_EQ(p.checked, 1);
        EXPECT_EQ(p.blockSize, cluster / 512);
        // The total sector count at byte 40 leaves out the backup boot sector. The division drops
        // a rest too small for a whole cluster.
        const std::uint64_t total = Le(Boot(), 40, 4);
        EXPECT_EQ(p.blockCount, total / (cluster / 512));
        EXPECT_EQ(p.fsSize, p.blockCount * p.blockSize + 1) << "backup boot sector after the last cluster";
        const std::string free = Field("ntfscluster -f " + shell_quote(image), R"(bytes of free space\s*:\s*(\d+))");
        EXPECT_EQ(p.freeBlocks * cluster, std::stoull(free));
        EXPECT_EQ(std::vector<std::uint8_t>(p.label, p.label + 10), Utf16(u"Daten"));
        EXPECT_EQ(p.label[10] | p.label[11], 0);
        const std::vector<std::uint8_t> boot = Boot();
        // The serial number is the eight bytes at offset 72 of the boot sector, taken over
        // unchanged.
        EXPECT_EQ(std::vector<std::uint8_t>(p.volumeId, p.volumeId + 8),
                  std::vector<std::uint8_t>(boot.begin() + 72, boot.begin() + 80));
        EXPECT_EQ(p.fileCount, 3u);
        EXPECT_EQ(p.directoryCount, 1u);
        EXPECT_EQ(p.dataBytes, 3u * 5000 + 70000 + 140000);
        EXPECT_EQ(p.fsWordsA[6], 1024u);
        const std::string records = Field("ntfscluster -f " + shell_quote(image), R"(initialized mft records\s*:\s*(\d+))");
        EXPECT_EQ(p.fsWordsA[7], std::stoul(records));
        const std::string inUse = Field("ntfscluster -f " + shell_quote(image), R"(mft records in use\s*:\s*(\d+))");
        // This counts the free records, so it is the difference of the tool's two figures.
        EXPECT_EQ(p.fsWordB, std::stoul(records) - std::stoul(inUse));
        // $LogFile's clusters, and the carried clusters in every slot the
        // cluster size allows.
        std::uint64_t log = 0;
        // The log may lie in several runs, so all their lengths are added up.
        for (auto& r : RunsOf("-i 2").list) log += r.second;
        EXPECT_EQ(p.fsWordsC[6], log);
        EXPECT_NE(p.fsWordsC[8], 0u);
        EXPECT_LT(p.fsWordsC[8], p.blockCount - p.freeBlocks);
        // Slot i stands for clusters of blockSize << i sectors, and 128 sectors is the limit. A
        // 4096-byte cluster has 8 sectors: slots 0 to 4 (8 to 128) hold the count and 5 to 7 hold
        // 0. At 65536 bytes only slot 0 is filled.
        for (unsigned i = 0; i < 8; ++i)
            EXPECT_EQ(p.fsWordsC[8 + i], (cluster / 512) << i <= 128 ? p.fsWordsC[8] : 0u) << i;
        EXPECT_EQ(p.fsWordsC[17], 0u);
    }
}

TEST_F(NtfsVolumeTest, LargeDirectoryIndexIsChecked) {
    Make(24, "-c 4096");
    // Sixty long names are more than a record of 1024 bytes can hold, which forces the directory
    // into index blocks outside the MFT.
    for (int i = 0; i < 60; ++i) Copy("a_rather_long_file_name_to_fill_the_index_" + std::to_string(i) + ".txt", 10);
    Analysis a = Analyse(image, Depth::Strict);
    ASSERT_EQ(a.record, nullptr) << Text(a.record);
    EXPECT_EQ(a.params.fileCount, 60u);
    EXPECT_EQ(a.params.dataBytes, 600u);
    // The root's entries no longer fit in its record: index blocks, one at
    // a non-zero VCN at least, count as metadata.
    Runs root = RunsOf("-i 5", "$INDEX_ALLOCATION");
    ASSERT_FALSE(root.list.empty());
    EXPECT_GE(a.params.fsWordsC[16], 8u);

    // A torn index block.
    WriteBytes(image, root.list[0].first * ClusterBytes(), {'X', 'N', 'D', 'X'});
    a = Analyse(image, Depth::Strict);
    // The block's magic no longer reads INDX. The volume keeps its NTFS index all the same: damage
    // behind the boot sector changes the message, not the recognition.
    EXPECT_EQ(a.record, msg::IndexCorrupted) << Text(a.record);
    EXPECT_EQ(a.params.fsIndex, resizer::kFsNtfs);
    // The lenient check does not read indexes.
    EXPECT_EQ(Analyse(image, Depth::Lenient).record, nullptr);
}

TEST_F(NtfsVolumeTest, DamagedBootSectorsAreNotNtfs) {
    Make(8, "-c 1024");
    // The intact sector is kept as the base of each case and supplies the mirror's cluster number
    // for one of them.
    const std::vector<std::uint8_t> good = Boot();
    struct Case {
        const char* what;
        std::size_t offset;
        std::vector<std::uint8_t> bytes;
    };
    // Each case changes one field. Byte 50 is the third byte of the MFT's cluster number, so
    // setting it to 1 adds 65536 clusters, while 8 MiB in clusters of 1 KiB has about 8192. Three
    // clusters per record would make 3072 bytes, which is no power of two.
    const Case cases[] = {
        {"2048 bytes per sector", 11, {0x00, 0x08}},
        {"OEM id NTFS followed by other text", 3, {'N', 'T', 'F', 'S', '-', '-', '-', '-'}},
        {"three clusters per record", 64, {0x03}},
        {"no signature", 510, {0x55, 0x55}},
        {"cluster size 3", 13, {0x03}},
        {"MFT at the mirror", 48, {good[56], good[57], good[58], good[59]}},
        {"MFT past the volume", 50, {0x01}},
        {"zero record-size byte", 64, {0x00}},
    };
    for (const Case& c : cases) {
        // The whole sector is put back first, so the damage of one case does not carry over into
        // the next.
        WriteBytes(image, 0, good);
        WriteBytes(image, c.offset, c.bytes);
        const Analysis a = Analyse(image, Depth::Superblock);
        EXPECT_NE(a.params.fsIndex, resizer::kFsNtfs) << c.what;
    }
    WriteBytes(image, 0, good);
    // The intact sector is still recognised, so the refusals above come from the changed bytes and
    // not from the image.
    EXPECT_EQ(Analyse(image, Depth::Superblock).params.fsIndex, resizer::kFsNtfs);
    // 0xF6 is 1 KiB records; with 2-sector clusters a byte of 1 means one cluster.
    WriteBytes(image, 64, {0x01});
    // One cluster of 1024 bytes is the same record size as 0xF6, which is -10 and means 2 to the
    // power of 10. The volume has to pass just as before.
    EXPECT_EQ(Analyse(image, Depth::Strict).record, nullptr);

    // A partition shorter than the volume.
    WriteBytes(image, 0, good);
    // The volume has 16384 sectors and the partition is given 100 fewer. The boot sector is sound,
    // so this is an NTFS volume with a wrong size and not an unknown one.
    const Analysis shortPart = Analyse(image, Depth::Superblock, 0, 8 * 2048 - 100);
    EXPECT_EQ(shortPart.record, msg::InvalidPartitionSize);
    EXPECT_EQ(shortPart.params.fsIndex, resizer::kFsNtfs);
}

TEST_F(NtfsVolumeTest, RecordDamageAndBitmapContradictions) {
    Make(16, "-c 4096");
    Copy("one.bin", 30000);
    Copy("two.bin", 9000);
    const std::string pristine = dir.file("pristine.img");
    // Every kind of damage starts from this copy, so each expected code belongs to one fault
    // alone.
    ASSERT_EQ(run_command("cp " + shell_quote(image) + " " + shell_quote(pristine)), 0);
    const auto restore = [&] { ASSERT_EQ(run_command("cp " + shell_quote(pristine) + " " + shell_quote(image)), 0); };
    const std::uint64_t mft = MftOffset();
    // Records are 1024 bytes long, and the low ones used here are taken to lie in one piece from
    // the start of the MFT.
    const auto record = [&](unsigned n) { return mft + 1024ull * n; };

    // An in-use record whose update sequence count is wrong.
    PutLe(image, record(1) + 6, 2, 2);
    // A record of two sectors needs a count of 3, one number and two saved words. It now says 2.
    EXPECT_EQ(Analyse(image, Depth::Strict).record, msg::FileRecordCorrupted);
    restore();
    // The same in a free record past the system files is accepted.
    const std::uint64_t count = Analyse(image, Depth::Strict).params.fsWordsA[7];
    // Record 40 must lie inside the MFT, or the damage below would hit bytes that belong to no
    // record.
    ASSERT_GT(count, 40u);
    PutLe(image, record(40) + 6, 2, 2);
    EXPECT_EQ(Analyse(image, Depth::Strict).record, nullptr);
    restore();

    // The MFT bitmap says record 40 is in use: only the strict check sees it.
    const Runs mftBitmap = RunsOf("-i 0", "$BITMAP");
    ASSERT_FALSE(mftBitmap.list.empty());
    const std::uint64_t bitmapAt = mftBitmap.list[0].first * ClusterBytes();
    // One bit per record: record 40 is bit 0 of byte 40 / 8 = 5.
    std::vector<std::uint8_t> byte = ReadBytes(image, bitmapAt + 5, 1);
    byte[0] |= 1;
    WriteBytes(image, bitmapAt + 5, byte);
    EXPECT_EQ(Analyse(image, Depth::Strict).record, msg::MftBitmapCorrupted);
    EXPECT_EQ(Analyse(image, Depth::Lenient).record, nullptr);
    restore();

    // A cluster of one.bin marked free in $Bitmap.
    const Runs bitmap = RunsOf("-i 6");
    const Runs one = RunsOf("-F one.bin");
    ASSERT_FALSE(bitmap.list.empty());
    ASSERT_FALSE(one.list.empty());
    const std::uint64_t cluster = one.list[0].first;
    // About 4096 clusters need 512 bytes of bitmap, which fit in one cluster of 4096 bytes. The
    // first run therefore covers any cluster of this volume.
    const std::uint64_t at = bitmap.list[0].first * ClusterBytes() + cluster / 8;
    byte = ReadBytes(image, at, 1);
    // Clears just this bit. The other seven belong to neighbouring clusters and must keep their
    // state.
    byte[0] &= static_cast<std::uint8_t>(~(1u << (cluster % 8)));
    WriteBytes(image, at, byte);
    EXPECT_EQ(Analyse(image, Depth::Strict).record, msg::BlockBitmapCorrupted);
    restore();

    // A cluster marked used that nothing references: tolerated and flagged,
    // and not carried.
    const Analysis before = Analyse(image, Depth::Strict);
    // A cluster close to the end of the volume, where so small a set of files has not reached. The
    // free count falling by one further down confirms that it was free.
    const std::uint64_t spare = before.params.blockCount - 10;
    const std::uint64_t spareAt = bitmap.list[0].first * ClusterBytes() + spare / 8;
    byte = ReadBytes(image, spareAt, 1);
    byte[0] |= static_cast<std::uint8_t>(1u << (spare % 8));
    WriteBytes(image, spareAt, byte);
    Analysis after = Analyse(image, Depth::Strict);
    ASSERT_EQ(after.record, nullptr) << Text(after.record);
    // Flag 8 tells of used clusters without an owner. They reduce the free count but are left out
    // of the carried clusters, as no structure leads to them.
    EXPECT_EQ(after.params.fsFlags & 8, 8u);
    EXPECT_EQ(after.params.fsWordsC[8], before.params.fsWordsC[8]);
    EXPECT_EQ(after.params.freeBlocks + 1, before.params.freeBlocks);
    restore();

    // two.bin's data run pointed at one.bin's clusters.
    const Runs two = RunsOf("-F two.bin");
    ASSERT_FALSE(two.list.empty());
    const std::string inode = Field("ntfsinfo -F two.bin " + shell_quote(image), R"(Dumping Inode (\d+))");
    ASSERT_FALSE(inode.empty());
    std::vector<std::uint8_t> rec = ReadBytes(image, record(std::stoul(inode)), 1024);
    // Find the pair 0x?1 <len> <lcn...> of two.bin's first run and move it.
    bool patched = false;
    // Attributes start at multiples of 8, so trying each such offset finds the unnamed header
    // without walking the list. Type 0x80 is $DATA, and the byte 1 at +8 says that it is
    // non-resident.
    for (std::size_t p = 0; p + 8 < rec.size() && !patched; p += 8) {
        if (Le(rec, p, 4) != 0x80 || rec[p + 8] != 1) continue;
        const std::size_t pairs = p + Le(rec, p + 32, 2);
        // The pair begins with a byte of two widths, the length's below and the delta's above. The
        // delta bytes follow the length bytes, hence the index 1 + lw + k.
        const unsigned lw = rec[pairs] & 0xF, dw = rec[pairs] >> 4;
        // The first delta of a list counts from 0, so one.bin's cluster number can be put in
        // directly. The width stays as it is, so the record keeps its size and the rest of its
        // layout.
        for (unsigned k = 0; k < dw; ++k)
            rec[pairs + 1 + lw + k] = static_cast<std::uint8_t>(one.list[0].first >> (8 * k));
        patched = true;
    }
    // Without this a search that found nothing would write the record back unchanged.
    ASSERT_TRUE(patched);
    WriteBytes(image, record(std::stoul(inode)), rec);
    // The clusters now have two owners. Marking a cluster that is already marked is reported as a
    // damaged run list, not as a damaged bitmap.
    EXPECT_EQ(Analyse(image, Depth::Strict).record, msg::RunlistCorrupted);
}

TEST_F(NtfsVolumeTest, LabelIsWrittenWhereTheToolsReadIt) {
    Make(16, "-L Alt");
    const Analysis a = Analyse(image, Depth::Strict);
    ASSERT_EQ(a.record, nullptr);
    // Record 3 is the $Volume file, which holds the label in its $VOLUME_NAME attribute.
    const std::uint64_t record3 = MftOffset() + 3 * 1024;
    // Bytes 4 and 5 of a record give the offset of its update sequence array, whose first word is
    // the sequence number. The offset is looked up at each call, not assumed.
    const auto usn = [&] { return Le(ReadBytes(image, record3 + Le(ReadBytes(image, record3, 8), 4, 2), 2), 0, 2); };
    const std::uint32_t before = usn();

    const auto setLabel = [&](const std::vector<std::uint8_t>& utf16) {
        // Each call works on a fresh copy of the first analysis and hands it back, so the caller
        // sees the label as SetPartitionLabel left it.
        resizer::PartitionParameters params = a.params;
        bool ok = false;
        // The disk lives inside the lambda, so it is flushed and closed before a tool opens the
        // image.
        wipertest::Guarded<disk_u> disk(image, false, &ok);
        EXPECT_TRUE(ok);
        params.disk = &disk;
        resizer::PartitionOptions opts;
        opts.setLabel = 1;
        // Copies just the units given. What follows has to be zero already, as that is how a label
        // shorter than the field ends.
        std::copy(utf16.begin(), utf16.end(), opts.label);
        std::uint8_t modified = 0;
        const MessageRecord* r = resizer::SetPartitionLabel(&params, &opts, &modified);
        EXPECT_TRUE(disk.flush());
        return std::make_pair(r, params);
    };
    auto [r1, p1] = setLabel(Utf16(u"Gelöscht-Ω"));
    ASSERT_EQ(r1, nullptr) << Text(r1);
    EXPECT_EQ(std::vector<std::uint8_t>(p1.label, p1.label + 20), Utf16(u"Gelöscht-Ω"));
    // The pattern takes the text from the first character that is not a space to the end of the
    // line, so a label with spaces comes back whole.
    EXPECT_EQ(Field("ntfslabel " + shell_quote(image), R"((\S.*))"), "Gelöscht-Ω");
    std::string out;
    EXPECT_TRUE(FixAccepts(&out)) << out;
    // 32 units fill 64 bytes, so this label has no zero behind it to mark its end.
    auto [r2, p2] = setLabel(Utf16(u"A label of exactly thirty-two ch"));
    ASSERT_EQ(r2, nullptr) << Text(r2);
    EXPECT_EQ(Field("ntfslabel " + shell_quote(image), R"((\S.*))"), "A label of exactly thirty-two ch");
    // Two labels have been written since the number was read, and each write of the record adds
    // one.
    EXPECT_EQ(usn(), before + 2) << "every write counts the update sequence on";
    EXPECT_EQ(Analyse(image, Depth::Strict).record, nullptr);

    // All zeros: an empty $VOLUME_NAME.
    auto [r3, p3] = setLabel({});
    ASSERT_EQ(r3, nullptr) << Text(r3);
    EXPECT_EQ(Field("ntfslabel " + shell_quote(image), R"((\S.*))"), "");
    EXPECT_TRUE(FixAccepts(&out)) << out;
    const Analysis back = Analyse(image, Depth::Strict);
    // A volume with an empty label is still a sound one, and the label reads back as zeros.
    EXPECT_EQ(back.record, nullptr);
    EXPECT_EQ(back.params.label[0], 0);
}

TEST_F(NtfsVolumeTest, BootSectorUpkeepWritesBothCopies) {
    Make(16, "-c 2048");
    const Analysis a = Analyse(image, Depth::Strict);
    ASSERT_EQ(a.record, nullptr);
    bool ok = false;
    wipertest::Guarded<disk_u> disk(image, false, &ok);
    ASSERT_TRUE(ok);
    {
        resizer::NTFSProcessor p;
        p.SetPlacement(&disk, 0, 0, disk.sector_count(), nullptr, nullptr, nullptr);
        // Placement and the analysed parameters must both be set first: they tell the processor
        // where the volume lies and where its backup boot sector belongs.
        p.SetParameters(&a.params);
        resizer::PartitionOptions opts;
        p.start = 0;
        opts.hiddenBase = 0;
        p.UpdateBootSector(&opts);
        EXPECT_TRUE(disk.flush());
    }
    const std::vector<std::uint8_t> boot = Boot();
    std::uint16_t heads = 0, spt = 0;
    // Sectors per track stand at byte 24 of the boot sector and heads at byte 26. Both must now
    // agree with the geometry the disk reports.
    disk.Geometry(&heads, &spt);
    EXPECT_EQ(Le(boot, 24, 2), spt);
    EXPECT_EQ(Le(boot, 26, 2), heads);
    // The image is read after the flush. The backup is the last sector of the partition, and it
    // has to equal the first one byte for byte.
    EXPECT_EQ(ReadBytes(image, (disk.sector_count() - 1) * 512, 512), boot);
    std::string out;
    EXPECT_TRUE(FixAccepts(&out)) << out;

    // mkntfs keeps $MFTMirr in the middle cluster: referenced, so no
    // middle backup.
    EXPECT_EQ(a.params.fsWordsC[17], 0u);
}

TEST_F(NtfsVolumeTest, StreamOutCopiesEveryClusterInUse) {
    Make(16, "-c 1024");
    Copy("data.bin", 200000);
    const Analysis a = Analyse(image, Depth::Strict);
    ASSERT_EQ(a.record, nullptr);
    const std::string target = dir.file("target.img");
    // The target has the size of the source and starts out empty, so what is found there later was
    // put there by the copy.
    MakeEmpty(target, 16 * 2048);
    bool ok = false;
    wipertest::Guarded<disk_u> source(image, false, &ok);
    ASSERT_TRUE(ok);
    wipertest::Guarded<disk_u> sink(target, false, &ok);
    ASSERT_TRUE(ok);
    resizer::NTFSProcessor p;
    p.SetPlacement(&source, 0, 0, source.sector_count(), nullptr, nullptr, nullptr);
    resizer::NoFSProcessor raw;
    raw.SetPlacement(&sink, 0, 0, sink.sector_count(), nullptr, nullptr, nullptr);
    p.ReadSuperblock();
    // The raw processor must count in the clusters of the source, and these are known once
    // ReadSuperblock has run. Hence this order, with StreamOut last.
    raw.ForceBlockSize(&p);
    p.StreamOut(&raw, nullptr);
    EXPECT_TRUE(sink.flush());
    EXPECT_EQ(raw.sectorsWritten, raw.progressTotal);
    // Progress counts sectors, and a cluster of 1024 bytes has two. Free and bad clusters are not
    // copied and so do not count.
    EXPECT_EQ(raw.progressTotal, 2 * (a.params.blockCount - a.params.freeBlocks - a.params.badBlocks));
    // Every cluster of data.bin arrived.
    for (auto& run : RunsOf("-F data.bin").list)
        EXPECT_EQ(ReadBytes(target, run.first * 1024, run.second * 1024), ReadBytes(image, run.first * 1024, run.second * 1024));
    // The copy is a volume the tools read.
    std::string out;
    // The file comparison covers data alone. This one shows that the boot sector and the system
    // files arrived well enough for a tool to open the volume.
    EXPECT_EQ(run_captured("ntfsinfo -m " + shell_quote(target), &out), 0) << out;
}

// Damaged records and index blocks give a coded message, never a crash, a
// hang or an internal error.
TEST_F(NtfsVolumeTest, RandomDamageGivesCodedMessages) {
    Make(16, "-c 1024");
    for (int i = 0; i < 40; ++i) Copy("name_number_" + std::to_string(i) + ".txt", 100 * i);
    const std::uint64_t mft = MftOffset();
    const Runs root = RunsOf("-i 5", "$INDEX_ALLOCATION");
    ASSERT_FALSE(root.list.empty());
    const std::uint64_t index = root.list[0].first * ClusterBytes();
    // The first 64 records, which take in the system files and the small files copied above.
    const std::vector<std::uint8_t> records = ReadBytes(image, mft, 64 * 1024);
    const std::vector<std::uint8_t> block = ReadBytes(image, index, 4096);
    // A fixed seed gives the same damage in each run, so the round number in a failure is enough
    // to find it again.
    std::uint32_t seed = 12345;
    // A linear congruential generator modulo 2 to the power of 32. Its low bits repeat after few
    // steps, so the lowest eight are dropped.
    const auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (int round = 0; round < 300; ++round) {
        // Each round starts from the intact bytes, so damage does not pile up and a failing round
        // stands by itself.
        std::vector<std::uint8_t> r = records, b = block;
        for (int k = 0; k < 4; ++k) {
            // About one change in four goes to the index block and the rest to the records.
            const bool inIndex = next() % 4 == 0;
            std::vector<std::uint8_t>& target = inIndex ? b : r;
            target[next() % target.size()] = static_cast<std::uint8_t>(next());
        }
        WriteBytes(image, mft, r);
        WriteBytes(image, index, b);
        for (Depth depth : {Depth::Lenient, Depth::Strict}) {
            const Analysis a = Analyse(image, depth);
            // No message is a valid result too, as the changed bytes may lie where nothing reads
            // them or may happen to make sense. What is refused is a message with code 1.
            if (a.record != nullptr) {
                EXPECT_NE(a.record->code, 1) << round << ": " << a.record->text;
            }
        }
    }
    WriteBytes(image, mft, records);
    WriteBytes(image, index, block);
    // With the saved bytes back the volume passes again, so the checks themselves changed nothing
    // on the image.
    EXPECT_EQ(Analyse(image, Depth::Strict).record, nullptr);
}

TEST_F(NtfsVolumeTest, DamageTheWalkFindsAndTheLenientCheckSkips) {
    Make(16, "-c 4096");
    Copy("one.bin", 30000);
    for (int i = 0; i < 60; ++i) Copy("a_rather_long_file_name_to_fill_the_index_" + std::to_string(i) + ".txt", 10);
    // The volume must be sound to begin with, or the codes below could come from something other
    // than the damage done here.
    ASSERT_EQ(Analyse(image, Depth::Strict).record, nullptr);
    const std::string pristine = dir.file("pristine.img");
    ASSERT_EQ(run_command("cp " + shell_quote(image) + " " + shell_quote(pristine)), 0);
    const auto restore = [&] { ASSERT_EQ(run_command("cp " + shell_quote(pristine) + " " + shell_quote(image)), 0); };

    // A cluster of one.bin marked free in $Bitmap: the lenient check reads
    // no run list but those of the system files.
    const Runs bitmap = RunsOf("-i 6");
    const Runs one = RunsOf("-F one.bin");
    ASSERT_FALSE(bitmap.list.empty());
    ASSERT_FALSE(one.list.empty());
    const std::uint64_t cluster = one.list[0].first;
    const std::uint64_t at = bitmap.list[0].first * ClusterBytes() + cluster / 8;
    std::vector<std::uint8_t> byte = ReadBytes(image, at, 1);
    byte[0] &= static_cast<std::uint8_t>(~(1u << (cluster % 8)));
    WriteBytes(image, at, byte);
    EXPECT_EQ(Analyse(image, Depth::Lenient).record, nullptr);
    // Only the walk over all records learns that one.bin owns this cluster. That is why the
    // lenient check just above could not notice the missing bit.
    EXPECT_EQ(Analyse(image, Depth::Strict).record, msg::BlockBitmapCorrupted);
    restore();

    // one.bin's record in use without its "FILE" magic.
    const std::string inode = Field("ntfsinfo -F one.bin " + shell_quote(image), R"(Dumping Inode (\d+))");
    ASSERT_FALSE(inode.empty());
    // The record keeps its flags and its bit in the MFT bitmap and loses just the four bytes of
    // magic. The strict check therefore expects a record here, and the lenient one does not look
    // at it.
    WriteBytes(image, MftOffset() + 1024ull * std::stoul(inode), {'X', 'X', 'X', 'X'});
    EXPECT_EQ(Analyse(image, Depth::Strict).record, msg::FileRecordCorrupted);
    EXPECT_EQ(Analyse(image, Depth::Lenient).record, nullptr);
    restore();

    // A sound index block (magic and update sequence intact) whose first
    // entry has a length no entry can have.
    const Runs root = RunsOf("-i 5", "$INDEX_ALLOCATION");
    ASSERT_FALSE(root.list.empty());
    const std::uint64_t block = root.list[0].first * ClusterBytes();
    // The index header starts at byte 24 of the block. Its first word is the offset of the first
    // entry, counted from the header and not from the block.
    const std::uint64_t entry = block + 24 + Le(ReadBytes(image, block + 24, 4), 0, 4);
    ASSERT_LT(entry + 10, block + 510) << "the entry's length lies in the first sector, before its check bytes";
    // The length stands at +8 of an entry. 3 is less than the 16 bytes an entry's own header takes
    // and no multiple of 8. A reader that trusted it would step into the middle of the entry.
    PutLe(image, entry + 8, 3, 2);
    EXPECT_EQ(Analyse(image, Depth::Strict).record, msg::IndexCorrupted);
    restore();

    // 4096-byte sectors are not this processor's NTFS.
    Make(16, "-s 4096 -c 4096");
    EXPECT_NE(Analyse(image, Depth::Superblock).params.fsIndex, resizer::kFsNtfs);
}

}  // namespace ntfs_volume_test
