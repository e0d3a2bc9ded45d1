// The application's volume text on the partitions of a loop device: the
// drive letter, with or without the colon, and nothing for a partition
// without one.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "diskaccess/da_init.h"
#include "diskaccess/front.h"
#include "disktools_fixture.h"
#include "front/front_context.h"
#include "front/fs_info.h"
#include "loop_device.h"

namespace volume_text_test {

class VolumeTextTest : public disktoolstest::DaAppFixture {
protected:
    void SetUp() override {
        const std::string why = wipertest::LoopDevice::unavailable_reason();
        if (!why.empty()) GTEST_SKIP() << why;
        if (!wipertest::have_program("sfdisk")) GTEST_SKIP() << "sfdisk missing";
        loop = std::make_unique<wipertest::LoopDevice>(dir.file("disk.img"), 32 << 20);
        ASSERT_TRUE(loop->ok());
        ASSERT_EQ(wipertest::run_command("printf 'label: dos\\nstart=2048, size=8192, type=c\\n"
                                         "start=12288, size=8192, type=83\\n' | sfdisk -q " +
                                         loop->device() + " >/dev/null 2>&1"),
                  0);
        Create(false);
        da_shutdown();
        da_context_reset();
        disktoolstest::AllowOnly({loop->device()});
        da_register_processors();
        da_init(DA_INIT_LOGGED);
    }
    void TearDown() override {
        da_shutdown();
        disktoolstest::AllowOnly({});
        da_context_reset();
        loop.reset();
    }
    // The holder of the partition with that number on the first disk; 0
    // when there is none.
    static da_value Partition(da_value number) {
        da_command(DA_DISK_NUMBER, 1);
        da_command(DA_PARTITION, 0);
        for (;;) {
            da_command(DA_NEXT_HOLDER, 0);
            if (da_get_value(DA_PARTITION) == 0) return 0;
            if (da_get_value(DA_IS_PARTITION) && da_get_value(DA_PARTITION_NUMBER) == number)
                return da_get_value(DA_HOLDER);
        }
    }

    std::unique_ptr<wipertest::LoopDevice> loop;
};

// The FAT partition takes the first hard-disk letter; the Linux one none.
TEST_F(VolumeTextTest, TheLetterWithOrWithoutItsColon) {
    const da_value fat = Partition(1);
    ASSERT_NE(fat, 0u);
    ASSERT_EQ(da_get_value(DA_LETTER), da_value{'C'});
    const da_value linux_partition = Partition(2);
    ASSERT_NE(linux_partition, 0u);
    EXPECT_EQ(Utf8(app->volumeText(fat, true)), "C:");
    EXPECT_EQ(Utf8(app->volumeText(fat, false)), "C");
    EXPECT_EQ(Utf8(app->volumeText(linux_partition, true)), "");
    // The selection it read the letter under is gone again.
    EXPECT_EQ(da_get_value(DA_HOLDER), linux_partition);
}

}  // namespace volume_text_test
