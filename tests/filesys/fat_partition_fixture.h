#pragma once
// A 16 MiB loop device in the test's folder with one FAT partition
// (sectors 2048 to 10239), which the kernel knows and a node of the test's
// own reaches, and a FUSE mount of that node the test may make; the mount
// goes and the kernel forgets the partition at the end.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "loop_device.h"
#include "temp_dir.h"

namespace wipertest {

template <class Base>
class FatPartitionFixture : public Base {
protected:
    // Skips the test where the kernel gives loop devices no partitions.
    void MakeFatPartition(const std::string& label)
    {
        loop_ = std::make_unique<LoopDevice>(dir_.file("disk.img"), 16 << 20);
        ASSERT_TRUE(loop_->ok());
        ASSERT_EQ(run_command("printf 'label: dos\\n2048,8192,c\\n' | sfdisk -q " + loop_->device() +
                              " 2>/dev/null"),
                  0);
        if (run_command("partx -a " + loop_->device()) != 0)
            GTEST_SKIP() << "the kernel gives the loop device no partitions";
        partitioned_ = true;
        name_ = loop_->device().substr(loop_->device().rfind('/') + 1);
        std::ifstream in("/sys/block/" + name_ + "/" + name_ + "p1/dev", std::ios::binary);
        const std::string numbers((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::size_t colon = numbers.find(':');
        ASSERT_NE(colon, std::string::npos) << numbers;
        partition_ = dir_.file("partition1");
        ASSERT_EQ(run_command("mknod " + shell_quote(partition_) + " b " + numbers.substr(0, colon) + " " +
                              numbers.substr(colon + 1)),
                  0);
        ASSERT_EQ(run_command("mkfs.fat -n " + label + " " + shell_quote(partition_) + " >/dev/null"), 0);
    }
    void TearDown() override
    {
        Unmount();
        if (partitioned_)
            run_command("partx -d " + loop_->device());
    }
    // Mounts the partition read-write through FUSE.
    void Mount()
    {
        mount_point_ = dir_.file("mnt");
        ASSERT_EQ(run_command("mkdir -p " + shell_quote(mount_point_) + " && fusefat -o rw+ " +
                              shell_quote(partition_) + " " + shell_quote(mount_point_) + " >/dev/null"),
                  0);
        mounted_ = true;
    }
    // Unmounts and waits until the daemon has let the partition go.
    void Unmount()
    {
        if (!mounted_)
            return;
        run_command("umount " + shell_quote(mount_point_));
        mounted_ = false;
        // The bracket keeps the pattern from matching the shell that runs pgrep.
        const std::string daemon = shell_quote("[f]usefat .*" + mount_point_);
        for (int i = 0; i < 100 && run_command("pgrep -f " + daemon + " >/dev/null") == 0; ++i)
            usleep(100000);
    }

    TempDir dir_;
    std::unique_ptr<LoopDevice> loop_;
    std::string name_, partition_;
    bool partitioned_ = false;

private:
    std::string mount_point_;
    bool mounted_ = false;
};

}  // namespace wipertest
