// A new, empty NTFS volume of version 1.2: boot area, the 16 system
// records, their mirror, $UpCase, $AttrDef, the root index, an empty log
// and the cluster bitmap.
#include <algorithm>
#include <cstring>
#include <string>

#include "ntfs_messages.h"
#include "resizer/boot_code.h"
#include "resizer/ntfs/fs_ntfs.h"
#include "resizer/helpers.h"
#include "resizer/upcase.h"

namespace resizer {

using namespace ntfs;

namespace {

// Writes an empty volume from the sizes and positions already held by the processor. Format
// derives the place of each structure, checks the result against those members, and then writes
// the boot area, the records, the tables, the log, the bitmap and finally the root index. The
// helpers build records attribute by attribute: AppendResident and AppendNonResident both go
// through Append, which keeps the end marker and the used size right. One timestamp and one
// fileName function serve records and root index alike, so the two copies of each name agree.
inline constexpr MessageRecord ZeroSize{1, "Internal error: non-resident attribute can't have zero size"};
inline constexpr MessageRecord RootOverflow{1, "Internal error: root directory has overflowed"};

// Where everything of a new volume lies, in clusters.
struct Layout {
    // Apart from the MFT, whose place comes from mftCluster, each structure from upcase on starts
    // where the one before it ends, so firstFree separates used from free clusters.
    std::uint64_t boot, mftBitmap, mft, mftClusters, upcase, attrDef, attrDefClusters, root, rootClusters, mirror,
        mirrorClusters, log, bitmap, bitmapClusters, firstFree;
};

// Indexed by record number; records 11 to 15 have no name and must not be looked up here.
const char16_t* const kNames[11] = {u"$MFT",  u"$MFTMirr", u"$LogFile", u"$Volume", u"$AttrDef", u".",
                                    u"$Bitmap", u"$Boot", u"$BadClus", u"$Quota", u"$UpCase"};

// A self-relative security descriptor: owner and group Administrators, one
// ACE for Everyone or two for Local System and Administrators.
std::vector<std::uint8_t> SecurityDescriptor(std::uint64_t record) {
    const std::vector<std::uint8_t> admins = {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 2, 0, 0};
    const std::vector<std::uint8_t> everyone = {1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    const std::vector<std::uint8_t> system = {1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0};
    struct Ace {
        const std::vector<std::uint8_t>* sid;
        std::uint32_t mask;
        std::uint8_t flags;
    };
    std::vector<Ace> aces;
    // The root gets full access for Everyone, with flags 3 so that new files and directories
    // inherit it. The other records get two entries with a narrower mask, which nothing inherits.
    if (record == 5) {
        aces.push_back({&everyone, 0x001F01FF, 3});
    } else {
        const std::uint32_t mask = (record == 3 || record == 9 || record >= 11) ? 0x0012019F : 0x00120089;
        aces.push_back({&system, mask, 0});
        aces.push_back({&admins, mask, 0});
    }
    std::vector<std::uint8_t> acl(8, 0);
    for (const Ace& a : aces) {
        const std::size_t at = acl.size();
        acl.resize(at + 8 + a.sid->size(), 0);
        acl[at] = 0;  // access allowed
        acl[at + 1] = a.flags;
        // The size of an entry includes its 8 header bytes: 20 for the Local System SID of 12
        // bytes, 24 for the Administrators SID of 16.
        Put16(acl.data() + at + 2, static_cast<std::uint32_t>(8 + a.sid->size()));
        Put32(acl.data() + at + 4, a.mask);
        std::memcpy(acl.data() + at + 8, a.sid->data(), a.sid->size());
    }
    acl[0] = 2;
    Put16(acl.data() + 2, static_cast<std::uint32_t>(acl.size()));
    Put16(acl.data() + 4, static_cast<std::uint32_t>(aces.size()));
    const std::uint32_t daclAt = 20;
    // With the two entries the ACL takes 8 + 20 + 24 = 52 bytes, so the owner lies at 72, the
    // group at 88 and the descriptor ends at 104. For the root the ACL takes 28 and the end is at
    // 80.
    const std::uint32_t ownerAt = daclAt + static_cast<std::uint32_t>(acl.size());
    const std::uint32_t groupAt = ownerAt + static_cast<std::uint32_t>(admins.size());
    std::vector<std::uint8_t> sd(groupAt + admins.size(), 0);
    sd[0] = 1;
    // Marks the descriptor as self-relative with a DACL present. The SACL offset at byte 12 stays
    // 0, as there is none.
    Put16(sd.data() + 2, 0x8004);
    Put32(sd.data() + 4, ownerAt);
    Put32(sd.data() + 8, groupAt);
    Put32(sd.data() + 16, daclAt);
    std::memcpy(sd.data() + daclAt, acl.data(), acl.size());
    std::memcpy(sd.data() + ownerAt, admins.data(), admins.size());
    std::memcpy(sd.data() + groupAt, admins.data(), admins.size());
    return sd;
}

// Appends an attribute of length bytes (rounded up to 8) before the end
// marker; returns it zeroed with type, length and instance set.
std::uint8_t* Append(FileRecord& record, std::uint32_t type, std::uint32_t length, std::uint32_t recordBytes) {
    length = (length + 7) & ~7u;
    std::uint8_t* d = record.Data();
    const std::uint32_t used = record.BytesInUse();
    // The used size includes the 8 bytes of the end marker, so the new attribute starts on the old
    // marker and a fresh one is written behind it.
    const std::uint32_t at = used - 8;
    // The marker is already part of used, so this is the exact size afterwards. It is tested
    // before the first write to the record.
    if (used + length > recordBytes) throw NTFSProcessor::FullCopyingRequired(ntfsmsg::RecordOverflow);
    std::uint8_t* a = d + at;
    std::memset(a, 0, length + 8);
    Put32(a, type);
    Put32(a + 4, length);
    // Byte 40 of the record holds the next free instance number; raising it gives each attribute
    // of the record a different one.
    const std::uint16_t instance = Get16(d + 40);
    Put16(a + 14, instance);
    Put16(d + 40, instance + 1u);
    Put32(a + length, kEndMarker);
    Put32(d + 24, used + length);
    return a;
}

void AppendResident(FileRecord& record, std::uint32_t type, std::u16string_view name,
                    const std::vector<std::uint8_t>& value, std::uint32_t recordBytes, bool indexed = false) {
    // The value starts on a multiple of 8 behind the 24-byte header and the name: at 24 without a
    // name, at 32 for the four characters of $I30.
    const std::uint32_t valueAt = (24 + 2 * static_cast<std::uint32_t>(name.size()) + 7) & ~7u;
    std::uint8_t* a = Append(record, type, valueAt + static_cast<std::uint32_t>(value.size()), recordBytes);
    a[9] = static_cast<std::uint8_t>(name.size());
    Put16(a + 10, 24);
    for (std::size_t i = 0; i < name.size(); ++i) Put16(a + 24 + 2 * i, name[i]);
    // The exact size goes here, while the attribute length set by Append is rounded up to 8.
    Put32(a + 16, static_cast<std::uint32_t>(value.size()));
    Put16(a + 20, valueAt);
    a[22] = indexed ? 1 : 0;
    if (!value.empty()) std::memcpy(a + valueAt, value.data(), value.size());
}

// Describes a stream that lies in a single run starting at VCN 0, which is all a new volume needs.
void AppendNonResident(FileRecord& record, std::uint32_t type, std::u16string_view name, std::int64_t lcn,
                       std::uint64_t clusters, std::uint64_t size, std::uint64_t clusterBytes,
                       std::uint32_t recordBytes) {
    // With no clusters the last VCN below, clusters - 1, would wrap round to the largest 64-bit
    // number.
    if (size == 0) Raise(ZeroSize);
    std::uint8_t pairs[32];
    const std::size_t pairBytes = EncodeRuns({{0, lcn, clusters}}, pairs, sizeof pairs);
    const std::uint32_t pairsAt = (64 + 2 * static_cast<std::uint32_t>(name.size()) + 7) & ~7u;
    std::uint8_t* a = Append(record, type, pairsAt + static_cast<std::uint32_t>(pairBytes), recordBytes);
    a[8] = 1;
    a[9] = static_cast<std::uint8_t>(name.size());
    Put16(a + 10, 64);
    for (std::size_t i = 0; i < name.size(); ++i) Put16(a + 64 + 2 * i, name[i]);
    Put64(a + 16, 0);
    // A size of 36000 with 4096-byte clusters takes 9 of them: the last VCN is 8, the allocated
    // size 36864, and the real and initialized sizes are both 36000.
    Put64(a + 24, clusters - 1);
    Put16(a + 32, pairsAt);
    Put64(a + 40, clusters * clusterBytes);
    Put64(a + 48, size);
    Put64(a + 56, size);
    std::memcpy(a + pairsAt, pairs, pairBytes);
}

std::vector<std::uint8_t> AttrDefTable() {
    struct Def {
        const char16_t* name;
        std::uint32_t type, flags;
        std::uint64_t min;
        std::int64_t max;
    };
    static constexpr Def kDefs[] = {
        {u"$STANDARD_INFORMATION", 0x10, 0x40, 48, 48},
        {u"$ATTRIBUTE_LIST", 0x20, 0x80, 0, -1},
        {u"$FILE_NAME", 0x30, 0x42, 68, 578},
        {u"$VOLUME_VERSION", 0x40, 0x40, 8, 8},
        {u"$SECURITY_DESCRIPTOR", 0x50, 0x80, 0, -1},
        {u"$VOLUME_NAME", 0x60, 0x40, 2, 256},
        {u"$VOLUME_INFORMATION", 0x70, 0x40, 12, 12},
        {u"$DATA", 0x80, 0, 0, -1},
        {u"$INDEX_ROOT", 0x90, 0x40, 0, -1},
        {u"$INDEX_ALLOCATION", 0xA0, 0x80, 0, -1},
        {u"$BITMAP", 0xB0, 0x80, 0, -1},
        {u"$SYMBOLIC_LINK", 0xC0, 0x80, 0, -1},
        {u"$EA_INFORMATION", 0xD0, 0x40, 8, 8},
        {u"$EA", 0xE0, 0, 0, 65536},
    };
    // Each entry takes 160 bytes, the name filling up to the first 128. Bytes 132 to 139 are left
    // zero.
    std::vector<std::uint8_t> table(std::size(kDefs) * 160, 0);
    for (std::size_t i = 0; i < std::size(kDefs); ++i) {
        std::uint8_t* e = table.data() + 160 * i;
        const std::u16string_view name(kDefs[i].name);
        for (std::size_t k = 0; k < name.size(); ++k) Put16(e + 2 * k, name[k]);
        Put32(e + 128, kDefs[i].type);
        Put32(e + 140, kDefs[i].flags);
        Put64(e + 144, kDefs[i].min);
        // A maximum of -1 becomes all ones, meaning no upper limit. The limits of $FILE_NAME
        // follow from its 66 fixed bytes: 68 for one character, 578 for 256.
        Put64(e + 152, static_cast<std::uint64_t>(kDefs[i].max));
    }
    return table;
}

// Bytes [from, from + count) of a new volume's cluster bitmap: clusters
// below firstFree are in use, and the bits past the last cluster are set.
void BitmapBytes(std::uint8_t* out, std::uint64_t from, std::uint64_t count, std::uint64_t firstFree,
                 std::uint64_t clusters) {
    // With firstFree 20 and 1003 clusters, bytes 0 and 1 are 0xFF, byte 2 is 0x0F, bytes 3 to 124
    // are 0, byte 125 is 0xF8 and everything from 126 on is 0xFF. Only the two mixed bytes need to
    // be built bit by bit.
    const std::uint64_t usedBytes = firstFree / 8;         // bytes wholly in use
    const std::uint64_t freeStart = (firstFree + 7) / 8;   // first byte wholly past it
    const std::uint64_t tailStart = (clusters + 7) / 8;    // first byte wholly past the end
    for (std::uint64_t i = from; i < from + count;) {
        std::uint8_t* p = out + (i - from);
        std::uint64_t next;
        if (i < usedBytes || i >= tailStart) {
            // Each branch moves next beyond i but not beyond the requested range, so the loop ends
            // and a caller may ask for any piece of the bitmap.
            next = i < usedBytes ? std::min(usedBytes, from + count) : from + count;
            std::memset(p, 0xFF, next - i);
        } else if (i >= freeStart && i + 1 < tailStart) {
            next = std::min(tailStart - 1, from + count);
            std::memset(p, 0x00, next - i);
        } else {
            next = i + 1;
            std::uint8_t byte = 0xFF;
            // Starts from all ones and clears the bits of free clusters, which also covers the
            // case where the first free cluster and the end of the volume share a byte.
            for (unsigned j = 0; j < 8; ++j)
                if (8 * i + j >= firstFree && 8 * i + j < clusters) byte &= static_cast<std::uint8_t>(~(1u << j));
            *p = byte;
        }
        i = next;
    }
}

}  // namespace

void NTFSProcessor::Format() {
    const std::uint64_t c = blockSize;
    const std::uint64_t cb = ClusterBytes();
    const std::uint32_t rb = static_cast<std::uint32_t>(RecordBytes());
    Layout L{};
    L.boot = bootClusters;
    L.mftBitmap = bootClusters;
    L.mft = mftCluster;
    // Room for 32 sectors, rounded up to clusters: 4 clusters of 8 sectors, or 1 of 64. The same
    // form gives $AttrDef at least 71 sectors and the root index and the mirror at least 8 each.
    L.mftClusters = 31 / c + 1;
    L.upcase = L.mft + L.mftClusters;
    L.attrDef = L.upcase + 256 / c;
    L.attrDefClusters = 70 / c + 1;
    L.root = L.attrDef + L.attrDefClusters;
    L.rootClusters = 7 / c + 1;
    L.mirror = L.root + L.rootClusters;
    L.mirrorClusters = 7 / c + 1;
    L.log = L.mirror + L.mirrorClusters;
    L.bitmap = L.log + logClusters;
    // One sector of bitmap describes 4096 clusters. With 8 sectors per cluster a bitmap cluster
    // covers 32768, so 1000000 clusters need 31.
    L.bitmapClusters = (blockCount + 4096 * c - 1) / (4096 * c);
    L.firstFree = L.bitmap + L.bitmapClusters;
    // The mirror position and the free count were settled before this call. If the layout worked
    // out here differs, the format stops before anything is written.
    if (L.mirror != mirrorCluster || L.firstFree + freeBlocks != blockCount) Raise(ntfsmsg::InvalidInfo);
    // The boot code must fit the boot area: nothing is written past it.
    if (L.boot * cb < bootcode::kNtfs.size) Raise(msg::FormatImpossible);

    const std::uint64_t records = recordCount;
    // The sectors to be written: all used clusters, less the unwritten ends of the MFT, the mirror
    // and the root index, plus 1 for the boot sector copy at the end. A change in what gets
    // written has to be reflected here.
    progressTotal = (blockCount - freeBlocks) * c - (L.mftClusters * c - records * recordSize) -
                    (L.mirrorClusters * c - mirrorCount * recordSize) - (L.rootClusters * c - 8) + 1;
    sectorsWritten = 0;
    progress(0, progressTotal);
    // Taken once, so that all records and the name copies in the root index carry the same time.
    now = NtfsTime(CurrentTime());
    mftRunlist.Clear();
    mftRunlist.Add(0, static_cast<std::int64_t>(L.mft), L.mftClusters);

    // Boot area.
    {
        AlignedBuffer boot(L.boot * cb, 512);
        std::uint8_t* b = boot.data();
        // The boot code goes in first, as the fields set below lie inside its first sector and
        // must overwrite its bytes.
        std::memcpy(b, bootcode::kNtfs.bytes, bootcode::kNtfs.size);
        b[0] = 0xEB;
        b[1] = 0x52;
        b[2] = 0x90;
        std::memcpy(b + 3, "NTFS    ", 8);
        Put16(b + 11, 512);
        b[13] = static_cast<std::uint8_t>(c);
        b[21] = 0xF8;
        std::uint16_t heads = 0, sectorsPerTrack = 0;
        GetDiskGeometry(&heads, &sectorsPerTrack);
        Put16(b + 24, sectorsPerTrack);
        Put16(b + 26, heads);
        // The boot sector has only 32 bits for this value, so a volume starting farther out is
        // refused instead of being cut short.
        if (hiddenSectors > 0xFFFFFFFFu) Raise(msg::FormatImpossible);
        Put32(b + 28, static_cast<std::uint32_t>(hiddenSectors));
        b[36] = 0x80;
        b[38] = 0x80;
        Put64(b + 40, c * blockCount);
        Put64(b + 48, L.mft);
        Put64(b + 56, L.mirror);
        // A record smaller than a cluster is stored as a negative power of two: 2 sectors give -(9
        // + 1) = -10, that is 1024 bytes. Otherwise it is the number of clusters. The index block
        // size below works alike, with -12 for 4096 bytes.
        b[64] = recordSize < c ? static_cast<std::uint8_t>(-static_cast<int>(9 + IntLog2(recordSize)))
                               : static_cast<std::uint8_t>(recordSize / c);
        b[68] = 8 < c ? static_cast<std::uint8_t>(-12) : static_cast<std::uint8_t>(8 / c);
        std::memcpy(b + 72, volumeId, 8);
        b[510] = 0x55;
        b[511] = 0xAA;
        WriteSectors(0, L.boot * c, b);
        // The first sector once more, in the volume's last sector.
        WriteSectors(size - 1, 1, b);
    }

    // The system records.
    const auto dataSize = [&](std::uint64_t n) -> std::uint64_t {
        switch (n) {
        case 0: return records * rb;
        case 1: return mirrorCount * rb;
        case 2: return logClusters * cb;
        case 4: return 36000;
        // Rounded up to 8 bytes: 1000 clusters give 128 bytes, or 1024 bits, and BitmapBytes sets
        // the 24 surplus ones.
        case 6: return (blockCount + 63) / 64 * 8;
        case 7: return L.boot * cb;
        case 10: return 131072;
        default: return 0;
        }
    };
    // Builds the file name value for n up to 10. It goes into the record and, as the key, into the
    // root index.
    const auto fileName = [&](std::uint64_t n) {
        const std::u16string_view name(kNames[n]);
        std::vector<std::uint8_t> v(66 + 2 * name.size(), 0);
        // The parent is the root directory, record 5, with sequence number 5 in the top 16 bits.
        Put64(v.data(), 5 | std::uint64_t{5} << 48);
        for (int t = 0; t < 4; ++t) Put64(v.data() + 8 + 8 * t, now);
        const std::uint64_t bytes = dataSize(n);
        Put64(v.data() + 40, (bytes + cb - 1) / cb * cb);
        Put64(v.data() + 48, bytes);
        Put32(v.data() + 56, n == 5 ? 0x10000006 : 6);
        v[64] = static_cast<std::uint8_t>(name.size());
        // Namespace 3 says that the name serves as both long and DOS name, so no second name
        // attribute is needed.
        v[65] = 3;
        for (std::size_t k = 0; k < name.size(); ++k) Put16(v.data() + 66 + 2 * k, name[k]);
        return v;
    };
    // The first records are kept as written, for $MFTMirr: reading them back
    // would flush the disk in the middle of the format.
    AlignedBuffer mirror(mirrorCount * rb, 512);
    FileRecord record(this);
    // Takes the place of Save for all records: those below mirrorCount are prepared in their slot
    // of the mirror buffer and written from there, so the MFT and $MFTMirr get identical bytes.
    const auto save = [&] {
        const std::uint64_t n = record.Number();
        if (n >= mirrorCount) return record.Save();
        std::uint8_t* copy = mirror.data() + n * rb;
        record.Save(copy);
        WriteRecords(n, 1, copy);
    };
    for (std::uint64_t n = 0; n < 16; ++n) {
        record.Init(n);
        std::uint8_t* d = record.Data();
        // The link count must match the file name attributes: one for records 0 to 10, none for
        // the rest.
        Put16(d + 18, n <= 10 ? 1 : 0);
        // In use and a directory.
        if (n == 5) Put16(d + 22, 3);
        std::vector<std::uint8_t> info(48, 0);
        for (int t = 0; t < 4; ++t) Put64(info.data() + 8 * t, now);
        Put32(info.data() + 32, n == 5 ? 0x10000006 : 6);
        AppendResident(record, kStandardInformation, {}, info, rb);
        if (n <= 10) AppendResident(record, kFileName, {}, fileName(n), rb, true);
        AppendResident(record, kSecurityDescriptor, {}, SecurityDescriptor(n), rb);
        // Rounds the byte size up to clusters; the sizes passed in are above 0, as
        // AppendNonResident demands.
        const auto nonResident = [&](std::uint32_t type, std::u16string_view name, std::int64_t lcn, std::uint64_t bytes) {
            AppendNonResident(record, type, name, lcn, (bytes + cb - 1) / cb, bytes, cb, rb);
        };
        switch (n) {
        case 0:
            nonResident(kData, {}, static_cast<std::int64_t>(L.mft), dataSize(0));
            nonResident(kBitmapAttr, {}, static_cast<std::int64_t>(L.mftBitmap), (recordCount + 63) / 64 * 8);
            break;
        case 1: nonResident(kData, {}, static_cast<std::int64_t>(L.mirror), dataSize(1)); break;
        case 2: nonResident(kData, {}, static_cast<std::int64_t>(L.log), dataSize(2)); break;
        case 3: {
            // The label is 64 bytes of UTF-16, padded with zeros that aren't part of the name.
            // "AB" leaves 4 bytes, and an empty label leaves an attribute without a value.
            std::uint32_t length = 64;
            while (length >= 2 && label[length - 2] == 0 && label[length - 1] == 0) length -= 2;
            AppendResident(record, kVolumeName, {}, std::vector<std::uint8_t>(label, label + length), rb);
            std::vector<std::uint8_t> version(12, 0);
            // Major and minor version, 1.2.
            version[8] = 1;
            version[9] = 2;
            AppendResident(record, kVolumeInformation, {}, version, rb);
            AppendResident(record, kData, {}, {}, rb);
            break;
        }
        case 4: nonResident(kData, {}, static_cast<std::int64_t>(L.attrDef), dataSize(4)); break;
        case 5: {
            // 16 bytes of root header, 16 of index header and a last entry of 24. The entry holds
            // no key, only a pointer to block 0, where the names are.
            std::vector<std::uint8_t> root(56, 0);
            Put32(root.data(), kFileName);
            Put32(root.data() + 4, 1);
            Put32(root.data() + 8, 4096);
            // The block size in the units by which CheckIndex numbers blocks: 4 with 2 sectors per
            // cluster, 1 with 8, and 8 with 16, where a block is smaller than a cluster.
            root[12] = static_cast<std::uint8_t>(c > 8 ? 8 : 8 / c);
            Put32(root.data() + 16, 16);
            // Counted from the index header: its own 16 bytes and the entry's 24, with no spare
            // room.
            Put32(root.data() + 20, 40);
            Put32(root.data() + 24, 40);
            root[28] = 1;
            Put16(root.data() + 32 + 8, 24);
            // Flags for an entry with a child and for the last entry. The child's VCN is the
            // entry's final 8 bytes, left at 0.
            root[32 + 12] = 3;
            AppendResident(record, kIndexRoot, u"$I30", root, rb);
            nonResident(kIndexAllocation, u"$I30", static_cast<std::int64_t>(L.root), 4096);
            std::vector<std::uint8_t> bits(8, 0);
            // Block 0, the only one of the index, is in use.
            bits[0] = 1;
            AppendResident(record, kBitmapAttr, u"$I30", bits, rb);
            break;
        }
        case 6: nonResident(kData, {}, static_cast<std::int64_t>(L.bitmap), dataSize(6)); break;
        case 7: nonResident(kData, {}, 0, dataSize(7)); break;
        case 8: {
            AppendResident(record, kData, {}, {}, rb);
            // One sparse run over the entire volume: each cluster has its place in the stream, but
            // none is allocated, which means that no bad clusters are known.
            AppendNonResident(record, kData, u"$Bad", StoredRunlist::kSparse, blockCount, blockCount * cb, cb, rb);
            break;
        }
        case 10: nonResident(kData, {}, static_cast<std::int64_t>(L.upcase), dataSize(10)); break;
        default: AppendResident(record, kData, {}, {}, rb); break;
        }
        save();
    }
    // Records past the system files: free.
    for (std::uint64_t n = 16; n < records; ++n) {
        record.Init(n);
        // Clears the in-use flag, in agreement with the MFT bitmap, which marks only records 0 to
        // 15.
        Put16(record.Data() + 22, 0);
        save();
    }
    if (mirrorCount > records) Raise(msg::InvalidFileReference);

    // $MFTMirr: the first records again.
    WriteSectors(L.mirror * c, mirrorCount * recordSize, mirror.data());
    // MFT bitmap: records 0-15 in use.
    {
        AlignedBuffer bits(cb, 512);
        Put32(bits.data(), 0x0000FFFF);
        WriteSectors(L.mftBitmap * c, c, bits.data());
    }
    // $UpCase.
    {
        std::vector<std::uint16_t> table = MakeUpcaseTable();
        // 65536 characters of 2 bytes make 256 sectors, the space the layout reserves between the
        // MFT and $AttrDef.
        AlignedBuffer out(131072, 512);
        for (std::size_t i = 0; i < table.size(); ++i) Put16(out.data() + 2 * i, table[i]);
        WriteSectors(L.upcase * c, 256, out.data());
        ReportProgress();
    }
    // $AttrDef.
    {
        // The buffer covers all clusters of the file, far more than the table's 14 entries of 160
        // bytes, 2240 in total.
        AlignedBuffer out(L.attrDefClusters * cb, 512);
        const std::vector<std::uint8_t> table = AttrDefTable();
        std::memcpy(out.data(), table.data(), table.size());
        WriteSectors(L.attrDef * c, L.attrDefClusters * c, out.data());
        ReportProgress();
    }
    // $LogFile (all 0xFF: empty) and $Bitmap, which follows it: written a
    // piece at a time from one buffer of ones filled once and one of bitmap
    // bytes, with a progress report every kReport sectors.
    {
        const std::uint64_t first = L.log * c;
        // The bitmap starts right behind the log, so both are written as one range of sectors, and
        // the position alone decides which bytes go out.
        const std::uint64_t end = first + (logClusters + L.bitmapClusters) * c;
        const std::uint64_t bitmapStart = L.bitmap * c;  // sector
        constexpr std::uint64_t kReport = 8192;
        constexpr std::uint64_t kPiece = 256;
        AlignedBuffer ones(kPiece * 512, 512);
        std::memset(ones.data(), 0xFF, ones.size());
        AlignedBuffer bits(kPiece * 512, 512);
        for (std::uint64_t s = first; s < end; s += kReport) {
            const std::uint64_t reportAt = std::min(s + kReport, end);
            for (std::uint64_t p = s; p < reportAt;) {
                if (p < bitmapStart) {
                    // Stopping at bitmapStart keeps a piece from running into the bitmap with ones
                    // that would mark free clusters as used.
                    const std::uint64_t n = std::min(kPiece, std::min(reportAt, bitmapStart) - p);
                    WriteSectors(p, n, ones.data());
                    p += n;
                } else {
                    const std::uint64_t n = std::min(kPiece, reportAt - p);
                    // The offset is counted from the start of the bitmap. Whole clusters are
                    // written, so the part behind the last cluster's bit is filled with ones too.
                    BitmapBytes(bits.data(), (p - bitmapStart) * 512, n * 512, L.firstFree, blockCount);
                    WriteSectors(p, n, bits.data());
                    p += n;
                }
            }
            ReportProgress();
        }
    }
    // The root directory's index block.
    {
        AlignedBuffer out(4096, 512);
        std::uint8_t* b = out.data();
        std::memcpy(b, "INDX", 4);
        Put16(b + 4, 40);
        // One check value and one saved value for each of the 8 sectors. From byte 40 they end at
        // 58, so the entries can begin at 64.
        Put16(b + 6, 9);
        Put64(b + 16, 0);
        // Offsets in the index header count from the header at byte 24: the entries at 24 + 40 =
        // 64, and 4072 bytes up to the end of the block.
        Put32(b + 24, 40);
        Put32(b + 24 + 8, 4072);
        std::uint32_t p = 64;
        // Index entries must be sorted by upper-cased name, from $AttrDef to $Volume. The root's
        // own "." comes last because a dot sorts behind a dollar sign.
        for (std::uint64_t n : {4, 8, 6, 7, 2, 0, 1, 9, 10, 3, 5}) {
            const std::vector<std::uint8_t> key = fileName(n);
            // A 16-byte entry header and the key, rounded up to 8: $MFT has a key of 74 bytes and
            // an entry of 96.
            const std::uint32_t length = (static_cast<std::uint32_t>(key.size()) + 16 + 7) & ~7u;
            // The extra 16 bytes are kept free for the closing entry.
            if (p + length + 16 > 4096) Raise(RootOverflow);
            // Record number with the sequence number on top. The sequence number equals the record
            // number, except for record 0, which uses 1.
            Put64(b + p, n | std::uint64_t{n == 0 ? 1 : n} << 48);
            Put16(b + p + 8, length);
            Put16(b + p + 10, static_cast<std::uint32_t>(key.size()));
            std::memcpy(b + p + 16, key.data(), key.size());
            p += length;
        }
        Put16(b + p + 8, 16);
        // The closing entry has no key, only the flag that ends the list.
        b[p + 12] = 2;
        p += 16;
        // The used size, again counted from the index header. The eleven entries take 1080 bytes,
        // so p is 64 + 1080 + 16 = 1160 and the value 1136.
        Put32(b + 24 + 4, p - 24);
        // Must be the last change to the block, as it moves the final two bytes of each sector
        // into the array at byte 40 and puts the check value in their place.
        PrepareUpdateSequence(b, 8);
        WriteSectors(L.root * c, 8, b);
    }
    ReportProgress();
    CheckCopiedCount();
}

}  // namespace resizer
