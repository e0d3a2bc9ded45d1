// Open file handles of a volume, with their share modes.
#include <algorithm>

#include "filesys/driver_adapters.h"
#include "filesys/driver_controls.h"

namespace {

// The most one driver call moves.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

}  // namespace

FileSystemDriver::FileReference* FileSystemDriver::FileReference::Open(FileSystemDriver& driver, FileObject* object,
                                                                       bool writable, bool shared)
{
    if (Conflicts(*object, writable, shared)) {
        if (object->open_handles == 0)
            delete object;
        throw fe_invalid;
    }
    return new FileReference(driver, object, writable, shared);
}

// An exclusive writer needs the file unopened, a shared writer needs no exclusive handle, and an
// exclusive reader needs no writer. A shared reader is refused only when both counts are above 0:
// under these rules that means one exclusive writer, since an exclusive reader and a shared writer
// never coexist.
bool FileSystemDriver::FileReference::Conflicts(const FileObject& object, bool writable, bool shared)
{
    const std::uint32_t open = object.open_handles;
    const std::uint32_t writing = object.writing_handles;
    const std::uint32_t exclusive = object.exclusive_handles;
    return writable ? (shared ? exclusive > 0 : open > 0) : (shared ? writing > 0 && exclusive > 0 : writing > 0);
}

FileSystemDriver::FileReference::FileReference(FileSystemDriver& driver, FileObject* object, bool writable,
                                               bool shared)
    : driver_(&driver), object_(object), writable_(writable), shared_(shared)
{
    // These counts are what Conflicts judges later opens by; the destructor must lower exactly the
    // ones raised here.
    ++object->open_handles;
    if (writable)
        ++object->writing_handles;
    if (!shared)
        ++object->exclusive_handles;
    // Keeps the driver alive, even once abandoned, until the Release in the destructor.
    driver.Hold();
}

FileSystemDriver::FileReference::~FileReference()
{
    if (writable_)
        driver_->LookBeforeWrites();
    {
        Processor::MutexLock lock(driver_->structure_lock());
        if (!shared_)
            --object_->exclusive_handles;
        // Only the last writer commits: with two writers open, the first close takes the count
        // from 2 to 1 and leaves the object alone.
        if (writable_ && --object_->writing_handles == 0) {
            try {
                object_->Commit();
            } catch (file_error) {
                // Nobody is left to hear it; the data blocks stay as written.
            }
        }
        if (--object_->open_handles == 0)
            delete object_;
    }
    // Must follow the block above, since Release takes the structure lock itself and may delete
    // the driver that owns it.
    FileSystemDriver::Release(driver_);
}

void FileSystemDriver::FileReference::read(void* buffer, std::size_t count, std::size_t& done)
{
    done = 0;
    if (failed())
        return;
    Processor::MutexLock lock(driver_->structure_lock());
    try {
        auto* out = static_cast<std::uint8_t*>(buffer);
        // Large requests go in pieces that fit the 32-bit count: 2.5 GiB becomes 1, 1 and 0.5 GiB.
        // If a piece throws, done and the position still cover the pieces before it.
        while (done < count) {
            const auto n = static_cast<std::uint32_t>(std::min(count - done, kMaxTransfer));
            std::uint32_t got = 0;
            object_->Read(out + done, position_, n, &got);
            position_ += got;
            done += got;
            // A short piece ends the read without an error; the caller learns of it from done.
            if (got < n)
                break;
        }
    } catch (file_error error) {
        set_error(error);
    }
}

void FileSystemDriver::FileReference::write(const void* buffer, std::size_t count, std::size_t& done)
{
    done = 0;
    if (failed())
        return;
    if (!writable_) {
        set_error(fe_read_only);
        return;
    }
    // Outside the lock: reads of the volume go on while the device looks.
    driver_->LookBeforeWrites();
    Processor::MutexLock lock(driver_->structure_lock());
    try {
        const auto* in = static_cast<const std::uint8_t*>(buffer);
        while (done < count) {
            const auto n = static_cast<std::uint32_t>(std::min(count - done, kMaxTransfer));
            std::uint32_t put = 0;
            object_->Write(in + done, position_, n, &put);
            position_ += put;
            done += put;
            // Unlike a short read, a short write is an error, but the part that was stored still
            // counts in done and in the position.
            if (put < n) {
                set_error(fe_disk_full);
                break;
            }
        }
    } catch (file_error error) {
        set_error(error);
    }
}

