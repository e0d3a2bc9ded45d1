// The NTFS driver in process on volumes made by mkntfs: opening, the
// bitmaps and the MFT's record allocator, records and the log file, and
// volumes damaged at one byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "filesys/driver_adapters.h"
#include "filesys/driver_factory.h"
#include "filesys/ntfs/attribute.h"
#include "filesys/ntfs/mft.h"
#include "filesys/ntfs/ntfs_driver.h"
#include "filesys/ntfs/record_table.h"
#include "image_file.h"
#include "ntfs_images.h"
#include "temp_dir.h"
#include "test_device.h"

namespace ntfs_volume_test {

namespace {

using filesystest::TestDevice;

// NTFS fixes record 5 of the MFT as the root directory, so it is there on a freshly made volume
// and can carry the tests' named streams.
constexpr std::uint64_t kRootRecord = 5;

// Gives each test a fresh image and opens drivers on it. The helpers make_stream and
// read_attribute take no lock, so the caller holds structure_lock(); locate opens a driver of its
// own and locks that itself.
class NtfsVolume : public ::testing::Test {
protected:
    // A skip or a failed assertion here keeps the test body from running. make_ntfs_image answers
    // an empty string on success; 16u << 20 is 16 MiB, which holds at most 4096 clusters of 4096
    // bytes.
    void SetUp() override {
        if (!filesystest::have_ntfs_tools()) GTEST_SKIP() << "mkntfs or the ntfs-3g tools are missing";
        image = dir.file("ntfs.img");
        ASSERT_EQ(filesystest::make_ntfs_image(image, 16u << 20, "-c 4096"), "");
    }

    // The driver gets the whole device as its volume: start sector 0 and a count of last_sector +
    // 1. The pointer put in device_out stays owned by devices.
    std::unique_ptr<ntfs::NTFSDriver> open(const std::string& path, TestDevice** device_out = nullptr) {
        devices.push_back(std::make_unique<TestDevice>(path));
        if (device_out != nullptr) *device_out = devices.back().get();
        auto& device = *devices.back();
        return std::make_unique<ntfs::NTFSDriver>(device, 0, device.last_sector + 1, nullptr);
    }

    // A named $DATA stream of the root holding the given bytes: a bitmap
    // the test controls.
    void make_stream(ntfs::NTFSDriver& driver, const std::u16string& name, const std::vector<std::uint8_t>& bytes) {
        // The record is declared before the attribute, so the attribute reference is dropped first
        // and the record it belongs to is still open then.
        ntfs::FileRecordRef root(driver, driver.record_table().OpenRecord(kRootRecord));
        ntfs::AttributeRef stream(*root, root->CreateAttribute(ntfs::kTypeData, name, true));
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_EQ(stream->Write(0, static_cast<std::uint32_t>(bytes.size()), bytes.data()), bytes.size());
    }

    std::vector<std::uint8_t> read_attribute(ntfs::NTFSDriver& driver, std::uint64_t record, std::uint32_t type,
                                             const std::u16string& name = u"") {
        ntfs::FileRecordRef holder(driver, driver.record_table().OpenRecord(record));
        ntfs::AttributeRef attribute(*holder, holder->OpenAttribute(type, 0, name));
        // An absent attribute and an empty one both come back as an empty vector, so callers check
        // the size before they index into it.
        if (!attribute) return {};
        std::vector<std::uint8_t> bytes(attribute->GetDataSize());
        attribute->Read(0, static_cast<std::uint32_t>(bytes.size()), bytes.data());
        return bytes;
    }

    // Where a FILE record of the image starts, through the MFT's runs, and
    // where its unnamed $DATA's header lies in it (0 without one). Read
    // before the image is damaged.
    std::pair<std::uint64_t, std::size_t> locate(const std::string& path, std::uint64_t number) {
        auto driver = open(path);
        Processor::MutexLock lock(driver->structure_lock());
        ntfs::FileRecordRef mft(*driver, driver->record_table().OpenRecord(0));
        ntfs::AttributeRef records(*mft, mft->OpenAttribute(ntfs::kTypeData, 0, u""));
        // MapToSector takes a byte offset within the MFT's data. With records of 1024 bytes,
        // record 5 begins at offset 5120; the sector found there times the sector size is the
        // position in the image file.
        const std::uint64_t start =
            records->MapToSector(number * driver->record_size()) * std::uint64_t{driver->sector_size()};
        ntfs::FileRecordRef record(*driver, driver->record_table().OpenRecord(number));
        ntfs::AttributeRef data(*record, record->OpenAttribute(ntfs::kTypeData, 0, u""));
        const auto* impl = dynamic_cast<ntfs::BaseFileRecordImpl*>(record.get());
        // The distance from the record's first byte to the attribute's header. Zero can stand for
        // no attribute because a record begins with its own header.
        return {start, data ? static_cast<std::size_t>(data->GetHeader() - impl->bytes()) : 0};
    }

