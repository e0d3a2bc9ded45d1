// rsz: runs the resizer's entry points on image files and block devices.
//
//   rsz info TARGET            analyse; print the parameter record
//   rsz check TARGET           strict check; print the parameter record
//   rsz copy SOURCE TARGET     copy raw sectors through the raw processor
//   rsz copy --fs fat16|fat32 [--cluster BYTES] SOURCE TARGET
//                              copy a FAT volume into a new FAT layout; a
//                              TARGET overlapping SOURCE moves or resizes it
//   rsz format TARGET          erase the signatures at start and end
//   rsz format --fs fat12|fat16|fat32 [--label TEXT] [--cluster BYTES] TARGET
//                              write a new FAT file system
//   rsz format --fs reiserfs [--label TEXT] TARGET
//   rsz format --fs swap TARGET  write a new Linux swap area
//   rsz format --fs ext2|ext3 TARGET
//                              write a new ext2 or ext3 file system
//
// A TARGET is PATH or PATH@FIRST:COUNT (a range in sectors). Every command
// prints the message record when there is one (on standard error, as
// "message CODE: TEXT") and exits with its code, 0 when there is none.
#include <climits>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <memory>
#include <string>

#include "diskaccess/disk_u.h"
#include "diskaccess/medium.h"
#include "resizer/entry_points.h"
#include "resizer/factory.h"
#include "resizer/ext2/fs_ext2.h"
#include "resizer/fat/fs_fat.h"
#include "resizer/fs_none.h"
#include "resizer/ntfs/fs_ntfs.h"
#include "resizer/reiserfs/fs_reis.h"
#include "resizer/hpfs/fs_hpfs.h"
#include "resizer/swap/fs_swap.h"

namespace {

constexpr int kExitUsage = 64;
constexpr int kExitNoDisk = 66;

const char kUsage[] =
    "usage: rsz COMMAND ARGUMENTS\n"
    "  rsz info TARGET          analyse TARGET and print its parameter record\n"
    "  rsz check TARGET         check TARGET strictly and print its parameter record\n"
    "  rsz copy SOURCE TARGET   copy the raw sectors of SOURCE to TARGET\n"
    "  rsz copy --fs fat16|fat32 [--cluster BYTES] SOURCE TARGET\n"
    "                           copy a FAT volume into a new FAT layout (FAT12 is\n"
    "                           fat16 with few clusters); a TARGET that overlaps\n"
    "                           SOURCE on one disk moves or resizes the volume\n"
    "  rsz format TARGET        erase the signatures at the start and end of TARGET\n"
    "  rsz format --fs fat12|fat16|fat32 [--label TEXT] [--cluster BYTES] TARGET\n"
    "                           write a new FAT file system (label: up to 11\n"
    "                           characters allowed in short names; cluster: 512\n"
    "                           to 65536 bytes)\n"
    "  rsz format --fs reiserfs [--label TEXT] TARGET\n"
    "  rsz format --fs swap TARGET  write a new Linux swap area\n"
    "  rsz format --fs ntfs [--label TEXT] [--cluster BYTES] TARGET\n"
    "                           write a new NTFS file system\n"
    "  rsz format --fs ext2|ext3 TARGET\n"
    "                           write a new ext2 or ext3 file system\n"
    "  rsz --help               print this text\n"
    "A TARGET is PATH or PATH@FIRST:COUNT, FIRST and COUNT in sectors; PATH is an\n"
    "image file (512-byte sectors) or a block device.\n"
    "A failure prints \"message CODE: TEXT\" on standard error and exits with CODE;\n"
    "usage errors exit with 64, a disk that cannot be opened with 66.\n";

struct Target {
    std::string path;
    bool ranged = false;
    std::uint64_t first = 0;
    std::uint64_t count = 0;
};

bool ParseNumber(const std::string& text, std::uint64_t* out) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return false;
    *out = v;
    return true;
}

bool ParseTarget(const std::string& text, Target* target) {
    const std::size_t at = text.rfind('@');
    const std::size_t colon = at == std::string::npos ? std::string::npos : text.find(':', at);
    if (at == std::string::npos || colon == std::string::npos) {
        target->path = text;
        return !text.empty();
    }
    target->path = text.substr(0, at);
    target->ranged = true;
    return !target->path.empty() && ParseNumber(text.substr(at + 1, colon - at - 1), &target->first) &&
           ParseNumber(text.substr(colon + 1), &target->count);
}

