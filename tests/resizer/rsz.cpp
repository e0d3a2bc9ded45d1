// rsz: runs the resizer's entry points on image files and block devices.
// `rsz --help` lists the commands. A TARGET is PATH or PATH@FIRST:COUNT (a
// range in sectors). Every command prints the message record when there is
// one (on standard error, as "message CODE: TEXT") and exits with its code,
// 0 when there is none; usage errors exit with 64.
#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "disk/disk_u.h"
#include "guarded_writes.h"
#include "disk/medium.h"
#include "device_target.h"
#include "resizer/dispatcher.h"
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

// Printed to standard output for --help and to standard error after a usage error. Nothing ties
// this text to the parser, so a new option needs a line here, a branch in ParseRequest and a place
// in the OnlyOptions list of the command that takes it.
const char kUsage[] =
    "usage: rsz COMMAND ARGUMENTS\n"
    "  rsz info TARGET          analyse TARGET and print its parameter record, then\n"
    "                           the file system's own words by name\n"
    "  rsz check [--lenient] TARGET\n"
    "                           check TARGET (strictly unless --lenient) and print\n"
    "                           its parameter record\n"
    "  rsz copy [--fs NAME] [LAYOUT] [--new-id] [--label TEXT] [--hidden-base SECTOR]\n"
    "           [--cancel-after N] SOURCE TARGET\n"
    "                           copy SOURCE to TARGET, as raw sectors without --fs,\n"
    "                           else into a new layout of file system NAME; a TARGET\n"
    "                           that overlaps SOURCE on one disk moves or resizes it.\n"
    "                           Prints \"progress DONE TOTAL\" per report, the\n"
    "                           resulting record and \"modified: 0|1\" (1: an in-place\n"
    "                           copy stopped after writing). --cancel-after N cancels\n"
    "                           after N progress reports\n"
    "  rsz calc [--fs NAME] [LAYOUT] [SOURCE] TARGET\n"
    "                           print the layout of a new file system on TARGET, or of\n"
    "                           SOURCE (checked strictly) copied there; writes nothing\n"
    "  rsz format [--fs NAME] [LAYOUT] [--label TEXT] TARGET\n"
    "                           write a new file system; without --fs erase the\n"
    "                           signatures at the start and end of TARGET\n"
    "  rsz label TARGET TEXT    set the volume label of the file system on TARGET\n"
    "  rsz merge [--name TEXT] [--cluster BYTES] FIRST SECOND TARGET\n"
    "                           write FIRST with the files of SECOND in directory TEXT\n"
    "                           as a new volume of FIRST's type on TARGET\n"
    "  rsz stream SOURCE IMAGE  write the sectors in use of SOURCE (checked strictly)\n"
    "                           into the file IMAGE at their places\n"
    "  rsz bootsector [--hidden-base SECTOR] [--keep] TARGET\n"
    "                           set the boot sector's geometry and hidden sectors\n"
    "                           (not with --keep) and make the FAT copies equal\n"
    "  rsz --help               print this text\n"
    "NAME is fat12, fat16, fat32, ntfs, ext2, ext3, reiserfs, swap or raw; a copy\n"
    "  to fat16 is FAT12 when the layout has few clusters, a new fat16 never.\n"
    "LAYOUT options: --cluster BYTES (512 to 65536; FAT, NTFS; ext2/ext3 block),\n"
    "  --min (the smallest size the data allows), --exact (keep the start),\n"
    "  --boot-sectors N (NTFS), --inode-ratio BYTES and --features LIST (ext2/ext3:\n"
    "  comma-separated + or - before filetype, large-file, sparse).\n"
    "TEXT is UTF-8: FAT labels take up to 11 characters allowed in short names,\n"
    "NTFS labels up to 32 characters, ReiserFS and swap labels up to 16 bytes;\n"
    "ext2/ext3 labels are cut to 16 bytes (at a character's start).\n"
    "A TARGET is PATH or PATH@FIRST:COUNT, FIRST and COUNT in sectors; PATH is an\n"
    "image file (512-byte sectors) or a block device. Two names of one medium (an\n"
    "image and a loop device over it) are one disk.\n"
    "A failure prints \"message CODE: TEXT\" on standard error and exits with CODE;\n"
    "usage errors exit with 64, a disk that cannot be opened with 66.\n";

