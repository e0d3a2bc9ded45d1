// A FAT volume as the target of a copy: places every source block in a
// first pass, then reads, converts and writes them in the same order in a
// second, so that on a shared disk no sector is written before it was read.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "fat_boot.h"
#include "fat_bytes.h"
#include "fat_copy.h"
#include "resizer/fat/fs_fat.h"

namespace resizer {

namespace {

// The largest list the copy may grow to when an overlapping move needs more
// data held back than the usual batch (in bytes of block data).
constexpr std::uint64_t kBatchBytes = 4u << 20;
constexpr std::uint64_t kMaxBatchBytes = 256u << 20;
std::atomic<std::uint64_t> gBatchBytes{kBatchBytes};
std::atomic<std::uint64_t> gMaxBatchBytes{kMaxBatchBytes};

// The first clear bit in [from, limit), or kNotFound; whole used words are
// skipped, so a search costs the distance it covers.
std::int64_t NextClear(const Bitmap& bits, std::uint64_t from, std::uint64_t limit) {
    const std::uint32_t* words = bits.Words();
    limit = std::min(limit, bits.BitCount());
    for (std::uint64_t x = from; x < limit;) {
        if (x % 32 == 0 && x + 32 <= limit && words[x / 32] == 0xFFFFFFFFu) {
            x += 32;
            continue;
        }
        if (!bits.Get(x)) return static_cast<std::int64_t>(x);
        ++x;
    }
    return kNotFound;
}

}  // namespace

void SetFatCopyBatchBytes(std::uint64_t batch, std::uint64_t most) {
    gBatchBytes = batch != 0 ? batch : kBatchBytes;
    gMaxBatchBytes = most != 0 ? most : kMaxBatchBytes;
}

void FATProcessor::AlignDataArea(const PartitionOptions& opts, FATSourceProcessor* source) {
    if (source == nullptr || opts.exactStart || disk == nullptr || source->disk != disk) return;
    std::uint64_t starts[8] = {};
    const int n = std::min(source->GetDataAreaStarts(starts), 8);
    const std::uint64_t block = std::min<std::uint64_t>(source->blockSize, blockSize);
    // Only a layout that meets the source's data area can keep blocks in place.
    const std::uint64_t sourceEnd = source->start + source->size;
    if (start >= sourceEnd || source->start >= start + size) return;
    for (int attempt = 0; attempt < 2; ++attempt) {
        sectorsPerFAT = static_cast<std::uint32_t>(GetFATSectors(blockCount));
        const std::uint64_t dataStart = start + GetFirstDataSector();
        std::uint64_t shift = 0;
        for (int i = 0; i < n && shift == 0; ++i) shift = (starts[i] % block + block - dataStart % block) % block;
        if (shift == 0) return;
        const std::uint64_t used = GetFirstDataSector() + blockCount * blockSize;
        const std::uint64_t slack = size > used ? size - used : 0;
        if (shift <= slack) {
            if (GetType() == kFsFat32) {
                if (reservedSectors + shift > 0xFFFF) return;
                reservedSectors += static_cast<std::uint32_t>(shift);
            } else {
                if (rootSectors + shift > 4095) return;
                rootSectors += static_cast<std::uint32_t>(shift);
            }
            return;
        }
        // Give up one cluster; the FATs may shrink with it.
        const std::uint64_t fewer = blockCount - 1;
        const std::uint64_t minimum = GetType() == kFsFat32 ? kMinFat32Clusters : 1;
        if (attempt != 0 || fewer < std::max(minimum, GetNeededClusters())) return;
        if (GetType() != kFsFat32 && (fewer == kMaxFat12Clusters || fewer == kMaxFat12Clusters + 1)) return;
        blockCount = fewer;
    }
}

void FATProcessor::Resize(FSProcessor* sourceProcessor) {
    auto* source = dynamic_cast<FATSourceProcessor*>(sourceProcessor);
    if (source == nullptr || sourceType == 0) Raise(msg::ResizeImpossible);
    FATProcessor* under = source->GetFATProcessor();

    PrepareSystemArea();
    source->PrepareSource();
    if (source->GetType() == GetType()) {
        // Boot code, information sector and the rest survive a copy that
        // keeps the type; the parameter fields are written over them.
        const std::uint64_t n = std::min(reservedSectors, under->reservedSectors);
        under->ReadSectors(0, n, reservedBuffer.data());
        // Its label is written over from the root directory: other systems
        // leave "NO NAME" or an older label there beside the root's, and
        // checkers want the two equal.
        labelPresent = true;
    }

    const bool sameDisk = disk != nullptr && disk == source->disk;
    std::vector<std::uint64_t> bad;
    bool haveExact = false;
    std::uint64_t freeOfData = 0;
    if (sameDisk) {
        for (std::uint64_t i = 0; i < blockCount; ++i) {
            const unsigned q = source->QuerySectors(start + ClusterSector(i), blockSize);
            if (q & kQueryBad) {
                used.Set(i);
                if (freeBlocks == 0) Raise(msg::BadBlocksPreventResize);
                --freeBlocks;
                ++badBlocks;
                bad.push_back(i);
            } else if (q & kQueryExact) {
                used.Set(i);
                if (clustersToPlace == 0) Raise(fatmsg::TooManyExact);
                --clustersToPlace;
                haveExact = true;
            } else if (!(q & kQueryData)) {
                ++freeOfData;
            }
        }
    }
    const bool direct = !sameDisk || freeOfData >= clustersToPlace;
    progressTotal += clustersToPlace * blockSize;

    const std::uint64_t blocks = std::max<std::uint64_t>(1, source->GetBlockCount());
    PackedArray map;
    map.Resize(blocks, blockCount + 3);
    std::vector<std::uint64_t> rootList;
    RunCopy(source, map, rootList, bad, sameDisk, direct, haveExact);

    ReportProgress();
    rank.Build(used);
    usedCount = rank.CountSet(0, blockCount);
    if (usedCount + freeBlocks != blockCount) Raise(fatmsg::UsedCountWrong);
    BuildTargetFat(source, map, rootList, bad);
    UpdateBootCopies(source, map);
    WriteSystemArea();
    WriteBootCopies();
}

void FATProcessor::RunCopy(FATSourceProcessor* source, PackedArray& map, std::vector<std::uint64_t>& rootList,
                           const std::vector<std::uint64_t>& bad, bool sameDisk, bool direct, bool haveExact) {
    const std::uint64_t slotSectors = std::min<std::uint64_t>(source->blockSize, blockSize);
    const std::uint64_t slotBytes = slotSectors * 512;
    const std::uint64_t perCluster = blockSize / slotSectors;
    const std::uint64_t rootSlots = source->GetRootBlockCount();
    const bool rootInRegion = GetType() != kFsFat32;
    FATProcessor* overlap = direct ? nullptr : this;
    std::uint64_t capacity = std::max(perCluster, gBatchBytes / slotBytes / perCluster * perCluster);
    capacity = std::max(capacity, rootSlots);

    struct Batch {
        std::uint64_t capacity;
        std::uint64_t delivered;
        std::uint64_t placed;  // list entries written at the end of the batch
        bool freeFirst;        // delivered by a request for free places first
    };
    std::vector<Batch> batches;
    std::vector<std::int64_t> list;
    std::vector<std::uint8_t> rootTag;  // 1 on the slots of the root directory

    const auto offerExact = [&](bool enter) {
        if (!haveExact) return;
        std::size_t nextBad = 0;
        for (std::int64_t i = used.Find(0, 0, blockCount); i >= 0;
             i = used.Find(static_cast<std::uint64_t>(i) + 1, 0, blockCount)) {
            while (nextBad < bad.size() && bad[nextBad] < static_cast<std::uint64_t>(i)) ++nextBad;
            if (nextBad < bad.size() && bad[nextBad] == static_cast<std::uint64_t>(i)) continue;
            const std::int64_t b = source->GetExactBlock(start + ClusterSector(static_cast<std::uint64_t>(i)));
            if (enter && b >= 0) map.Set(static_cast<std::uint64_t>(b), static_cast<std::uint64_t>(i) + 3);
        }
    };
    // Delivers into the free part of the list; false when nothing fitted.
    std::uint64_t n = 0;
    const auto deliver = [&](bool freeFirst, std::uint64_t room, std::uint64_t* got) {
        std::int64_t rootAt = kListNone;
        *got = 0;
        try {
            *got = source->GetBlocks(freeFirst, list.data() + n, room, &rootAt);
        } catch (const GetBlocksError&) {
            return false;
        }
        std::fill(rootTag.begin() + static_cast<std::ptrdiff_t>(n),
                  rootTag.begin() + static_cast<std::ptrdiff_t>(n + *got), 0);
        if (rootAt >= 0) {
            const std::uint64_t from = n + static_cast<std::uint64_t>(rootAt);
            for (std::uint64_t k = from; k < std::min(from + rootSlots, n + *got); ++k) rootTag[k] = 1;
        }
        return true;
    };
    const auto shiftList = [&](std::uint64_t placed) {
        std::move(list.begin() + static_cast<std::ptrdiff_t>(placed), list.begin() + static_cast<std::ptrdiff_t>(n),
                  list.begin());
        std::move(rootTag.begin() + static_cast<std::ptrdiff_t>(placed),
                  rootTag.begin() + static_cast<std::ptrdiff_t>(n), rootTag.begin());
        n -= placed;
    };

    // First pass: placement only.
    source->StartCoping(overlap);
    offerExact(true);
    list.assign(capacity, kListNone);
    rootTag.assign(capacity, 0);
    std::uint64_t cursor = 0;
    const auto qualifies = [&](std::uint64_t x) {
        return !used.Get(x) &&
               (!sameDisk || !(source->QuerySectors(start + ClusterSector(x), blockSize) & kQueryUndelivered));
    };
    const auto findCluster = [&](std::uint64_t* found) {
        for (std::int64_t x = NextClear(used, cursor, blockCount); x >= 0;
             x = NextClear(used, static_cast<std::uint64_t>(x) + 1, blockCount)) {
            if (qualifies(static_cast<std::uint64_t>(x))) {
                *found = static_cast<std::uint64_t>(x);
                cursor = *found + 1;
                return true;
            }
        }
        if (direct) Raise(fatmsg::NotEnoughBlocks);
        // Around once: below the cursor sources may have been read by now.
        for (std::int64_t x = NextClear(used, 0, cursor); x >= 0;
             x = NextClear(used, static_cast<std::uint64_t>(x) + 1, cursor)) {
            if (qualifies(static_cast<std::uint64_t>(x))) {
                *found = static_cast<std::uint64_t>(x);
                cursor = *found + 1;
                return true;
            }
        }
        return false;
    };
    bool exhausted = false;
    // An overlapping copy first takes the blocks whose places are free in
    // the target; once that gives nothing, the full delivery in disk order
    // begins and the search for places starts again from cluster 0.
    bool freeFirst = !direct;
    for (;;) {
        std::uint64_t got = 0;
        bool fromFreeFirst = false;
        if (!exhausted && n < capacity && freeFirst) {
            if (deliver(true, capacity - n, &got) && got != 0) {
                fromFreeFirst = true;
            } else {
                freeFirst = false;
                cursor = 0;
            }
        }
        if (!exhausted && n < capacity && !fromFreeFirst) {
            if (deliver(false, capacity - n, &got) && got == 0) exhausted = true;
        }
        n += got;
        std::uint64_t placed = 0;
        while (placed < n) {
            const std::int64_t first = list[placed];
            const bool root = rootTag[placed] != 0;
            if (root && rootInRegion) {
                placed += perCluster;
                continue;
            }
            // Only a root that grows has clusters without data yet.
            if ((first == kListFree && !root) || (first == kListRootRegion && !root))
                Raise(fatmsg::UnexpectedFreeBlock);
            std::uint64_t x = 0;
            if (!findCluster(&x)) break;
            used.Set(x);
            if (first >= 0) map.Set(static_cast<std::uint64_t>(first), x + 3);
            if (root) {
                if (rootList.size() * perCluster >= rootSlots) Raise(fatmsg::TooManyRootBlocks);
                rootList.push_back(x);
            }
            placed += perCluster;
        }
        batches.push_back({capacity, got, placed, fromFreeFirst});
        shiftList(placed);
        if (exhausted && n == 0) break;
        if (got == 0 && placed == 0) {
            // Nothing moved: hold more data back, if memory allows.
            if (exhausted || capacity * 2 * slotBytes > gMaxBatchBytes) {
                if (exhausted) Raise(fatmsg::NotEnoughBlocks);
                Raise(msg::NotEnoughMemory);
            }
            capacity *= 2;
            list.resize(capacity, kListNone);
            rootTag.resize(capacity, 0);
        }
    }
    if (GetType() == kFsFat32) {
        if (rootList.empty()) Raise(fatmsg::NoRootBlock);
        rootIndex = static_cast<std::int64_t>(rootList.front());
    }

    // Second pass: the same delivery, read, converted and written.
    std::uint64_t most = 0;
    for (const Batch& b : batches) most = std::max(most, b.capacity);
    AlignedBuffer buffer(most * slotBytes, 512);
    list.assign(most, kListNone);
    rootTag.assign(most, 0);
    n = 0;
    source->StartCoping(nullptr);
    offerExact(false);
    std::size_t rootUnit = 0;
    for (const Batch& b : batches) {
        if (b.delivered != 0) {
            std::uint64_t got = 0;
            if (!deliver(b.freeFirst, b.capacity - n, &got) || got != b.delivered) throw GetBlocksError();
            source->ReadBlocks(buffer.data() + n * slotBytes, list.data() + n, got, 0, map, 0);
            n += got;
        }
        std::uint64_t k = 0;
        while (k < b.placed) {
            const bool root = rootTag[k] != 0;
            if (root && rootInRegion) {
                StoreRootDirectory(buffer.data() + k * slotBytes, perCluster * slotBytes,
                                   rootUnit++ * perCluster * slotBytes);
                k += perCluster;
                continue;
            }
            // Adjacent target clusters of consecutive units go in one write.
            const auto clusterAt = [&](std::uint64_t at, std::size_t unit) -> std::uint64_t {
                std::uint64_t x;
                if (rootTag[at] != 0) {
                    if (unit >= rootList.size()) Raise(fatmsg::InvalidBlockToWrite);
                    x = rootList[unit];
                } else {
                    const std::uint64_t v = map.Get(static_cast<std::uint64_t>(list[at]));
                    if (v < 3) Raise(fatmsg::InvalidBlockToWrite);
                    x = v - 3;
                }
                if (x >= blockCount) Raise(fatmsg::InvalidBlockToWrite);
                return x;
            };
            const std::uint64_t x0 = clusterAt(k, rootUnit);
            if (root) ++rootUnit;
            std::uint64_t run = 1;
            while (k + run * perCluster < b.placed) {
                const std::uint64_t at = k + run * perCluster;
                if (rootTag[at] != 0 && rootInRegion) break;
                const bool nextRoot = rootTag[at] != 0;
                if (clusterAt(at, rootUnit) != x0 + run) break;
                if (nextRoot) ++rootUnit;
                ++run;
            }
            WriteSectors(ClusterSector(x0), run * blockSize, buffer.data() + k * slotBytes);
            k += run * perCluster;
        }
        if (b.placed != 0 && n > b.placed)
            std::memmove(buffer.data(), buffer.data() + b.placed * slotBytes, (n - b.placed) * slotBytes);
        shiftList(b.placed);
        ReportProgress();
    }
}

void FATProcessor::BuildTargetFat(FATSourceProcessor* source, const PackedArray& map,
                                  const std::vector<std::uint64_t>& rootList,
                                  const std::vector<std::uint64_t>& bad) {
    fat.Resize(usedCount, usedCount + 2);
    for (std::uint64_t i = 0; i < usedCount; ++i) fat.Set(i, 2);
    const std::uint64_t blocks = map.Count();
    for (std::uint64_t b = 0; b < blocks; ++b) {
        const std::uint64_t v = map.Get(b);
        if (v < 3) continue;
        const std::uint64_t here = Compact(v - 3);
        const std::int64_t next = source->GetNextBlock(b);
        if (next >= 0) {
            const std::uint64_t w = map.Get(static_cast<std::uint64_t>(next));
            if (w >= 3) {
                fat.Set(here, Compact(w - 3) + 3);
                continue;
            }
        }
        fat.Set(here, 2);
    }
    for (std::size_t j = 0; j < rootList.size(); ++j)
        fat.Set(Compact(rootList[j]), j + 1 < rootList.size() ? Compact(rootList[j + 1]) + 3 : 2);
    for (std::uint64_t x : bad) fat.Set(Compact(x), 1);
}

void FATProcessor::UpdateBootCopies(FATSourceProcessor* source, const PackedArray& map) {
    FATProcessor* under = source->GetFATProcessor();
    // Where a sector of the source lies in the target: the partition start
    // and cluster starts of carried clusters move with them.
    const auto mapSector = [&](std::uint64_t sector) -> std::uint64_t {
        if (sector == 0) return 0;
        if (sector == under->start) return start;
        const std::uint64_t dataStart = under->start + under->firstDataSector;
        if (sector < dataStart) return 0;
        const std::uint64_t off = sector - dataStart;
        if (off % under->blockSize != 0) return 0;
        const std::uint64_t cluster = off / under->blockSize;
        if (cluster >= under->blockCount || !under->used.Get(cluster) || under != source) return 0;
        const std::uint64_t c = under->Compact(cluster);
        if (under->fat.Get(c) < 2) return 0;
        std::uint64_t first;
        if (under->targetLarger_) {
            if (under->pieceHead_.Get(c) != c) return 0;
            first = c;
        } else {
            first = c * under->ratio_;
        }
        const std::uint64_t v = map.Get(first);
        return v < 3 ? 0 : start + ClusterSector(v - 3);
    };
    for (int i = 0; i < 4; ++i) bootRecords[i] = mapSector(under->bootRecords[i]);
    const std::uint64_t dos = mapSector(under->bootSectDos);
    const std::uint64_t dat = mapSector(under->bootSectDat);
    bootSectDos = dos;
    bootSectDat = dat;
}

void FATProcessor::WriteBootCopies() {
    // The boot sector copies that loaders chain to must describe the new
    // layout: the first boot record and the saved DOS and recovery-console
    // boot sectors, where they were carried into the data area.
    const bool typeChanged = sourceType != GetType();
    const std::uint64_t paramsEnd = GetType() == kFsFat32 ? 90 : 62;
    const std::uint64_t copies[3] = {bootRecords[0], bootSectDos, bootSectDat};
    AlignedBuffer sector(512, 512);
    std::uint8_t* b = sector.data();
    for (int k = 0; k < 3; ++k) {
        const std::uint64_t at = copies[k];
        if (at < start + firstDataSector || at >= start + size) continue;
        const std::uint64_t rel = at - start;
        ReadSectors(rel, 1, b);
        if ((b[0] & ~2u) != 0xE9 || b[510] != 0x55 || b[511] != 0xAA) {
            if (k == 0) bootRecords[0] = 0;
            continue;
        }
        if (typeChanged) {
            const bool sourceFat32 = sourceType == kFsFat32;
            const int kind =
                k == 0 ? kLoaderBootManager : DetectLoader(b + (sourceFat32 ? 90 : 62), sourceFat32 ? 420 : 448);
            // Code for the other type's layout cannot take the new fields;
            // without a template for its loader the copy stays as it was.
            if (kind == kLoaderNone || !HasBootTemplate(GetType() == kFsFat32, kind)) continue;
            CopyBootTemplate(b, kind);
        }
        std::memcpy(b + 11, reservedBuffer.data() + 11, paramsEnd - 11);
        if (k == 0) Put32(b + 28, static_cast<std::uint32_t>(start));
        WriteSectors(rel, 1, b);
    }
}

}  // namespace resizer
