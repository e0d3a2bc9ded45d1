// Iterator handles of a volume. Every query keeps a file_error in the
// handle and answers the neutral value.
#include "filesys/driver_adapters.h"

// A null object is allowed and gives a handle that is at its end from the start. The driver is
// held in that case too, because the destructor releases it regardless.
FileSystemDriver::IteratorReference::IteratorReference(FileSystemDriver& driver, IteratorObject* object)
    : driver_(&driver), object_(object)
{
    driver.Hold();
    if (object == nullptr)
        set_error(fe_end);
}

FileSystemDriver::IteratorReference::~IteratorReference()
{
    {
        Processor::MutexLock lock(driver_->structure_lock());
        delete object_;
    }
    // Comes after the locked block: Release takes the same lock and may delete the driver.
    FileSystemDriver::Release(driver_);
}

// Common path of the queries below: a failed handle or a missing object gets the neutral value,
// otherwise f runs under the structure lock. Since f is reached only with an object present, the
// lambdas use object_ without a check. R is deduced from the neutral value, which is why the
// callers spell out its type.
template <typename F, typename R>
R FileSystemDriver::IteratorReference::Ask(F f, R neutral)
{
    if (failed())
        return neutral;
    if (object_ == nullptr) {
        set_error(fe_end);
        return neutral;
    }
    Processor::MutexLock lock(driver_->structure_lock());
    try {
        return f();
    } catch (file_error error) {
        set_error(error);
        return neutral;
    }
}

void FileSystemDriver::IteratorReference::next()
{
    if (failed())
        return;
    if (object_ == nullptr) {
        set_error(fe_end);
        return;
    }
    Processor::MutexLock lock(driver_->structure_lock());
    try {
        object_->Next();
    } catch (file_error error) {
        // After a failed step the object is not used again. With the pointer null, later calls
        // answer fe_end even if the handle's error has been cleared.
        delete object_;
        object_ = nullptr;
        set_error(error);
    }
}

i_dir::identifier* FileSystemDriver::IteratorReference::identifier()
{
    return Ask([&] { return object_->Identifier(); }, static_cast<i_dir::identifier*>(nullptr));
}

const char16_t* FileSystemDriver::IteratorReference::name()
{
    return Ask([&] { return object_->Name(); }, static_cast<const char16_t*>(nullptr));
}

const char16_t* FileSystemDriver::IteratorReference::short_name()
{
    return Ask([&] { return object_->ShortName(); }, static_cast<const char16_t*>(nullptr));
}

std::uint64_t FileSystemDriver::IteratorReference::size()
{
    return Ask([&] { return object_->Size(); }, std::uint64_t{0});
}

std::uint64_t FileSystemDriver::IteratorReference::allocated_size()
{
    return Ask([&] { return object_->AllocatedSize(); }, std::uint64_t{0});
}

file_type FileSystemDriver::IteratorReference::type()
{
    return Ask([&] { return object_->Type(); }, ft_regular);
}

std::int64_t FileSystemDriver::IteratorReference::modified()
{
    return Ask([&] { return static_cast<std::int64_t>(object_->ModifiedTime()); }, std::int64_t{0});
}

std::int64_t FileSystemDriver::IteratorReference::created()
{
    return Ask([&] { return static_cast<std::int64_t>(object_->CreatedTime()); }, std::int64_t{0});
}

std::int64_t FileSystemDriver::IteratorReference::accessed()
{
    return Ask([&] { return static_cast<std::int64_t>(object_->AccessedTime()); }, std::int64_t{0});
}

std::int32_t FileSystemDriver::IteratorReference::attributes()
{
    // The neutral value is -1 because 0 could be read as an entry with no attributes set.
    return Ask([&] { return object_->Attributes(); }, std::int32_t{-1});
}

bool FileSystemDriver::IteratorReference::is_hidden()
{
    // When the query fails the entry counts as hidden, so a caller that skips hidden entries
    // passes over it.
    return Ask([&] { return object_->IsHidden(); }, true);
}
