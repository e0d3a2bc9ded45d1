// The list of directory objects shared by every driver: reuse of open
// objects, and trimming to 8 unreferenced objects over two volumes.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "image_file.h"
#include "plain_driver.h"
#include "temp_dir.h"
#include "test_device.h"

namespace directory_list_test {

namespace {

using filesystest::PlainDriver;
using filesystest::TestDevice;

class DirectoryList : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(FileSystemDriver::DirectoryCount(), 0u);
        for (const char* name : {"a.img", "b.img"}) {
            filesystest::write_numbered_image(dir.file(name), 64);
            devices.push_back(std::make_unique<TestDevice>(dir.file(name)));
            drivers.push_back(std::make_unique<PlainDriver>(*devices.back(), 0, 64));
        }
    }
    void TearDown() override
    {
        drivers.clear();
        EXPECT_EQ(FileSystemDriver::DirectoryCount(), 0u);
    }

    PlainDriver& a() { return *drivers[0]; }
    PlainDriver& b() { return *drivers[1]; }

    wipertest::TempDir dir;
    std::vector<std::unique_ptr<TestDevice>> devices;
    std::vector<std::unique_ptr<PlainDriver>> drivers;
};

TEST_F(DirectoryList, OpenIdAnswersTheSameObjectAndMakesItTheNewest)
{
    auto* first = a().GetDirectory(1);
    for (std::uint32_t id = 2; id <= 9; ++id)
        a().GetDirectory(id);
    EXPECT_EQ(a().GetDirectory(1), first);
    FileSystemDriver::TrimDirectories(nullptr);
    EXPECT_EQ(FileSystemDriver::DirectoryCount(), 8u);
    EXPECT_EQ(a().alive.count(1), 1u);  // used again: not the oldest any more
    EXPECT_EQ(a().alive.count(2), 0u);
}

TEST_F(DirectoryList, TrimmingKeepsEightUnreferencedObjectsOverTwoVolumes)
{
    for (std::uint32_t id = 1; id <= 6; ++id) {
        a().GetDirectory(id);
        b().GetDirectory(id);
    }
    a().GetDirectory(1)->refs = 1;  // the oldest, held by an iterator
    auto* resolved = b().GetDirectory(6);
    FileSystemDriver::TrimDirectories(resolved);
    EXPECT_EQ(FileSystemDriver::DirectoryCount(), 8u);
    EXPECT_EQ(a().alive.count(1), 1u);
    EXPECT_EQ(b().alive.count(6), 1u);
    EXPECT_EQ(resolved->refs, 0u);
    // The oldest unreferenced ones went: b1, a2, b2, a3.
    EXPECT_EQ(a().alive, (std::set<std::uint32_t>{1, 4, 5, 6}));
    EXPECT_EQ(b().alive, (std::set<std::uint32_t>{3, 4, 5, 6}));
    // A trimmed id opens again as a new object.
    a().GetDirectory(2);
    EXPECT_EQ(a().alive.count(2), 1u);
    a().GetDirectory(1)->refs = 0;
}

TEST_F(DirectoryList, ReferencedObjectsSurviveEvenAboveEight)
{
    for (std::uint32_t id = 1; id <= 10; ++id)
        (id % 2 ? a() : b()).GetDirectory(id)->refs = 1;
    a().GetDirectory(11);
    FileSystemDriver::TrimDirectories(nullptr);
    EXPECT_EQ(FileSystemDriver::DirectoryCount(), 10u);
    EXPECT_EQ(a().alive.count(11), 0u);
    for (std::uint32_t id = 1; id <= 10; ++id)
        (id % 2 ? a() : b()).GetDirectory(id)->refs = 0;
}

}  // namespace

}  // namespace directory_list_test