// One disk object per medium, so a copy within one image opens it once,
// however the image is named: a loop device over it is the same disk.
class Disks {
public:
    disk_u* Open(const std::string& path) {
        const medium_identity id = da_medium_identity(path);
        for (Entry& e : disks_)
            if (e.id == id) return e.disk.get();
        bool ok = false;
        auto disk = std::make_unique<disk_u>(path, false, &ok);
        if (!ok) {
            std::fprintf(stderr, "rsz: cannot open %s as a disk\n", path.c_str());
            return nullptr;
        }
        disks_.push_back({id, std::move(disk)});
        return disks_.back().disk.get();
    }

private:
    struct Entry {
        medium_identity id;
        std::unique_ptr<disk_u> disk;
    };
    std::vector<Entry> disks_;
};

// The placement part of a record for a target.
resizer::PartitionParameters Placement(disk_u* disk, const Target& target) {
    resizer::PartitionParameters params;
    params.disk = disk;
    params.sectorSize = disk->sector_size;
    if (target.ranged) {
        params.start = target.first;
        params.partitionSize = target.count;
    } else {
        params.partitionSize = disk->sector_count();
    }
    params.detect = 1;
    return params;
}

std::string Hex(const std::uint8_t* bytes, std::size_t n) {
    std::string out;
    char two[3];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02x", bytes[i]);
        out += two;
    }
    return out;
}

template <typename T, std::size_t N>
std::string Words(const T (&words)[N]) {
    std::string out;
    for (std::size_t i = 0; i < N; ++i) {
        if (i) out += ' ';
        out += std::to_string(words[i]);
    }
    return out;
}

void PrintRecord(const resizer::PartitionParameters& p) {
    std::size_t labelLength = sizeof p.label;
    while (labelLength > 0 && p.label[labelLength - 1] == 0) --labelLength;
    std::printf("disk: %s\n", p.disk != nullptr ? static_cast<const disk_u*>(p.disk)->device_path.c_str() : "none");
    std::printf("sectorSize: %" PRIu32 "\n", p.sectorSize);
    std::printf("start: %" PRIu64 "\n", p.start);
    std::printf("partitionSize: %" PRIu64 "\n", p.partitionSize);
    std::printf("bootRecords: %s\n", Words(p.bootRecords).c_str());
    std::printf("fsIndex: %" PRId32 "\n", p.fsIndex);
    std::printf("detect: %u\n", p.detect);
    if (p.lastError != nullptr)
        std::printf("lastError: %u %s\n", p.lastError->code, p.lastError->text);
    else
        std::printf("lastError: none\n");
    std::printf("fsFlags: 0x%" PRIx32 "\n", p.fsFlags);
    std::printf("fsSize: %" PRIu64 "\n", p.fsSize);
    std::printf("blockSize: %" PRIu32 "\n", p.blockSize);
    std::printf("blockCount: %" PRIu64 "\n", p.blockCount);
    std::printf("freeBlocks: %" PRIu64 "\n", p.freeBlocks);
    std::printf("fsWordsA: %s\n", Words(p.fsWordsA).c_str());
    std::printf("label: %s\n", Hex(p.label, labelLength).c_str());
    std::printf("volumeId: %s\n", Hex(p.volumeId, sizeof p.volumeId).c_str());
    std::printf("changeStamp: %" PRIu64 "\n", p.changeStamp);
    std::printf("checked: %u\n", p.checked);
    std::printf("dataBytes: %" PRIu64 "\n", p.dataBytes);
    std::printf("badBlocks: %" PRIu64 "\n", p.badBlocks);
    std::printf("fsWordB: %" PRIu32 "\n", p.fsWordB);
    std::printf("fileCount: %" PRIu32 "\n", p.fileCount);
    std::printf("directoryCount: %" PRIu32 "\n", p.directoryCount);
    std::printf("fsWordsC: %s\n", Words(p.fsWordsC).c_str());
    if (p.lastError == nullptr && (p.fsIndex == resizer::kFsFat16 || p.fsIndex == resizer::kFsFat32)) {
        const char* type = p.fsIndex == resizer::kFsFat32 ? "FAT32" : (p.fsWordsA[1] & 1) ? "FAT12" : "FAT16";
        std::printf("fatType: %s\n", type);
        std::printf("clusterBytes: %" PRIu64 "\n", std::uint64_t{p.blockSize} * p.sectorSize);
        std::printf("clusters: %" PRIu64 "\n", p.blockCount);
        std::printf("freeClusters: %" PRIu64 "\n", p.freeBlocks);
        std::printf("badClusters: %" PRIu64 "\n", p.badBlocks);
    }
}

int Report(const resizer::MessageRecord* record) {
    if (record == nullptr) return 0;
    std::fprintf(stderr, "message %u: %s\n", record->code, record->text);
    return record->code;
}

