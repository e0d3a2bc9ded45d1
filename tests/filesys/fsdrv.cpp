// fsdrv: runs the file-system drivers on an image file or a block device.
//
//   fsdrv [--ro] [--sector-size N] TARGET info   geometry and counts, one "key: value" a line
//   fsdrv [--ro] [--sector-size N] TARGET df     total, free and available bytes
//   fsdrv ... TARGET label                        the volume label
//   fsdrv ... TARGET record N                     an NTFS FILE record and its attributes
//   fsdrv ... TARGET attr-read|attr-create|attr-delete N TYPE NAME
//   fsdrv ... TARGET attr-write N TYPE NAME OFFSET SRC
//   fsdrv ... TARGET attr-resize N TYPE NAME SIZE
//   fsdrv ... TARGET ls|stat|cat|put|... paths inside the volume, through the adapters
//
// TARGET is PATH or PATH@FIRST:COUNT (a range in device sectors). --ro makes
// the device refuse every write; --sector-size (256, 512, 4096...) applies
// to image files. info and df show the volume; the other commands work on
// paths inside it through the adapters of the file object model (see the
// usage text). A failing command prints "error N" on standard error and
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

#include "device_target.h"
#include "filesys/driver_adapters.h"
#include "filesys/driver_controls.h"
#include "filesys/driver_factory.h"
#include "filesys/fat/fat_driver.h"
#include "filesys/ntfs/ntfs_driver.h"
#include "fsdrv_ntfs.h"
#include "fsdrv_commands.h"
#include "test_device.h"

namespace {

using fsdrv::kExitUsage;

// The text serves both --help, which prints it on standard output and exits with 0, and Usage,
// which prints it on standard error. Nothing ties it to the command tables, so a new command has
// to be added here by hand as well.
const char kUsage[] =
    "usage: fsdrv [--ro] [--sector-size N] TARGET COMMAND [ARG...]\n"
    "  info    print the volume's type and geometry, one \"key: value\" a line:\n"
    "          type, sector_size, cluster_size (bytes), clusters, free_clusters,\n"
    "          then for FAT fats, mirrored, reserved_sectors, sectors_per_fat,\n"
    "          first_data_sector, root_cluster, info_sector, for NTFS version,\n"
    "          record_size, index_buffer_size, mft_cluster, mftmirr_cluster\n"
    "  df      print the total, free and available bytes on one line\n"
    "Commands on paths inside the volume (\"/\" or \"\\\" separated, \"/\" the root):\n"
    "  label                   the volume label\n"
    "  ls [-l] [-R] DIR        one entry a line in the directory's order; -l: type\n"
    "                          (d or f), size, allocated size, attributes (hex),\n"
    "                          modification time (ms since 1970), short name or -,\n"
    "                          name, tab-separated; -R: subdirectories depth first\n"
    "  stat PATH               the entry's ls -l line\n"
    "  cat FILE                the file's bytes on standard output\n"
    "  put [--chunk N] SRC FILE  create FILE and write SRC (- standard input) into\n"
    "                          it in writes of N bytes (default 65536)\n"
    "  write FILE OFFSET SRC   write SRC into FILE at OFFSET\n"
    "  truncate FILE LENGTH    shorten FILE\n"
    "  mkdir DIR, rmdir DIR, rm FILE, mv OLD NEW\n"
    "  attrib PATH BITS        set the read-only, hidden, system and archive bits\n"
    "  touch FILE MODIFIED CREATED ACCESSED   times in ms since 1970\n"
    "  sectors FILE            the sector of every sector-sized position of FILE\n"
    "  defrag FILE LENGTH      move the first LENGTH bytes onto consecutive clusters\n"
    "  shortname PATH SHORT    give the entry another short name\n"
    "  first NAME [NAME]       move the root entries to the first root slots\n"
    "  dmnt                    write every changed block of the volume\n"
    "  script FILE             one command a line (- standard input), each followed\n"
    "                          by \"= N\", N its error; also hold PATH r|w|rw [shared]\n"
    "                          keeps a handle open until release PATH or the end\n"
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

// The printed number and the returned one come from the same value, so a caller can read the error
// from the text or from the exit status.
int Fail(file_error error)
{
    std::fprintf(stderr, "error %d\n", static_cast<int>(error));
    return static_cast<int>(error);
}

bool ParseNumber(const std::string& text, std::uint64_t* out) { return wipertest::parse_decimal(text, out); }

// Picks the report by the driver's dynamic type: NTFS goes to PrintNtfsInfo, FAT is printed here,
// and any other driver ends in fe_not_supported.
int Info(FileSystemDriver& driver)
{
    if (auto* ntfs_driver = dynamic_cast<ntfs::NTFSDriver*>(&driver)) {
        fsdrv::PrintNtfsInfo(*ntfs_driver);
        return 0;
    }
    auto* fat = dynamic_cast<FATDriver*>(&driver);
    if (fat == nullptr)
        return Fail(fe_not_supported);
    // Taken before the first line is printed, so that a file_error thrown here reaches main's
    // handler without half a report on standard output.
    const std::uint32_t free = fat->FreeCount(false);
    std::printf("type: FAT%u\n", fat->fat_bits());
    std::printf("sector_size: %" PRIu32 "\n", fat->sector_size());
    // Widening one factor first makes the product 64 bits wide, which PRIu64 also requires. With 8
    // sectors of 512 bytes the line reads 4096.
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

// Returns 0 whenever GetSpace returns; a failure can only leave here as a thrown file_error, which
// main turns into an exit status.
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
    // Options end at the first word that does not begin with "--", so a later one such as put's
    // --chunk stays with its command. For "--sector-size 4096 img info" the branch below steps
    // over 4096 and the loop's own step then lands on img, at index 2.
    for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
        if (args[i] == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // A sector size has to be a power of two from 1 to 65536: 4096 & 4095 is 0 and passes,
        // 1000 & 999 is 992 and does not. A missing or refused value falls through to the usage
        // text, just as an unknown option does. The upper limit also keeps the later cast to 32
        // bits exact.
        if (args[i] == "--ro") {
            read_only = true;
        } else if (args[i] == "--sector-size" && i + 1 < args.size() && ParseNumber(args[i + 1], &sector_size) &&
                   sector_size >= 1 && sector_size <= 65536 && (sector_size & (sector_size - 1)) == 0) {
            ++i;
        } else {
            return Usage();
        }
    }
    wipertest::DeviceTarget target;
    // The loop leaves i no greater than args.size(), so the subtraction cannot wrap. At least a
    // target and a command must remain.
    if (args.size() - i < 2 || !wipertest::parse_device_target(args[i], &target, false))
        return Usage();
    const std::string command = args[i + 1];
    const std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(i) + 2, args.end());
    // A command takes one of three routes: NTFS record commands, path commands run through a
    // session, and info or df, which accept no further words. An unknown name is refused here,
    // before the device is opened. For path commands only the name is checked now;
    // run_volume_command checks their arguments once the volume is open.
    const bool record_command = fsdrv::IsNtfsRecordCommand(command, rest.size());
    const bool volume_command = fsdrv::is_volume_command(command);
    if (!record_command && !volume_command && ((command != "info" && command != "df") || !rest.empty()))
        return Usage();

