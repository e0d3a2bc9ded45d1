// The iterator over the visible entries of a FAT directory.
#include "fat_entry.h"
#include "fat_names.h"
#include "fat_objects.h"
#include "runtime/windows_dir.h"

FATDriver::FATIterator::FATIterator(FATDirectory& directory, std::int64_t index)
    : IteratorObject(directory), index_(index)
{
}

const std::uint8_t* FATDriver::FATIterator::Current() const
{
    return index_ < 0 ? nullptr : dir().Entry(static_cast<std::uint32_t>(index_));
}

void FATDriver::FATIterator::Next()
{
    have_short_ = have_long_ = false;
    short_.clear();
    long_.clear();
    if (index_ == -2)
        throw fe_end;
    for (std::int64_t i = index_ + 1; i < dir().count(); ++i) {
        const std::uint8_t* e = dir().Entry(static_cast<std::uint32_t>(i));
        if (e[0] == 0)
            break;
        if (e[0] == fatentry::kDeleted || e[0] == '.' || (e[fatentry::kAttributes] & fatentry::kVolume))
            continue;
        index_ = i;
        return;
    }
    index_ = -2;
    throw fe_end;
}

i_dir::identifier* FATDriver::FATIterator::Identifier()
{
    const std::uint8_t* e = Current();
    if (e == nullptr)
        return nullptr;
    const char16_t* name = fatentry::is_directory(e) ? Name() : nullptr;
    return new windows_dir::identifier(name, e, 11);
}

const char16_t* FATDriver::FATIterator::Name()
{
    if (index_ < 0)
        return nullptr;
    if (!have_long_) {
        long_ = dir().Name(static_cast<std::uint32_t>(index_));
        have_long_ = true;
    }
    return long_.c_str();
}

const char16_t* FATDriver::FATIterator::ShortName()
{
    const std::uint8_t* e = Current();
    if (e == nullptr)
        return nullptr;
    if (!have_short_) {
        short_ = fatnames::display_form(e);
        have_short_ = true;
    }
    return short_.c_str();
}

std::uint64_t FATDriver::FATIterator::Size()
{
    const std::uint8_t* e = Current();
    return e == nullptr ? 0 : fatentry::length(e);
}

std::uint64_t FATDriver::FATIterator::AllocatedSize()
{
    const std::uint8_t* e = Current();
    if (e == nullptr)
        return 0;
    FATDriver& fat = dir().fat();
    const std::uint64_t cluster = fat.cluster_bytes();
    if (!fatentry::is_directory(e))
        return (fatentry::length(e) + cluster - 1) / cluster * cluster;
    // No directory is longer than its most entries: a longer chain is
    // damaged, and is not walked to its end.
    const std::uint64_t most = fatentry::kMaxDirectoryEntries * fatentry::kSize;
    std::uint64_t clusters = 0;
    ChainWalk walk(fat, fatentry::first_cluster(e, fat.fat32()));
    while (walk.Next()) {
        clusters += walk.run_end() - walk.run_start();
        if (clusters * cluster > most)
            throw fe_corrupt;
    }
    return clusters * cluster;
}

file_type FATDriver::FATIterator::Type()
{
    const std::uint8_t* e = Current();
    return e != nullptr && fatentry::is_directory(e) ? ft_directory : ft_regular;
}

std::uint64_t FATDriver::FATIterator::ModifiedTime()
{
    const std::uint8_t* e = Current();
    return e == nullptr ? 0
                        : fatentry::to_ms(Processor::Get16(e + fatentry::kModifiedDate),
                                          Processor::Get16(e + fatentry::kModifiedTime), 0);
}

std::uint64_t FATDriver::FATIterator::CreatedTime()
{
    const std::uint8_t* e = Current();
    return e == nullptr ? 0
                        : fatentry::to_ms(Processor::Get16(e + fatentry::kCreatedDate),
                                          Processor::Get16(e + fatentry::kCreatedTime), e[fatentry::kCreatedTenMs]);
}

std::uint64_t FATDriver::FATIterator::AccessedTime()
{
    const std::uint8_t* e = Current();
    if (e == nullptr)
        return 0;
    const std::uint32_t date = Processor::Get16(e + fatentry::kAccessedDate);
    return date == 0 ? 0 : fatentry::to_ms(date, 0, 0);
}

std::int32_t FATDriver::FATIterator::Attributes()
{
    const std::uint8_t* e = Current();
    return e == nullptr ? -1 : e[fatentry::kAttributes];
}

bool FATDriver::FATIterator::IsHidden()
{
    const std::uint8_t* e = Current();
    return e == nullptr || (e[fatentry::kAttributes] & fatentry::kHidden) != 0;
}
