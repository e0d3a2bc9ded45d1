/*
 * Keeps a table of creator functions by file system index and uses it to open a processor on a
 * partition. DetectProcessor tries OpenProcessor for one index after another, and
 * InvalidFileSystem is the signal to move on. Creators must be registered before that, since an
 * empty slot also raises InvalidFileSystem and is simply passed over.
 */
#include "resizer/factory.h"

#include <memory>

#include "resizer/errors.h"
#include "resizer/processor.h"

namespace resizer {

namespace {
ProcessorCreator creators[kFsCount] = {};
}  // namespace

// An index out of range is ignored without an error; a second registration replaces the first.
void RegisterProcessor(int index, ProcessorCreator creator) {
    if (index >= 0 && index < kFsCount) creators[index] = creator;
}

void ClearProcessorRegistry() {
    for (ProcessorCreator& creator : creators) creator = nullptr;
}

bool IsProcessorRegistered(int index) { return index >= 0 && index < kFsCount && creators[index] != nullptr; }

FSProcessor* CreateProcessor(int index) {
    if (!IsProcessorRegistered(index)) throw InvalidFileSystem();
    return creators[index]();
}

FSProcessor* OpenProcessor(const PartitionParameters* src, int index) {
    if (src->partitionSize == 0) Raise(msg::InvalidPartitionSize);
    // Owns the processor until release, so it is freed if placement or reading throws.
    std::unique_ptr<FSProcessor> processor(CreateProcessor(index));
    processor->SetPlacement(src->disk, src->sectorSize, src->start, src->partitionSize, src->cancelFlag, nullptr,
                            src->bootRecords);
    try {
        processor->ReadSuperblock();
    } catch (ErrorInSuperblock& e) {
        // The exception is caught by reference, so the rethrown object carries the type that was
        // recognised.
        e.fsIndex = processor->GetType();
        throw;
    }
    return processor.release();
}

// Tries the hint first, then the other indexes in ascending order. Any exception that is not an
// InvalidFileSystem ends the search and reaches the caller, who otherwise owns the returned
// processor.
FSProcessor* DetectProcessor(const PartitionParameters* src, int hint) {
    if (hint != 0) {
        try {
            return OpenProcessor(src, hint);
        } catch (const InvalidFileSystem&) {
        }
    }
    for (int index = 1; index < kFsCount; ++index) {
        if (index == hint) continue;
        try {
            return OpenProcessor(src, index);
        } catch (const InvalidFileSystem&) {
        }
    }
    // Only a search without a hint falls back to kFsNone; a caller that named a type gets
    // InvalidFileSystem instead.
    if (hint == 0) return OpenProcessor(src, kFsNone);
    throw InvalidFileSystem();
}

}  // namespace resizer
