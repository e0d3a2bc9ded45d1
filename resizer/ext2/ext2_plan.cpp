// The relocation plan of an ext2/ext3 resize: source and target blocks in one
// block space, the sets that rank every moved block and inode block, and the
// mappings of blocks and inodes from source to target.
#include <algorithm>

#include "ext2_bytes.h"
#include "resizer/ext2/fs_ext2.h"

namespace resizer {

using namespace ext2fs;

// Decides where each used block and inode of the source ends up in the target, without storing a
// full mapping table. BuildPlan strips metadata from the source bitmap, then sorts blocks into
// disjoint classes held as ranked sets; the remap methods find a block's rank in one set and
// select the place of that rank in another. Inodes pass through an intermediate, gap-free
// numbering of table blocks between source and target. The mappings need BuildPlan to have run, as
// it sets peer and the sets, and must finish before ReleasePlan. Positions are shared coordinates:
// a block number plus its side's offset.
std::int64_t Ext2fsProcessor::InodeTableIndex(std::uint64_t block) const {
    if (block < firstDataBlock || block >= blockCount) return -1;
    const std::uint64_t g = (block - firstDataBlock) / blocksPerGroup;
    if (g >= groupCount) return -1;
    const std::uint64_t t = InodeTableOf(g);
    // Unsigned arithmetic is fine below because blocks before the table are rejected here. With
    // 256 table blocks per group, the sixth table block of group 2 has index 2 * 256 + 5 = 517.
    if (block < t || block >= t + inodeTableBlocks) return -1;
    return static_cast<std::int64_t>(g * inodeTableBlocks + (block - t));
}

// Gives the half-open range from the end of the inode table to the end of the group. A block
// outside the file system yields 0 and 0, and a group with nothing after its table an empty range.
void Ext2fsProcessor::DataAreaAround(std::uint64_t block, std::uint64_t* first, std::uint64_t* end) const {
    *first = *end = 0;
    if (block < firstDataBlock || block >= blockCount) return;
    const std::uint64_t g = (block - firstDataBlock) / blocksPerGroup;
    if (g >= groupCount) return;
    *first = std::uint64_t{InodeTableOf(g)} + inodeTableBlocks;
    *end = std::max(*first, std::min<std::uint64_t>(GroupStart(g) + blocksPerGroup, blockCount));
}

bool Ext2fsProcessor::IsDataAreaBlock(std::uint64_t block) const {
    if (block < firstDataBlock || block >= blockCount) return false;
    const std::uint64_t g = (block - firstDataBlock) / blocksPerGroup;
    return g < groupCount && block >= std::uint64_t{InodeTableOf(g)} + inodeTableBlocks;
}

namespace {
// Handles 64 apart because shifting a 64-bit value by its full width is undefined.
std::uint64_t PlanLowBits(std::uint64_t n) { return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1; }

// The bits of [lo, hi) in the window [b, b + 64).
std::uint64_t PlanRangeBits(std::int64_t b, std::int64_t lo, std::int64_t hi) {
    lo = std::max(lo, b);
    hi = std::min(hi, b + 64);
    if (lo >= hi) return 0;
    // For b = 100 and the range [90, 104), lo is clamped to 100 and the result is the four lowest
    // bits. The early return keeps the shift below 64.
    return PlanLowBits(static_cast<std::uint64_t>(hi - lo)) << (lo - b);
}

// Calls visit(group, start, end) for every group that meets the blocks
// [b, b + 64) of fs, end clamped to the block count.
template <typename Visit>
void ForGroupsIn(const Ext2fsProcessor& fs, std::int64_t b, Visit visit) {
    // Window positions are signed, since subtracting an offset can put b before block 0; clamping
    // first makes the later unsigned division valid.
    const std::int64_t lo = std::max<std::int64_t>(b, fs.firstDataBlock);
    const std::int64_t hi = std::min<std::int64_t>(b + 64, static_cast<std::int64_t>(fs.blockCount));
    if (lo >= hi) return;
    for (std::uint64_t g = static_cast<std::uint64_t>(lo - fs.firstDataBlock) / fs.blocksPerGroup; g < fs.groupCount;
         ++g) {
        const std::uint64_t s = fs.GroupStart(g);
        if (static_cast<std::int64_t>(s) >= hi) break;
        visit(g, static_cast<std::int64_t>(s),
              static_cast<std::int64_t>(std::min<std::uint64_t>(s + fs.blocksPerGroup, fs.blockCount)));
    }
}
}  // namespace

std::uint64_t Ext2fsProcessor::DataAreaBits(std::int64_t b) const {
    std::uint64_t out = 0;
    ForGroupsIn(*this, b, [&](std::uint64_t g, std::int64_t, std::int64_t e) {
        out |= PlanRangeBits(b, static_cast<std::int64_t>(InodeTableOf(g)) + inodeTableBlocks, e);
    });
    return out;
}

std::uint64_t Ext2fsProcessor::InodeTableBits(std::int64_t b, std::uint64_t fromIndex) const {
    std::uint64_t out = 0;
    ForGroupsIn(*this, b, [&](std::uint64_t g, std::int64_t s, std::int64_t e) {
        const std::uint64_t before = g * inodeTableBlocks;
        // Leaves out table blocks whose index is below fromIndex. With fromIndex 2, group 0 skips
        // its first two table blocks and later groups none, provided a table has at least two
        // blocks.
        const std::uint64_t skip = fromIndex > before ? std::min<std::uint64_t>(fromIndex - before, inodeTableBlocks) : 0;
        const auto t = static_cast<std::int64_t>(InodeTableOf(g));
        out |= PlanRangeBits(b, std::max(s, t + static_cast<std::int64_t>(skip)),
                             std::min(e, t + static_cast<std::int64_t>(inodeTableBlocks)));
    });
    return out;
}

std::uint64_t Ext2fsProcessor::SourceUsedBits(std::uint64_t x) const {
    const std::int64_t b = static_cast<std::int64_t>(x) - static_cast<std::int64_t>(plan.sourceOffset);
    return blockBitmapA.Bits64(b) | BlockBitmap2.Bits64(b);
}

std::uint64_t Ext2fsProcessor::SourceInodeBlockBits(std::uint64_t x) const {
    const std::int64_t b = static_cast<std::int64_t>(x) - static_cast<std::int64_t>(plan.sourceOffset);
    std::uint64_t out = 0;
    ForGroupsIn(*this, b, [&](std::uint64_t g, std::int64_t s, std::int64_t e) {
        const auto t = static_cast<std::int64_t>(InodeTableOf(g));
        const std::int64_t lo = std::max({s, t, b});
        const std::int64_t hi = std::min({e, t + static_cast<std::int64_t>(inodeTableBlocks), b + 64});
        if (lo >= hi) return;
        // Bits below RB are never set in the map of used table blocks.
        const std::int64_t k = static_cast<std::int64_t>(g * inodeTableBlocks) + (lo - t);
        // The used-block map is indexed by table block, so the bits are read from k, cut to the
        // part inside the window and shifted to where that part starts.
        out |= (usedInodeTableBlocks.Bits64(k) & PlanLowBits(static_cast<std::uint64_t>(hi - lo))) << (lo - b);
    });
    return out;
}

std::uint64_t Ext2fsProcessor::TargetDataBits(std::uint64_t x) const {
    return peer->DataAreaBits(static_cast<std::int64_t>(x) - static_cast<std::int64_t>(plan.targetOffset));
}

std::uint64_t Ext2fsProcessor::TargetInodeBlockBits(std::uint64_t x) const {
    return peer->InodeTableBits(static_cast<std::int64_t>(x) - static_cast<std::int64_t>(plan.targetOffset),
                                reservedInodeBlocks);
}

bool Ext2fsProcessor::SourceUsed(std::uint64_t x) const {
    if (x < plan.sourceOffset) return false;
    const std::uint64_t s = x - plan.sourceOffset;
    return s < blockCount && InUse(s);
}

bool Ext2fsProcessor::SourceInodeBlock(std::uint64_t x) const {
    if (x < plan.sourceOffset) return false;
    const std::int64_t k = InodeTableIndex(x - plan.sourceOffset);
    // A block outside every inode table gives -1 and fails the signed comparison before it could
    // be used as an index.
    return k >= static_cast<std::int64_t>(reservedInodeBlocks) && usedInodeTableBlocks.Get(static_cast<std::uint64_t>(k));
}

bool Ext2fsProcessor::TargetData(std::uint64_t x) const {
    return x >= plan.targetOffset && peer->IsDataAreaBlock(x - plan.targetOffset);
}

bool Ext2fsProcessor::TargetInodeBlock(std::uint64_t x) const {
    return x >= plan.targetOffset &&
           peer->InodeTableIndex(x - plan.targetOffset) >= static_cast<std::int64_t>(reservedInodeBlocks);
}

void Ext2fsProcessor::BuildPlan(Ext2fsProcessor* target) {
    peer = target;
    Ext2RelocationPlan& v = plan;

    // 1. Only blocks with file content stay in A.
    blockBitmapA.SetRange(0, firstDataBlock, false);
    // This edits the source bitmap in place and has to precede the set building, or metadata would
    // be counted as content to move.
    for (std::uint64_t g = 0; g < groupCount; ++g) {
        const std::uint64_t s = GroupStart(g);
        if (GroupHasSuperblock(g)) blockBitmapA.SetRange(s, s + descriptorBlocks + 1, false);
        blockBitmapA.Clear(BlockBitmapOf(g));
        blockBitmapA.Clear(InodeBitmapOf(g));
        blockBitmapA.SetRange(InodeTableOf(g), std::uint64_t{InodeTableOf(g)} + inodeTableBlocks, false);
    }

    // 2. The inode-table blocks that hold used inodes, and the sets.
    const std::uint64_t tableBlocks = groupCount * inodeTableBlocks;
    usedInodeTableBlocks.Resize(tableBlocks);
    // Starts past the reserved blocks, so they never enter the sets; inodes in them keep their
    // numbers through every mapping.
    for (std::uint64_t k = reservedInodeBlocks; k < tableBlocks; ++k)
        if (usedInodes.CountSet(k * inodesPerBlock, (k + 1) * inodesPerBlock) != 0) usedInodeTableBlocks.Set(k);

    const std::uint64_t sourceFirst = v.sourceOffset, sourceEnd = v.sourceOffset + blockCount;
    const std::uint64_t targetFirst = v.targetOffset, targetEnd = v.targetOffset + target->blockCount;
    const std::uint64_t overlapFirst = std::max(sourceFirst, targetFirst);
    // The outer max turns disjoint source and target into an empty range instead of a reversed
    // one.
    const std::uint64_t overlapEnd = std::max(overlapFirst, std::min(sourceEnd, targetEnd));
    const auto su = [this](std::uint64_t x) { return SourceUsedBits(x); };
    const auto si = [this](std::uint64_t x) { return SourceInodeBlockBits(x); };
    const auto td = [this](std::uint64_t x) { return TargetDataBits(x); };
    const auto ti = [this](std::uint64_t x) { return TargetInodeBlockBits(x); };
    // Each asks the sparsest predicate first and the others only where it
    // leaves bits (inode tables are few, data areas nearly everything).
    v.v1.Build(overlapFirst, overlapEnd, [=](std::uint64_t x) {
        const std::uint64_t t = ti(x);
        return t != 0 ? t & su(x) : 0;
    });
    v.v2.Build(overlapFirst, overlapEnd, [=](std::uint64_t x) {
        const std::uint64_t t = ti(x);
        return t != 0 ? t & si(x) : 0;
    });
    v.v3.Build(overlapFirst, overlapEnd, [=](std::uint64_t x) {
        const std::uint64_t s = si(x);
        return s != 0 ? s & td(x) : 0;
    });
    v.v4.Build(sourceFirst, sourceEnd, [=](std::uint64_t x) {
        const std::uint64_t d = ~td(x);
        return d != 0 ? su(x) & d & ~ti(x) : 0;
    });
    v.v5.Build(sourceFirst, sourceEnd, [=](std::uint64_t x) {
        const std::uint64_t s = si(x);
        return s != 0 ? s & ~td(x) & ~ti(x) : 0;
    });
    v.v6.Build(targetFirst, targetEnd, [=](std::uint64_t x) {
        const std::uint64_t d = td(x);
        return d != 0 ? d & ~su(x) & ~si(x) : 0;
    });
    v.v7.Build(targetFirst, targetEnd, [=](std::uint64_t x) {
        const std::uint64_t t = ti(x);
        return t != 0 ? t & ~su(x) & ~si(x) : 0;
    });
    // Where the target has an inode table, v1 is file content that must leave, v2 used inode
    // blocks already there and v7 unoccupied places. On target data blocks, v3 is used inode
    // blocks that must go and v6 unoccupied places. v4 and v5 are content and inode blocks that
    // land on neither.
    v.n1 = v.v1.Total();
    v.n2 = v.v2.Total();
    v.n3 = v.v3.Total();
    v.n4 = v.v4.Total();
    v.n5 = v.v5.Total();
    v.n6 = v.v6.Total();
    // Counts the v1 blocks that get a place in v6. The remaining n1 - g have to go to places that
    // v3 inode blocks occupy.
    v.g = std::min(v.n6, v.n1);
    // The internal numbering covers only table blocks in use plus the reserved ones. It must be
    // known, with n2, n3 and n5, before v8 is built, because InodeInt2Src relies on them.
    v.ic = (reservedInodeBlocks + v.n2 + v.n3 + v.n5) * inodesPerBlock;
    // The source inode of an internal number, looked up once per block.
    struct LastBlock {
        std::uint64_t internal = ~std::uint64_t{0};
        std::uint64_t source = 0;
    };
    v.v8.Build(0, v.ic, [this, ic = v.ic, last = LastBlock{}](std::uint64_t i) mutable {
        std::uint64_t out = 0;
        const std::uint64_t end = std::min(i + 64, ic);
        // A 64-number window can span several table blocks that lie apart in the source, so it is
        // pieced together block by block: eight pieces for an aligned window with 8 inodes per
        // block.
        for (std::uint64_t at = i; at < end;) {
            const std::uint64_t block = at / inodesPerBlock;
            if (block != last.internal) {
                last.source = InodeInt2Src(block * inodesPerBlock);
                last.internal = block;
            }
            const std::uint64_t slot = at % inodesPerBlock;
            const std::uint64_t n = std::min<std::uint64_t>(inodesPerBlock - slot, end - at);
            out |= (usedInodes.Bits64(static_cast<std::int64_t>(last.source + slot)) & PlanLowBits(n)) << (at - i);
            at += n;
        }
        return out;
    });

    // 3. Inodes that do not fit below the target's count, and where the
    // free numbers they take end.
    v.ov = target->inodesCount < v.ic ? v.v8.Count(target->inodesCount, v.ic) : 0;
    // Inodes that overflow take the lowest free numbers, so everything below p is in use
    // afterwards. With free numbers 11, 14 and 20 and two overflowing inodes, 11 and 14 are taken
    // and p is 20.
    v.p = v.v8.SelectFree(v.ov);
}

void Ext2fsProcessor::ReleasePlan() {
    for (BlockSetView* set : {&plan.v1, &plan.v2, &plan.v3, &plan.v4, &plan.v5, &plan.v6, &plan.v7, &plan.v8})
        set->Release();
    usedInodeTableBlocks.Resize(0);
}

std::uint64_t Ext2fsProcessor::RemapBlock(std::uint64_t a) const {
    if (a == 0 || a >= blockCount) Raise(e2msg::RemapInvalidBlock);
    if (!InUse(a)) Raise(e2msg::RemapFreeBlock);
    const Ext2RelocationPlan& v = plan;
    const std::uint64_t x = a + v.sourceOffset;
    // A block that already lies in a target data area stays where it is; only its number changes
    // by the difference of the offsets.
    if (TargetData(x)) return x - v.targetOffset;
    const std::uint64_t e = TargetInodeBlock(x) ? v.v1.Count(0, x) : v.n1 + v.v4.Count(0, x);
    // Displaced blocks queue up with v1 before v4 and fill v6 places before v3 places. With n1 = 3
    // and n6 = 4, the second v4 block has rank 4 and gets the first v3 place.
    const std::int64_t place = e < v.n6 ? v.v6.Select(e) : v.v3.Select(e - v.n6);
    if (place < 0) Raise(e2msg::BlockAfterRemap);
    return static_cast<std::uint64_t>(place) - v.targetOffset;
}

std::uint64_t Ext2fsProcessor::InodeSrc2Int(std::uint64_t a) const {
    if (a >= inodesCount) Raise(e2msg::Src2IntInvalid);
    if (!usedInodes.Get(a)) Raise(e2msg::Src2IntFree);
    const std::uint64_t k = a / inodesPerBlock;
    // Reserved inode blocks keep their numbers; the others are ranked v2, then v3, then v5, an
    // order InodeInt2Src has to mirror.
    if (k < reservedInodeBlocks) return a;
    const Ext2RelocationPlan& v = plan;
    const std::uint64_t x = InodeTableBlock(k) + v.sourceOffset;
    std::uint64_t internal;
    if (TargetInodeBlock(x))
        internal = reservedInodeBlocks + v.v2.Count(0, x);
    else if (TargetData(x))
        internal = reservedInodeBlocks + v.n2 + v.v3.Count(0, x);
    else
        internal = reservedInodeBlocks + v.n2 + v.n3 + v.v5.Count(0, x);
    // With 8 inodes per block, 2 reserved blocks and n2 = 3, slot 6 of the first v3 block becomes
    // (2 + 3 + 0) * 8 + 6 = 46.
    return internal * inodesPerBlock + a % inodesPerBlock;
}

std::uint64_t Ext2fsProcessor::InodeInt2Src(std::uint64_t i) const {
    const std::uint64_t k = i / inodesPerBlock;
    if (k < reservedInodeBlocks) return i;
    const Ext2RelocationPlan& v = plan;
    std::uint64_t j = k - reservedInodeBlocks;
    std::int64_t place;
    if (j < v.n2) {
        place = v.v2.Select(j);
    } else if ((j -= v.n2) < v.n3) {
        place = v.v3.Select(j);
    } else {
        // Here j has already lost n2 in the condition above, so taking off n3 leaves the rank
        // within v5.
        j -= v.n3;
        place = j < v.n5 ? v.v5.Select(j) : kNotFound;
    }
    if (place < static_cast<std::int64_t>(v.sourceOffset)) Raise(e2msg::Int2SrcInvalid);
    const std::int64_t index = InodeTableIndex(static_cast<std::uint64_t>(place) - v.sourceOffset);
    if (index < 0) Raise(e2msg::Int2SrcInvalid);
    return static_cast<std::uint64_t>(index) * inodesPerBlock + i % inodesPerBlock;
}

std::uint64_t Ext2fsProcessor::RemapInode(std::uint64_t a) const {
    const Ext2RelocationPlan& v = plan;
    // Directory entries and inodes come in runs of one inode-table block.
    if (a / inodesPerBlock == v.remappedBlock && a < inodesCount && usedInodes.Get(a))
        return v.remappedTo * inodesPerBlock + a % inodesPerBlock;
    std::uint64_t r = InodeSrc2Int(a);
    // The result may be cached for the block only if all its numbers lie below the target's count;
    // otherwise its inodes scatter over separate free numbers.
    const bool wholeBlock = (r / inodesPerBlock + 1) * inodesPerBlock <= peer->inodesCount;
    // An overflowing inode takes the free number whose rank equals its own among the used numbers
    // from the target's count upward: the third such inode gets the third free number.
    if (r >= peer->inodesCount) r = v.v8.SelectFree(v.v8.Count(peer->inodesCount, r));
    const std::uint64_t k = r / inodesPerBlock;
    if (k < reservedInodeBlocks) return r;
    const std::uint64_t j = k - reservedInodeBlocks;
    std::int64_t place;
    if (j < v.n2) {
        place = v.v2.Select(j);
    } else {
        const std::uint64_t jj = j - v.n2;
        // The v1 places are used rotated by g, so those whose content does not fit into v6 come
        // first. With n1 = 5 and g = 3, jj 0 to 4 select places 3, 4, 0, 1, 2.
        if (jj < v.n1)
            place = v.v1.Select(jj < v.n1 - v.g ? jj + v.g : jj + v.g - v.n1);
        else
            place = v.v7.Select(jj - v.n1);
    }
    if (place < static_cast<std::int64_t>(v.targetOffset)) Raise(e2msg::RemapInodeInvalid);
    const std::int64_t index = peer->InodeTableIndex(static_cast<std::uint64_t>(place) - v.targetOffset);
    if (index < static_cast<std::int64_t>(reservedInodeBlocks)) Raise(e2msg::RemapInodeInvalid);
    if (wholeBlock) {
        v.remappedBlock = a / inodesPerBlock;
        v.remappedTo = static_cast<std::uint64_t>(index);
    }
    return static_cast<std::uint64_t>(index) * inodesPerBlock + r % inodesPerBlock;
}

// Reverses the block step of RemapInode, from a target table block to its internal block number.
// The order v2, rotated v1, v7 must stay the same in both.
std::uint64_t Ext2fsProcessor::TargetBlockInternal(std::uint64_t k) const {
    const Ext2RelocationPlan& v = plan;
    const std::uint64_t x = peer->InodeTableBlock(k) + v.targetOffset;
    if (v.v2.Contains(x)) return reservedInodeBlocks + v.v2.Count(0, x);
    if (v.v1.Contains(x)) {
        const std::uint64_t e = v.v1.Count(0, x);
        // Undoes the rotation: with n1 = 5 and g = 3, rank 3 gives 0 and rank 0 gives 2.
        return reservedInodeBlocks + v.n2 + (e >= v.g ? e - v.g : e + v.n1 - v.g);
    }
    return reservedInodeBlocks + v.n2 + v.n1 + v.v7.Count(0, x);
}

bool Ext2fsProcessor::DestInodeIsUsed(std::uint64_t a) const {
    if (a >= peer->inodesCount) Raise(e2msg::DestInodeInvalid);
    const std::uint64_t k = a / inodesPerBlock;
    const std::uint64_t i =
        k < reservedInodeBlocks ? a : TargetBlockInternal(k) * inodesPerBlock + a % inodesPerBlock;
    // Numbers below p are either used by their own inode or filled by an overflowing one, so the
    // source bitmap is not asked.
    if (i < plan.p) return true;
    if (i >= plan.ic) return false;
    return usedInodes.Get(InodeInt2Src(i));
}

bool Ext2fsProcessor::DestBlockIsUsed(std::uint64_t b) const {
    const Ext2RelocationPlan& v = plan;
    const std::uint64_t x = b + v.targetOffset;
    if (!TargetData(x)) Raise(e2msg::NotDestDataBlock);
    // Content already on a target data block stays there, so the place is occupied without any
    // ranking.
    if (SourceUsed(x)) return true;
    const std::uint64_t taken = v.n1 + v.n4 + v.j;
    // Uses the filling order of RemapBlock, in which v3 places rank after all n6 places of v6.
    // With n6 = 4 and taken = 6, all of v6 and the first two v3 places are used.
    if (SourceInodeBlock(x)) return v.n6 + v.v3.Count(0, x) < taken;
    return v.v6.Count(0, x) < taken;
}

}  // namespace resizer