// Returns the exit code so that a command can leave with one return statement.
int Usage() {
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

using Target = wipertest::DeviceTarget;

bool ParseNumber(const std::string& text, std::uint64_t* out) { return wipertest::parse_decimal(text, out); }

bool ParseTarget(const std::string& text, Target* target) { return wipertest::parse_device_target(text, target, true); }

// One disk object per medium, so a copy within one image opens it once,
// however the image is named: a loop device over it is the same disk.
class Disks {
public:
    // Looks for the medium's identity among the disks already open and opens the path only when
    // there is none. The pointers handed out stay good while the list grows, because the vector
    // moves the owning pointers and not the disks. Callers compare these pointers to tell whether
    // two targets lie on one medium.
    disk_u* Open(const std::string& path) {
        const medium_identity id = da_medium_identity(path);
        for (Entry& e : disks_)
            if (e.id == id) return e.disk.get();
        bool ok = false;
        auto disk = std::make_unique<wipertest::Guarded<disk_u>>(path, false, &ok);
        // A disk that failed to open is destroyed on return and never enters the list, so a later
        // call with the same path tries again.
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
    // A target without a range keeps the record's default start and takes the whole disk as its
    // size. The commands that write or lay out a target set detect back to 0 afterwards.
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

// Two lower-case digits per byte without separators: the bytes 0a ff give "0aff". The buffer's
// third byte holds the terminator snprintf writes.
std::string Hex(const std::uint8_t* bytes, std::size_t n) {
    std::string out;
    char two[3];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02x", bytes[i]);
        out += two;
    }
    return out;
}

// Takes the array by reference so that its length comes from the type; a record field that grows
// is printed in full without a change here.
template <typename T, std::size_t N>
std::string Words(const T (&words)[N]) {
    std::string out;
    for (std::size_t i = 0; i < N; ++i) {
        if (i) out += ' ';
        out += std::to_string(words[i]);
    }
    return out;
}

// Prints one "name: value" line per field, so a caller can pick values by name. The common fields
// come first and are printed for a failed analysis too; the names given to the numbered words
// follow only for a record without an error.
void PrintRecord(const resizer::PartitionParameters& p) {
    // Trailing zero bytes are padding and are dropped, zeros inside the label are kept: 41 00 42
    // 00 00 00 prints as 410042. An empty label leaves the value blank.
    std::size_t labelLength = sizeof p.label;
    while (labelLength > 0 && p.label[labelLength - 1] == 0) --labelLength;
    // The cast is not checked at run time, so a record printed here must hold a disk from Disks or
    // none at all.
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
        // FAT12 and FAT16 share one index; bit 0 of the second word tells them apart.
        const char* type = p.fsIndex == resizer::kFsFat32 ? "FAT32" : (p.fsWordsA[1] & 1) ? "FAT12" : "FAT16";
        std::printf("fatType: %s\n", type);
        // For FAT the block size counts sectors, so 8 with 512-byte sectors prints 4096. One
        // factor is widened first to keep the product from wrapping at 32 bits.
        std::printf("clusterBytes: %" PRIu64 "\n", std::uint64_t{p.blockSize} * p.sectorSize);
        std::printf("clusters: %" PRIu64 "\n", p.blockCount);
        std::printf("freeClusters: %" PRIu64 "\n", p.freeBlocks);
        std::printf("badClusters: %" PRIu64 "\n", p.badBlocks);
    }
    // The words below have a meaning only once the file system was read without an error.
    if (p.lastError != nullptr) return;
    const auto word = [](const char* name, std::uint64_t value) { std::printf("%s: %" PRIu64 "\n", name, value); };
    // ext2, ext3 and ReiserFS keep these six counts in the same places. NTFS uses the first of
    // them for its extra names, so the lambda must not be called for it.
    const auto sixCounts = [&] {
        word("extraHardLinks", p.fsWordsC[0]);
        word("symbolicLinks", p.fsWordsC[1]);
        word("blockDevices", p.fsWordsC[2]);
        word("charDevices", p.fsWordsC[3]);
        word("sockets", p.fsWordsC[4]);
        word("fifos", p.fsWordsC[5]);
    };
    // The same slot has another name under each file system: fsWordsC[6] is logClusters here and
    // journalSize for ext2, ext3 and ReiserFS. Look a slot up by fsIndex before using it.
    if (p.fsIndex == resizer::kFsNtfs) {
        word("recordBytes", p.fsWordsA[6]);
        word("records", p.fsWordsA[7]);
        word("freeRecords", p.fsWordB);
        word("extraNames", p.fsWordsC[0]);
        word("logClusters", p.fsWordsC[6]);
        word("carriedClusters", p.fsWordsC[8]);
        word("metadataSectors", p.fsWordsC[16]);
        word("middleBackup", p.fsWordsC[17]);
    } else if (p.fsIndex == resizer::kFsExt2 || p.fsIndex == resizer::kFsExt3) {
        std::printf("featureSet: 0x%" PRIx32 "\n", static_cast<std::uint32_t>(p.fsWordsA[1]));
        word("inodes", p.fsWordsA[7]);
        word("bytesPerInode", p.fsWordsA[8]);
        word("freeInodes", p.fsWordB);
        sixCounts();
        word("journalSize", p.fsWordsC[6]);
        word("minimumSize", p.fsWordsC[7]);
        word("usedDataBlocks", p.fsWordsC[8]);
    } else if (p.fsIndex == resizer::kFsReiser) {
        sixCounts();
        word("journalSize", p.fsWordsC[6]);
        word("safeShrinkSize", p.fsWordsC[7]);
    }
}

// Turns a message into the exit status. The text goes to standard error, which leaves standard
// output to the records and progress lines.
int Report(const resizer::MessageRecord* record) {
    if (record == nullptr) return 0;
    std::fprintf(stderr, "message %u: %s\n", record->code, record->text);
    return record->code;
}


// Serves both info and check. Depth 0 reads the parameters, 1 is the lenient check and 2 the
// strict one; main passes 0 for info and picks 1 or 2 by --lenient.
int Analyse(Disks& disks, const std::string& text, std::uint32_t depth) {
    Target target;
    if (!ParseTarget(text, &target)) return Usage();
    disk_u* disk = disks.Open(target.path);
    if (disk == nullptr) return kExitNoDisk;
    resizer::PartitionParameters params = Placement(disk, target);
    const resizer::MessageRecord* result = depth == 0   ? resizer::GetPartitionInfo(&params)
                                           : depth == 1 ? resizer::CheckPartition(&params)
                                                        : resizer::CheckPartitionFull(&params);
    // The record is printed even when the analysis failed, so its lastError line appears next to
    // the placement; the exit code still comes from the result.
    PrintRecord(params);
    return Report(result);
}

// ---- the request ----

struct Request {
    std::string fs;  // a NAME; empty: none given
    // A flag of its own, because an empty TEXT is still a request to set the label.
    bool setLabel = false;
    std::string label;
    // 0 stands for not given. ParseRequest lets through powers of two from 512 to 65536, so the
    // size in 512-byte sectors is 1 to 128 and fits the 8-bit field it ends up in.
    std::uint64_t clusterBytes = 0;
    bool minimal = false;
    bool exact = false;
    bool newId = false;
    bool lenient = false;
    bool keep = false;
    bool hiddenGiven = false;
    std::uint64_t hiddenBase = 0;
    // Needed beside the count, since --cancel-after 0 is a valid request that cancels at the first
    // poll.
    bool cancelGiven = false;
    std::uint64_t cancelAfter = 0;
    // 0 stands for not given, here and for the inode ratio; the parser refuses a 0 typed by the
    // user.
    std::uint64_t bootSectors = 0;
    std::uint64_t inodeRatio = 0;
    bool featuresGiven = false;
    // The mask has a bit for each feature named and the value holds the state wanted for it. A
    // feature switched off is thus told from one not mentioned: "-sparse" sets the mask bit and
    // leaves the value bit clear.
    std::uint32_t featureValue = 0;
    std::uint32_t featureMask = 0;
    bool nameGiven = false;
    std::string name;
    std::vector<std::string> positional;
    std::vector<std::string> given;  // the options named, for the command's check
};

// Reads a comma-separated list of signed names. With "+sparse,-filetype" the first item ends at
// the comma at 7, the second runs from 8 to the end at 17, and the position 18 ends the loop. On
// failure the request may be half filled, so the caller has to give it up.
bool ParseFeatures(const std::string& text, Request* r) {
    std::size_t at = 0;
    // The end of the text itself counts as a position, so that an empty list or a trailing comma
    // yields an empty item, which the length test below refuses.
    while (at <= text.size()) {
        // Without a further comma find returns npos, the largest value, and the minimum turns it
        // into the end of the text.
        const std::size_t comma = std::min(text.find(',', at), text.size());
        const std::string item = text.substr(at, comma - at);
        if (item.size() < 2 || (item[0] != '+' && item[0] != '-')) return false;
        const std::string what = item.substr(1);
        std::uint32_t bit = 0;
        if (what == "filetype")
            bit = resizer::kExt2FileType;
        else if (what == "large-file")
            bit = resizer::kExt2LargeFile;
        else if (what == "sparse")
            bit = resizer::kExt2SparseSuper;
        else
            return false;
        // A later item overrides an earlier one: "+sparse,-sparse" leaves the mask bit set and the
        // value bit clear.
        r->featureMask |= bit;
        if (item[0] == '+')
            r->featureValue |= bit;
        else
            r->featureValue &= ~bit;
        at = comma + 1;
    }
    r->featuresGiven = true;
    return true;
}

// Sorts the words after the command into positional arguments and options, in whatever order they
// come. It checks the form and range of values but not whether the command takes the option; that
// is left to OnlyOptions and the commands, which read the list in given.
bool ParseRequest(int argc, char** argv, Request* r) {
    static const char* const kNames[] = {"fat12", "fat16", "fat32", "ntfs", "ext2",
                                         "ext3",  "reiserfs", "swap", "raw"};
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // A word that starts with two dashes counts as an option in this place, so a path of that
        // kind has to be written with ./ in front. A single dash is positional.
        if (arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            r->positional.push_back(arg);
            continue;
        }
        r->given.push_back(arg);
        if (arg == "--min") {
            r->minimal = true;
        } else if (arg == "--exact") {
            r->exact = true;
        } else if (arg == "--new-id") {
            r->newId = true;
        } else if (arg == "--lenient") {
            r->lenient = true;
        } else if (arg == "--keep") {
            r->keep = true;
        } else {
            // The next word is the value whatever it looks like: "--label --min" sets the label to
            // "--min" and does not ask for the smallest size.
            if (i + 1 >= argc) return false;
            const std::string value = argv[++i];
            if (arg == "--fs") {
                bool known = false;
                for (const char* n : kNames) known = known || value == n;
                if (!known) return false;
                r->fs = value;
            } else if (arg == "--label") {
                r->setLabel = true;
                r->label = value;
            } else if (arg == "--name") {
                r->nameGiven = true;
                r->name = value;
            } else if (arg == "--cluster") {
                // A power of two shares no bit with the number below it: 4096 & 4095 is 0, while
                // 3000 & 2999 is not. The lower bound keeps 0 out, which would pass that test.
                if (!ParseNumber(value, &r->clusterBytes) || r->clusterBytes < 512 || r->clusterBytes > 65536 ||
                    (r->clusterBytes & (r->clusterBytes - 1)) != 0)
                    return false;
            } else if (arg == "--hidden-base") {
                if (!ParseNumber(value, &r->hiddenBase)) return false;
                r->hiddenGiven = true;
            } else if (arg == "--cancel-after") {
                if (!ParseNumber(value, &r->cancelAfter)) return false;
                r->cancelGiven = true;
            } else if (arg == "--boot-sectors") {
                // The limits match the 16-bit field PutLayout stores this in; the inode ratio
                // below is held to 32 bits for the same reason.
                if (!ParseNumber(value, &r->bootSectors) || r->bootSectors == 0 || r->bootSectors > 0xFFFF)
                    return false;
            } else if (arg == "--inode-ratio") {
                if (!ParseNumber(value, &r->inodeRatio) || r->inodeRatio == 0 || r->inodeRatio > 0xFFFFFFFFu)
                    return false;
            } else if (arg == "--features") {
                if (!ParseFeatures(value, r)) return false;
            } else {
                return false;
            }
        }
    }
    return true;
}

