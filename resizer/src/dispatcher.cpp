/*
 * Runs the job described by a set of flag bits. ExecuteGuarded calls Execute and turns exceptions
 * into message records, with a null result meaning success. Execute gets its source from
 * PrepareProcessor and then takes the requested steps in a fixed order: snapshot check, label,
 * target, stream, boot sector. The out record is input as well as output, since it tells where the
 * target lies before it receives the target's parameters.
 */
#include "resizer/dispatcher.h"

#include <cstring>
#include <memory>

#include "resizer/bitmap.h"
#include "resizer/errors.h"
#include "resizer/factory.h"
#include "resizer/processor.h"

namespace resizer {

namespace {

const PartitionOptions kNoOptions{};

const PartitionOptions& OptionsOrNone(const PartitionOptions* opts) { return opts != nullptr ? *opts : kNoOptions; }

// Treats both as half-open ranges, so neighbours do not overlap: 0 to 100 and 100 to 150 give
// false.
bool Overlap(const FSProcessor& a, const FSProcessor& b) {
    return a.start < b.start + b.size && b.start < a.start + a.size;
}

}  // namespace

// The caller owns the returned processor. Null comes back when the flags ask neither to open the
// source nor to build it from its record.
FSProcessor* PrepareProcessor(std::uint32_t flags, const PartitionParameters* src, PartitionParameters* out,
                              const PartitionOptions* options) {
    const PartitionOptions& opts = OptionsOrNone(options);
    // In the other modes out must not be overwritten with the source: for a target it already
    // holds the disk, start and size that Execute is going to use.
    const bool reporting = (flags & (kSetLabel | kCalculateTarget | kStreamOut)) == 0;

    if (!(flags & kOpenSource)) {
        if (!(flags & kFromRecord)) return nullptr;
        std::unique_ptr<FSProcessor> processor;
        if (opts.fsIndex == kFsNone) {
            processor.reset(CreateProcessor(kFsNone));
        } else {
            if ((flags & kCalculateTarget) && src->lastError != nullptr) Raise(msg::ResizeImpossible);
            if ((flags & kStreamOut) && !src->checked) Raise(msg::UncheckedBackup);
            processor.reset(CreateProcessor(src->fsIndex));
        }
        // Only these two jobs need the disk here; otherwise the processor works from the record
        // alone.
        if (flags & (kStreamOut | kUpdateBoot))
            processor->SetPlacement(src->disk, src->sectorSize, src->start, src->partitionSize, src->cancelFlag,
                                    nullptr, nullptr);
        processor->SetParameters(src);
        return processor.release();
    }

    std::unique_ptr<FSProcessor> processor;
    try {
        // A raw target needs no knowledge of the file system, so the source is opened raw too.
        // Otherwise the recorded type is used as given, unless detection was requested and nothing
        // is being streamed.
        if ((flags & kCalculateTarget) && opts.fsIndex == kFsNone) {
            processor.reset(OpenProcessor(src, kFsNone));
            processor->SetParameters(src);
        } else if (!src->detect || (flags & kStreamOut)) {
            processor.reset(OpenProcessor(src, src->fsIndex));
        } else {
            processor.reset(DetectProcessor(src, src->fsIndex));
        }
    } catch (const ErrorInSuperblock& e) {
        // An analysis reports which file system was found broken.
        if (reporting && out != nullptr) out->fsIndex = e.fsIndex;
        throw;
    }

    // When an earlier check covered the same file system, src is handed on as known values, which
    // lets ReadControlStructures reuse its counts.
    const bool sameFileSystem = src->checked && processor->GetType() == src->fsIndex;
    if (reporting && out != nullptr) {
        // First fill: out describes the superblock even if a later step fails.
        if (sameFileSystem) {
            if (out != src) *out = *src;
        } else {
            processor->GetParameters(out);
        }
    }
    if (flags & kReadStructures)
        processor->ReadControlStructures(!(flags & kStrictCheck), (flags & kDeepRead) != 0,
                                         sameFileSystem ? src : nullptr);
    if (flags & kCreateSnapshot) processor->CreateSnapshot();
    if (reporting && out != nullptr) {
        // Filled a second time because the counts exist only after the structures were read. An
        // exception in any step above skips this, so checked is not set by a failed check.
        processor->GetParameters(out);
        if (flags & kStrictCheck) out->checked = 1;
    }
    return processor.release();
}

void Execute(std::uint32_t flags, const PartitionOptions* options, const PartitionParameters* src,
             const PartitionParameters* second, PartitionParameters* out, std::uint8_t* modified,
             PackedArray* snapshotCounts, Bitmap* snapshotMap, Disk* streamDisk, Processor::Mutex* streamLock) {
    const PartitionOptions& opts = OptionsOrNone(options);
    // Later steps use src without testing it again.
    if ((flags & (kOpenSource | kStreamOut | kUpdateBoot)) && (src == nullptr || src->disk == nullptr))
        Raise(msg::NoSourceDrive);

    std::unique_ptr<FSProcessor> current;
    if (flags & kMergeSecond) {
        const char16_t* directory = nullptr;
        if (flags & kCopyToTarget) {
            directory = opts.mergeDirectory;
            if (directory == nullptr) Raise(msg::NoMergeDirectory);
        }
        std::unique_ptr<FSProcessor> first(PrepareProcessor(flags, src, out, &opts));
        std::unique_ptr<FSProcessor> other(second != nullptr ? PrepareProcessor(flags, second, out, &opts) : nullptr);
        if (!first || !other) Raise(msg::NoSourceDrive);
        // The two pointers are released only after Merge has returned; if it throws, they still
        // free both sources.
        current.reset(first->Merge(other.get(), directory));
        // The merged processor owns both sources now.
        first.release();
        other.release();
    } else if (src != nullptr) {
        current.reset(PrepareProcessor(flags, src, out, &opts));
    }

    if (flags & kCheckSnapshot) {
        if (!current || snapshotCounts == nullptr || snapshotMap == nullptr) Raise(msg::InvalidBitmapSize);
        current->CheckSnapshot(snapshotCounts, snapshotMap);
        if (out->blockCount != snapshotMap->BitCount()) Raise(msg::InvalidBitmapSize);
    }

    if (flags & kSetLabel) {
        if (!current) Raise(msg::NoSourceDrive);
        try {
            current->SetVolumeLabel(&opts);
        } catch (...) {
            // modified tells the caller that the disk may have changed, so it is raised only if a
            // write was tried before the failure.
            if (current->writeAttempted && modified != nullptr) *modified = 1;
            throw;
        }
        // Goes through a separate record because only the label may change in out.
        PartitionParameters fresh;
        current->GetParameters(&fresh);
        std::memcpy(out->label, fresh.label, sizeof out->label);
    }

    if (flags & kCalculateTarget) {
        std::unique_ptr<FSProcessor> target(CreateProcessor(opts.fsIndex));
        // A real position is needed only when something will be written. A mere calculation gets
        // the size with no disk and start 0.
        if (flags & (kFormatTarget | kCopyToTarget)) {
            if (out->disk == nullptr) Raise(msg::NoDestinationDrive);
            CancelFlag cancel = (flags & kCopyToTarget) && src != nullptr ? src->cancelFlag : out->cancelFlag;
            target->SetPlacement(out->disk, out->sectorSize, out->start, out->partitionSize, cancel, opts.progress,
                                 nullptr);
        } else {
            target->SetPlacement(nullptr, out->sectorSize, 0, out->partitionSize, nullptr, nullptr, nullptr);
        }
        target->CalculateParameters(&opts, current.get());
        if (flags & kFormatTarget) target->Format();
        if (flags & kCopyToTarget) {
            if (!current) Raise(msg::NoSourceDrive);
            if (current->disk == target->disk && Overlap(*current, *target)) {
                // An overlapping move cannot be stopped halfway.
                current->ClearCancel();
                target->ClearCancel();
                try {
                    target->Resize(current.get());
                } catch (...) {
                    // A failed transfer may have written part of its run.
                    if (target->writeAttempted && modified != nullptr) *modified = 1;
                    throw;
                }
            } else {
                // With another disk or a separate range the source is not overwritten, so a
                // failure here leaves modified as it is.
                target->Resize(current.get());
            }
        }
        // out may be the source record itself: read what it said first.
        const std::uint8_t checked = (flags & kFromRecord) && src != nullptr ? src->checked : 1;
        // A target calculated from a saved record inherits that record's checked value; in all
        // other cases it counts as checked.
        target->GetParameters(out);
        out->checked = checked;
    }

    if (flags & kStreamOut) {
        std::unique_ptr<FSProcessor> raw(CreateProcessor(kFsNone));
        // The stream side is a raw file system beginning at sector 0 of streamDisk and as long as
        // the source partition.
        raw->SetPlacement(streamDisk, src->sectorSize, 0, src->partitionSize, src->cancelFlag, opts.progress, nullptr);
        raw->ForceBlockSize(current.get());
        current->StreamOut(raw.get(), streamLock);
    }

    if (flags & kUpdateBoot) current->UpdateBootSector(&opts);
}

// Runs the job once. A label change that answers with ResizeRequired gets one second run as a
// copy; a repeated ResizeRequired does not start a third.
const MessageRecord* ExecuteGuarded(std::uint32_t flags, const PartitionOptions* opts, const PartitionParameters* src,
                                    const PartitionParameters* second, PartitionParameters* out,
                                    std::uint8_t* modified) {
    OutOfMemoryScope outOfMemory;
    const auto guarded = [&](std::uint32_t runFlags, const PartitionOptions* runOpts) -> const MessageRecord* {
        try {
            Execute(runFlags, runOpts, src, second, out, modified);
            return nullptr;
        } catch (const Error& e) {
            return e.record();
        } catch (const std::bad_alloc&) {
            return msg::NotEnoughMemory;
        } catch (...) {
            return msg::Unhandled;
        }
    };
    try {
        Execute(flags, opts, src, second, out, modified);
        return nullptr;
    } catch (const ResizeRequired&) {
        // For a label job control falls out of the handler to the retry below; for other jobs this
        // exception is an error.
        if (!(flags & kSetLabel)) return &msg::UnexpectedResizeRequired;
    } catch (const Error& e) {
        return e.record();
    } catch (const std::bad_alloc&) {
        return msg::NotEnoughMemory;
    } catch (...) {
        return msg::Unhandled;
    }
    // The label needs a new layout: copy the file system onto itself with
    // the caller's options, laid out as the same file system.
    // Without a known file system the copy would be a raw one onto itself,
    // reported as success with the label unchanged.
    if (src->fsIndex <= 0) return msg::ResizeImpossible;
    // Works on a copy, since the caller's options are const and only the file system type has to
    // differ.
    PartitionOptions retry = OptionsOrNone(opts);
    retry.fsIndex = src->fsIndex;
    // From here on modified speaks for the copy alone.
    if (modified != nullptr) *modified = 0;
    // The label flag is left out, as the label travels in the options. The strict check makes the
    // source pass a full read before its data is moved.
    return guarded(kOpenSource | kReadStructures | kStrictCheck | kCalculateTarget | kCopyToTarget, &retry);
}

}  // namespace resizer
