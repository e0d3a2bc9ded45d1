/*
 * Defines the fixed records that the FAT code hands to Raise when one of its own assumptions
 * fails, such as a list entry out of range, a broken cluster chain or a call made out of order.
 * The records are constants without state, so the check that raises one carries all the logic, and
 * CopyTemplate even picks its record before it runs its checks. A list too small for the next
 * group of blocks is not reported here: the delivery methods throw GetBlocksError for that.
 */
#pragma once
// The internal-error records of the FAT processor.
#include <cstdint>

#include "resizer/errors.h"
#include "resizer/stored_fields.h"

namespace resizer {

namespace fatmsg {
inline constexpr MessageRecord InvalidClusterSize{1, "Internal error: invalid cluster size"};
inline constexpr MessageRecord InvalidSectorSize{1, "Internal error: invalid FAT sector size"};
inline constexpr MessageRecord InvalidInfo{1, "Internal error: invalid FAT partition information"};
inline constexpr MessageRecord InvalidFat16Info{1, "Internal error: invalid FAT16 partition information"};
inline constexpr MessageRecord DifferentCopies{1, "Internal error: different FAT copies"};
inline constexpr MessageRecord GetFromEmptyCompact{1, "Internal error: attempt to get element from empty compact array"};
inline constexpr MessageRecord InvalidCompactGet{1, "Internal error: invalid compact array index to get"};
inline constexpr MessageRecord SetInEmptyCompact{1, "Internal error: attempt to set element in empty compact array"};
inline constexpr MessageRecord InvalidCompactSet{1, "Internal error: invalid compact array index to set"};
inline constexpr MessageRecord CompactOutOfRange{1, "Internal error: invalid compact array index to get"};
inline constexpr MessageRecord CycleInFat{1, "Internal error: cycle in internal FAT"};
inline constexpr MessageRecord FreeBlockInQueue{1, "Internal error: free block in directory queue"};
inline constexpr MessageRecord NonRootInFastMode{1, "Internal error: attempt to parse non-root directory in fast mode"};
inline constexpr MessageRecord ZeroSize{1, "Internal error: zero size in StoreFileSize"};
// Three 512-byte sectors are 1536 bytes, exactly 1024 twelve-bit entries, so a run that starts on
// a multiple of three never begins in the middle of an entry.
inline constexpr MessageRecord Fat12RunStart{1, "Internal error: sector % 3 != 0 in UpdateBlockBitmap"};
inline constexpr MessageRecord Fat12RunLength{1, "Internal error: size % 3 != 0 in UpdateBlockBitmap"};
inline constexpr MessageRecord InvalidFat16Value{1, "Internal error: invalid internal FAT16 cluster value"};
inline constexpr MessageRecord InvalidFat32Value{1, "Internal error: invalid internal FAT32 cluster value"};
// Raised when the converted root entries already fill the target and the label entry, which goes
// last, has no place. Running out while copying the entries themselves is NoRoomToConvert.
inline constexpr MessageRecord NoRoomForLabel{1, "Internal error: not enough space to place volume label"};
inline constexpr MessageRecord UnknownOsFat16{1, "Internal error: unknown OS for FAT16"};
inline constexpr MessageRecord UnknownOsFat32{1, "Internal error: unknown OS for FAT32"};
inline constexpr MessageRecord RootNotSpecialRead{1, "Internal error: root directory is not special (read)"};
inline constexpr MessageRecord RootNotSpecialWrite{1, "Internal error: root directory is not special (write)"};
// The copy.
inline constexpr MessageRecord CannotInvertFat{1, "Internal error: unable to invert FAT"};
inline constexpr MessageRecord NoTargetBlockSize{1, "Internal error: target block size not set"};
inline constexpr MessageRecord InvalidDestDrive{1, "Internal error: invalid dest drive in StartCoping"};
inline constexpr MessageRecord CopingNotStarted{1, "Internal error: coping not started during resize"};
// Raised when free-placed blocks are requested after ordinary delivery has begun. StartCoping must
// run again first, as it sets the delivery state back to 1.
inline constexpr MessageRecord CopingNotRestarted{1, "Internal error: coping not restarted during resize"};
inline constexpr MessageRecord SecondPass{1, "Internal error: error during second pass"};
// This record means the target clusters are no larger than the source's, and the #2 record means
// they are larger, so the number tells which block numbering was in force.
inline constexpr MessageRecord InvalidBlockInGetBlocks1{1, "Internal error: invalid block number in GetBlocks #1"};
inline constexpr MessageRecord InvalidBlockInGetBlocks2{1, "Internal error: invalid block number in GetBlocks #2"};
inline constexpr MessageRecord NonFirstBlock{1, "Internal error: non-first block in GetFirstBlockIndex"};
// Here the block passed in is itself out of range; the #2 record means the block was valid but its
// FAT link leads past the last used cluster.
inline constexpr MessageRecord NextBlock1{1, "Internal error: can't get next block #1"};
inline constexpr MessageRecord NextBlock2{1, "Internal error: can't get next block #2"};
inline constexpr MessageRecord NextOfNonFirst{1, "Internal error: attempt to get next of non-first block"};
// GetExactBlock raises this after QuerySectors has already answered "exact", so it means that the
// two disagree about the same block.
inline constexpr MessageRecord ExactShouldBeFirst{1, "Internal error: exact block should be first"};
inline constexpr MessageRecord ExactCantBeFree{1, "Internal error: exact block can't be free"};
// Also covers negative list entries other than the free and root-region marks, because ReadBlocks
// tests for a negative value before it subtracts the offset.
inline constexpr MessageRecord BlockBelowOffset{1, "Internal error: block number is less then offset"};
inline constexpr MessageRecord InvalidBlockToRead{1, "Internal error: invalid number of block to be read"};
inline constexpr MessageRecord NoRoomToReadDirectory{1, "Internal error: not enough space to read directory"};
inline constexpr MessageRecord InvalidDirectoryChain{1, "Internal error: invalid directory FAT chain"};
inline constexpr MessageRecord NonDirectoryAsDirectory{1, "Internal error: attempt to copy non-directory as directory"};
inline constexpr MessageRecord DirectoryBecameCorrupted{1, "Internal error: FAT directory became corrupted"};
// A map value below 3 is no target cluster; from 3 on it is the zero-based cluster plus 3, up to a
// limit set by the target's FAT type.
inline constexpr MessageRecord InvalidValueInBlockMap{1, "Internal error: invalid value in block map"};
inline constexpr MessageRecord NoRoomToConvert{1, "Internal error: not enough space to convert directory"};
inline constexpr MessageRecord TooManyExact{1, "Internal error: too many exact mapped blocks"};
inline constexpr MessageRecord NoRootBlock{1, "Internal error: no root block"};
inline constexpr MessageRecord TooManyRootBlocks{1, "Internal error: too many root blocks"};
inline constexpr MessageRecord UnexpectedFreeBlock{1, "Internal error: unexpected free block"};
inline constexpr MessageRecord NotEnoughBlocks{1, "Internal error: not enough blocks on destination"};
inline constexpr MessageRecord InvalidBlockToWrite{1, "Internal error: invalid number of block to be written"};
inline constexpr MessageRecord UsedCountWrong{1, "Internal error: used block count precalculated incorrectly"};
}  // namespace fatmsg

}  // namespace resizer