// Only the options a command takes, each once.
bool OnlyOptions(const Request& r, std::initializer_list<const char*> allowed) {
    // The comparison is by text, as one side is a std::string. Each option is matched against
    // those before it, which finds a repeat when its second occurrence is reached.
    for (std::size_t i = 0; i < r.given.size(); ++i) {
        bool ok = false;
        for (const char* a : allowed) ok = ok || r.given[i] == a;
        if (!ok) return false;
        for (std::size_t j = 0; j < i; ++j)
            if (r.given[j] == r.given[i]) return false;
    }
    return true;
}

// fat12 and fat16 give the same index, so code that must tell them apart has to look at the name
// as well. No name and "raw" both end at kFsNone; unknown names were refused by ParseRequest.
int IndexOf(const std::string& fs) {
    if (fs == "fat12" || fs == "fat16") return resizer::kFsFat16;
    if (fs == "fat32") return resizer::kFsFat32;
    if (fs == "ntfs") return resizer::kFsNtfs;
    if (fs == "ext2") return resizer::kFsExt2;
    if (fs == "ext3") return resizer::kFsExt3;
    if (fs == "reiserfs") return resizer::kFsReiser;
    if (fs == "swap") return resizer::kFsSwap;
    return resizer::kFsNone;
}

bool IsFat(int index) { return index == resizer::kFsFat16 || index == resizer::kFsFat32; }
bool IsExt(int index) { return index == resizer::kFsExt2 || index == resizer::kFsExt3; }