int Analyse(Disks& disks, const std::string& text, bool strict) {
    Target target;
    if (!ParseTarget(text, &target)) return std::fputs(kUsage, stderr), kExitUsage;
    disk_u* disk = disks.Open(target.path);
    if (disk == nullptr) return kExitNoDisk;
    resizer::PartitionParameters params = Placement(disk, target);
    const resizer::MessageRecord* result =
        strict ? resizer::CheckPartitionFull(&params) : resizer::GetPartitionInfo(&params);
    PrintRecord(params);
    return Report(result);
}

int Copy(Disks& disks, const std::string& sourceText, const std::string& targetText,
         const resizer::PartitionOptions& layout = resizer::PartitionOptions{}) {
    Target source, target;
    if (!ParseTarget(sourceText, &source) || !ParseTarget(targetText, &target))
        return std::fputs(kUsage, stderr), kExitUsage;
    disk_u* sourceDisk = disks.Open(source.path);
    disk_u* targetDisk = sourceDisk != nullptr ? disks.Open(target.path) : nullptr;
    if (targetDisk == nullptr) return kExitNoDisk;

    resizer::PartitionParameters src = Placement(sourceDisk, source);
    if (const resizer::MessageRecord* failed = resizer::GetPartitionInfo(&src)) return Report(failed);
    resizer::PartitionParameters out = Placement(targetDisk, target);
    out.detect = 0;
    // A copy onto itself that asks for nothing new would only rewrite what
    // is there.
    const bool sameRange = sourceDisk == targetDisk && src.start == out.start && src.partitionSize == out.partitionSize;
    const bool asksNothing = layout.fsIndex == 0 || (layout.fsIndex == src.fsIndex && layout.blockSize == 0 &&
                                                     !layout.setLabel && !layout.newVolumeId && !layout.minimalSize);
    if (sameRange && asksNothing) {
        std::printf("target is the source: nothing written\n");
        return 0;
    }
    resizer::PartitionOptions opts = layout;  // file-system index 0: raw sectors
    std::uint8_t modified = 0;
    const resizer::MessageRecord* result = resizer::CopyPartition(&out, &src, &opts, &modified);
    if (result == nullptr) PrintRecord(out);
    if (modified) std::printf("modified: 1\n");
    if (!targetDisk->flush() && result == nullptr) {
        std::fprintf(stderr, "rsz: flushing %s failed\n", target.path.c_str());
        return Report(resizer::msg::WriteError);
    }
    return Report(result);
}

struct FormatRequest {
    std::string fs;  // empty: raw
    std::string label;
    bool setLabel = false;
    std::uint64_t clusterBytes = 0;
    std::string target;
};

bool ParseFormat(int argc, char** argv, FormatRequest* request) {
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--fs" || arg == "--label" || arg == "--cluster") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (arg == "--fs") {
                if (value != "fat12" && value != "reiserfs" && value != "fat16" && value != "fat32" && value != "swap" && value != "ntfs" && value != "ext2" &&
                    value != "ext3")
                    return false;
                request->fs = value;
            } else if (arg == "--label") {
                if (value.size() > 11) return false;
                // Characters a short name may hold: checkers drop other labels.
                for (unsigned char c : value)
                    if (c < 0x20 || c > 0x7E || std::strchr("\"*+,./:;<=>?[\\]|", c) != nullptr) return false;
                request->label = value;
                request->setLabel = true;
            } else if (!ParseNumber(value, &request->clusterBytes) || request->clusterBytes < 512 ||
                       request->clusterBytes > 65536 || (request->clusterBytes & (request->clusterBytes - 1)) != 0) {
                return false;
            }
        } else if (request->target.empty() && !arg.empty() && arg[0] != '-') {
            request->target = arg;
        } else {
            return false;
        }
    }
    // Label and cluster options need a FAT file system.
    if ((request->fs.empty() || request->fs == "swap" || request->fs == "ext2" || request->fs == "ext3") &&
        (request->setLabel || request->clusterBytes != 0))
        return false;
    return !request->target.empty();
}

// The FAT processor for FAT12/16 picks FAT12 by the cluster count: find the
// cluster size that gives the requested type.
const resizer::MessageRecord* ChooseFatLayout(const FormatRequest& request, resizer::PartitionParameters out,
                                              resizer::PartitionOptions* opts) {
    if (request.fs == "fat32") return nullptr;
    const bool wantFat12 = request.fs == "fat12";
    const auto fits = [&](std::uint8_t clusterSectors) {
        resizer::PartitionOptions trial = *opts;
        trial.blockSize = clusterSectors;
        resizer::PartitionParameters result = out;
        if (resizer::CalculateNewParameters(&result, &trial) != nullptr) return false;
        return ((result.fsWordsA[1] & 1) != 0) == wantFat12;
    };
    if (opts->blockSize != 0) return fits(opts->blockSize) ? nullptr : resizer::msg::FormatImpossible;
    if (fits(0)) return nullptr;
    for (unsigned sectors = 1; sectors <= 64; sectors *= 2) {
        if (fits(static_cast<std::uint8_t>(sectors))) {
            opts->blockSize = static_cast<std::uint8_t>(sectors);
            return nullptr;
        }
    }
    return resizer::msg::FormatImpossible;
}