    filesystest::TestDevice device(target.path, static_cast<std::uint32_t>(sector_size), read_only);
    if (!device.ok()) {
        std::fprintf(stderr, "fsdrv: cannot open %s: %s\n", target.path.c_str(), std::strerror(device.open_error()));
        return Fail(fe_not_ready);
    }
    // Without a range the volume spans the device's whole sector count. For a given range the
    // first comparison catches a sum that wraps past 64 bits, which the second alone would accept
    // as a small number. On a device of 150 sectors, 50:100 ends exactly at 150 and passes, while
    // 63:100 gives 163 and is refused.
    if (!target.ranged) {
        target.count = device.sector_count();
    } else if (target.first + target.count < target.first || target.first + target.count > device.sector_count()) {
        std::fprintf(stderr, "fsdrv: the range lies beyond the end of %s\n", target.path.c_str());
        return Fail(fe_invalid);
    }
    // A null driver is reported as fe_corrupt; everything after this point may rely on having one.
    std::unique_ptr<FileSystemDriver> driver = create_fs_driver(device, target.first, target.count);
    if (!driver)
        return Fail(fe_corrupt);
    if (volume_command) {
        fsdrv::Session session;
        // Read before the next statement, which moves the driver into the root reference and
        // leaves this pointer null. From then on root owns the driver, and the session only
        // borrows root.
        session.sector_size = driver->sector_size();
        auto root = std::make_unique<FileSystemDriver::RootDirReference>(std::move(driver));
        session.root = root.get();
        // Unlike rest, words begins with the command itself, as run_volume_command expects.
        const std::vector<std::string> words(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
        int status = fsdrv::run_volume_command(session, words);
        // Standard output is buffered and standard error is not, so flushing here keeps the
        // command's output ahead of a usage or error text when both go to the same place.
        std::fflush(stdout);
        if (status == kExitUsage)
            return Usage();
        // Closing a handle can still update its directory entry, so the handles have to go before
        // the flush below if that change is to be part of it.
        session.held.clear();
        // What the command changed reaches the device now, or the failure shows.
        FlushVolumeRequest flush;
        root->query(&flush);
        // The flush is asked for even after a failed command, but its error counts only when the
        // command itself succeeded, so the first failure decides the exit status.
        if (status == 0 && root->failed())
            status = root->error();
        return status == 0 ? 0 : Fail(static_cast<file_error>(status));
    }
    // On this route the driver is called directly and reports failures by throwing file_error,
    // whereas the session route above reads them from the objects. The lock is held over the whole
    // command, including the flush, and is released before the handler prints.
    try {
        Processor::MutexLock lock(driver->structure_lock());
        if (record_command) {
            auto* ntfs_driver = dynamic_cast<ntfs::NTFSDriver*>(driver.get());
            // Record commands are recognised by their words alone, before the volume type is
            // known, so a FAT volume is turned away only here.
            if (ntfs_driver == nullptr)
                return Fail(fe_not_supported);
            // A false result means that the arguments were unusable and leads to the usage text;
            // errors of the volume arrive as exceptions.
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
