// Files that outgrow their FILE record, on volumes made by mkntfs and judged
// by the ntfs-3g tools: many named streams move into extension records
// under an attribute list, a file of thousands of fragments spreads its run
// list over extents, the MFT itself grows past record 0 with its second
// extent in record 15, and a damaged list that would read itself for ever
// is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "filesys/driver_adapters.h"
#include "filesys/driver_factory.h"
#include "filesys/ntfs/attribute.h"
#include "filesys/ntfs/attribute_list.h"
#include "filesys/ntfs/file_record.h"
#include "filesys/ntfs/mft.h"
#include "filesys/ntfs/ntfs_driver.h"
#include "filesys/ntfs/record_table.h"
#include "image_file.h"
#include "ntfs_images.h"
#include "runtime/le_bytes.h"
#include "seeded_bytes.h"
#include "temp_dir.h"
#include "test_device.h"

namespace ntfs_extension_test {

using wipertest::shell_quote;
using wipertest::write_bytes;

// The data of these files were first made with this start.
std::vector<std::uint8_t> Fill(std::size_t size, std::uint32_t seed) { return wipertest::seeded_bytes(size, seed, 7); }

int Fsdrv(const std::string& image, const std::string& arguments, std::string* out) {
    return wipertest::run_captured(std::string(FSDRV_PATH) + " " + shell_quote(image) + " " + arguments + " 2>&1", out);
}

// The attribute types of a record in the order fsdrv's record listing
// gives them.
std::vector<std::string> TypesOf(const std::string& listing) {
    std::vector<std::string> types;
    for (std::size_t at = 0; (at = listing.find("attribute: ", at)) != std::string::npos; at += 11)
        types.push_back(listing.substr(at + 11, listing.find(' ', at + 11) - at - 11));
    return types;
}

// A volume opened in process through the adapters, with the driver at hand.
class NtfsGrowth : public ::testing::Test {
protected:
    void SetUp() override {
        if (!filesystest::have_ntfs_tools()) GTEST_SKIP() << "mkntfs or the ntfs-3g tools are missing";
        image = dir.file("ntfs.img");
        mnt = dir.file("mnt");
    }
    void Open() {
        device = std::make_unique<filesystest::TestDevice>(image);
        auto made = create_fs_driver(*device, 0, device->sector_count());
        ASSERT_NE(made, nullptr);
        driver = dynamic_cast<ntfs::NTFSDriver*>(made.get());
        ASSERT_NE(driver, nullptr);
        root = std::make_unique<FileSystemDriver::RootDirReference>(std::move(made));
    }
    void Close() {
        root.reset();
        device.reset();
        driver = nullptr;
    }