// UTF-8 into UTF-16; false on malformed text.
bool Utf16(const std::string& text, std::u16string* out) {
    // Decodes one character per round: the first byte gives the length and the top bits, the
    // following bytes add six bits each. On failure the output may already hold the characters
    // before the bad one.
    out->clear();
    for (std::size_t i = 0; i < text.size();) {
        // Plain char may be signed, and the range tests below need values from 0 to 255.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::uint32_t cp;
        std::size_t n;
        // C0 and C1 match no branch because they could only start overlong forms of ASCII, and F5
        // and above because they lie past U+10FFFF. A continuation byte in first place is refused
        // the same way.
        if (c < 0x80) {
            cp = c;
            n = 1;
        } else if (c >= 0xC2 && c < 0xE0) {
            cp = c & 0x1F;
            n = 2;
        } else if (c >= 0xE0 && c < 0xF0) {
            cp = c & 0x0F;
            n = 3;
        } else if (c >= 0xF0 && c < 0xF5) {
            cp = c & 0x07;
            n = 4;
        } else {
            return false;
        }
        // Tested before the following bytes are read, so a character cut off at the end is an
        // error and not a read past the text.
        if (i + n > text.size()) return false;
        for (std::size_t k = 1; k < n; ++k) {
            const unsigned char t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            cp = cp << 6 | (t & 0x3F);
        }
        // Refuses values written in more bytes than they need, values past U+10FFFF and lone
        // surrogates. E0 81 81, for example, decodes to 0x41, which has a one-byte form.
        if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp < 0xE000))
            return false;
        // Characters past U+FFFF take two units. U+1F600 less 0x10000 is 0xF600; its upper ten
        // bits, 0x3D, give D83D and its lower ten, 0x200, give DE00.
        if (cp >= 0x10000) {
            out->push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out->push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out->push_back(static_cast<char16_t>(cp));
        }
        i += n;
    }
    return true;
}

// The label in the form of the file system; false when it cannot hold it.
bool PutLabel(int index, const std::string& text, resizer::PartitionOptions* opts) {
    // Clearing the whole field first pads a short label with zeros, so the branches below copy
    // only the text; FAT then replaces its 11 bytes with spaces.
    std::memset(opts->label, 0, sizeof opts->label);
    if (IsFat(index)) {
        if (text.size() > 11) return false;
        // Characters a short name may hold: checkers drop other labels.
        for (unsigned char c : text)
            if (c < 0x20 || c > 0x7E || std::strchr("\"*+,./:;<=>?[\\]|", c) != nullptr) return false;
        // FAT pads with spaces: "DATA" is stored as those four letters and seven blanks.
        std::memset(opts->label, ' ', 11);
        std::memcpy(opts->label, text.data(), text.size());
    } else if (index == resizer::kFsNtfs) {
        std::u16string units;
        if (!Utf16(text, &units) || units.size() > 32) return false;
        // Each unit is stored low byte first, so 32 units fill 64 bytes of the field.
        for (std::size_t i = 0; i < units.size(); ++i) {
            opts->label[2 * i] = static_cast<std::uint8_t>(units[i]);
            opts->label[2 * i + 1] = static_cast<std::uint8_t>(units[i] >> 8);
        }
    } else if (IsExt(index) || index == resizer::kFsReiser || index == resizer::kFsSwap) {
        // Converted only to learn whether the text is well formed; the bytes stored are the UTF-8
        // ones.
        std::u16string check;
        if (!Utf16(text, &check)) return false;
        // ext2/ext3 labels are cut to their 16 bytes, as e2label does, but
        // never inside a character.
        std::size_t length = text.size();
        if (length > 16 && IsExt(index)) {
            // The loop steps back while the first byte cut off continues a character. Fifteen
            // letters and a two-byte character make 17 bytes: byte 16 is a continuation, byte 15
            // is the character's start, so 15 bytes are kept and the whole character goes.
            length = 16;
            while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
        }
        // ext2 and ext3 labels are at most 16 bytes by now, so this refuses long ReiserFS and swap
        // labels, which are not cut.
        if (length > 16) return false;
        std::memcpy(opts->label, text.data(), length);
    } else {
        return false;
    }
    // Set last, so a refused label never looks like one to be written.
    opts->setLabel = 1;
    return true;
}

