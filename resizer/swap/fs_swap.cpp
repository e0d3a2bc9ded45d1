// Linux swap areas: the header page of either version, a new size, and a
// fresh version-1 header.
#include "resizer/swap/fs_swap.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "resizer/stored_fields.h"
#include "resizer/factory.h"

namespace resizer {

namespace {

// Header page layout.
constexpr std::size_t kVersionAt = 1024;
constexpr std::size_t kLastPageAt = 1028;
constexpr std::size_t kBadCountAt = 1032;
constexpr std::size_t kUuidAt = 1036;
constexpr std::size_t kLabelAt = 1052;
constexpr std::size_t kLabelBytes = 16;
constexpr std::size_t kBadListAt = 1536;
constexpr std::size_t kSignatureAt = kSwapPageBytes - 10;
// Bits of the version-0 bitmap of usable pages: all bytes before the signature.
constexpr std::uint32_t kBitmapBits = kSignatureAt * 8;
// A format clears this much from the start, so that the signatures of an
// earlier file system found further in (up to 64 KiB) do not outlive it.
constexpr std::uint64_t kClearedHeadBytes = 69632;

// Sectors per page for a sector size; 0 when pages are not made of whole
// sectors.
std::uint32_t SectorsPerPage(std::uint32_t sectorSize) {
    if (sectorSize == 0 || sectorSize > kSwapPageBytes || kSwapPageBytes % sectorSize != 0) return 0;
    return kSwapPageBytes / sectorSize;
}

}  // namespace

LinuxSwapProcessor::LinuxSwapProcessor() { directoryCount = 0; }

void LinuxSwapProcessor::ReadSuperblock() {
    const std::uint32_t perPage = SectorsPerPage(sectorSize);
    if (perPage == 0 || placedSize < perPage) throw InvalidFileSystem();
    AlignedBuffer buffer(kSwapPageBytes, sectorSize);
    const std::uint8_t* h = buffer.data();
    ReadSectors(0, perPage, buffer.data());

    std::uint64_t pages = 0;
    std::uint64_t bad = 0;
    if (std::memcmp(h + kSignatureAt, "SWAP-SPACE", 10) == 0) {
        // Bit i set: page i usable. Bit 0 is the header page itself.
        std::uint32_t lastUsable = 0;
        for (std::uint32_t i = 1; i < kBitmapBits; ++i)
            if (h[i >> 3] >> (i & 7) & 1) lastUsable = i;
        pages = std::uint64_t{lastUsable} + 1;
        for (std::uint32_t i = 1; i < pages; ++i)
            if (!(h[i >> 3] >> (i & 7) & 1)) ++bad;
        version = 0;
        std::memset(volumeId, 0, sizeof volumeId);
        std::memset(label, 0, sizeof label);
    } else if (std::memcmp(h + kSignatureAt, "SWAPSPACE2", 10) == 0) {
        const std::uint32_t headerVersion = Get32(h + kVersionAt);
        if (headerVersion > 1) Raise(msg::UnsupportedFsVersion);
        if (headerVersion == 0) throw InvalidFileSystem();
        const std::uint32_t lastPage = Get32(h + kLastPageAt);
        if (lastPage == 0 || lastPage == 0xFFFFFFFF) throw InvalidFileSystem();
        pages = std::uint64_t{lastPage} + 1;
        const std::uint32_t badCount = Get32(h + kBadCountAt);
        if (badCount > kSwapMaxBadPages) throw InvalidFileSystem();
        std::vector<std::uint32_t> list(badCount);
        for (std::uint32_t i = 0; i < badCount; ++i) {
            list[i] = Get32(h + kBadListAt + 4 * std::size_t{i});
            if (list[i] == 0 || list[i] >= pages) throw InvalidFileSystem();
        }
        std::sort(list.begin(), list.end());
        if (std::adjacent_find(list.begin(), list.end()) != list.end()) throw InvalidFileSystem();
        bad = badCount;
        version = 1;
        std::memcpy(volumeId, h + kUuidAt, sizeof volumeId);
        std::memset(label, 0, sizeof label);
        // The label field may fill all 16 bytes without a terminator.
        std::memcpy(label, h + kLabelAt, kLabelBytes);
    } else {
        throw InvalidFileSystem();
    }

    // pages > bad always; the header page is not usable either.
    const std::uint64_t usable = pages - bad - 1;
    if (usable == 0) throw InvalidFileSystem();
    if (pages > placedSize / perPage) throw ErrorInSuperblock(msg::InvalidPartitionSize);
    blockSize = perPage;
    blockCount = pages;
    badBlocks = bad;
    freeBlocks = usable;
    size = pages * perPage;
}

void LinuxSwapProcessor::CalculateParameters(const PartitionOptions* opts, FSProcessor* source) {
    if (source != nullptr && source->GetType() != kFsSwap) Raise(msg::ResizeImpossible);
    const std::uint32_t perPage = SectorsPerPage(sectorSize);
    if (perPage == 0 || (opts->blockSize != 0 && opts->blockSize != perPage)) Raise(msg::FormatImpossible);
    const std::uint64_t limit = opts->minimalSize ? 2 : kSwapMaxPages;
    const std::uint64_t pages = std::min(placedSize / perPage, limit);
    if (pages < 2) Raise(msg::FormatImpossible);

    if (source != nullptr) {
        if (!opts->newVolumeId) std::memcpy(volumeId, source->volumeId, sizeof volumeId);
        std::memcpy(label, source->label, sizeof label);
    } else {
        std::memset(label, 0, sizeof label);
    }
    if (source == nullptr || opts->newVolumeId) {
        // A fresh identifier: random bytes marked as a version-4 UUID.
        volumeId[6] = static_cast<std::uint8_t>((volumeId[6] & 0x0F) | 0x40);
        volumeId[8] = static_cast<std::uint8_t>((volumeId[8] & 0x3F) | 0x80);
    }
    if (opts->setLabel) {
        const std::uint8_t* end = std::find(opts->label, opts->label + sizeof opts->label, 0);
        if (end - opts->label > static_cast<std::ptrdiff_t>(kLabelBytes)) Raise(msg::FormatImpossible);
        std::memset(label, 0, sizeof label);
        std::memcpy(label, opts->label, static_cast<std::size_t>(end - opts->label));
    }
    // Only the header page's 16 bytes are kept.
    std::memset(label + kLabelBytes, 0, sizeof label - kLabelBytes);

    version = 1;
    blockSize = perPage;
    blockCount = pages;
    badBlocks = 0;
    freeBlocks = pages - 1;
    size = pages * perPage;
    fileCount = 0;
    directoryCount = 0;
    dataBytes = 0;
    fsFlags = 0;
}

void LinuxSwapProcessor::Format() {
    const std::uint32_t perPage = SectorsPerPage(sectorSize);
    if (perPage == 0 || blockCount < 2 || blockCount - 1 > 0xFFFFFFFF || size < blockCount * perPage)
        Raise(msg::FormatImpossible);
    const std::uint64_t head = std::min<std::uint64_t>((kClearedHeadBytes + sectorSize - 1) / sectorSize, size);
    AlignedBuffer buffer(head * sectorSize, sectorSize);
    std::uint8_t* h = buffer.data();
    Put32(h + kVersionAt, 1);
    Put32(h + kLastPageAt, static_cast<std::uint32_t>(blockCount - 1));
    Put32(h + kBadCountAt, 0);
    std::memcpy(h + kUuidAt, volumeId, sizeof volumeId);
    std::memcpy(h + kLabelAt, label, kLabelBytes);
    std::memcpy(h + kSignatureAt, "SWAPSPACE2", 10);
    progressTotal = head;
    sectorsWritten = 0;
    progress(0, head);
    // The header last: a format cut short leaves no valid header behind.
    if (head > perPage) WriteSectors(perPage, head - perPage, h + kSwapPageBytes);
    WriteSectors(0, perPage, h);
    ReportProgress();
    version = 1;
    badBlocks = 0;
    freeBlocks = blockCount - 1;
}

void LinuxSwapProcessor::StreamOut(FSProcessor* raw, Processor::Mutex* lock) {
    const std::uint32_t perPage = SectorsPerPage(sectorSize);
    if (perPage == 0 || size < perPage) Raise(msg::InvalidGenericInfo);
    AlignedBuffer buffer(kSwapPageBytes, sectorSize);
    if (lock != nullptr) {
        Processor::MutexLock hold(lock);
        ReadSectors(0, perPage, buffer.data());
    } else {
        ReadSectors(0, perPage, buffer.data());
    }
    raw->progressTotal = perPage;
    raw->progress(0, perPage);
    raw->WriteSectors(0, perPage, buffer.data());
    raw->ReportProgress();
}

namespace {
FSProcessor* CreateLinuxSwapProcessor() { return new LinuxSwapProcessor(); }
}  // namespace

void RegisterLinuxSwapProcessor() { RegisterProcessor(kFsSwap, CreateLinuxSwapProcessor); }

}  // namespace resizer