    wipertest::TempDir dir;
    std::string image;
    // Drivers hold on to a device passed by reference, so the devices live in the fixture and
    // outlast the drivers local to a test. Each sits behind a pointer and keeps its address when
    // the vector grows.
    std::vector<std::unique_ptr<TestDevice>> devices;
};

// A position past the end gives 0xFF, since get() then returns end of file, which is cast to a
// byte.
std::uint8_t peek(const std::string& path, std::uint64_t at) {
    std::ifstream file(path, std::ios::binary);
    file.seekg(static_cast<std::streamoff>(at));
    return static_cast<std::uint8_t>(file.get());
}

// Opening for both input and output keeps the rest of the file; output alone would truncate it.
// The stream closes on return, so a later read of the image sees the new byte.
void poke(const std::string& path, std::uint64_t at, std::uint8_t value) {
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(at));
    file.put(static_cast<char>(value));
}

// Every name of the tree, each directory opened and listed, through the
// adapters.
void list_tree(i_dir& dir, const std::string& path, std::vector<std::string>& names) {
    // The caller owns the iterator, and its failed() is also how the end of the listing shows.
    std::unique_ptr<i_dir::iterator> entry(dir.iterate());
    ASSERT_NE(entry, nullptr);
    for (; !entry->failed(); entry->next()) {
        std::string name;
        // Each UTF-16 unit is cut to one char, which is exact only for ASCII names.
        for (const char16_t* c = entry->name(); *c != 0; ++c) name += static_cast<char>(*c);
        names.push_back(path + name);
        if (entry->type() != ft_directory) continue;
        std::unique_ptr<i_dir> sub(dir.open_dir(entry.get()));
        ASSERT_NE(sub, nullptr) << path << name;
        list_tree(*sub, path + name + "/", names);
    }
}

TEST_F(NtfsVolume, BitmapAllocatesRunsFromTheCursor) {
    auto driver = open(image);
    // The lock is declared after the driver and is therefore released before the driver is
    // destroyed. The other tests keep the same order.
    Processor::MutexLock lock(driver->structure_lock());
    // Bit 0 is the lowest bit of the first byte. 0xF3 leaves bits 2 and 3 clear, the second byte
    // bits 8 to 15, and the last five bytes bits 24 to 63.
    make_stream(*driver, u"bits", {0xF3, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00});
    ntfs::FileRecordRef root(*driver, driver->record_table().OpenRecord(kRootRecord));
    ntfs::Bitmap bitmap(*root, ntfs::kTypeData, u"bits");
    const std::uint64_t clear = bitmap.FreeCount();
    EXPECT_EQ(clear, 2u + 8 + 40);
    std::uint32_t obtained = 0;
    // An extent is a first bit and a count: the three bits come as 2 and 3, then 8. The cursor is
    // left just behind the last one, at 9.
    EXPECT_EQ(bitmap.Allocate(3, &obtained, false), (std::vector<ntfs::Extent>{{2, 2}, {8, 1}}));
    EXPECT_EQ(obtained, 3u);
    EXPECT_EQ(bitmap.CursorBit(), 9u);
    EXPECT_EQ(bitmap.FreeCount(), clear - 3);
    // Whole 0xFF bytes are passed; the next allocation goes on after bit 9.
    EXPECT_EQ(bitmap.Allocate(8, &obtained, false), (std::vector<ntfs::Extent>{{9, 7}, {24, 1}}));
    // Freed bits below the cursor come first; bits already clear add nothing.
    bitmap.Free(3, 1);
    // Bits 30 and 31 have not been handed out yet, so this call must leave the count alone. Only
    // bit 3 returns: 50 - 3 - 8 + 1 = 40.
    bitmap.Free(30, 2);
    EXPECT_EQ(bitmap.FreeCount(), clear - 3 - 8 + 1);
    EXPECT_EQ(bitmap.Allocate(1, &obtained, false), (std::vector<ntfs::Extent>{{3, 1}}));
    // With growth the bitmap gains 8 bytes when it has no clear bit left.
    bitmap.Allocate(1000, &obtained, false);
    // The large request before took all that was left. Without growth, a full bitmap answers with
    // an empty list and does not throw.
    EXPECT_EQ(bitmap.Allocate(1, &obtained, false).size(), 0u);
    // The old bitmap ended at bit 63, so the first bits gained are 64 and 65, and the stream goes
    // from 8 to 16 bytes.
    EXPECT_EQ(bitmap.Allocate(2, &obtained, true), (std::vector<ntfs::Extent>{{64, 2}}));
    EXPECT_EQ(read_attribute(*driver, kRootRecord, ntfs::kTypeData, u"bits").size(), 16u);
}

TEST_F(NtfsVolume, RecordAllocatorKeepsTheSystemRecords) {
    auto driver = open(image);
    Processor::MutexLock lock(driver->structure_lock());
    // Record 12 is never freed.
    driver->Flush();
    // Taken after a flush, so that anything still pending from opening is already in the image and
    // a difference later can only come from FreeRecord.
    const std::vector<std::uint8_t> before = filesystest::read_file(image);
    driver->mft().FreeRecord(ntfs::FileReference{12, 0});
    driver->Flush();
    EXPECT_TRUE(filesystest::read_file(image) == before);

    {
        ntfs::FileRecordRef mft(*driver, driver->record_table().OpenRecord(0));
        ntfs::AttributeRef bitmap(*mft, mft->OpenAttribute(ntfs::kTypeBitmap, 0, u""));
        const std::uint8_t all = 0xFF;
        // Marks records 16 to 23 as used directly in the MFT's bitmap, so that the Free below has
        // set bits to clear there.
        ASSERT_EQ(bitmap->Write(2, 1, &all), 1u);
    }
    ntfs::Mft::FileRecordAllocator& records = driver->mft().allocator();
    // Covers bits 10 to 20. Those below 16 are refused, so byte 1 stays 0xFF; bits 16 to 20 are
    // cleared, which leaves 21 to 23 set in byte 2, or 0xE0.
    records.Free(10, 11);
    const std::vector<std::uint8_t> bits = read_attribute(*driver, 0, ntfs::kTypeBitmap);
    ASSERT_GE(bits.size(), 3u);
    EXPECT_EQ(bits[1], 0xFF);
    EXPECT_EQ(bits[2], 0xE0);
    // Bits 16 to 20 are clear now, and still not handed out.
    std::uint32_t obtained = 0;
    const std::vector<ntfs::Extent> taken = records.Allocate(4, &obtained, false);
    ASSERT_FALSE(taken.empty());
    // Records 16 to 23 are passed over even when their bits are clear, so the first one given out
    // is 24 or later.
    EXPECT_GE(taken.front().first, 24u);
}

TEST_F(NtfsVolume, ClustersBeyondTheVolumeAreNeverHandedOut) {
    {
        // Clear the bitmap's padding bits behind the last cluster.
        auto driver = open(image);
        Processor::MutexLock lock(driver->structure_lock());
        // Record 6 is the volume's cluster bitmap, one bit for each cluster.
        ntfs::FileRecordRef record(*driver, driver->record_table().OpenRecord(6));
        ntfs::AttributeRef data(*record, record->OpenAttribute(ntfs::kTypeData, 0, u""));
        // The byte with the first bit behind the last cluster. With 4095 clusters that is byte
        // 511, where 4095 % 8 = 7 gives the mask 0x7F and only bit 7 is cleared. With a multiple
        // of 8 the mask is 0 and the whole byte is padding.
        const std::uint64_t last_byte = driver->clusters() / 8;
        ASSERT_LT(last_byte, data->GetDataSize());
        std::uint8_t byte = 0;
        ASSERT_EQ(data->Read(last_byte, 1, &byte), 1u);
        byte = static_cast<std::uint8_t>(byte & ((1u << (driver->clusters() % 8)) - 1));
        ASSERT_EQ(data->Write(last_byte, 1, &byte), 1u);
        const std::vector<std::uint8_t> zeros(data->GetDataSize() - last_byte - 1, 0);
        if (!zeros.empty()) data->Write(last_byte + 1, static_cast<std::uint32_t>(zeros.size()), zeros.data());
    }
    // A second driver is opened because it must start from the changed bitmap in the image; the
    // first one and its lock are gone by now.
    auto driver = open(image);
    Processor::MutexLock lock(driver->structure_lock());
    const std::uint64_t free = driver->cluster_allocator().FreeCount();
    std::uint32_t obtained = 0;
    // Asks for 1048576 clusters, far more than 16 MiB can hold, so every free cluster is taken.
    // The number obtained must agree with FreeCount, which shows that the cleared padding bits are
    // not counted either.
    const std::vector<ntfs::Extent> all = driver->cluster_allocator().Allocate(1u << 20, &obtained, false);
    EXPECT_EQ(obtained, free);
    for (const ntfs::Extent& extent : all) EXPECT_LE(extent.first + extent.count, driver->clusters());
    std::uint64_t total = 0, free_bytes = 0, available = 0;
    driver->GetSpace(total, free_bytes, available);
    EXPECT_EQ(free_bytes, 0u);
    // Giving them all back counts every one again, and only once.
    for (const ntfs::Extent& extent : all) driver->cluster_allocator().Free(extent.first, extent.count);
    // This cluster was freed a moment ago; freeing it again must not raise the free space.
    driver->cluster_allocator().Free(all.front().first, 1);
    driver->GetSpace(total, free_bytes, available);
    EXPECT_EQ(free_bytes, free * driver->cluster_size());
    EXPECT_EQ(available, free_bytes);
}

TEST_F(NtfsVolume, ResidentValueGrowsIntoClustersAndBack) {
    auto driver = open(image);
    Processor::MutexLock lock(driver->structure_lock());
    std::vector<std::uint8_t> value(100);
    // The values run from 1 to 100 and none is zero, so they can be told from the zeros that must
    // fill the gap.
    for (std::size_t i = 0; i < value.size(); ++i) value[i] = static_cast<std::uint8_t>(i + 1);
    make_stream(*driver, u"grow", value);
    ntfs::FileRecordRef root(*driver, driver->record_table().OpenRecord(kRootRecord));
    ntfs::AttributeRef stream(*root, root->OpenAttribute(ntfs::kTypeData, 0, u"grow"));
    const std::uint8_t one = 0x5A;
    // Writing one byte at 5000 extends the stream to 5001 bytes, which no longer stays in the
    // record and needs two clusters of 4096. Bytes 100 to 4999 were never written and must read as
    // zero.
    ASSERT_EQ(stream->Write(5000, 1, &one), 1u);
    EXPECT_TRUE(ntfs::AttrIsNonResident(stream->GetHeader()));
    EXPECT_EQ(stream->GetDataSize(), 5001u);
    EXPECT_EQ(stream->GetAllocatedSize(), 8192u);
    std::vector<std::uint8_t> back(5001);
    ASSERT_EQ(stream->Read(0, 5001, back.data()), 5001u);
    EXPECT_TRUE(std::equal(value.begin(), value.end(), back.begin()));
    EXPECT_TRUE(std::all_of(back.begin() + 100, back.begin() + 5000, [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(back[5000], 0x5A);
    // Offset 5000 is the last byte, so 5001 lies past the end and is refused although its cluster
    // is allocated.
    EXPECT_THROW(stream->MapToSector(5001), file_error);
    // Offset 4096 opens the second cluster. The volume starts at sector 0, so a cluster's first
    // sector is a multiple of the sectors per cluster.
    EXPECT_EQ(stream->MapToSector(4096) % driver->sectors_per_cluster(), 0u);
    // Shrinking by less than a cluster keeps the clusters.
    EXPECT_EQ(stream->Resize(4097, false), 4097u);
    EXPECT_EQ(stream->GetAllocatedSize(), 8192u);
    // One byte still occupies a cluster, so only the second of the two is given back.
    EXPECT_EQ(stream->Resize(1, false), 1u);
    EXPECT_EQ(stream->GetAllocatedSize(), 4096u);
}

TEST_F(NtfsVolume, ResidentShrinkStopsAtTheTypeMinimum) {
    auto driver = open(image);
    Processor::MutexLock lock(driver->structure_lock());
    ntfs::FileRecordRef root(*driver, driver->record_table().OpenRecord(kRootRecord));
    ntfs::AttributeRef info(*root, root->OpenAttribute(ntfs::kTypeStandardInformation, 0, u""));
    ASSERT_TRUE(info);
    const ntfs::AttrDefTable::Entry* definition = driver->attr_defs().Find(ntfs::kTypeStandardInformation);
    ASSERT_NE(definition, nullptr);
    // Resize answers the size it reached. Asked for 0, it stops at the least size the volume's
    // attribute definitions allow for this type.
    EXPECT_EQ(info->Resize(0, false), ntfs::AttrDefTable::MinimumSize(*definition));
}

TEST_F(NtfsVolume, EveryVolumeResetsItsOwnLogFile) {
    const std::string second = dir.file("second.img");
    ASSERT_EQ(filesystest::make_ntfs_image(second, 16u << 20, "-c 2048"), "");
    // Both drivers stay open together, on volumes with different cluster sizes, and both make
    // their change before either log is checked. State shared between them would leave one log
    // without its reset.
    auto first_driver = open(image);
    auto second_driver = open(second);
    for (auto* driver : {first_driver.get(), second_driver.get()}) {
        Processor::MutexLock lock(driver->structure_lock());
        make_stream(*driver, u"change", {1, 2, 3});
        driver->Flush();
    }
    for (auto* driver : {first_driver.get(), second_driver.get()}) {
        Processor::MutexLock lock(driver->structure_lock());
        const std::vector<std::uint8_t> log = read_attribute(*driver, 2, ntfs::kTypeData);
        ASSERT_FALSE(log.empty());
        // A log file that has been reset is filled with 0xFF; record 2 holds it.
        EXPECT_TRUE(std::all_of(log.begin(), log.end(), [](std::uint8_t b) { return b == 0xFF; }));
    }
}

TEST_F(NtfsVolume, RefusedWriteChangesNothing) {
    TestDevice* device = nullptr;
    auto driver = open(image, &device);
    const std::vector<std::uint8_t> before = filesystest::read_file(image);
    // Set only once the driver is open, so it is the change that meets the refusal.
    device->refuse_writes = true;
    {
        Processor::MutexLock lock(driver->structure_lock());
        ntfs::FileRecordRef root(*driver, driver->record_table().OpenRecord(kRootRecord));
        try {
            ntfs::AttributeRef stream(*root, root->CreateAttribute(ntfs::kTypeData, u"x", true));
            ADD_FAILURE() << "created";
        } catch (file_error e) {
            EXPECT_EQ(e, fe_read_only);
        }
    }
    // Closing the driver may write too, so the image is compared only afterwards.
    driver.reset();
    EXPECT_TRUE(filesystest::read_file(image) == before);
}

// A $FILE_NAME value: parent reference, times and sizes zero, the name.
std::vector<std::uint8_t> file_name_value(const std::u16string& name, std::uint8_t space) {
    // The fixed part takes 0x42 bytes and each UTF-16 unit two more: "other" makes 66 + 10 = 76
    // bytes. The length at 0x40 is a single byte, so a name has at most 255 units.
    std::vector<std::uint8_t> value(0x42 + 2 * name.size(), 0);
    Processor::Put64(value.data(), ntfs::FileReference{kRootRecord, kRootRecord}.Pack());
    value[0x40] = static_cast<std::uint8_t>(name.size());
    // The name space: 0 is POSIX, 1 is Win32 and 2 is DOS.
    value[0x41] = space;
    for (std::size_t i = 0; i < name.size(); ++i) Processor::Put16(value.data() + 0x42 + 2 * i, name[i]);
    return value;
}

TEST_F(NtfsVolume, NamesLinksAndDeletion) {
    auto driver = open(image);
    {
        Processor::MutexLock lock(driver->structure_lock());
        std::uint64_t free_before = 0;
        ntfs::FileReference reference;
        {
            ntfs::FileRecordRef record(*driver, driver->record_table().CreateRecord(reference));
            EXPECT_GE(reference.record, 24u);
            // Taking the record (and the MFT's spare) may have grown the MFT.
            free_before = driver->cluster_allocator().FreeCount();
            EXPECT_EQ(record->MaxAttributeLength(), 960u);
            auto* impl = dynamic_cast<ntfs::BaseFileRecordImpl*>(record.get());
            const auto win32 = file_name_value(u"Long File Name.txt", 1);
            const auto dos = file_name_value(u"LONGFI~1.TXT", 2);
            const auto posix = file_name_value(u"other", 0);
            record->AddFileName(win32.data(), static_cast<std::uint16_t>(win32.size()));
            record->AddFileName(dos.data(), static_cast<std::uint16_t>(dos.size()));
            record->AddFileName(posix.data(), static_cast<std::uint16_t>(posix.size()));
            // The DOS name counts as a link of its own, so the three names make three links.
            EXPECT_EQ(ntfs::RecordLinks(impl->bytes()), 3u);
            {
                ntfs::AttributeRef data(*record, record->CreateAttribute(ntfs::kTypeData, u"", false));
                const std::vector<std::uint8_t> bytes(40000, 0x42);
                // 40000 bytes need ten clusters of 4096, which is why the free count must drop
                // below free_before and return to it once the file is deleted.
                ASSERT_EQ(data->Write(0, 40000, bytes.data()), 40000u);
                EXPECT_FALSE(record->IsLargeAttribute(data->GetHeader()));
            }
            EXPECT_LT(driver->cluster_allocator().FreeCount(), free_before);

            // Removing the Win32 name takes its DOS partner along, matched
            // case-insensitively.
            const auto asked = file_name_value(u"LONG FILE NAME.TXT", 1);
            // The pair holds the names as stored in the record, not as asked for: first the one
            // removed, then its DOS partner. Both links go, so the count falls from 3 to 1.
            const auto names = record->RemoveFileName(asked.data(), asked.size());
            EXPECT_EQ(names.first, u"Long File Name.txt");
            EXPECT_EQ(names.second, u"LONGFI~1.TXT");
            EXPECT_EQ(ntfs::RecordLinks(impl->bytes()), 1u);
            ntfs::AttributeRef left(*record, record->OpenAttribute(ntfs::kTypeFileName, 0, u""));
            ASSERT_TRUE(left);
            std::vector<std::uint8_t> value(left->GetDataSize());
            left->Read(0, static_cast<std::uint32_t>(value.size()), value.data());
            EXPECT_EQ(value, posix);
            // The reference to the attribute is let go before RemoveFileName takes that attribute
            // out of the record. A POSIX name has no partner, so the second string is empty.
            left.reset();
            EXPECT_EQ(record->RemoveFileName(posix.data(), posix.size()).second, u"");
            EXPECT_EQ(ntfs::RecordLinks(impl->bytes()), 0u);
            const auto missing = file_name_value(u"nothing", 0);
            EXPECT_THROW(record->RemoveFileName(missing.data(), missing.size()), file_error);
        }
        // Its last name gone and its object closed, the file is deleted.
        EXPECT_EQ(driver->cluster_allocator().FreeCount(), free_before);
        // GetRecord reaches the record's bytes without opening a file object, so a deleted record
        // can be looked at. ReleaseRecord below is its counterpart.
        std::uint8_t* bytes = driver->mft().GetRecord(reference.record);
        EXPECT_EQ(ntfs::RecordFlags(bytes) & ntfs::kRecInUse, 0);
        // The sequence number goes up on deletion, so a reference kept from before no longer
        // matches the record.
        EXPECT_EQ(ntfs::RecordSequence(bytes), reference.sequence + 1u);
        driver->mft().ReleaseRecord(reference);
        const std::vector<std::uint8_t> bits = read_attribute(*driver, 0, ntfs::kTypeBitmap);
        // Record n has bit n % 8 of byte n / 8: record 27 would be bit 3 of byte 3.
        EXPECT_EQ((bits.at(reference.record / 8) >> (reference.record % 8)) & 1, 0);
    }
    // The MFT grew and gave its spare back: the tools find it sound.
    driver.reset();
    // The driver is closed first, so that the tools see the image with everything written.
    EXPECT_EQ(filesystest::ntfs_tools_complaints(image), "");
}

TEST_F(NtfsVolume, DirectoryWhoseCountSaysNoLinksIsOnlyListed) {
    if (!filesystest::can_mount_ntfs()) GTEST_SKIP() << "ntfs-3g cannot mount here (root and /dev/fuse needed)";
    ASSERT_EQ(filesystest::in_ntfs_mount(image, dir.file("mnt"), "mkdir lost && printf kept > lost/file"), "");
    const std::int64_t number = filesystest::ntfs_record_of(image, "lost");
    ASSERT_GE(number, 16);
    // The link count is two bytes, low byte first. Both are checked to read 1 before the low one
    // is set to 0, which leaves a directory that has a name but claims no links.
    const std::uint64_t links = locate(image, static_cast<std::uint64_t>(number)).first + ntfs::kRecLinks;
    ASSERT_EQ(peek(image, links), 1);
    ASSERT_EQ(peek(image, links + 1), 0);
    poke(image, links, 0);
    const std::vector<std::uint8_t> before = filesystest::read_file(image);
    TestDevice device(image);
    {
        std::unique_ptr<FileSystemDriver> made = create_ntfs_driver(device, 0, device.last_sector + 1, nullptr);
        ASSERT_NE(made, nullptr);
        // The root reference takes over the driver. The end of this block closes the volume, so
        // the write count and the comparison below cover closing as well.
        FileSystemDriver::RootDirReference root(std::move(made));
        std::vector<std::string> names;
        list_tree(root, "", names);
        EXPECT_NE(std::find(names.begin(), names.end(), "lost/file"), names.end());
    }
    // Closing a listed directory whose count is zero must not be taken for the deletion of its
    // last name, which would write to the volume.
    EXPECT_EQ(device.writes.load(), 0u);
    EXPECT_TRUE(filesystest::read_file(image) == before);
}

TEST_F(NtfsVolume, NameLeftUnderACountDamagedLowKeepsTheFile) {
    auto driver = open(image);
    Processor::MutexLock lock(driver->structure_lock());
    ntfs::FileReference reference;
    {
        ntfs::FileRecordRef record(*driver, driver->record_table().CreateRecord(reference));
        const auto one = file_name_value(u"one", 0);
        const auto two = file_name_value(u"two", 0);
        record->AddFileName(one.data(), static_cast<std::uint16_t>(one.size()));
        record->AddFileName(two.data(), static_cast<std::uint16_t>(two.size()));
        auto* impl = dynamic_cast<ntfs::BaseFileRecordImpl*>(record.get());
        // Two names with a count of 1: removing "one" brings the count to 0 while "two" is still
        // in the record.
        Processor::Put16(impl->bytes() + ntfs::kRecLinks, 1);
        record->RemoveFileName(one.data(), one.size());
        EXPECT_EQ(ntfs::RecordLinks(impl->bytes()), 0u);
    }
    std::uint8_t* bytes = driver->mft().GetRecord(reference.record);
    // The file object was closed with a count of 0, yet the record stays in use, because a name is
    // left in it.
    EXPECT_EQ(ntfs::RecordFlags(bytes) & ntfs::kRecInUse, ntfs::kRecInUse);
    driver->mft().ReleaseRecord(reference);
}

TEST_F(NtfsVolume, DamagedLogFileFailsTheChangeAndWritesNothing) {
    constexpr std::uint64_t kLogFileRecord = 2;
    const auto [start, header] = locate(image, kLogFileRecord);
    ASSERT_NE(header, 0u);
    const std::uint64_t data = start + header;
    ASSERT_EQ(peek(image, data + ntfs::kAttrNonResident), 1);
    // The first run's header byte gives the widths of its length and LCN.
    const std::uint64_t runs = data + peek(image, data + ntfs::kAttrRunsOffset);
    const std::uint8_t widths = peek(image, runs);
    // The low half of the header byte is the width of the length, the high half that of the LCN.
    // For 0x21 these are 1 and 2, so the LCN's highest byte lies 3 bytes behind the header byte.
    const std::uint64_t lcn_top = runs + (widths & 0x0F) + (widths >> 4);
    // The LCN is signed. A top byte below 0x40 is positive, and 0x7F in its place makes it far
    // larger without turning it negative.
    ASSERT_LT(peek(image, lcn_top), 0x40);
    // One byte to overwrite in a copy of the image. The fifth byte of the data size counts units
    // of 4 GiB, so the value 5 there adds 20 GiB.
    struct Case {
        const char* what;
        std::uint64_t at;
        std::uint8_t value;
    };
    // 20 GiB of data claimed over a few hundred KiB of clusters; a first
    // run far beyond the volume's end.
    for (const Case& c : {Case{"data size", data + ntfs::kAttrDataSize + 4, 5}, Case{"first run", lcn_top, 0x7F}}) {
        SCOPED_TRACE(c.what);
        const std::string damaged = dir.file(std::string("damaged-") + c.what);
        std::filesystem::copy_file(image, damaged);
        poke(damaged, c.at, c.value);
        const std::vector<std::uint8_t> before = filesystest::read_file(damaged);
        // Opening has to succeed in spite of the damage; the error comes only with the first
        // change, which needs the log file reset.
        auto driver = open(damaged);
        {
            Processor::MutexLock lock(driver->structure_lock());
            ntfs::FileRecordRef root(*driver, driver->record_table().OpenRecord(kRootRecord));
            // Twice: a failed reset is tried again by the next change.
            for (int attempt = 0; attempt < 2; ++attempt) {
                try {
                    ntfs::AttributeRef stream(*root, root->CreateAttribute(ntfs::kTypeData, u"x", true));
                    ADD_FAILURE() << "created";
                } catch (file_error e) {
                    EXPECT_EQ(e, fe_corrupt);
                }
            }
        }
        driver.reset();
        EXPECT_TRUE(filesystest::read_file(damaged) == before);
    }
}

TEST_F(NtfsVolume, IndexFlagFollowsTheIndexedType) {
    auto driver = open(image);
    Processor::MutexLock lock(driver->structure_lock());
    ntfs::FileRecordRef root(*driver, driver->record_table().OpenRecord(kRootRecord));
    // $I30 is the index over file names, so this pair is accepted. The same name with another
    // type, or another name with this type, throws, and the directory flag is still set
    // afterwards.
    root->SetIndexFlag(u"$I30", ntfs::kTypeFileName);
    EXPECT_THROW(root->SetIndexFlag(u"$I30", ntfs::kTypeData), file_error);
    EXPECT_THROW(root->SetIndexFlag(u"$O", ntfs::kTypeFileName), file_error);
    auto* impl = dynamic_cast<ntfs::BaseFileRecordImpl*>(root.get());
    EXPECT_EQ(ntfs::RecordFlags(impl->bytes()) & ntfs::kRecDirectory, ntfs::kRecDirectory);
}

TEST_F(NtfsVolume, UnusedAndMissingRecordsGiveErrors) {
    auto driver = open(image);
    Processor::MutexLock lock(driver->structure_lock());
    std::uint64_t data_size = 0, allocated = 0;
    {
        ntfs::FileRecordRef mft(*driver, driver->record_table().OpenRecord(0));
        ntfs::AttributeRef data(*mft, mft->OpenAttribute(ntfs::kTypeData, 0, u""));
        data_size = data->GetDataSize();
        allocated = data->GetAllocatedSize();
    }
    // Answers the error that opening the record throws, or fe_none when it opens.
    auto error_opening = [&](std::uint64_t number) {
        try {
            driver->record_table().OpenRecord(number);
        } catch (file_error e) {
            return e;
        }
        return fe_none;
    };
    // A never-used record holds zeros and fails its update sequence.
    if (data_size < allocated) {
        // The first record behind the MFT's data but still within its allocated clusters: it can
        // be read, yet holds no valid record. Without such room there is nothing to try.
        EXPECT_EQ(error_opening(data_size / driver->record_size()), fe_corrupt);
    }
    // The first record behind the allocated clusters has no place on the volume, so this is a read
    // error and not corruption.
    EXPECT_EQ(error_opening(allocated / driver->record_size()), fe_read);
    EXPECT_EQ(error_opening(100000), fe_read);
}

}  // namespace

}  // namespace ntfs_volume_test
