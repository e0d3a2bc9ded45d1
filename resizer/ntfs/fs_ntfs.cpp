// NTFS volumes: recognition, the MFT's own description, record I/O,
// parameters, label, boot-sector upkeep and the stream-out.
#include "resizer/ntfs/fs_ntfs.h"

#include <algorithm>
#include <cstring>

#include "ntfs_messages.h"
#include "resizer/boot_code.h"
#include "resizer/factory.h"

namespace resizer {

using namespace ntfs;

namespace {

// Opens an existing NTFS volume or plans a new one, then serves metadata records and cluster
// contents from it. ReadSuperblock takes the geometry from the boot sector, and ReadMftDescription
// uses it to find the MFT's complete runlist. From then on record numbers turn into sectors
// through mftRunlist, with recordCount as the bound. Label changes and attribute bitmaps build on
// that record and run I/O, while StreamOut copies whole clusters by number. CalculateParameters
// instead fills the same fields for a target, from a source processor or from the options alone.
bool PowerOfTwoUpTo128(std::uint64_t v) { return v != 0 && v <= 128 && (v & (v - 1)) == 0; }

// Sectors of an encoded record or index-block size; 0 when invalid.
unsigned DecodeSize(std::uint8_t byte, unsigned clusterSectors) {
    // The byte is signed. From -16 to -9 it means 2 to the power -b bytes, so 0xF6 is -10, 1024
    // bytes, and gives 1 << 1 = 2 sectors. A positive value counts clusters: 1 with 8-sector
    // clusters gives 8, while 3 gives 24, which is no power of two and returns 0.
    const int b = static_cast<std::int8_t>(byte);
    if (b >= -16 && b <= -9) return 1u << (-b - 9);
    if (b > 0) {
        const std::uint64_t sectors = std::uint64_t(b) * clusterSectors;
        return PowerOfTwoUpTo128(sectors) ? static_cast<unsigned>(sectors) : 0;
    }
    return 0;
}

const std::u16string_view kUnnamed{};

}  // namespace

NTFSProcessor::NTFSProcessor() { directoryCount = 1; }

// ---- recognition ----

void NTFSProcessor::ReadSuperblock() {
    // The run I/O and the bitmap code step their buffers by a fixed 512 bytes per sector, so no
    // other sector size may get past this point.
    if (sectorSize != 512) throw InvalidFileSystem();
    AlignedBuffer sector(512, 512);
    const std::uint8_t* b = sector.data();
    ReadSectors(0, 1, sector.data());
    // The words at 44, 52 and 60 are the upper halves of the 64-bit sector count and of the two
    // MFT cluster numbers. Requiring zero there lets the code below read just the lower halves.
    if (Get16(b + 510) != 0xAA55 || std::memcmp(b + 3, "NTFS    ", 8) != 0 || Get16(b + 11) != 512 ||
        !PowerOfTwoUpTo128(b[13]) || Get32(b + 44) != 0 || Get32(b + 52) != 0 || Get32(b + 60) != 0)
        throw InvalidFileSystem();
    const std::uint64_t mft = Get32(b + 48);
    const std::uint64_t mirror = Get32(b + 56);
    if (mft == 0 || mirror == 0 || mft == mirror) throw InvalidFileSystem();
    blockSize = b[13];
    // The division drops a partial cluster at the end, so blockCount * blockSize can be below the
    // stored sector count.
    blockCount = Get32(b + 40) / blockSize;
    recordSize = DecodeSize(b[64], blockSize);
    indexBlockSectors = DecodeSize(b[68], blockSize);
    if (recordSize == 0 || indexBlockSectors == 0) throw InvalidFileSystem();
    // Record 0 has to lie wholly inside the clusters, because ReadMftDescription starts from it.
    // For the mirror just its first cluster is tested here; its length is compared later against
    // its own runs.
    if (mft >= blockCount || mft * blockSize + recordSize > blockCount * blockSize || mirror >= blockCount)
        throw InvalidFileSystem();
    // By now the sector has been recognised as NTFS, so a partition too small for it is reported
    // as a broken superblock and not as a foreign file system.
    if (placedSize < blockCount * blockSize) throw ErrorInSuperblock(msg::InvalidPartitionSize);
    mftCluster = mft;
    mirrorCluster = mirror;
    hiddenSectors = Get32(b + 28);
    // The serial number fills 8 of the 16 bytes; the rest is cleared so that nothing from an
    // earlier volume stays behind it.
    std::memset(volumeId, 0, sizeof volumeId);
    std::memcpy(volumeId, b + 72, 8);
}

// ---- record and run I/O ----

void NTFSProcessor::ReadRunSectors(const StoredRunlist& runs, std::uint64_t sector, std::uint64_t count,
                                   std::uint8_t* buffer, const MessageRecord* missing) {
    // Each pass handles the part of the request that lies in one run. With 8-sector clusters,
    // sector 13 is cluster 1, offset 5; if 2 clusters are left in the run, 2 * 8 - 5 = 11 sectors
    // are read and the next pass starts at sector 24, a cluster boundary.
    while (count > 0) {
        std::uint64_t left = 0;
        const std::int64_t lcn = runs.Lookup(sector / blockSize, &left);
        // A negative cluster means no place on disk backs this part. The caller chooses the error,
        // since a gap means different things for different attributes.
        if (lcn < 0) Raise(missing);
        const std::uint64_t offset = sector % blockSize;
        const std::uint64_t n = std::min(count, left * blockSize - offset);
        ReadSectors(static_cast<std::uint64_t>(lcn) * blockSize + offset, n, buffer);
        buffer += n * 512;
        sector += n;
        count -= n;
    }
}

void NTFSProcessor::WriteRunSectors(const StoredRunlist& runs, std::uint64_t sector, std::uint64_t count,
                                    const std::uint8_t* buffer) {
    while (count > 0) {
        std::uint64_t left = 0;
        const std::int64_t lcn = runs.Lookup(sector / blockSize, &left);
        // A gap is not filled by allocating clusters: the write stops here, and pieces of earlier
        // runs are already on the disk.
        if (lcn < 0) Raise(msg::RunlistCorrupted);
        const std::uint64_t offset = sector % blockSize;
        const std::uint64_t n = std::min(count, left * blockSize - offset);
        WriteSectors(static_cast<std::uint64_t>(lcn) * blockSize + offset, n, buffer);
        buffer += n * 512;
        sector += n;
        count -= n;
    }
}

void NTFSProcessor::ReadRecords(std::uint64_t first, std::uint64_t count, std::uint8_t* buffer) {
    // With throughPeer set, the peer's runlist and recordCount apply, not this object's, so record
    // numbers are then bounded by the peer's MFT.
    if (throughPeer && peer != nullptr) return peer->ReadRecords(first, count, buffer);
    // The second test subtracts instead of adding first and count, because their sum could wrap
    // around. The first test has already shown that recordCount - first cannot go below zero.
    if (first >= recordCount || count > recordCount - first) Raise(msg::InvalidFileReference);
    ReadRunSectors(mftRunlist, first * recordSize, count * recordSize, buffer);
}

void NTFSProcessor::WriteRecords(std::uint64_t first, std::uint64_t count, const std::uint8_t* buffer) {
    if (throughPeer && peer != nullptr) return peer->WriteRecords(first, count, buffer);
    if (first >= recordCount || count > recordCount - first) Raise(msg::InvalidFileReference);
    WriteRunSectors(mftRunlist, first * recordSize, count * recordSize, buffer);
}

// ---- the MFT's own description ----

void NTFSProcessor::ReadMftDescription() {
    // Enough of a runlist to read record 0 and the records of the first run.
    mftRunlist.Clear();
    // A provisional run that holds at least record 0. With 2-sector records, 8-sector clusters
    // give one cluster and 4 readable records; 1-sector clusters give two clusters and 1 record.
    // mftCluster, blockSize, blockCount and recordSize must be set before this, as ReadSuperblock
    // does.
    mftRunlist.Add(0, static_cast<std::int64_t>(mftCluster), std::max<std::uint64_t>(1, recordSize / blockSize));
    recordCount = std::max<std::uint64_t>(1, mftRunlist.EndVcn() * blockSize / recordSize);

    FileRecord record(this);
    record.Read(0);
    if (!record.InUse()) Raise(msg::FileRecordCorrupted);
    std::uint64_t records = 0;
    bool first = true;
    StoredRunlist runs;
    {
        AttributeView view(this, record);
        // A fragmented MFT may describe its data in several pieces spread over extension records.
        // The pieces are collected in runs, and holder is the record in which the current piece
        // was found.
        view.EnumAttrs(kData, kUnnamed, [&](FileRecord& holder, std::uint8_t* a) {
            if (!AttrNonResident(a) || (AttrFlags(a) & kAttrCompressed) != 0) Raise(msg::FileRecordCorrupted);
            if (first) {
                // The total size is taken from the first piece, so that piece must sit in record 0
                // and begin at cluster 0 of the attribute.
                if (holder.Number() != 0 || StartVcn(a) != 0) Raise(msg::AttributeListCorrupted);
                if (RealSize(a) % RecordBytes() != 0) Raise(msg::FileRecordCorrupted);
                records = RealSize(a) / RecordBytes();
                if (records < 16) Raise(msg::FileRecordCorrupted);
            }
            // Each piece has to continue exactly where the previous one ended; a gap or an overlap
            // would shift every later record number.
            if (StartVcn(a) != runs.EndVcn()) Raise(msg::RunlistCorrupted);
            for (const Run& r : DecodeRuns(a, blockCount)) {
                if (r.lcn < 0) Raise(msg::RunlistCorrupted);
                if (first && runs.RunCount() == 0) {
                    // The boot sector and the MFT's own runlist must agree on where the MFT
                    // starts, or record 0 was read from some other place.
                    if (static_cast<std::uint64_t>(r.lcn) != mftCluster) Raise(msg::RunlistCorrupted);
                    // Records in the first run, capped at 16. A run of 3 clusters of 8 sectors
                    // holds 24 / 2 = 12 records; a run shorter than one record gives 0 and is
                    // refused.
                    firstRunRecords = std::min<std::uint64_t>(16, r.length * blockSize / recordSize);
                    if (firstRunRecords == 0) Raise(msg::RunlistCorrupted);
                }
                runs.Add(r.vcn, r.lcn, r.length);
            }
            if (first) first = false;
            // Extension records of $MFT are read through what is known so far.
            mftRunlist = runs;
            // Until the last piece is in, the bound is what the known runs can reach, so a
            // reference to a record beyond them fails instead of being looked up in a gap.
            recordCount = std::min(records, mftRunlist.EndVcn() * blockSize / recordSize);
            return true;
        });
    }
    // Still true when no data attribute was met at all, in which case records was never set.
    if (first) Raise(msg::FileRecordCorrupted);
    if (runs.EndVcn() * blockSize < records * recordSize) Raise(msg::RunlistCorrupted);
    mftRunlist = runs;
    recordCount = records;

    // $MFTMirr, $Boot and $Volume.
    const auto dataOf = [&](std::uint64_t number) {
        record.Read(number);
        if (!record.InUse()) Raise(msg::FileRecordCorrupted);
        std::uint8_t* a = record.FindAttr(kData, 0, kUnnamed);
        if (a == nullptr || !AttrNonResident(a) || (AttrFlags(a) & kAttrCompressed) != 0)
            Raise(msg::FileRecordCorrupted);
        return a;
    };
    {
        std::uint8_t* a = dataOf(1);
        if (RealSize(a) % RecordBytes() != 0) Raise(msg::FileRecordCorrupted);
        mirrorCount = RealSize(a) / RecordBytes();
        // The mirror must start at the cluster the boot sector names and fit whole into its first
        // run. WriteLabel relies on this when it computes the mirror's sector by plain
        // multiplication, without a runlist.
        const std::vector<Run> mirrorRuns = DecodeRuns(a, blockCount);
        if (mirrorCount < 1 || mirrorCount > recordCount || mirrorRuns.empty() ||
            mirrorRuns[0].lcn != static_cast<std::int64_t>(mirrorCluster) ||
            mirrorRuns[0].length * blockSize < mirrorCount * recordSize)
            Raise(msg::FileRecordCorrupted);
    }
    {
        std::uint8_t* a = dataOf(7);
        const std::vector<Run> bootRuns = DecodeRuns(a, blockCount);
        if (RealSize(a) < 512 || bootRuns.empty() || bootRuns[0].lcn != 0) Raise(msg::FileRecordCorrupted);
        // The size is rounded up to clusters and limited to the first run: 8192 bytes are 2
        // clusters of 4096 bytes, or 16 of 512.
        bootClusters = std::min(bootRuns[0].length, (RealSize(a) + ClusterBytes() - 1) / ClusterBytes());
    }
    record.Read(3);
    if (!record.InUse()) Raise(msg::FileRecordCorrupted);
    std::memset(label, 0, sizeof label);
    // A volume without a name keeps the zeroed label. An odd length is rounded down to whole
    // UTF-16 units, and a name longer than the field is cut to 64 bytes.
    if (const std::uint8_t* a = record.FindAttr(kVolumeName, 0, std::nullopt); a != nullptr && !AttrNonResident(a))
        std::memcpy(label, a + ValueOffset(a), std::min<std::size_t>(ValueLength(a) & ~1u, sizeof label));
    dirty = false;
    // Bit 0 of the flags at offset 10 marks a volume as dirty. The value must have 12 bytes for
    // that word to exist; otherwise the volume counts as not dirty.
    if (const std::uint8_t* a = record.FindAttr(kVolumeInformation, 0, std::nullopt);
        a != nullptr && !AttrNonResident(a) && ValueLength(a) >= 12)
        dirty = (Get16(a + ValueOffset(a) + 10) & 1) != 0;
}

// ---- bitmaps kept in attributes ----

void NTFSProcessor::LoadBitmap(AttributeView& view, std::uint32_t type, const NameFilter& name, std::uint64_t bits,
                               bool allowResident, Bitmap* bitmap) {
    if (bits == 0) Raise(ntfsmsg::ZeroBitmapCount);
    const std::uint64_t bytes = (bits + 7) / 8;
    // One sector holds 4096 bits. For 5000 bits, 625 bytes are required but 2 sectors are read, so
    // the map is first made 8192 bits long to take whole sectors and is cut back to 5000 at the
    // end.
    const std::uint64_t sectors = (bits + 4095) / 4096;
    bitmap->Resize(sectors * 4096);
    std::uint8_t* words = reinterpret_cast<std::uint8_t*>(bitmap->Words());
    std::uint8_t* a = view.FindAttr(type, 0, name);
    if (a == nullptr) throw CorruptBitmap();
    if (!AttrNonResident(a)) {
        if (!allowResident || ValueLength(a) < bytes) throw CorruptBitmap();
        std::memcpy(words, a + ValueOffset(a), bytes);
    } else {
        if ((AttrFlags(a) & kAttrCompressed) != 0 || RealSize(a) < bytes) throw CorruptBitmap();
        StoredRunlist runs;
        view.LoadRunlist(type, name, &runs);
        // The stated size alone is not enough: the runs must also cover every sector that the loop
        // is going to read.
        if (runs.EndVcn() * blockSize < sectors) throw CorruptBitmap();
        constexpr std::uint64_t kChunk = 256;
        AlignedBuffer buffer(kChunk * 512, 512);
        for (std::uint64_t s = 0; s < sectors; s += kChunk) {
            const std::uint64_t n = std::min(kChunk, sectors - s);
            try {
                ReadRunSectors(runs, s, n, buffer.data());
            } catch (const Error& e) {
                // A gap in the runs here means that the bitmap itself is damaged, so the error is
                // translated. Others, such as a cancellation, pass through unchanged.
                if (e.record() == msg::RunlistCorrupted) throw CorruptBitmap();
                throw;
            }
            std::memcpy(words + s * 512, buffer.data(), n * 512);
        }
    }
    bitmap->Truncate(bits);
}

// ---- parameter records ----

void NTFSProcessor::GetParameters(PartitionParameters* out) {
    FSProcessor::GetParameters(out);
    const std::uint64_t used = std::uint64_t{blockSize} * blockCount;
    // The backup boot sector lies behind the last cluster and adds one sector if the partition has
    // room for it. With 1000 clusters of 8 sectors, a partition of 8001 sectors gives 8001 and one
    // of 8000 gives 8000. A backup in the middle already lies inside the clusters.
    out->fsSize = used + (used < placedSize && !middleBackup ? 1 : 0);
    // Values too large for a 32-bit word are stored as its maximum, since a wrapped count would
    // look like a small, plausible one.
    const auto word = [](std::uint64_t v) { return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, 0xFFFFFFFFu)); };
    out->fsWordsA[0] = word(bootClusters * blockSize);
    out->fsWordsA[6] = word(RecordBytes());
    out->fsWordsA[7] = word(recordCount);
    out->fsWordB = word(freeRecords);
    out->fsWordsC[0] = word(extraNames);
    out->fsWordsC[6] = word(logClusters);
    // One slot for each cluster size from the present one up to 128 sectors: 8-sector clusters
    // fill slots 8 to 12. SetParameters reads back slot 8, which belongs to the present cluster
    // size.
    for (unsigned i = 0; i < 8; ++i)
        if ((std::uint64_t{blockSize} << i) <= 128) out->fsWordsC[8 + i] = word(carriedClusters);
    out->fsWordsC[16] = word(metadataSectors);
    out->fsWordsC[17] = middleBackup ? 1 : 0;
}

