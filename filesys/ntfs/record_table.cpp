// The driver's open record objects.
#include "filesys/ntfs/record_table.h"

#include <new>

#include "filesys/ntfs/mft.h"
#include "filesys/ntfs/ntfs_driver.h"
#include "runtime/file_object.h"

namespace ntfs {

// Shares one object among the holders of a record number: OpenRecord counts uses up, CloseRecord
// counts them down and frees the object at zero. Record 0 belongs to the MFT and stays out of the
// map. The two reference types give back their holds in reset. On destruction each object leaves
// the map before it is freed.
FileRecordTable::~FileRecordTable() {
    while (!open_.empty()) {
        std::unique_ptr<BaseFileRecordImpl> record = std::move(open_.begin()->second.record);
        open_.erase(open_.begin());
    }
}

BaseFileRecord* FileRecordTable::OpenRecord(std::uint64_t number) {
    // The MFT's own record has one object, the MFT's.
    if (number == 0) return driver_.mft().own_record().Acquire();
    auto found = open_.find(number);
    if (found != open_.end()) {
        ++found->second.use;
        return found->second.record->Acquire();
    }
    std::uint8_t* bytes = driver_.mft().GetRecord(number);
    std::unique_ptr<BaseFileRecordImpl> record;
    try {
        record = std::make_unique<BaseFileRecordImpl>(driver_, number, bytes);
    } catch (const std::bad_alloc&) {
        // No object took the bytes over, so they go back to the MFT here.
        driver_.mft().ReleaseRecord(FileReference{number, 0});
        throw fe_no_memory;
    }
    // Entered only once the object exists, so a failed construction leaves no empty entry.
    Entry& entry = open_[number];
    entry.use = 1;
    entry.record = std::move(record);
    return entry.record->Acquire();
}

// AllocateRecord picks the number and returns it in out, which then keys the map.
BaseFileRecord* FileRecordTable::CreateRecord(FileReference& out) {
    std::uint8_t* bytes = driver_.mft().AllocateRecord(out, nullptr);
    std::unique_ptr<BaseFileRecordImpl> record;
    try {
        record = std::make_unique<BaseFileRecordImpl>(driver_, out.record, bytes);
        record->MarkCreated();
    } catch (const std::bad_alloc&) {
        driver_.mft().ReleaseRecord(out);
        throw fe_no_memory;
    }
    Entry& entry = open_[out.record];
    entry.use = 1;
    entry.record = std::move(record);
    return entry.record->Acquire();
}

void FileRecordTable::CloseRecord(BaseFileRecord* record) {
    if (record == nullptr) return;
    auto found = open_.find(record->GetReference().record);
    // Ignores objects that are not in the map, such as the MFT's own record.
    if (found == open_.end() || found->second.record.get() != record) return;
    if (--found->second.use != 0) return;
    std::unique_ptr<BaseFileRecordImpl> gone = std::move(found->second.record);
    open_.erase(found);
}

void FileRecordRef::reset() {
    // A reference that does not own its record just forgets it.
    if (owned_ && record_ != nullptr) driver_->record_table().CloseRecord(record_);
    record_ = nullptr;
    owned_ = false;
}

void AttributeRef::reset() {
    if (attribute_ != nullptr && record_ != nullptr) record_->ReleaseAttribute(attribute_);
    attribute_ = nullptr;
}

}  // namespace ntfs
