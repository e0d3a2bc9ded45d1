// fsdrv: runs the file-system drivers on an image file or a block device.
//
//   fsdrv [--ro] [--sector-size N] TARGET info   geometry and counts, one "key: value" a line
//   fsdrv [--ro] [--sector-size N] TARGET df     total, free and available bytes
//   fsdrv ... TARGET label                        the volume label
//   fsdrv ... TARGET record N                     an NTFS FILE record and its attributes
//   fsdrv ... TARGET attr-read|attr-create|attr-delete N TYPE NAME
//   fsdrv ... TARGET attr-write N TYPE NAME OFFSET SRC
//   fsdrv ... TARGET attr-resize N TYPE NAME SIZE
//
// TARGET is PATH or PATH@FIRST:COUNT (a range in device sectors). --ro makes
// the device refuse every write; --sector-size (256, 512, 4096...) applies
// to image files. A failing command prints "error N" on standard error and
// exits with the file_error value N; a wrong command line prints the usage
// and exits with 64.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "filesys/driver_factory.h"
#include "filesys/fat/fat_driver.h"
#include "filesys/ntfs/ntfs_driver.h"
#include "fsdrv_ntfs.h"
#include "test_device.h"

namespace {

constexpr int kExitUsage = 64;

const char kUsage[] =
    "usage: fsdrv [--ro] [--sector-size N] TARGET COMMAND [ARG...]\n"
    "  info    print the volume's type and geometry, one \"key: value\" a line:\n"
    "          type, sector_size, cluster_size (bytes), clusters, free_clusters,\n"
    "          then for FAT fats, mirrored, reserved_sectors, sectors_per_fat,\n"
    "          first_data_sector, root_cluster, info_sector, for NTFS version,\n"
    "          record_size, index_buffer_size, mft_cluster, mftmirr_cluster\n"
    "  df      print the total, free and available bytes on one line\n"
    "  label   print the volume label\n"
    "NTFS only (N a record number, TYPE an attribute type in hexadecimal, NAME an\n"
    "attribute name or - for the unnamed one):\n"
    "  record N                      the record's header fields, then one line per\n"
    "                                attribute: type, name, resident or nonresident,\n"
    "                                first and last VCN, data, allocated and\n"
    "                                initialized size, runs as LCN:LENGTH\n"
    "  attr-read N TYPE NAME         the value on standard output\n"
    "  attr-write N TYPE NAME OFFSET SRC   write the file SRC at byte OFFSET\n"
    "  attr-resize N TYPE NAME SIZE  set the data size\n"
    "  attr-create N TYPE NAME       add an empty attribute\n"
    "  attr-delete N TYPE NAME       remove the attribute and its clusters\n"
    "TARGET is PATH or PATH@FIRST:COUNT, FIRST and COUNT in device sectors; PATH is\n"
    "an image file or a block device (opened exclusively for writing).\n"
    "--ro       the device refuses every write\n"
    "--sector-size N  sector size of an image file (default 512)\n"
    "A failure prints \"error N\" on standard error and exits with N, the file\n"
    "error code; a wrong command line exits with 64.\n";

int Usage()
{
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

int Fail(file_error error)
{
    std::fprintf(stderr, "error %d\n", static_cast<int>(error));
    return static_cast<int>(error);
}

bool ParseNumber(const std::string& text, std::uint64_t* out)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0')
        return false;
    *out = value;
    return true;
}

struct Target {
    std::string path;
    bool ranged = false;
    std::uint64_t first = 0;
    std::uint64_t count = 0;
};

bool ParseTarget(const std::string& text, Target* target)
{
    const std::size_t at = text.rfind('@');
    const std::size_t colon = at == std::string::npos ? std::string::npos : text.find(':', at);
    if (at == std::string::npos || colon == std::string::npos) {
        target->path = text;
        return !text.empty();
    }
    target->path = text.substr(0, at);
    target->ranged = true;
    return !target->path.empty() && ParseNumber(text.substr(at + 1, colon - at - 1), &target->first) &&
           ParseNumber(text.substr(colon + 1), &target->count) && target->count > 0;
}

int Info(FileSystemDriver& driver)
{
    if (auto* ntfs_driver = dynamic_cast<ntfs::NTFSDriver*>(&driver)) {
        fsdrv::PrintNtfsInfo(*ntfs_driver);
        return 0;
    }
    auto* fat = dynamic_cast<FATDriver*>(&driver);
    if (fat == nullptr)
        return Fail(fe_not_supported);
    const std::uint32_t free = fat->FreeCount(false);
    std::printf("type: FAT%u\n", fat->fat_bits());
    std::printf("sector_size: %" PRIu32 "\n", fat->sector_size());
    std::printf("cluster_size: %" PRIu64 "\n", std::uint64_t{fat->sectors_per_cluster()} * fat->sector_size());
    std::printf("clusters: %" PRIu32 "\n", fat->clusters());
    std::printf("free_clusters: %" PRIu32 "\n", free);
    std::printf("fats: %" PRIu32 "\n", fat->fats());
    std::printf("mirrored: %d\n", fat->mirrored() ? 1 : 0);
    std::printf("reserved_sectors: %" PRIu32 "\n", fat->reserved_sectors());
    std::printf("sectors_per_fat: %" PRIu32 "\n", fat->sectors_per_fat());
    std::printf("first_data_sector: %" PRIu32 "\n", fat->first_data_sector());
    std::printf("root_cluster: %" PRIu32 "\n", fat->root_cluster());
    std::printf("info_sector: %" PRIu32 "\n", fat->info_sector());
    return 0;
}

int Df(FileSystemDriver& driver)
{
    std::uint64_t total = 0, free = 0, available = 0;
    driver.GetSpace(total, free, available);
    std::printf("%" PRIu64 " %" PRIu64 " %" PRIu64 "\n", total, free, available);
    return 0;
}

int Label(FileSystemDriver& driver)
{
    char16_t label[256] = {};
    driver.GetVolumeLabel(label, 256);
    std::printf("%s\n", fsdrv::ToUtf8(label).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    bool read_only = false;
    std::uint64_t sector_size = 512;
    std::size_t i = 0;
    for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
        if (args[i] == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (args[i] == "--ro") {
            read_only = true;
        } else if (args[i] == "--sector-size" && i + 1 < args.size() && ParseNumber(args[i + 1], &sector_size) &&
                   sector_size >= 1 && sector_size <= 65536 && (sector_size & (sector_size - 1)) == 0) {
            ++i;
        } else {
            return Usage();
        }
    }
    Target target;
    if (args.size() - i < 2 || !ParseTarget(args[i], &target))
        return Usage();
    const std::string command = args[i + 1];
    const std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(i) + 2, args.end());
    const bool record_command = fsdrv::IsNtfsRecordCommand(command, rest.size());
    if (!record_command && ((command != "info" && command != "df" && command != "label") || !rest.empty()))
        return Usage();

    filesystest::TestDevice device(target.path, static_cast<std::uint32_t>(sector_size), read_only);
    if (!device.ok()) {
        std::fprintf(stderr, "fsdrv: cannot open %s: %s\n", target.path.c_str(), std::strerror(device.open_error()));
        return Fail(fe_not_ready);
    }
    if (!target.ranged) {
        target.count = device.sector_count();
    } else if (target.first + target.count < target.first || target.first + target.count > device.sector_count()) {
        std::fprintf(stderr, "fsdrv: the range lies beyond the end of %s\n", target.path.c_str());
        return Fail(fe_invalid);
    }
    std::unique_ptr<FileSystemDriver> driver = create_fs_driver(device, target.first, target.count);
    if (!driver)
        return Fail(fe_corrupt);
    try {
        Processor::MutexLock lock(driver->structure_lock());
        if (record_command) {
            auto* ntfs_driver = dynamic_cast<ntfs::NTFSDriver*>(driver.get());
            if (ntfs_driver == nullptr)
                return Fail(fe_not_supported);
            if (!fsdrv::RunNtfsRecordCommand(*ntfs_driver, command, rest))
                return Usage();
            std::fflush(stdout);
            // What the command changed reaches the device now.
            if (!driver->FlushIfIdle())
                return Fail(fe_write);
            return 0;
        }
        if (command == "label")
            return Label(*driver);
        return command == "info" ? Info(*driver) : Df(*driver);
    } catch (file_error error) {
        return Fail(error);
    }
}