// The layout options of a request for a target file system; false when the
// file system takes one of them not.
bool PutLayout(const Request& r, int index, resizer::PartitionOptions* opts) {
    // Fills the options without touching a disk. A false return becomes a usage error in the
    // commands, so an option the file system does not take is refused and not quietly dropped.
    opts->fsIndex = index;
    if (r.clusterBytes != 0) {
        if (!IsFat(index) && index != resizer::kFsNtfs && !IsExt(index)) return false;
        // Counted in 512-byte units: 4096 becomes 8, and the largest size, 65536, becomes 128.
        opts->blockSize = static_cast<std::uint8_t>(r.clusterBytes / 512);
        // The largest size has to be allowed explicitly, so it is used only when the user typed
        // it.
        opts->allowLargeClusters = opts->blockSize == 128;
    }
    if (r.bootSectors != 0) {
        if (index != resizer::kFsNtfs) return false;
        opts->reservedSectors = static_cast<std::uint16_t>(r.bootSectors);
    }
    if (r.inodeRatio != 0 || r.featuresGiven) {
        if (!IsExt(index)) return false;
        // When only --features was given this stays 0, and when only the ratio was given the mask
        // stays 0; either means not asked for.
        opts->bytesPerInode = static_cast<std::uint32_t>(r.inodeRatio);
        opts->featureValue = r.featureValue;
        opts->featureMask = r.featureMask;
    }
    opts->minimalSize = r.minimal;
    opts->exactStart = r.exact;
    opts->newVolumeId = r.newId;
    opts->hiddenBase = r.hiddenBase;
    // A label without a file system ends here as a failure, since PutLabel knows no form for
    // kFsNone.
    if (r.setLabel && !PutLabel(index, r.label, opts)) return false;
    return true;
}

// The FAT processor for FAT12/16 picks FAT12 by the cluster count: find the
// cluster size that gives the requested type. calc lays out with trial
// options into a record.
// A copy's fat16 is the layout's choice: the data may need only a FAT12
// count of clusters.
template <typename Calc>
const resizer::MessageRecord* ChooseFatLayout(const std::string& fs, bool copy, resizer::PartitionOptions* opts,
                                              Calc calc) {
    // Returns null when the options can be used as they stand or were completed with a cluster
    // size, else the message to report. Names other than fat12 and fat16, and a copy to fat16,
    // pass through unchanged.
    if (fs != "fat12" && (fs != "fat16" || copy)) return nullptr;
    const bool wantFat12 = fs == "fat12";
    const resizer::MessageRecord* first = nullptr;
    // Lays out with a copy of the options, so a size that does not fit leaves the caller's options
    // alone. True means the layout worked and has the wanted type.
    const auto fits = [&](std::uint8_t clusterSectors) {
        resizer::PartitionOptions trial = *opts;
        trial.blockSize = clusterSectors;
        resizer::PartitionParameters result;
        const resizer::MessageRecord* failed = calc(&trial, &result);
        // Keeps the earliest failure, which comes from the request as given and not from one of
        // the sizes tried later.
        if (first == nullptr) first = failed;
        if (failed != nullptr) return false;
        return ((result.fsWordsA[1] & 1) != 0) == wantFat12;
    };
    // A size the user chose is tried alone and never replaced by another.
    if (opts->blockSize != 0) {
        if (fits(opts->blockSize)) return nullptr;
        return first != nullptr ? first : resizer::msg::FormatImpossible;
    }
    // With 0 the layout picks the size itself. If that gives the wanted type, the 0 stays and the
    // real run makes the same choice.
    if (fits(0)) return nullptr;
    // Tries 1, 2, 4 and so on to 64 sectors and takes the smallest that fits. 128 is left out
    // because it needs allowLargeClusters, which only an explicit --cluster sets.
    for (unsigned sectors = 1; sectors <= 64; sectors *= 2) {
        if (fits(static_cast<std::uint8_t>(sectors))) {
            opts->blockSize = static_cast<std::uint8_t>(sectors);
            return nullptr;
        }
    }
    // No size fitted. A specific failure met on the way is more useful than the general message,
    // which also covers layouts that worked but had the other type.
    return first != nullptr && first != resizer::msg::FormatImpossible ? first : resizer::msg::FormatImpossible;
}

// ---- progress and cancel ----

std::atomic<std::uint64_t> gReports{0};
// Globals, because the progress and cancel callbacks are plain functions without an argument to
// carry state. Copy sets them before it starts the operation.
std::uint64_t gCancelAfter = 0;
bool gCancelGiven = false;

int PrintProgress(std::uint64_t done, std::uint64_t total) {
    ++gReports;
    std::printf("progress %" PRIu64 " %" PRIu64 "\n", done, total);
    // Flushed per report, so a reader at the other end of a pipe sees the progress as it happens.
    std::fflush(stdout);
    return 0;
}

// With N at 3 this turns true once the third report is out, and stays true. The copy stops when it
// next polls, so more than N reports may be printed.
bool CancelRequested() { return gCancelGiven && gReports.load() >= gCancelAfter; }