void FileSystemDriver::FileReference::flush()
{
    if (failed())
        return;
    if (writable_)
        driver_->LookBeforeWrites();
    else
        driver_->LookBeforeFlush();
    // Lives outside the lambda because the lambda may run again. A Commit that succeeded is not
    // repeated, while one that threw leaves this false and is tried anew. Both locks are taken
    // inside, so they are free between attempts.
    bool committed = false;
    const file_error error = WriteLookingDevice::Retrying(driver_->LookingDevice(), [&] {
        Processor::MutexLock lock(driver_->structure_lock());
        try {
            if (!committed)
                object_->Commit();
            committed = true;
            Processor::MutexLock blocks(driver_->driver_lock());
            // Drops failures left from earlier writes, so that the check after Flush speaks for
            // this flush alone.
            driver_->TakeWriteFailure();
            WriteLookingDevice::TakeRefused();
            driver_->Flush();
            // A block the device refused stays dirty: nothing may claim it is stored.
            return driver_->TakeWriteFailure() ? WriteLookingDevice::FailedWriteError() : fe_none;
        } catch (file_error thrown) {
            return thrown;
        }
    });
    if (error != fe_none)
        set_error(error);
}

std::uint64_t FileSystemDriver::FileReference::size()
{
    if (failed())
        return 0;
    Processor::MutexLock lock(driver_->structure_lock());
    try {
        return object_->GetSize();
    } catch (file_error error) {
        set_error(error);
        return 0;
    }
}

std::uint64_t FileSystemDriver::FileReference::seek(std::uint64_t position)
{
    if (failed())
        return position_;
    // The position belongs to this handle and is not checked against the size, so no lock is
    // needed.
    position_ = position;
    return position_;
}

std::uint64_t FileSystemDriver::FileReference::seek_relative(std::int64_t offset)
{
    if (failed())
        return position_;
    // Unsigned addition wraps, which makes negative offsets work: position 10 and offset -4 give
    // 6.
    position_ += static_cast<std::uint64_t>(offset);
    return position_;
}

std::uint64_t FileSystemDriver::FileReference::seek_from_end(std::int64_t offset)
{
    if (failed())
        return position_;
    const std::uint64_t end = size();
    // size() answers 0 when it fails; without this second check the position would be computed
    // from that 0. For a size of 100, offset -4 gives 96.
    if (failed())
        return position_;
    position_ = end + static_cast<std::uint64_t>(offset);
    return position_;
}

void FileSystemDriver::FileReference::truncate(std::uint64_t length)
{
    if (failed())
        return;
    if (!writable_) {
        set_error(fe_read_only);
        return;
    }
    driver_->LookBeforeWrites();
    Processor::MutexLock lock(driver_->structure_lock());
    try {
        // The position stays where it was, even if the file now ends before it.
        object_->SetSize(length);
    } catch (file_error error) {
        set_error(error);
    }
}

// The code decides which request type the pointer is cast to, so the caller must pass the
// structure that belongs to it. Unknown codes are turned down before the write check, so a
// read-only handle gets fe_not_supported for them.
void FileSystemDriver::FileReference::query(file_query* request)
{
    if (failed())
        return;
    if (request == nullptr) {
        set_error(fe_invalid);
        return;
    }
    const std::uint32_t code = request->code;
    if (code != driver_control::kDefragment && code != driver_control::kSectorOf && code != driver_control::kSetTimes) {
        keep_error(fe_not_supported);
        return;
    }
    // Asking for a sector changes nothing, so it alone works on a read-only handle and skips the
    // look before writes.
    if (code != driver_control::kSectorOf && !writable_) {
        set_error(fe_read_only);
        return;
    }
    if (code != driver_control::kSectorOf)
        driver_->LookBeforeWrites();
    Processor::MutexLock lock(driver_->structure_lock());
    try {
        if (code == driver_control::kDefragment) {
            object_->MakeContiguous(static_cast<DefragmentRequest*>(request)->length);
        } else if (code == driver_control::kSectorOf) {
            // Answers for the handle's current position, so the caller seeks first.
            static_cast<SectorOfRequest*>(request)->sector = object_->SectorAt(position_);
        } else {
            auto* times = static_cast<SetTimesRequest*>(request);
            object_->SetTimes(times->modified, times->created, times->accessed);
        }
    } catch (file_error error) {
        set_error(error);
    }
}