void NTFSProcessor::SetParameters(const PartitionParameters* in) {
    FSProcessor::SetParameters(in);
    if (sectorSize != 512) Raise(ntfsmsg::InvalidSectorSize);
    // The comparison must come before size is replaced by the partition size in the next step. The
    // larger bound lets I/O reach the partition's last sector, where UpdateBootSector puts the
    // backup.
    if (in->partitionSize < size) Raise(ntfsmsg::InvalidInfo);
    size = in->partitionSize;
    // Must precede the divisions below: it rules out a cluster size of 0 and a record size that is
    // not a whole number of sectors. mftCluster and the runlist are not restored here, so record
    // I/O still needs ReadSuperblock and ReadMftDescription.
    if (!PowerOfTwoUpTo128(blockSize) || in->fsWordsA[6] % 512 != 0 || !PowerOfTwoUpTo128(in->fsWordsA[6] / 512))
        Raise(ntfsmsg::InvalidInfo);
    bootClusters = in->fsWordsA[0] / blockSize;
    recordSize = in->fsWordsA[6] / 512;
    recordCount = in->fsWordsA[7];
    freeRecords = in->fsWordB;
    extraNames = in->fsWordsC[0];
    logClusters = in->fsWordsC[6];
    carriedClusters = in->fsWordsC[8];
    metadataSectors = in->fsWordsC[16];
    middleBackup = in->fsWordsC[17] != 0;
}