// Flushes after a failed operation too, since it may already have written. The order in the
// condition matters: the flush has to come first to run in every case, and an earlier message
// takes precedence over a failed flush.
int Flushed(disk_u* disk, const std::string& path, const resizer::MessageRecord* result) {
    if (!disk->flush() && result == nullptr) {
        std::fprintf(stderr, "rsz: flushing %s failed\n", path.c_str());
        return Report(resizer::msg::WriteError);
    }
    return Report(result);
}

// ---- commands ----

int Copy(Disks& disks, const Request& r) {
    // The words and options are checked in full before a disk is opened, so a usage error touches
    // no medium.
    if (r.positional.size() != 2 ||
        !OnlyOptions(r, {"--fs", "--cluster", "--min", "--exact", "--new-id", "--label", "--hidden-base",
                         "--cancel-after", "--boot-sectors", "--inode-ratio", "--features"}))
        return Usage();
    Target source, target;
    if (!ParseTarget(r.positional[0], &source) || !ParseTarget(r.positional[1], &target)) return Usage();
    resizer::PartitionOptions opts;
    const int index = IndexOf(r.fs);
    if (!PutLayout(r, index, &opts)) return Usage();
    disk_u* sourceDisk = disks.Open(source.path);
    // The target is not opened once the source has failed, which lets one null test cover both.
    // Two names of one medium give the same pointer here.
    disk_u* targetDisk = sourceDisk != nullptr ? disks.Open(target.path) : nullptr;
    if (targetDisk == nullptr) return kExitNoDisk;

    resizer::PartitionParameters src = Placement(sourceDisk, source);
    // Fills in the source's fsIndex, which the test for a copy that changes nothing needs.
    if (const resizer::MessageRecord* failed = resizer::GetPartitionInfo(&src)) return Report(failed);
    resizer::PartitionParameters out = Placement(targetDisk, target);
    out.detect = 0;
    // A copy onto itself that asks for nothing new would only rewrite what
    // is there.
    const bool sameRange = sourceDisk == targetDisk && src.start == out.start && src.partitionSize == out.partitionSize;
    // A raw copy onto itself changes nothing, and neither does one to the same type without a new
    // size, label or other setting. fat12 is excepted because it shares its index with fat16: the
    // request may be to convert a FAT16 volume in place.
    const bool asksNothing = index == resizer::kFsNone ||
                             (index == src.fsIndex && r.fs != "fat12" && opts.blockSize == 0 && !opts.setLabel &&
                              !opts.newVolumeId && !opts.minimalSize && opts.reservedSectors == 0 &&
                              opts.bytesPerInode == 0 && opts.featureMask == 0);
    // Leaves before anything is written, and without the record and the "modified" line.
    if (sameRange && asksNothing) {
        std::printf("target is the source: nothing written\n");
        return 0;
    }
    if (r.fs == "fat12") {
        // The trial layouts need the results of a full check. It runs on a copy of the record, so
        // the copy operation starts from src as the first analysis left it.
        resizer::PartitionParameters checked = src;
        if (const resizer::MessageRecord* failed = resizer::CheckPartitionFull(&checked)) return Report(failed);
        // Each trial starts again from the target's placement, so nothing of a failed layout
        // reaches the next one.
        const auto calc = [&](const resizer::PartitionOptions* trial, resizer::PartitionParameters* result) {
            *result = out;
            return resizer::CalculateResizeParameters(result, &checked, trial);
        };
        if (const resizer::MessageRecord* failed = ChooseFatLayout(r.fs, true, &opts, calc)) return Report(failed);
    }
    opts.progress = PrintProgress;
    gCancelGiven = r.cancelGiven;
    gCancelAfter = r.cancelAfter;
    src.cancelFlag = CancelRequested;
    std::uint8_t modified = 0;
    const resizer::MessageRecord* result = resizer::CopyPartition(&out, &src, &opts, &modified);
    if (result == nullptr) PrintRecord(out);
    // Printed after a failure as well; that is when the caller needs to know whether the volume
    // was touched.
    std::printf("modified: %u\n", modified ? 1u : 0u);
    return Flushed(targetDisk, target.path, result);
}

int Calc(Disks& disks, const Request& r) {
    if (r.positional.empty() || r.positional.size() > 2 ||
        !OnlyOptions(r, {"--fs", "--cluster", "--min", "--exact", "--boot-sectors", "--inode-ratio", "--features"}))
        return Usage();
    // One word is the target of a new layout, two are source and target, so the target is the last
    // word in both cases.
    const bool fromSource = r.positional.size() == 2;
    Target source, target;
    if (!ParseTarget(r.positional.back(), &target) || (fromSource && !ParseTarget(r.positional[0], &source)))
        return Usage();
    // Without a source there is no file system to take over, so the name is required.
    if (!fromSource && r.fs.empty()) return Usage();
    resizer::PartitionParameters checked;
    if (fromSource) {
        disk_u* disk = disks.Open(source.path);
        if (disk == nullptr) return kExitNoDisk;
        checked = Placement(disk, source);
        if (const resizer::MessageRecord* failed = resizer::CheckPartitionFull(&checked)) return Report(failed);
    }
    // Without --fs the source keeps its type, unlike in Copy, where a missing name means raw
    // sectors. The index depends on the check above, so the layout options can be judged only now.
    const int index = r.fs.empty() ? checked.fsIndex : IndexOf(r.fs);
    resizer::PartitionOptions opts;
    if (!PutLayout(r, index, &opts)) return Usage();
    // Opened to learn the sector size and the sector count for the placement.
    disk_u* disk = disks.Open(target.path);
    if (disk == nullptr) return kExitNoDisk;
    resizer::PartitionParameters base = Placement(disk, target);
    base.detect = 0;
    // Only sizes matter: the layout is computed without the disk.
    base.disk = nullptr;
    const auto calc = [&](const resizer::PartitionOptions* trial, resizer::PartitionParameters* result) {
        *result = base;
        return fromSource ? resizer::CalculateResizeParameters(result, &checked, trial)
                          : resizer::CalculateNewParameters(result, trial);
    };
    if (const resizer::MessageRecord* failed = ChooseFatLayout(r.fs, fromSource, &opts, calc)) return Report(failed);
    resizer::PartitionParameters out;
    // The trials threw their records away, so the layout is computed once more with the options
    // that were settled on.
    const resizer::MessageRecord* result = calc(&opts, &out);
    if (result == nullptr) {
        // Put back so that the record's first line names the target.
        out.disk = disk;
        PrintRecord(out);
    }
    return Report(result);
}