    wipertest::TempDir dir;
    std::string image, mnt;
    std::unique_ptr<filesystest::TestDevice> device;
    ntfs::NTFSDriver* driver = nullptr;
    std::unique_ptr<FileSystemDriver::RootDirReference> root;
};

// Streams of every size: most stay resident, every seventh goes into
// clusters; the base record keeps $STANDARD_INFORMATION and then the list.
TEST_F(NtfsGrowth, ManyNamedStreamsMoveIntoExtensionRecords) {
    ASSERT_EQ(filesystest::make_ntfs_image(image, 32u << 20, "-c 4096"), "");
    write_bytes(dir.file("data"), Fill(30000, 1));
    ASSERT_EQ(filesystest::in_ntfs_mount(image, mnt, "cp " + shell_quote(dir.file("data")) + " streams"), "");
    const std::int64_t number = filesystest::ntfs_record_of(image, "streams");
    ASSERT_GT(number, 15);
    std::string out;
    ASSERT_EQ(Fsdrv(image, "df", &out), 0) << out;
    const std::string free_before = out;
    constexpr int kStreams = 80;
    Open();
    {
        Processor::MutexLock lock(driver->structure_lock());
        ntfs::FileRecordRef record(*driver, driver->record_table().OpenRecord(static_cast<std::uint64_t>(number)));
        for (int i = 0; i < kStreams; ++i) {
            std::u16string name = u"stream_";
            for (char c : std::to_string(i)) name += static_cast<char16_t>(c);
            const std::vector<std::uint8_t> value = Fill(i % 7 == 0 ? 3000 + i : 20 + i, 100 + i);
            ntfs::AttributeRef stream(*record, record->CreateAttribute(ntfs::kTypeData, name, true));
            ASSERT_TRUE(stream);
            ASSERT_EQ(stream->Write(0, static_cast<std::uint32_t>(value.size()), value.data()), value.size()) << i;
            write_bytes(dir.file("stream_" + std::to_string(i)), value);
        }
        EXPECT_TRUE(record->HasAttributeList());
        // Every stream is found again by name through the list.
        for (int i = 0; i < kStreams; i += 9) {
            std::u16string name = u"stream_";
            for (char c : std::to_string(i)) name += static_cast<char16_t>(c);
            ntfs::AttributeRef stream(*record, record->OpenAttribute(ntfs::kTypeData, 0, name));
            ASSERT_TRUE(stream) << i;
            EXPECT_EQ(stream->GetDataSize(), i % 7 == 0 ? 3000u + i : 20u + i);
        }
    }
    Close();
    ASSERT_EQ(Fsdrv(image, "record " + std::to_string(number), &out), 0) << out;
    const std::vector<std::string> types = TypesOf(out);
    ASSERT_GE(types.size(), 2u) << out;
    EXPECT_EQ(types[0], "0x10");
    EXPECT_EQ(types[1], "0x20") << out;
    EXPECT_EQ(filesystest::ntfs_tools_complaints(image), "");
    if (filesystest::can_mount_ntfs() && wipertest::have_program("getfattr")) {
        std::string script = "cmp streams " + shell_quote(dir.file("data"));
        for (int i = 0; i < kStreams; ++i)
            script += " && getfattr --only-values -n user.stream_" + std::to_string(i) +
                      " streams | cmp - " + shell_quote(dir.file("stream_" + std::to_string(i)));
        EXPECT_EQ(filesystest::in_ntfs_mount(image, mnt, script), "");
    }
    // Growing and shrinking the file's data goes on with the list, and
    // removing the file frees every record and cluster it held.
    ASSERT_EQ(Fsdrv(image, "truncate /streams 200000", &out), 0) << out;
    ASSERT_EQ(Fsdrv(image, "truncate /streams 10", &out), 0) << out;
    EXPECT_EQ(filesystest::ntfs_tools_complaints(image), "");
    ASSERT_EQ(Fsdrv(image, "rm /streams", &out), 0) << out;
    EXPECT_EQ(filesystest::ntfs_tools_complaints(image), "");
    ASSERT_EQ(Fsdrv(image, "df", &out), 0) << out;
    // The copy ntfs-3g made held 8 clusters; they are free again too.
    EXPECT_NE(out, free_before);
    EXPECT_EQ(Fsdrv(image, "record " + std::to_string(number), &out), 0);
    EXPECT_NE(out.find("flags: 0x0"), std::string::npos) << out;
}

// Free space cut into single clusters: a file then takes thousands of runs
// over many extents, and the MFT, grown one cluster at a time for new
// files, outgrows record 0 and puts its second extent into record 15.
TEST_F(NtfsGrowth, MftAndFilesGrowOverFragmentedSpace) {
    ASSERT_EQ(filesystest::make_ntfs_image(image, 16u << 20, "-c 4096"), "");
    Open();
    const std::vector<std::uint8_t> cluster = Fill(4096, 3);
    std::uint64_t kept_clusters = 0;
    {
        std::unique_ptr<o_file> kept(root->create_file(u"\\kept"));
        std::unique_ptr<o_file> gone(root->create_file(u"\\gone"));
        ASSERT_TRUE(kept && gone);
        for (;;) {
            std::size_t done = 0;
            kept->write(cluster.data(), cluster.size(), done);
            if (done < cluster.size()) break;
            ++kept_clusters;
            gone->write(cluster.data(), cluster.size(), done);
            if (done < cluster.size()) break;
        }
    }
    ASSERT_GT(kept_clusters, 1000u);
    // Full: the short write truncated nothing already written.
    root->remove_file(u"\\gone");
    ASSERT_FALSE(root->failed()) << root->error();
    root->create_dir(u"\\many");
    ASSERT_FALSE(root->failed());
    ntfs::BaseFileRecordImpl& mft = driver->mft().own_record();
    int files = 0;
    int after_list = -1;
    while (files < 4000 && (after_list < 0 || files < after_list + 300)) {
        std::unique_ptr<o_file> file(root->create_file((u"\\many\\file_" + std::u16string(1, u'a' + files % 26) +
                                                        std::u16string(1, u'0' + files / 26 % 10) +
                                                        std::u16string(1, u'0' + files / 260 % 10) +
                                                        std::u16string(1, u'0' + files / 2600))
                                                           .c_str()));
        ASSERT_NE(file, nullptr) << files << " " << root->error();
        ++files;
        if (after_list < 0 && mft.HasAttributeList()) after_list = files;
    }
    ASSERT_GE(after_list, 0) << "the MFT never needed a second record";
    Close();

    std::string out;
    ASSERT_EQ(Fsdrv(image, "record 0", &out), 0) << out;
    EXPECT_NE(out.find("attribute: 0x20"), std::string::npos) << out;
    // The base record keeps the clusters of records 0 to 15.
    EXPECT_NE(out.find("attribute: 0x80 - nonresident 0 3 "), std::string::npos) << out;
    ASSERT_EQ(Fsdrv(image, "record 15", &out), 0) << out;
    EXPECT_NE(out.find("attribute: 0x80 - nonresident 4 "), std::string::npos) << out;
    EXPECT_EQ(filesystest::ntfs_tools_complaints(image), "");
    ASSERT_EQ(Fsdrv(image, "ls /many", &out), 0) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), files);
    if (filesystest::can_mount_ntfs()) {
        std::vector<std::uint8_t> whole;
        for (std::uint64_t i = 0; i < kept_clusters; ++i) whole.insert(whole.end(), cluster.begin(), cluster.end());
        write_bytes(dir.file("kept"), whole);
        EXPECT_EQ(filesystest::in_ntfs_mount(image, mnt,
                                             "test \"$(ls many | wc -l)\" = " + std::to_string(files) +
                                                 " && cmp kept " + shell_quote(dir.file("kept")) +
                                                 " && find . -exec stat -c %n {} + > /dev/null"),
                  "");
    }

    // A damaged list whose entry for the MFT's second extent names a record
    // inside that extent would read that record to find itself: 13.
    std::vector<std::uint8_t> bytes = filesystest::read_file(image);
    const std::uint64_t mft_at = Processor::Get64(bytes.data() + 0x30) * 4096;
    std::uint8_t* record0 = bytes.data() + mft_at;
    ntfs::UndoFixups(record0, ntfs::kMinFileRecordUsaOffset, 1024);
    bool patched = false;
    for (ntfs::AttributeWalk walk(record0, 1024); std::uint8_t* h = walk.Current(); walk.Next()) {
        if (ntfs::AttrType(h) != ntfs::kTypeAttributeList || ntfs::AttrIsNonResident(h)) continue;
        std::uint8_t* value = h + ntfs::AttrValueOffset(h);
        for (std::uint32_t at = 0; at + 0x1A <= ntfs::AttrValueLength(h); at += Processor::Get16(value + at + 4)) {
            std::uint8_t* entry = value + at;
            if (Processor::Get16(entry + 4) == 0) break;
            if (Processor::Get32(entry) == ntfs::kTypeData && Processor::Get64(entry + 8) == 4) {
                Processor::Put64(entry + 0x10, (Processor::Get64(entry + 0x10) & ~0xFFFFFFFFFFFFull) | 40);
                patched = true;
            }
        }
    }
    ASSERT_TRUE(patched);
    ntfs::ApplyFixups(record0);
    const std::string damaged = dir.file("damaged.img");
    write_bytes(damaged, bytes);
    EXPECT_EQ(Fsdrv(damaged, "record 40", &out), 13) << out;
    EXPECT_EQ(Fsdrv(damaged, "ls -l /many", &out), 13) << out;
}

}  // namespace ntfs_extension_test