// ---- boot sector and label ----

void NTFSProcessor::UpdateBootSector(const PartitionOptions* opts) {
    const PartitionOptions none{};
    if (opts == nullptr) opts = &none;
    AlignedBuffer sector(512, 512);
    std::uint8_t* b = sector.data();
    ReadSectors(0, 1, b);
    // With keepBootSector the first sector stays as it is, yet it is still copied to the backup
    // place below, so both copies end up equal.
    if (!opts->keepBootSector) {
        std::uint16_t heads = 0, sectorsPerTrack = 0;
        GetDiskGeometry(&heads, &sectorsPerTrack);
        // A start before the base gives 0, because the unsigned difference would wrap to a huge
        // number. A base of 1000000 and a start of 1002048 give 2048.
        const std::uint64_t hidden = start >= opts->hiddenBase ? start - opts->hiddenBase : 0;
        // The field has 32 bits: a place it cannot name is refused, not cut.
        if (hidden > 0xFFFFFFFFu) Raise(msg::InvalidPartitionSize);
        Put16(b + 24, sectorsPerTrack);
        Put16(b + 26, heads);
        Put32(b + 28, static_cast<std::uint32_t>(hidden));
        WriteSectors(0, 1, b);
    }
    // With 1000 clusters of 8 sectors, a middle backup is at sector 4000. Otherwise it is the last
    // sector inside size, so size must already be that of the final partition.
    const std::uint64_t backup = middleBackup ? std::uint64_t{blockSize} * (blockCount / 2) : size - 1;
    WriteSectors(backup, 1, b);
}