int Format(Disks& disks, const Request& r) {
    if (r.positional.size() != 1 ||
        !OnlyOptions(r, {"--fs", "--label", "--cluster", "--min", "--boot-sectors", "--inode-ratio", "--features"}))
        return Usage();
    Target target;
    if (!ParseTarget(r.positional[0], &target)) return Usage();
    const int index = IndexOf(r.fs);
    resizer::PartitionOptions opts;
    if (!PutLayout(r, index, &opts)) return Usage();
    // Erasing signatures makes no layout, so there is nothing whose size could be made minimal.
    if (index == resizer::kFsNone && r.minimal) return Usage();
    disk_u* disk = disks.Open(target.path);
    if (disk == nullptr) return kExitNoDisk;
    resizer::PartitionParameters out = Placement(disk, target);
    out.detect = 0;
    const auto calc = [&](const resizer::PartitionOptions* trial, resizer::PartitionParameters* result) {
        *result = out;
        return resizer::CalculateNewParameters(result, trial);
    };
    // Settles the cluster size by calculation alone, so a type that cannot be reached is reported
    // before the format starts.
    if (const resizer::MessageRecord* failed = ChooseFatLayout(r.fs, false, &opts, calc)) return Report(failed);
    const resizer::MessageRecord* result = resizer::FormatPartition(&out, &opts);
    if (result == nullptr) PrintRecord(out);
    return Flushed(disk, target.path, result);
}

int Label(Disks& disks, const Request& r) {
    // TEXT is a positional argument here, not an option, and the command takes no options.
    if (r.positional.size() != 2 || !r.given.empty()) return Usage();
    Target target;
    if (!ParseTarget(r.positional[0], &target)) return Usage();
    disk_u* disk = disks.Open(target.path);
    if (disk == nullptr) return kExitNoDisk;
    resizer::PartitionParameters params = Placement(disk, target);
    if (const resizer::MessageRecord* failed = resizer::GetPartitionInfo(&params)) return Report(failed);
    resizer::PartitionOptions opts;
    // The volume's own type decides the form and length of the label, so a text that does not fit
    // is found only after the volume was read, and is still a usage error.
    if (!PutLabel(params.fsIndex, r.positional[1], &opts)) return Usage();
    params.detect = 0;
    std::uint8_t modified = 0;
    const resizer::MessageRecord* result = resizer::SetPartitionLabel(&params, &opts, &modified);
    if (result == nullptr) PrintRecord(params);
    std::printf("modified: %u\n", modified ? 1u : 0u);
    return Flushed(disk, target.path, result);
}

int Merge(Disks& disks, const Request& r) {
    if (r.positional.size() != 3 || !OnlyOptions(r, {"--name", "--cluster"})) return Usage();
    Target first, second, target;
    if (!ParseTarget(r.positional[0], &first) || !ParseTarget(r.positional[1], &second) ||
        !ParseTarget(r.positional[2], &target))
        return Usage();
    // The options point into this string, so it has to stay alive and unchanged until
    // MergePartitions has returned.
    std::u16string name;
    if (!Utf16(r.name, &name)) return Usage();
    disk_u* firstDisk = disks.Open(first.path);
    disk_u* secondDisk = firstDisk != nullptr ? disks.Open(second.path) : nullptr;
    // Each disk is opened only if the one before it was, so the last pointer is null when any of
    // the three failed.
    disk_u* targetDisk = secondDisk != nullptr ? disks.Open(target.path) : nullptr;
    if (targetDisk == nullptr) return kExitNoDisk;
    resizer::PartitionParameters a = Placement(firstDisk, first);
    if (const resizer::MessageRecord* failed = resizer::GetPartitionInfo(&a)) return Report(failed);
    resizer::PartitionParameters b = Placement(secondDisk, second);
    if (const resizer::MessageRecord* failed = resizer::GetPartitionInfo(&b)) return Report(failed);
    resizer::PartitionParameters out = Placement(targetDisk, target);
    out.detect = 0;
    resizer::PartitionOptions opts;
    // The new volume takes the type of the first source.
    opts.fsIndex = a.fsIndex;
    opts.mergeDirectory = name.c_str();
    // Without --cluster this is 0, the value for no size asked for.
    opts.blockSize = static_cast<std::uint8_t>(r.clusterBytes / 512);
    opts.progress = PrintProgress;
    std::uint8_t modified = 0;
    const resizer::MessageRecord* result = resizer::MergePartitions(&out, &a, &b, &opts, &modified);
    if (result == nullptr) PrintRecord(out);
    std::printf("modified: %u\n", modified ? 1u : 0u);
    return Flushed(targetDisk, target.path, result);
}

