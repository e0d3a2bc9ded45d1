#pragma once
// Coded message records and the error objects that carry them.
//
// Inside the resizer every failure is an exception pointing at a constant
// record {code, text}; the guarded entry points turn it into the record
// pointer they return. Records are constants: their addresses identify them,
// so callers may compare a returned pointer with a known record.
#include <cstdint>
#include <new>

namespace resizer {

struct MessageRecord {
    std::uint8_t code;  // 2..39 user messages, 1 internal errors
    const char* text;   // shown to the user as it is
};

// Codes with a meaning of their own to callers.
inline constexpr std::uint8_t kCodeInternal = 1;
inline constexpr std::uint8_t kCodeCancelled = 34;  // never reported

// The user messages, one table, in this order.
inline constexpr MessageRecord kUserMessages[] = {
    {1, "Internal error: unhandled exception"},
    {2, "Not enough memory"},
    {3, "Read error"},
    {5, "Invalid format"},
    {31, "Unsupported image version"},
    {32, "Image corrupted"},
    {34, "Operation canceled by user"},
    {4, "Write error"},
    {6, "Invalid partition size"},
    {7, "Format impossible"},
    {8, "Resize impossible"},
    {9, "Unable to set volume label"},
    {10, "Unsupported FS version"},
    {11, "FAT corrupted"},
    {14, "Directory corrupted"},
    {15, "Invalid file size"},
    {17, "Group descriptor corrupted"},
    {18, "I-node corrupted"},
    {19, "Inconsistent link count"},
    {20, "Invalid block list"},
    {22, "Block bitmap corrupted"},
    {23, "I-node bitmap corrupted"},
    {24, "MFT bitmap corrupted"},
    {25, "File record corrupted"},
    {26, "Invalid file reference"},
    {27, "Attribute list corrupted"},
    {28, "Runlist corrupted"},
    {29, "Node corrupted"},
    {30, "Journal contains unfinished transactions"},
    {33, "Unable to create volume snapshot"},
    {35, "Unable to resize partition with bad blocks"},
    {36, "Merge impossible"},
    {37, "Index corrupted"},
    {38, "Unsupported filesystem"},
    {39, "Disk is full"},
};

// The table's record with the given code, or null (codes 12, 13, 16, 21 and
// anything outside 1..39 have none).
const MessageRecord* UserMessage(std::uint8_t code);

namespace msg {
// Named user messages: pointers into kUserMessages.
inline constexpr const MessageRecord* Unhandled = &kUserMessages[0];
inline constexpr const MessageRecord* NotEnoughMemory = &kUserMessages[1];
inline constexpr const MessageRecord* ReadError = &kUserMessages[2];
inline constexpr const MessageRecord* InvalidFormat = &kUserMessages[3];
inline constexpr const MessageRecord* UnsupportedImageVersion = &kUserMessages[4];
inline constexpr const MessageRecord* ImageCorrupted = &kUserMessages[5];
inline constexpr const MessageRecord* Cancelled = &kUserMessages[6];
inline constexpr const MessageRecord* WriteError = &kUserMessages[7];
inline constexpr const MessageRecord* InvalidPartitionSize = &kUserMessages[8];
inline constexpr const MessageRecord* FormatImpossible = &kUserMessages[9];
inline constexpr const MessageRecord* ResizeImpossible = &kUserMessages[10];
inline constexpr const MessageRecord* CannotSetLabel = &kUserMessages[11];
inline constexpr const MessageRecord* UnsupportedFsVersion = &kUserMessages[12];
inline constexpr const MessageRecord* FatCorrupted = &kUserMessages[13];
inline constexpr const MessageRecord* DirectoryCorrupted = &kUserMessages[14];
inline constexpr const MessageRecord* InvalidFileSize = &kUserMessages[15];
inline constexpr const MessageRecord* GroupDescriptorCorrupted = &kUserMessages[16];
inline constexpr const MessageRecord* InodeCorrupted = &kUserMessages[17];
inline constexpr const MessageRecord* InconsistentLinkCount = &kUserMessages[18];
inline constexpr const MessageRecord* InvalidBlockList = &kUserMessages[19];
inline constexpr const MessageRecord* BlockBitmapCorrupted = &kUserMessages[20];
inline constexpr const MessageRecord* InodeBitmapCorrupted = &kUserMessages[21];
inline constexpr const MessageRecord* MftBitmapCorrupted = &kUserMessages[22];
inline constexpr const MessageRecord* FileRecordCorrupted = &kUserMessages[23];
inline constexpr const MessageRecord* InvalidFileReference = &kUserMessages[24];
inline constexpr const MessageRecord* AttributeListCorrupted = &kUserMessages[25];
inline constexpr const MessageRecord* RunlistCorrupted = &kUserMessages[26];
inline constexpr const MessageRecord* NodeCorrupted = &kUserMessages[27];
inline constexpr const MessageRecord* UnfinishedJournal = &kUserMessages[28];
inline constexpr const MessageRecord* CannotCreateSnapshot = &kUserMessages[29];
inline constexpr const MessageRecord* BadBlocksPreventResize = &kUserMessages[30];
inline constexpr const MessageRecord* MergeImpossible = &kUserMessages[31];
inline constexpr const MessageRecord* IndexCorrupted = &kUserMessages[32];
inline constexpr const MessageRecord* UnsupportedFilesystem = &kUserMessages[33];
inline constexpr const MessageRecord* DiskFull = &kUserMessages[34];

// Internal errors of the frame: broken assumptions of the resizer itself.
inline constexpr MessageRecord UncheckedBackup{1, "Internal error: unable to backup unchecked filesystem"};
inline constexpr MessageRecord NoDestinationDrive{1, "Internal error: destination drive not specified"};
inline constexpr MessageRecord InvalidBitmapSize{1, "Internal error: invalid bitmap size"};
inline constexpr MessageRecord NoMergeDirectory{1, "Internal error: merge directory name not specified"};
inline constexpr MessageRecord NoSourceDrive{1, "Internal error: source drive not specified"};
inline constexpr MessageRecord UnexpectedResizeRequired{1, "Internal error: unexpected ResizeRequired exception"};
inline constexpr MessageRecord NoSnapshotDrive{1, "Internal error: snapshot drive not specified"};
inline constexpr MessageRecord InvalidRawInfo{1, "Internal error: invalid FS NONE partition information"};
inline constexpr MessageRecord GetFromEmptyArray{1, "Internal error: attempt to get element from empty array"};
inline constexpr MessageRecord InvalidIndexToGet{1, "Internal error: invalid array index to get"};
inline constexpr MessageRecord SetInEmptyArray{1, "Internal error: attempt to set element in empty array"};
inline constexpr MessageRecord InvalidIndexToSet{1, "Internal error: invalid array index to set"};
inline constexpr MessageRecord InvalidValueToSet{1, "Internal error: invalid array value to set"};
inline constexpr MessageRecord InvalidBitmapIndex{1, "Internal error: invalid bitmap index"};
inline constexpr MessageRecord ShrinkOnlyShrinks{1, "Internal error: shrink only shrinks"};
inline constexpr MessageRecord UnalignedRead{1, "Internal error: unaligned read"};
inline constexpr MessageRecord ReadOutside{1, "Internal error: attempt to read outside partition"};
inline constexpr MessageRecord UnalignedWrite{1, "Internal error: unaligned write"};
inline constexpr MessageRecord WriteOutside{1, "Internal error: attempt to write outside partition"};
inline constexpr MessageRecord InvalidGenericInfo{1, "Internal error: invalid generic partition information"};
inline constexpr MessageRecord NoSectorSize{1, "Internal error: sector size not specified"};
inline constexpr MessageRecord SectorSizeMismatch{1, "Internal error: sector size does not match in SetPlacement"};
inline constexpr MessageRecord ForceBlockSizeRawOnly{1, "Internal error: block size can be forced for FS NONE only"};
inline constexpr MessageRecord CopiedCountDiffers{1, "Internal error: number of copied sectors differs from counted"};
inline constexpr MessageRecord NoFreezeApi{1, "Internal error: FreezeAPI is not supported for this filesystem"};

// The out-of-memory handler's own record: same code and text as the table's,
// a different address.
inline constexpr MessageRecord OutOfMemory{2, "Not enough memory"};
}  // namespace msg

// The error objects. Plain values, thrown by value, caught by reference.
class Error {
public:
    explicit Error(const MessageRecord* record) : record_(record) {}
    explicit Error(const MessageRecord& record) : record_(&record) {}
    const MessageRecord* record() const { return record_; }

private:
    const MessageRecord* record_;
};

// Not this processor's file system (or an unknown file-system index).
class InvalidFileSystem : public Error {
public:
    InvalidFileSystem() : Error(msg::InvalidFormat) {}
};

// The processor recognised its file system but cannot use it. The index is 0
// when thrown; the opener writes the processor's index into it.
class ErrorInSuperblock : public Error {
public:
    explicit ErrorInSuperblock(const MessageRecord* record, int fsIndex = 0)
        : Error(record), fsIndex(fsIndex) {}
    int fsIndex;
};

// A label cannot be placed without laying the file system out anew.
class ResizeRequired : public Error {
public:
    ResizeRequired() : Error(msg::ResizeImpossible) {}
};

// Thrown by the out-of-memory handler. It is a std::bad_alloc as well, since
// a new-handler may throw nothing else.
class OutOfMemoryError : public Error, public std::bad_alloc {
public:
    OutOfMemoryError() : Error(msg::OutOfMemory) {}
    const char* what() const noexcept override { return msg::OutOfMemory.text; }
};

[[noreturn]] inline void Raise(const MessageRecord* record) { throw Error(record); }
[[noreturn]] inline void Raise(const MessageRecord& record) { throw Error(&record); }

// Out-of-memory handler: install returns the previous new-handler for a
// later Restore.
std::new_handler InstallOutOfMemoryHandler();
void RestoreOutOfMemoryHandler(std::new_handler previous);

// Installs the handler for a scope and restores the previous one on exit.
class OutOfMemoryScope {
public:
    OutOfMemoryScope() : previous_(InstallOutOfMemoryHandler()) {}
    ~OutOfMemoryScope() { RestoreOutOfMemoryHandler(previous_); }
    OutOfMemoryScope(const OutOfMemoryScope&) = delete;
    OutOfMemoryScope& operator=(const OutOfMemoryScope&) = delete;

private:
    std::new_handler previous_;
};

}  // namespace resizer