void NTFSProcessor::SetVolumeLabel(const PartitionOptions* opts) {
    // Done even when no label is to be set, so label and dirty are filled from the volume in
    // either case.
    ReadMftDescription();
    if (opts == nullptr || !opts->setLabel) return;
    // WriteLabel writes the record and then its mirror. A cancellation seen between the two would
    // leave them different, so the flag is dropped before the first write.
    ClearCancel();
    WriteLabel(opts->label);
}

void NTFSProcessor::WriteLabel(const std::uint8_t* text) {
    // Zero units at the end are not part of the name: "AB" followed by zeros ends with a length of
    // 4 bytes, and an all-zero text with 0.
    std::uint32_t length = 64;
    while (length >= 2 && text[length - 2] == 0 && text[length - 1] == 0) length -= 2;
    FileRecord record(this);
    record.Read(3);
    std::uint8_t* a = record.FindAttr(kVolumeName, 0, std::nullopt);
    // The name is changed in an existing resident attribute; a volume whose record 3 has none is
    // refused, not given a new one.
    if (a == nullptr || AttrNonResident(a)) Raise(msg::CannotSetLabel);
    const std::uint32_t valueOffset = ValueOffset(a);
    try {
        record.ResizeAttr(a, valueOffset + length);
    } catch (const FullCopyingRequired&) {
        Raise(msg::CannotSetLabel);
    }
    Put32(a + 16, length);
    std::memcpy(a + valueOffset, text, length);
    // NTFS attribute lengths are multiples of 8. A 6-byte name at offset 24 needs 30 bytes and
    // occupies 32, so the last 2 are cleared and no part of the old name remains.
    std::memset(a + valueOffset + length, 0, AttrLength(a) - valueOffset - length);
    // A single prepared buffer serves both the MFT and the mirror, which makes the two copies
    // identical byte for byte.
    AlignedBuffer out(RecordBytes(), 512);
    record.Save(out.data());
    WriteRecords(3, 1, out.data());
    // Checkers compare $MFTMirr with $MFT: keep the copy of record 3 in step.
    if (mirrorCount > 3) WriteSectors(mirrorCluster * blockSize + 3 * recordSize, recordSize, out.data());
    // Updated after the writes, so a failed write leaves the old label in memory.
    std::memcpy(label, text, sizeof label);
}