int Format(Disks& disks, const FormatRequest& request) {
    Target target;
    if (!ParseTarget(request.target, &target)) return std::fputs(kUsage, stderr), kExitUsage;
    disk_u* disk = disks.Open(target.path);
    if (disk == nullptr) return kExitNoDisk;
    resizer::PartitionParameters out = Placement(disk, target);
    out.detect = 0;
    resizer::PartitionOptions opts;
    if (request.fs == "reiserfs") {
        opts.fsIndex = resizer::kFsReiser;
        if (request.setLabel) {
            opts.setLabel = 1;
            std::memcpy(opts.label, request.label.data(), request.label.size());
        }
    } else if (request.fs == "swap") {
        opts.fsIndex = resizer::kFsSwap;
    } else if (request.fs == "ntfs") {
        opts.fsIndex = resizer::kFsNtfs;
        opts.blockSize = static_cast<std::uint8_t>(request.clusterBytes / 512);
        if (request.setLabel) {
            // NTFS keeps its label in UTF-16.
            opts.setLabel = 1;
            for (std::size_t i = 0; i < request.label.size(); ++i) opts.label[2 * i] = static_cast<std::uint8_t>(request.label[i]);
        }
    } else if (request.fs == "ext2" || request.fs == "ext3") {
        opts.fsIndex = request.fs == "ext2" ? resizer::kFsExt2 : resizer::kFsExt3;
    } else if (!request.fs.empty()) {
        opts.fsIndex = request.fs == "fat32" ? resizer::kFsFat32 : resizer::kFsFat16;
        if (request.clusterBytes != 0) {
            opts.blockSize = static_cast<std::uint8_t>(request.clusterBytes / 512);
            opts.allowLargeClusters = opts.blockSize == 128;
        }
        if (request.setLabel) {
            opts.setLabel = 1;
            std::memset(opts.label, ' ', 11);
            std::memcpy(opts.label, request.label.data(), request.label.size());
        }
        if (const resizer::MessageRecord* failed = ChooseFatLayout(request, out, &opts)) return Report(failed);
    }
    const resizer::MessageRecord* result = resizer::FormatPartition(&out, &opts);
    if (result == nullptr) PrintRecord(out);
    if (!disk->flush() && result == nullptr) return Report(resizer::msg::WriteError);
    return Report(result);
}

}  // namespace

int main(int argc, char** argv) {
    resizer::RegisterNoFSProcessor();
    resizer::RegisterFATProcessors();
    resizer::RegisterReiserFSProcessor();
    resizer::RegisterExt3fsProcessor();
    resizer::RegisterExt2fsProcessor();
    resizer::RegisterNTFSProcessor();
    resizer::RegisterHPFSProcessor();
    resizer::RegisterLinuxSwapProcessor();
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "--help" || command == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    Disks disks;
    if (command == "info" && argc == 3) return Analyse(disks, argv[2], false);
    if (command == "check" && argc == 3) return Analyse(disks, argv[2], true);
    if (command == "copy" && argc == 4) return Copy(disks, argv[2], argv[3]);
    if (command == "copy" && argc > 4) {
        // --fs fat16|fat32 [--cluster BYTES] SOURCE TARGET
        resizer::PartitionOptions layout;
        int i = 2;
        for (; i + 1 < argc - 2; i += 2) {
            const std::string arg = argv[i], value = argv[i + 1];
            std::uint64_t bytes = 0;
            if (arg == "--fs" && (value == "fat16" || value == "fat32")) {
                layout.fsIndex = value == "fat32" ? resizer::kFsFat32 : resizer::kFsFat16;
            } else if (arg == "--cluster" && ParseNumber(value, &bytes) && bytes >= 512 && bytes <= 65536 &&
                       (bytes & (bytes - 1)) == 0) {
                layout.blockSize = static_cast<std::uint8_t>(bytes / 512);
                layout.allowLargeClusters = layout.blockSize == 128;
            } else {
                break;
            }
        }
        if (i == argc - 2 && layout.fsIndex != 0) return Copy(disks, argv[argc - 2], argv[argc - 1], layout);
    }
    if (command == "format") {
        FormatRequest request;
        if (ParseFormat(argc, argv, &request)) return Format(disks, request);
    }
    std::fputs(kUsage, stderr);
    return kExitUsage;
}