int Stream(Disks& disks, const Request& r) {
    if (r.positional.size() != 2 || !r.given.empty()) return Usage();
    Target source;
    if (!ParseTarget(r.positional[0], &source)) return Usage();
    // Taken as a plain path: an @FIRST:COUNT at its end would be part of the file name.
    const std::string image = r.positional[1];
    disk_u* disk = disks.Open(source.path);
    if (disk == nullptr) return kExitNoDisk;
    resizer::PartitionParameters src = Placement(disk, source);
    // Checked before the image is made, so a volume that fails the check leaves no new file
    // behind.
    if (const resizer::MessageRecord* failed = resizer::CheckPartitionFull(&src)) return Report(failed);
    // The image holds the volume's sectors at their places.
    {
        // Opened without truncation: a file that is long enough keeps its size and its contents,
        // and only the sectors written later change.
        const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        struct stat st {};
        // Each step runs only if the one before it worked, and the file is extended only when it
        // is too short. A volume of 131072 sectors needs 67108864 bytes; the part added takes no
        // space until it is written.
        const bool sized = fd >= 0 && ::fstat(fd, &st) == 0 &&
                           (static_cast<std::uint64_t>(st.st_size) >= src.partitionSize * 512 ||
                            ::ftruncate(fd, static_cast<off_t>(src.partitionSize * 512)) == 0);
        // Closed before the disk is opened by path below; it was needed only to create and size
        // the file.
        if (fd >= 0) ::close(fd);
        if (!sized) {
            std::fprintf(stderr, "rsz: cannot make %s\n", image.c_str());
            return kExitNoDisk;
        }
    }
    disk_u* imageDisk = disks.Open(image);
    if (imageDisk == nullptr) return kExitNoDisk;
    // The same object means the image is the source's own medium, under this or another name.
    if (imageDisk == disk) return Usage();
    resizer::PartitionOptions opts;
    opts.fsIndex = src.fsIndex;
    opts.progress = PrintProgress;
    const resizer::MessageRecord* result = nullptr;
    // Execute reports failures by throwing, where the entry points used elsewhere return a
    // message, so its errors are turned into messages here and go the usual way through Flushed.
    try {
        resizer::PartitionParameters out;
        resizer::Execute(resizer::kFromRecord | resizer::kStreamOut, &opts, &src, nullptr, &out, nullptr, nullptr,
                         nullptr, imageDisk, nullptr);
    } catch (const resizer::Error& e) {
        result = e.record();
    } catch (const std::bad_alloc&) {
        result = resizer::msg::NotEnoughMemory;
    }
    return Flushed(imageDisk, image, result);
}

int BootSector(Disks& disks, const Request& r) {
    if (r.positional.size() != 1 || !OnlyOptions(r, {"--hidden-base", "--keep"})) return Usage();
    Target target;
    if (!ParseTarget(r.positional[0], &target)) return Usage();
    disk_u* disk = disks.Open(target.path);
    if (disk == nullptr) return kExitNoDisk;
    resizer::PartitionParameters params = Placement(disk, target);
    if (const resizer::MessageRecord* failed = resizer::GetPartitionInfo(&params)) return Report(failed);
    params.detect = 0;
    resizer::PartitionOptions opts;
    opts.fsIndex = params.fsIndex;
    opts.hiddenBase = r.hiddenBase;
    opts.keepBootSector = r.keep;
    // The same record serves as source and target, since the boot sector is changed in place. This
    // form returns the message instead of throwing it.
    const resizer::MessageRecord* result = resizer::ExecuteGuarded(resizer::kOpenSource | resizer::kUpdateBoot, &opts,
                                                                   &params, nullptr, &params, nullptr);
    return Flushed(disk, target.path, result);
}

}  // namespace

int main(int argc, char** argv) {
    // All processors are registered before a command can reach an entry point.
    resizer::RegisterNoFSProcessor();
    resizer::RegisterFATProcessors();
    resizer::RegisterReiserFSProcessor();
    resizer::RegisterExt3fsProcessor();
    resizer::RegisterExt2fsProcessor();
    resizer::RegisterNTFSProcessor();
    resizer::RegisterHPFSProcessor();
    resizer::RegisterLinuxSwapProcessor();
    const std::string command = argc > 1 ? argv[1] : "";
    // Handled before the request is parsed, because ParseRequest starts after the command word and
    // would not see it.
    if ((command == "--help" || command == "-h") && argc == 2) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    Request r;
    if (!ParseRequest(argc, argv, &r)) return Usage();
    // Owns the disks until main returns, so the pointers the commands hold stay valid throughout.
    Disks disks;
    // info and check share Analyse, which does not look at the options, so their arguments are
    // tested here; the other commands test their own.
    if (command == "info" && r.given.empty() && r.positional.size() == 1) return Analyse(disks, r.positional[0], 0);
    if (command == "check" && OnlyOptions(r, {"--lenient"}) && r.positional.size() == 1)
        return Analyse(disks, r.positional[0], r.lenient ? 1 : 2);
    if (command == "copy") return Copy(disks, r);
    if (command == "calc") return Calc(disks, r);
    if (command == "format") return Format(disks, r);
    if (command == "label") return Label(disks, r);
    if (command == "merge") return Merge(disks, r);
    if (command == "stream") return Stream(disks, r);
    if (command == "bootsector") return BootSector(disks, r);
    // Reached by an unknown command, and by info or check with the wrong arguments, which match
    // none of the names above.
    return Usage();
}