// ---- stream-out ----

void NTFSProcessor::StreamOut(FSProcessor* raw, Processor::Mutex* lock) {
    ReadSuperblock();
    ReadControlStructures(true, false, nullptr);
    // Sized so that the clusters and their list entries stay near 4 MiB: clusters of 4096 bytes
    // give 4194304 / 4100 = 1023 per batch.
    const std::uint64_t batch = std::max<std::uint64_t>(1, (4u << 20) / (ClusterBytes() + 4));
    AlignedBuffer buffer(batch * ClusterBytes(), 512);
    std::vector<std::uint64_t> list;
    list.reserve(batch);
    raw->progressTotal = std::uint64_t{blockSize} * (blockCount - freeBlocks - badBlocks);
    raw->sectorsWritten = 0;
    raw->progress(0, raw->progressTotal);
    const auto flush = [&] {
        if (list.empty()) return;
        // The lock covers the read alone, so whoever shares it is not held up while the target is
        // written.
        if (lock != nullptr) {
            Processor::MutexLock hold(lock);
            ReadBlockList(list.data(), list.size(), buffer.data());
        } else {
            ReadBlockList(list.data(), list.size(), buffer.data());
        }
        // The same cluster numbers are used on the target, so raw must have this volume's block
        // size; otherwise the data would land in other sectors.
        raw->WriteBlockList(list.data(), list.size(), buffer.data());
        list.clear();
    };
    // Clusters are visited in ascending order, so neighbours end up next to each other in the list
    // and go out as one transfer.
    for (std::int64_t c = carryMap.Find(0, 0, blockCount); c >= 0;
         c = carryMap.Find(static_cast<std::uint64_t>(c) + 1, 0, blockCount)) {
        list.push_back(static_cast<std::uint64_t>(c));
        if (list.size() == batch) flush();
    }
    // Writes the last, partly filled batch; with an empty list it does nothing.
    flush();
}

// ---- layout ----

void NTFSProcessor::CalculateParameters(const PartitionOptions* opts, FSProcessor* source) {
    const PartitionOptions none{};
    if (opts == nullptr) opts = &none;
    const MessageRecord* impossible = source != nullptr ? msg::ResizeImpossible : msg::FormatImpossible;
    if (sectorSize != 512) Raise(msg::FormatImpossible);
    std::uint32_t c = 0;
    if (source != nullptr) {
        if (source->GetType() != kFsNtfs) Raise(msg::ResizeImpossible);
        const auto* s = static_cast<const NTFSProcessor*>(source);
        // Refused when source and target share sectors of one disk and the source has bad
        // clusters. Both ranges exclude their end, so a target that starts exactly where the
        // source ends does not count as overlapping.
        if (s->badBlocks != 0 && disk != nullptr && disk == s->disk && start < s->start + s->size &&
            s->start < start + size)
            Raise(msg::BadBlocksPreventResize);
        recordSize = s->recordSize;
        recordCount = s->recordCount;
        freeRecords = s->freeRecords;
        extraNames = s->extraNames;
        fileCount = s->fileCount;
        directoryCount = s->directoryCount;
        dataBytes = s->dataBytes;
        metadataSectors = s->metadataSectors;
        std::memcpy(label, s->label, sizeof label);
        if (!opts->newVolumeId) std::memcpy(volumeId, s->volumeId, 8);
        c = opts->blockSize == 0 ? s->blockSize : opts->blockSize;
        // Clusters may stay the same or shrink, never grow. Both sizes are powers of two, so the
        // ratio below is whole: 500 carried clusters of 8 sectors become 1000 of 4.
        if (!PowerOfTwoUpTo128(c) || c > s->blockSize) Raise(msg::ResizeImpossible);
        carriedClusters = s->carriedClusters * (s->blockSize / c);
        exactStart = opts->exactStart != 0;
    } else {
        if (opts->blockSize != 0) {
            if (!PowerOfTwoUpTo128(opts->blockSize)) Raise(msg::FormatImpossible);
            c = opts->blockSize;
        } else if (opts->minimalSize || size < 0x100000) {
            c = 1;
        } else {
            // The limits are in sectors: below 512 MiB a cluster has 1 sector, below 1 GiB 2,
            // below 2 GiB 4, and from there on 8.
            c = size < 0x200000 ? 2 : size < 0x400000 ? 4 : 8;
        }
        const std::uint64_t bootSectors = opts->reservedSectors != 0 ? opts->reservedSectors : 7;
        bootClusters = (bootSectors + c - 1) / c;
        // The boot area holds the boot code whole.
        if (bootClusters * c * 512 < bootcode::kNtfs.size) Raise(msg::FormatImpossible);
        recordSize = 2;
        // At least a cluster of records: readers take the first cluster of
        // $MFT whole when a cluster holds more than four records.
        recordCount = std::max<std::uint64_t>(16, c * 512 / 1024);
        // The first 16 records are taken. With 128-sector clusters there are 64 records, which
        // leaves 48 free; up to 32-sector clusters none are.
        freeRecords = recordCount - 16;
        firstRunRecords = 16;
        mirrorCount = 4;
        mftCluster = bootClusters + 1;
        // Each quotient is cut separately, so the terms must not be merged into one division. With
        // the default boot area, 1-sector clusters give 6 + 7 + 31 + 256 + 70 + 5 = 375, and
        // 8-sector clusters give 0 + 0 + 3 + 32 + 8 + 5 = 48.
        mirrorCluster = (bootClusters - 1) + 7 / c + 31 / c + 256 / c + 70 / c + 5;
        carriedClusters = mirrorCluster + 7 / c;
        fileCount = 0;
        directoryCount = 1;
    }
    blockSize = c;
    if (size <= c) Raise(msg::FormatImpossible);
    logClusters = 4096 / c;
    // One sector is held back for the backup boot sector behind the clusters. The test above keeps
    // the count from becoming 0.
    blockCount = (size - 1) / c;
    // Bits that one cluster of a bitmap holds, 4096 per sector.
    const std::uint64_t unitBits = 4096ull * c;
    const std::uint64_t bitmapClusters = (blockCount + unitBits - 1) / unitBits;
    const std::uint64_t mftBitmapClusters = (recordCount + unitBits - 1) / unitBits;
    const std::uint64_t needed = 4096 / c + carriedClusters + mftBitmapClusters;
    // Compared in two steps because the unsigned subtraction would wrap if the bitmap alone did
    // not fit.
    if (blockCount < bitmapClusters || blockCount - bitmapClusters < needed) Raise(impossible);
    if (opts->minimalSize) {
        std::uint64_t m = 1;
        // The volume bitmap takes clusters that it must itself describe, so the size is found by
        // repetition. With 1-sector clusters and needed = 10000, m goes 1, 10001, 10003 and stays
        // there. Growing from below, it cannot pass the blockCount that was just found sufficient.
        for (;;) {
            const std::uint64_t next = needed + (m + unitBits - 1) / unitBits;
            if (next == m) break;
            m = next;
        }
        blockCount = m;
        freeBlocks = 0;
        size = std::uint64_t{c} * m + 1;
    } else {
        freeBlocks = blockCount - needed - bitmapClusters;
        const std::uint64_t base = 4096 / c;
        // The log may grow past its basic 2 MiB to 1% of the volume, at most 64 MiB, and the
        // growth is then limited to half a percent. For 1000000 clusters of 8 sectors: 10000 - 512
        // = 9488, cut to 5000.
        std::uint64_t wanted = std::max(std::min((blockCount + 99) / 100, std::uint64_t{0x20000} / c), base) - base;
        wanted = std::min(wanted, (blockCount + 199) / 200);
        const std::uint64_t u = std::max<std::uint64_t>(1, 32 / c);
        // The growth is rounded up to units of 32 sectors, or one cluster if that is larger, but
        // never takes more than the free clusters. In the same example u is 4, extra is 5000 and
        // the log gets 5512 clusters.
        const std::uint64_t extra = u * (std::min(freeBlocks, wanted + u - 1) / u);
        logClusters += extra;
        freeBlocks -= extra;
    }
    // The boot sector holds the sector count in 32 bits.
    if (std::uint64_t{c} * blockCount > 0xFFFFFFFFu) Raise(impossible);
    hiddenSectors = start >= opts->hiddenBase ? start - opts->hiddenBase : 0;
    // Comes after the source's label was copied, so a label in the options wins.
    if (opts->setLabel) std::memcpy(label, opts->label, sizeof label);
}


// ---- registration ----

namespace {
// Each call makes a new processor, which then belongs to the caller.
FSProcessor* CreateNtfs() { return new NTFSProcessor(); }
}  // namespace

void RegisterNTFSProcessor() { RegisterProcessor(kFsNtfs, CreateNtfs); }

}  // namespace resizer
